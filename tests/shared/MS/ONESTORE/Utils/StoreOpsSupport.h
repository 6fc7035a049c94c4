#pragma once
// Helpers of the whole-store operation tests (copy, compaction, validation,
// repair, comparison): the native stores of the fixture corpus, stores opened
// from a scratch folder, and password contexts cheap enough for ASan.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"

namespace StoreOps {

namespace fs = std::filesystem;

inline std::shared_ptr<Korvanth::MSONESTORE::StreamOS> openStore(const fs::path& path, bool write = false) {
    using namespace Korvanth;
    auto stream = std::make_shared<MSONESTORE::StreamOS>();
    const FileOpenMode mode = write ? (FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary)
                                    : (FileOpenModeRead | FileOpenModeBinary);
    stream->Open(String(path.wstring()), mode, MSONESTORE::FileReadModeAll);
    return stream;
}

inline std::shared_ptr<Korvanth::MSONESTORE::StreamOS> openFixture(const std::string& relative) {
    return openStore(TestSupport::fixture(relative));
}

// A writable copy of a fixture in `dir`, under `name` (the fixture's own
// name when empty).
inline fs::path copyInto(const TestSupport::TempDir& dir, const fs::path& source,
                         const std::string& name = {}) {
    const auto target = dir / (name.empty() ? source.filename().string() : name);
    fs::copy_file(source, target);
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    return target;
}

// Native revision stores of the corpus: neither FSSHTTP-packaged (told by
// the header) nor the mutated copies of the fuzzed folder.
inline std::vector<fs::path> nativeStores() {
    using namespace Korvanth::MSONESTORE;
    std::vector<fs::path> result;
    for (const auto& path : TestSupport::fixturesWithExtension({".one", ".onetoc2"})) {
        if (path.generic_string().find("/fuzzed/") != std::string::npos) continue;
        auto stream = std::make_shared<StreamOS>();
        stream->Open(Korvanth::String(path.wstring()),
                     Korvanth::FileOpenModeRead | Korvanth::FileOpenModeBinary, FileReadModeHeader);
        if (stream->header()->fileType(Korvanth::String()) == OneFileTypeFSSHTTP) continue;
        result.push_back(path);
    }
    return result;
}

inline std::string testName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = fs::relative(info.param, TestSupport::fixturesDir()).generic_string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// A new password context whose key is loaded. The spin count is far below
// OneNote's 100000, which would make each key derivation slow under ASan.
inline std::shared_ptr<Korvanth::MSONESTORE::SecurityContext> newContext(const std::string& password) {
    using namespace Korvanth::MSONESTORE;
    auto data = EncryptionData::Generate();
    data->encryptedKey.spinCount = 10;
    auto context = SecurityContext::Generate(password, data);
    if (!context->TestPassword(password))
        throw std::runtime_error("the generated context refuses its password");
    return context;
}

}  // namespace StoreOps
