#include <algorithm>
#include <map>
#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/ONESTORE/Utils/StoreReplace.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"
#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr const char* kProject = "re_vivuzodo_zid";

// The list of an object space as the copy hands it to the transform. An
// object space whose manifest list names no revision manifest list holds no
// revisions: it is copied as an empty list, so that the copy keeps it.
std::shared_ptr<RevisionManifestList> sourceList(StreamOS& source, const UUIDex& osid) {
    if (auto list = read_rml_try(source, osid)) return list;
    return std::make_shared<RevisionManifestList>(source, osid);
}

// Of several heads holding the same default-content context, the last one
// in the list wins; the winners stay in list order.
std::vector<std::shared_ptr<RevisionManifest>> survivingHeads(const RevisionManifestList& list) {
    const auto heads = find_root_revisions(list);
    std::vector<std::shared_ptr<RevisionManifest>> kept;
    for (auto head = heads.rbegin(); head != heads.rend(); ++head) {
        const bool superseded = std::any_of(kept.begin(), kept.end(), [&](const auto& later) {
            return role_and_context_equal(**head, *later, RoleAndContext::DefaultRole);
        });
        if (!superseded) kept.push_back(*head);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

}  // namespace

// ---------------------------------------------------------------- objects

std::shared_ptr<ObjectSpaceObject> copy(std::shared_ptr<ObjectSpaceObject> object,
                                        std::shared_ptr<ISecurityContext> context) {
    const UUIDex oid = object->GetOID();
    return copy(std::move(object), oid, std::move(context));
}

std::shared_ptr<ObjectSpaceObject> copy(std::shared_ptr<ObjectSpaceObject> object, const UUIDex& oid,
                                        std::shared_ptr<ISecurityContext> context) {
    auto encryption = object->GetEncryptionData();
    return std::make_shared<ObjectSpaceObjectNewCopy>(std::move(object), oid, std::move(encryption),
                                                      std::move(context));
}

std::shared_ptr<ObjectSpaceObject> copy(std::shared_ptr<ObjectSpaceObject> object,
                                        std::shared_ptr<EncryptionData>&,
                                        std::shared_ptr<ISecurityContext> context) {
    return copy(std::move(object), std::move(context));
}

std::shared_ptr<ObjectSpaceObject> copy_new(ObjectSpaceObject& object) {
    return copy_new(object, object.GetOID());
}

std::shared_ptr<ObjectSpaceObject> copy_new(ObjectSpaceObject& object, const UUIDex& oid) {
    ObjectSpaceObjectFetcher fetcher(object);
    auto result = std::make_shared<ObjectSpaceObjectNewWithProps>(oid, object.GetJCID(), object.GetRefCount(),
                                                                  object.GetProperties(),
                                                                  object.GetAdditionalProperties());
    result->SetKeepsDeclaredJCID(object.GetKeepsDeclaredJCID());
    return result;
}

void copy(const Header& source, Header& destination, const String& fileName) {
    destination.Init(fileName, source.guidFileType, source.guidFile, source.guidAncestor);
}

// ---------------------------------------------------------------- structural copy

void _copy_prepare_destination(StreamOS& source, StreamOS& destination) {
    if (destination.Length() != 0) return;
    // Same file GUIDs as the source: a copy meant to live beside its source
    // gets new ones from the identifier rebuild afterwards.
    copy(*source.header(), *destination.header(), destination.path());
    // The copy keeps the layout of its source. Declarations of older
    // sections name the JCID index only, so nothing marks their shared
    // objects read-only; written in the 2010 layout those objects would
    // turn into single-parent objects with several parents.
    Header& header = *destination.header();
    const Header& from = *source.header();
    if (from.fileVersion() != FileVersionUnknown) {
        header.ffvLastCodeThatWroteToThisFile = from.ffvLastCodeThatWroteToThisFile;
        header.ffvOldestCodeThatHasWrittenToThisFile = from.ffvOldestCodeThatHasWrittenToThisFile;
        header.ffvNewestCodeThatHasWrittenToThisFile = from.ffvNewestCodeThatHasWrittenToThisFile;
        header.ffvOldestCodeThatMayReadThisFile = from.ffvOldestCodeThatMayReadThisFile;
    }
    destination.ReadOS(FileReadModeAll);
    _write_new(destination, UUIDex::Empty(), false);
    destination.ReadOS(FileReadModeAll);
}

void _copy_object_space(StreamOS& source, StreamOS& destination,
                        const RevisionManifestListTransform& transform, UUIDex& osid) {
    const auto reference = find_os_ref(source, osid);
    if (is_bad(reference->GetFndChunkRef())) return;
    const auto list = transform(sourceList(source, osid));
    {
        TransactionLogger logger(destination);
        list->Write();
    }
    osid = list->GetOSID();
}

void copy(StreamOS& source, StreamOS& destination, const RevisionManifestListTransform& transform) {
    _replace_on_success(destination, [&] {
        _copy_prepare_destination(source, destination);
        TransactionLogger logger(destination);
        const UUIDex root = root_osid(source);
        for (UUIDex osid : copy_osids(source))
            if (!is_root_osid(source, osid)) _copy_object_space(source, destination, transform, osid);
        // The root object space goes last: converters that work on it may
        // rely on what they saw in the other object spaces.
        if (root != UUIDex::Empty() && has_osid(source, root)) {
            UUIDex osid = root;
            _copy_object_space(source, destination, transform, osid);
        }
        if (source.is_section()) {
            const auto wanted = embedded_list_find(destination);
            if (!wanted.empty()) _embedded_copy(source, destination, wanted);
        }
    });
}

void copy(StreamOS& source, StreamOS& destination, UUIDex& osid,
          const RevisionManifestListTransform& transform) {
    UUIDex written = osid;
    _replace_on_success(destination, [&] {
        _copy_prepare_destination(source, destination);
        _copy_object_space(source, destination, transform, written);
        if (source.is_section()) {
            const auto wanted = embedded_list_find(destination, written);
            if (!wanted.empty()) _embedded_copy(source, destination, wanted);
        }
    });
    osid = written;
}

std::shared_ptr<RevisionManifestList> copy(RevisionManifestList& list, StreamOS& destination) {
    auto result = std::make_shared<RevisionManifestListNew>(destination, list.IsRoot(), list.GetOSID());
    for (const auto& revision : list.GetRevisions()) result->Insert(revision->Copy(true), false);
    return result;
}

void copy_deep(StreamOS& source, StreamOS& destination) {
    StreamOS* target = &destination;
    copy(source, destination,
         [target](std::shared_ptr<RevisionManifestList> list) { return copy(*list, *target); });
}

// ---------------------------------------------------------------- compaction

std::vector<RevisionRun> _compress_split(std::shared_ptr<RevisionManifest> head, std::set<UUIDex>& visited) {
    std::vector<RevisionRun> runs;
    std::shared_ptr<RevisionManifest> start;
    walk_reverse(std::move(head), [&](std::shared_ptr<RevisionManifest> revision, bool&) {
        // History an earlier head placed already: the next new revision
        // starts a run of its own.
        if (visited.count(revision->GetRid())) {
            start.reset();
            return;
        }
        if (start && role_and_context_equal(*start, *revision, RoleAndContext::DefaultRole)) {
            runs.back().push_back(revision);
        } else {
            start = revision;
            runs.emplace_back();
            runs.back().push_back(revision);
        }
        visited.insert(revision->GetRid());
    });
    return runs;
}

void copy_and_compress(const RevisionManifestList& source, RevisionManifestList& destination,
                       ObjectConverter converter) {
    std::shared_ptr<EncryptionData> encryption;
    if (auto context = destination.GetSecurityContext()) {
        encryption = context->GetEncryptionData();
    } else if (!source.GetSecurityContext() && !source.GetRevisions().empty()) {
        // A protected store compacted without its password keeps its
        // descriptor: its objects are copied as the ciphertext they are.
        encryption = source.GetRevisions().front()->GetEncryptionData();
    }
    const auto sourceContext = source.GetSecurityContext();

    std::map<UUIDex, std::shared_ptr<RevisionManifest>> compression{{UUIDex::Empty(), nullptr}};
    std::set<UUIDex> visited;
    for (const auto& head : survivingHeads(source)) {
        for (const auto& run : _compress_split(head, visited)) {
            const auto& newest = run.back();
            const auto& oldest = run.front();
            auto revision = std::make_shared<RevisionManifestNew>(newest->GetRid());

            ObjectConverterScope scope;
            scope.osid = source.GetOSID();
            scope.objects = objects_alive(newest);
            revision->SetEncryptionData(encryption);

            const UUIDex& dependency = oldest->GetRidDependent();
            const auto base = compression.find(dependency);
            if (base == compression.end()) {
                KLOG(kProject, 1) << "Key not found in compression_map for Rid: " << dependency.toString()
                                  << EndL;
                throw DamagedFileError("Couldn't find dependent revision, it seems that the file is broken");
            }
            revision->SetRevDependent(base->second);
            compression[revision->GetRid()] = revision;

            // The newest declaration of every object that is alive at the
            // end of the run; older declarations and dead objects stay
            // behind.
            std::vector<std::shared_ptr<ObjectSpaceObject>> objects;
            std::set<UUIDex> taken;
            for (auto member = run.rbegin(); member != run.rend(); ++member) {
                compression[(*member)->GetRid()] = revision;
                for (const auto& object : (*member)->GetObjects())
                    if (object && scope.objects.count(object->GetOID()) &&
                        taken.insert(object->GetOID()).second)
                        objects.push_back(object);
            }
            for (const auto& object : objects) {
                scope.object = object;
                if (converter) converter(scope);
                if (scope.object == object) scope.object = copy(object, sourceContext);
                revision->AddObject(scope.object);
            }
            insert(*revision, scope.appended);
            add_roots(newest, *revision);
            copy_roles_and_contexts(*newest, *revision);
            ref_counts_fix(revision);
            destination.Insert(revision, false);
        }
    }
}

RevisionManifestListTransform func_copy_and_compress(StreamOS&, StreamOS& destination,
                                                     ObjectConverter converter) {
    StreamOS* target = &destination;
    return [target,
            converter](std::shared_ptr<RevisionManifestList> list) -> std::shared_ptr<RevisionManifestList> {
        auto result = std::make_shared<RevisionManifestListNew>(*target, list->IsRoot(), list->GetOSID());
        copy_and_compress(*list, *result, converter);
        return result;
    };
}

void _copy_and_compress(StreamOS& source, StreamOS& destination, ObjectConverter converter) {
    copy(source, destination, func_copy_and_compress(source, destination, std::move(converter)));
}

void copy_and_compress(StreamOS& source, StreamOS& destination, ObjectConverter converter) {
    _copy_and_compress(source, destination, std::move(converter));
}

void copy_and_compress(StreamOS& source, StreamOS& destination, UUIDex& osid, ObjectConverter converter) {
    copy(source, destination, osid, func_copy_and_compress(source, destination, std::move(converter)));
}

void compress_encrypt(StreamOS& source, StreamOS& destination, std::shared_ptr<ISecurityContext> context,
                      ObjectConverter converter) {
    destination.setSecurityContext(std::move(context));
    _copy_and_compress(source, destination, std::move(converter));
}

void compress_decrypt(StreamOS& source, StreamOS& destination, std::shared_ptr<ISecurityContext> context,
                      ObjectConverter converter) {
    source.setSecurityContext(std::move(context));
    _copy_and_compress(source, destination, std::move(converter));
}

void compress_recrypt(StreamOS& source, StreamOS& destination,
                      std::shared_ptr<ISecurityContext> sourceContext,
                      std::shared_ptr<ISecurityContext> destinationContext, ObjectConverter converter) {
    source.setSecurityContext(std::move(sourceContext));
    destination.setSecurityContext(std::move(destinationContext));
    _copy_and_compress(source, destination, std::move(converter));
}

}  // namespace Korvanth::MSONESTORE
