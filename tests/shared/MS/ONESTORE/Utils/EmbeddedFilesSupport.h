#pragma once
// Stores for the embedded-file tests: real fixtures opened read-only or
// copied into a scratch folder for writing, and empty stores in memory.

#include <filesystem>
#include <istream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/utils/String.h"

namespace EmbeddedFiles {

using Korvanth::MSONESTORE::StreamOS;

// Sections with and without a file data store, a 2007-layout section and a
// table of contents.
inline const char* const kWithFiles = "onenote/interop-testsuites/Resources/OneWithFileData.one";
inline const char* const kWithoutFiles = "onenote/interop-testsuites/Resources/OneWithoutFileData.one";
inline const char* const kStrelka = "onenote/strelka/test.one";
inline const char* const kSection2007 = "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one";
inline const char* const kToc = "onenote/interop-testsuites/Resources/Testing.onetoc2";

inline Korvanth::String text(const std::filesystem::path& path) {
    return Korvanth::String(path.wstring());
}

inline std::shared_ptr<StreamOS> open(const std::filesystem::path& path, bool write = false) {
    using namespace Korvanth;
    auto stream = std::make_shared<StreamOS>();
    stream->Open(text(path), write ? FileOpenModeRead | FileOpenModeWrite : FileOpenModeRead,
                 MSONESTORE::FileReadModeAll);
    return stream;
}

inline std::shared_ptr<StreamOS> openFixture(const std::string& relative) {
    return open(TestSupport::fixture(relative));
}

// A writable copy of a fixture.
class StoreCopy {
public:
    explicit StoreCopy(const std::string& fixture)
        : path_(dir_ / std::filesystem::path(fixture).filename().string()) {
        std::filesystem::copy_file(TestSupport::fixture(fixture), path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    const std::filesystem::path& path() const { return path_; }
    const TestSupport::TempDir& dir() const { return dir_; }
    std::shared_ptr<StreamOS> open(bool write = true) const { return EmbeddedFiles::open(path_, write); }
    std::vector<unsigned char> bytes() const { return TestSupport::readFile(path_); }
    void setBytes(const std::vector<unsigned char>& bytes) const { TestSupport::writeFile(path_, bytes); }

private:
    TestSupport::TempDir dir_;
    std::filesystem::path path_;
};

// An empty store over memory: nothing is read, space is taken at its end.
inline std::shared_ptr<StreamOS> memoryStore() {
    auto stream = std::make_shared<StreamOS>();
    stream->Open(
        std::make_shared<std::stringstream>(std::ios_base::in | std::ios_base::out | std::ios_base::binary),
        Korvanth::MSONESTORE::FileReadModeAll);
    return stream;
}

inline std::string readAll(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that differ from one position to the next.
inline std::string pattern(size_t length, unsigned seed = 1) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

// A password context with a keyed intermediate key; few spins keep the test
// fast.
inline std::shared_ptr<Korvanth::MSONESTORE::SecurityContext> quickContext(
    const std::string& password = "secret") {
    auto data = Korvanth::MSONESTORE::EncryptionData::Generate();
    data->encryptedKey.spinCount = 10;
    auto context = Korvanth::MSONESTORE::SecurityContext::Generate(password, data);
    context->TestPassword(password);
    return context;
}

}  // namespace EmbeddedFiles
