#pragma once
// Reads the current revision of one object space of a store into its typed
// tree the way the file facade does: a revision factory over the revision
// chain (newest first), the object space of the store's kind, the objects no
// tree reaches, and every object handed to the object space, which owns them.

#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"

namespace OMTest {

using namespace Korvanth;
using namespace Korvanth::MSONE;

struct ReadSpace {
    std::shared_ptr<ObjectSpace> space;
    std::shared_ptr<MSONESTORE::RevisionManifest> revision;
    size_t objects = 0;
};

// Null space when the object space has no revision on its default branch.
inline ReadSpace readObjectSpace(MSONESTORE::StreamOS& stream, const UUIDex& osid) {
    ReadSpace read;
    auto list = MSONESTORE::read_rml_try(stream, osid);
    if (!list) return read;
    auto current = MSONESTORE::DefaultBranch().FindRoot(*list);
    if (!current) return read;
    read.revision = current;

    // The chain, newest first; each role's root is the newest the chain names.
    std::vector<std::shared_ptr<MSONESTORE::RevisionManifest>> chain;
    std::set<const MSONESTORE::RevisionManifest*> seen;
    for (auto revision = current; revision && seen.insert(revision.get()).second;
         revision = revision->GetRevDependent()) {
        chain.push_back(revision);
    }
    std::vector<MSONESTORE::RootReference> roots;
    std::set<int> roles;
    for (const auto& revision : chain) {
        for (const auto& root : revision->GetRootObjectReferences()) {
            if (roles.insert(root.role).second) roots.push_back(root);
        }
    }

    auto factory = std::make_shared<FormatObjectFactory>(osid, current, roots);
    for (const auto& revision : chain) {
        factory->AddObjectGroup(revision->GetObjects());
        for (const auto& override : revision->GetDependencyOverrides())
            factory->AddDependencyOverride(override);
    }
    factory->ApplyDependencyOverrides();
    read.objects = factory->Objects().size();

    // Whatever happens, the objects built end with an owner.
    std::vector<FormatObject*> built;
    try {
        if (stream.is_toc()) {
            read.space = factory->ExtractTocObjectSpace(stream);
        } else if (MSONESTORE::is_root_osid(stream, osid)) {
            read.space = factory->ExtractSectionObjectSpace(stream);
        } else {
            read.space = factory->ExtractPageObjectSpace(stream);
        }
        if (read.space) factory->ExtractUnknownObjects(read.space.get());
    } catch (...) {
        factory->ExtractFormatObjects(built);
        for (FormatObject* object : built) delete object;
        throw;
    }
    factory->ExtractFormatObjects(built);
    if (read.space) {
        read.space->RegisterFormatObjects(&built);
    } else {
        for (FormatObject* object : built) delete object;
    }
    return read;
}

inline std::shared_ptr<MSONESTORE::StreamOS> openStore(const std::filesystem::path& path, bool write) {
    auto stream = std::make_shared<MSONESTORE::StreamOS>();
    auto mode = write ? (FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary)
                      : (FileOpenModeRead | FileOpenModeBinary);
    stream->Open(String(path.wstring()), mode, MSONESTORE::FileReadModeAll);
    return stream;
}

}  // namespace OMTest
