#pragma once
// Real stores for the revision tests: opened read-only, or copied into a
// scratch folder and opened for writing.

#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"

namespace RevisionTests {

// A small 2010 section, a password-protected one and a table of contents.
inline const char* const kSection = "onenote/apache-tika/testOneNote2016.one";
inline const char* const kProtected = "onenote/interop-testsuites/Resources/Encryption.one";
inline const char* const kToc = "onenote/interop-testsuites/Resources/Testing.onetoc2";

inline std::shared_ptr<Korvanth::MSONESTORE::StreamOS> open(const std::filesystem::path& path,
                                                            bool write = false) {
    using namespace Korvanth;
    auto stream = std::make_shared<MSONESTORE::StreamOS>();
    const FileOpenMode mode = write ? (FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary)
                                    : (FileOpenModeRead | FileOpenModeBinary);
    stream->Open(String(path.wstring()), mode, MSONESTORE::FileReadModeAll);
    return stream;
}

inline std::shared_ptr<Korvanth::MSONESTORE::StreamOS> openFixture(const std::string& relative) {
    return open(TestSupport::fixture(relative));
}

// Copies the fixture into `dir` and returns the copy's path.
inline std::filesystem::path copyFixture(const TestSupport::TempDir& dir, const std::string& relative) {
    const auto source = TestSupport::fixture(relative);
    const auto target = dir / source.filename().string();
    std::filesystem::copy_file(source, target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return target;
}

// The object set of the root object space's current revision.
inline Korvanth::MSONESTORE::ObjectsMap rootObjects(Korvanth::MSONESTORE::StreamOS& stream) {
    Korvanth::MSONESTORE::ObjectsMap objects;
    objects = Korvanth::MSONESTORE::objects_all(stream);
    return objects;
}

// The first object that has a stored property block.
inline std::shared_ptr<Korvanth::MSONESTORE::ObjectSpaceObject> objectWithBlock(
    const Korvanth::MSONESTORE::ObjectsMap& objects) {
    for (const auto& [oid, object] : objects)
        if (object->GetRefToPropertySet() && !object->GetJCID().GetIsFileData()) return object;
    return nullptr;
}

}  // namespace RevisionTests
