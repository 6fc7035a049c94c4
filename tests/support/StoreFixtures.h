#pragma once
// Helpers of the revision-store tests (header only: the support library
// itself does not link the engine): stores opened from a path, writable
// copies of fixtures, and the native stores of the fixture corpus.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"

namespace TestSupport {

// A store opened for reading, or for reading and writing; `mode` says which
// parts are read at once.
inline std::shared_ptr<Korvanth::MSONESTORE::StreamOS> openStore(
    const std::filesystem::path& path, bool write = false,
    Korvanth::MSONESTORE::FileReadMode mode = Korvanth::MSONESTORE::FileReadModeAll) {
    using namespace Korvanth;
    auto stream = std::make_shared<MSONESTORE::StreamOS>();
    const FileOpenMode open = write ? (FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary)
                                    : (FileOpenModeRead | FileOpenModeBinary);
    stream->Open(String(path.wstring()), open, mode);
    return stream;
}

// A writable copy of a fixture in `dir`, under `name` (the fixture's own
// name when empty).
inline std::filesystem::path copyInto(const TempDir& dir, const std::filesystem::path& source,
                                      const std::string& name = {}) {
    namespace fs = std::filesystem;
    const auto target = dir / (name.empty() ? source.filename().string() : name);
    fs::copy_file(source, target);
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    return target;
}

// Native revision stores of the corpus: neither FSSHTTP-packaged (told by
// the header) nor the mutated copies of the fuzzed folder.
inline std::vector<std::filesystem::path> nativeStores() {
    using namespace Korvanth::MSONESTORE;
    std::vector<std::filesystem::path> result;
    for (const auto& path : fixturesWithExtension({".one", ".onetoc2"})) {
        if (path.generic_string().find("/fuzzed/") != std::string::npos) continue;
        if (openStore(path, false, FileReadModeHeader)->header()->fileType(Korvanth::String()) ==
            OneFileTypeFSSHTTP)
            continue;
        result.push_back(path);
    }
    return result;
}

}  // namespace TestSupport
