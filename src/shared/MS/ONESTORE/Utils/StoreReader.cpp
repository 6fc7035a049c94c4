#include "shared/MS/ONESTORE/Utils/StoreReader.h"

#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr const char* kProject = "re_vivuzodo_zid";

const char* scopeName(StoreFailureScope scope) {
    switch (scope) {
        case StoreFailureScope::File:
            return "store";
        case StoreFailureScope::ObjectSpace:
            return "object space";
        case StoreFailureScope::Revision:
            return "revision";
        case StoreFailureScope::Object:
            return "object";
    }
    return "store";
}

// Records the exception being handled; called only from a catch block.
void record(StoreContents& contents, StoreFailureScope scope, const UUIDex& osid, const UUIDex& rid,
            const UUIDex& oid, const std::runtime_error& error) {
    StoreFailure failure;
    failure.scope = scope;
    failure.osid = osid;
    failure.rid = rid;
    failure.oid = oid;
    failure.error = std::current_exception();
    failure.message = error.what();
    KLOG(kProject, 1) << "Unable to read " << scopeName(scope) << " (object space " << osid.toString().utf8()
                      << ", revision " << rid.toString().utf8() << ", object " << oid.toString().utf8()
                      << "): " << failure.message << EndL;
    contents.failures.push_back(std::move(failure));
}

}  // namespace

std::vector<StoreFailure> StoreContents::failuresOf(const UUIDex& osid) const {
    std::vector<StoreFailure> found;
    for (const auto& failure : failures)
        if (failure.scope != StoreFailureScope::File && failure.osid == osid) found.push_back(failure);
    return found;
}

void StoreContents::throwIfUnopened() const {
    for (const auto& failure : failures)
        if (failure.scope == StoreFailureScope::File) failure.rethrow();
}

StoreReader::StoreReader(StoreReadOptions options) : options_(options) {}

StoreContents StoreReader::read(const String& path) const {
    auto stream = std::make_shared<StreamOS>();
    try {
        stream->Open(path, FileOpenModeRead | FileOpenModeBinary, FileReadModeAll);
    } catch (const std::runtime_error& error) {
        StoreContents contents;
        record(contents, StoreFailureScope::File, UUIDex(), UUIDex(), UUIDex(), error);
        return contents;
    }
    return read(std::move(stream));
}

StoreContents StoreReader::read(std::shared_ptr<std::iostream> bytes) const {
    auto stream = std::make_shared<StreamOS>();
    try {
        stream->Open(std::move(bytes), FileReadModeAll);
    } catch (const std::runtime_error& error) {
        StoreContents contents;
        record(contents, StoreFailureScope::File, UUIDex(), UUIDex(), UUIDex(), error);
        return contents;
    }
    return read(std::move(stream));
}

StoreContents StoreReader::read(const uint8_t* data, size_t size) const {
    auto copy = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    return readInPlace(copy->data(), copy->size(), copy);
}

StoreContents StoreReader::readInPlace(const uint8_t* data, size_t size,
                                       std::shared_ptr<const void> owner) const {
    auto stream = std::make_shared<StreamOS>();
    try {
        stream->OpenBytes(data, size, std::move(owner));
    } catch (const std::runtime_error& error) {
        StoreContents contents;
        record(contents, StoreFailureScope::File, UUIDex(), UUIDex(), UUIDex(), error);
        return contents;
    }
    return read(std::move(stream));
}

StoreContents StoreReader::read(std::shared_ptr<StreamOS> stream) const {
    StoreContents contents;
    contents.stream = std::move(stream);
    // Which object spaces there are comes from the root file node list; when
    // that cannot be read, nothing else can be found either.
    std::vector<UUIDex> osids;
    UUIDex root;
    try {
        root = root_osid(*contents.stream);
        osids = copy_osids(*contents.stream);
    } catch (const std::runtime_error& error) {
        record(contents, StoreFailureScope::File, UUIDex(), UUIDex(), UUIDex(), error);
        contents.stream.reset();
        return contents;
    }
    for (const auto& osid : osids) readSpace(contents, osid, osid == root);
    return contents;
}

void StoreReader::readSpace(StoreContents& contents, const UUIDex& osid, bool root) const {
    StreamOS& stream = *contents.stream;
    ObjectSpaceContents space;
    space.osid = osid;
    space.root = root;
    try {
        // An object space may have no revision manifest list at all (a table
        // of contents written with nothing in it): it then has no revision.
        if (auto reference = read_rml_ref_try(stream, osid)) {
            // The list is kept even when reading it fails half-way, so that
            // the revisions before the damage stay readable.
            space.revisions = std::make_shared<RevisionManifestList>(stream);
            space.revisions->Read(
                std::move(reference),
                [&](RevisionManifest& revision, FileNodeList& list) {
                    // A revision's nodes follow its start in the list; when
                    // its content fails, the list reader passes over the
                    // rest of them up to the next revision's start.
                    try {
                        revision.Read(stream, list);
                        // Its object group lists are read here too, so that
                        // damage in them is reported against the revision.
                        (void)revision.GetObjects();
                    } catch (const std::runtime_error& error) {
                        record(contents, StoreFailureScope::Revision, osid, revision.GetRid(), UUIDex(),
                               error);
                    }
                },
                [](FileNode&) {});
        }
    } catch (const std::runtime_error& error) {
        record(contents, StoreFailureScope::ObjectSpace, osid, UUIDex(), UUIDex(), error);
        // A list that did not even start is no list.
        if (space.revisions && space.revisions->GetRevisions().empty()) space.revisions.reset();
    }
    // When the list failed after some revisions, they are what there is to
    // show: the current one is looked for among them.
    if (space.revisions) {
        try {
            space.current = DefaultBranch().FindRoot(*space.revisions);
        } catch (const std::runtime_error& error) {
            record(contents, StoreFailureScope::ObjectSpace, osid, UUIDex(), UUIDex(), error);
        }
    }
    if (space.current) readObjects(contents, space);
    contents.spaces.push_back(std::move(space));
}

void StoreReader::readObjects(StoreContents& contents, ObjectSpaceContents& space) const {
    const UUIDex rid = space.current->GetRid();
    // The object set of a revision is its own objects and those of the
    // revisions it builds on; the newest declaration of an object wins. A
    // chain read from a file only leads to earlier revisions, but a visited
    // set keeps a chain made in memory from looping.
    std::set<const RevisionManifest*> visited;
    for (auto revision = space.current; revision && visited.insert(revision.get()).second;
         revision = revision->GetRevDependent()) {
        for (const auto& object : revision->GetObjects())
            if (object) space.objects.emplace(object->GetOID(), object);
    }
    if (!options_.decodeProperties) return;
    for (const auto& [oid, object] : space.objects) {
        if (!object) continue;
        try {
            if (options_.keepProperties) {
                if (!object->HasProperties()) object->ReadProperties();
            } else {
                ObjectSpaceObjectFetcher fetcher(*object);
            }
        } catch (const LockedError&) {
            space.locked.push_back(oid);
        } catch (const std::runtime_error& error) {
            record(contents, StoreFailureScope::Object, space.osid, rid, oid, error);
        }
    }
}

}  // namespace Korvanth::MSONESTORE
