#pragma once
// A writable copy of a real store in a scratch folder, for tests that append
// file node lists and read them back.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/utils/String.h"

namespace ScratchStore {

inline Korvanth::String pathText(const std::filesystem::path& p) {
    return Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(p.string()));
}

inline std::shared_ptr<Korvanth::MSONESTORE::StreamOS> open(const std::filesystem::path& path, bool write) {
    using namespace Korvanth;
    auto store = std::make_shared<MSONESTORE::StreamOS>();
    store->Open(pathText(path), write ? FileOpenModeRead | FileOpenModeWrite : FileOpenModeRead,
                MSONESTORE::FileReadModeAll);
    return store;
}

class Copy {
public:
    // A .one section unless told otherwise.
    explicit Copy(const std::string& fixture = "onenote/apache-tika/testOneNote.one")
        : path_(dir_ / std::filesystem::path(fixture).filename().string()) {
        std::filesystem::copy_file(TestSupport::fixture(fixture), path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    const std::filesystem::path& path() const { return path_; }
    std::shared_ptr<Korvanth::MSONESTORE::StreamOS> open(bool write = true) const {
        return ScratchStore::open(path_, write);
    }
    std::vector<unsigned char> bytes() const { return TestSupport::readFile(path_); }
    void setBytes(const std::vector<unsigned char>& bytes) const { TestSupport::writeFile(path_, bytes); }

private:
    TestSupport::TempDir dir_;
    std::filesystem::path path_;
};

}  // namespace ScratchStore
