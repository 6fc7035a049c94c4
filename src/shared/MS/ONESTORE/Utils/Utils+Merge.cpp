// The driver of the store merge: the entry point, the per-object-space load
// against the common base, the object-level pass over what src wrote, and
// writing the result into dst.

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/EncryptionData.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/ObjectMerger.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compare.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"
#include "shared/MS/ONESTORE/Utils/Utils+Merge.h"
#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace Korvanth::MSONESTORE {

// ------------------------------------------------------------ ObjectSpaceMerger

ObjectSpaceMerger::ObjectSpaceMerger(const UUIDex& osid, ObjectSpaceMerger* parent)
    : osid_(osid), parent_(parent) {}

ObjectSpaceMerger::~ObjectSpaceMerger() = default;

void ObjectSpaceMerger::init() {}

bool ObjectSpaceMerger::changed() const {
    return !changes_.empty();
}

void ObjectSpaceMerger::read(StreamOS& src, StreamOS& dst) {
    MSONESTORE::read(*this, src, dst);
}

void ObjectSpaceMerger::merge() {
    if (!conflicts_.empty() || !changes_.empty() || !src_.restored.empty() || !dst_.restored.empty()) {
        if (auto objectMerger = merge_conflicts()) {
            for (const auto& object : objectMerger->changes()) insert_or_replace(changes_, object);
        }
    }
    for (const auto& object : changes_) res_.all[object->GetOID()] = object;
    _refresh_alive(res_);
}

void ObjectSpaceMerger::write(StreamOS& dst) {
    MSONESTORE::write(*this, dst);
}

void ObjectSpaceMerger::complete() {
    _refresh_alive(res_);
    _add_missed_objects(res_.roots, src_.alive, res_.all, *this);
    _rebuild_dst_restored_ids(*this, changes_);
    _cleanup_changes(changes_, res_, dst_);
}

void ObjectSpaceMerger::fix(std::shared_ptr<RevisionManifest> revision) const {
    ref_counts_fix(std::move(revision));
}

void ObjectSpaceMerger::init(std::shared_ptr<RevisionManifest> revision,
                             std::shared_ptr<RevisionManifestList> list) {
    res_.revision = revision;
    res_.list = std::move(list);
    if (revision) {
        res_.roots = roots(revision);
        res_.all = objects_all(revision);
        res_.alive = alive(res_.roots, res_.all);
    }
    for (ObjectSpaceMergerChanges* side : {&src_, &dst_}) {
        side->roots = res_.roots;
        side->all = res_.all;
        side->alive = res_.alive;
    }
}

void ObjectSpaceMerger::init(std::shared_ptr<RevisionManifest> base,
                             std::shared_ptr<RevisionManifest> srcRevision,
                             std::shared_ptr<RevisionManifest> dstRevision,
                             std::shared_ptr<RevisionManifestList> srcList,
                             std::shared_ptr<RevisionManifestList> dstList) {
    cmn_.revision = base;
    src_.revision = srcRevision;
    src_.list = std::move(srcList);
    dst_.revision = dstRevision;
    dst_.list = dstList;
    res_.revision = dstRevision;
    res_.list = std::move(dstList);

    const UUIDex baseRid = base ? base->GetRid() : UUIDex::Empty();
    if (base) {
        cmn_.roots = roots(base);
        cmn_.all = objects_all(base);
        cmn_.alive = alive(cmn_.roots, cmn_.all);
    }
    for (ObjectSpaceMergerChanges* side : {&src_, &dst_}) {
        side->roots = roots(side->revision);
        side->all = objects_all(side->revision);
        side->alive = alive(side->roots, side->all);
        side->changed = objects_all(side->revision, baseRid);
    }
    res_.all = dst_.all;
    res_.roots = dst_.roots;
}

void ObjectSpaceMerger::changed(std::shared_ptr<ObjectSpaceObject> object) {
    const UUIDex oid = object->GetOID();
    insert_or_replace(changes_, object);
    res_.all[oid] = object;
    if (auto it = res_.alive.find(oid); it != res_.alive.end()) it->second = object;
}

void ObjectSpaceMerger::conflicted(const UUIDex& oid) {
    if (std::find(conflicts_.begin(), conflicts_.end(), oid) == conflicts_.end()) conflicts_.push_back(oid);
}

// ------------------------------------------------------------ copy and skip

ObjectSpaceMergerCopy::ObjectSpaceMergerCopy(std::shared_ptr<RevisionManifestList> source)
    : ObjectSpaceMerger(source->GetOSID(), nullptr), source_(std::move(source)) {}

ObjectSpaceMergerCopy::ObjectSpaceMergerCopy(std::shared_ptr<RevisionManifestList> source, const UUIDex& osid)
    : ObjectSpaceMerger(osid, nullptr), source_(std::move(source)) {}

std::shared_ptr<ObjectMerger> ObjectSpaceMergerCopy::merge_conflicts() {
    return nullptr;
}

bool ObjectSpaceMergerCopy::changed() const {
    return true;
}

void ObjectSpaceMergerCopy::read(StreamOS& src, StreamOS& dst) {
    target_ = std::make_shared<RevisionManifestListNew>(dst, is_root_osid(src, osid()), osid());
    copy_and_compress(*source_, *target_, nullptr);
    init(DefaultBranch().FindRoot(*target_), target_);
}

void ObjectSpaceMergerCopy::write(StreamOS& dst) {
    if (!target_) return;
    if (auto root = DefaultBranch().FindRoot(*target_); root && !changes().empty()) insert(*root, changes());
    if (source_->GetOSID() == target_->GetOSID()) {
        target_->Write();
        return;
    }
    // A copy under another identifier: every GUID but the object space's
    // own is given a new value as the list is written.
    dst.kepFileNodeList([&] {
        auto map = std::make_shared<std::map<UUID, UUID>>();
        (*map)[osid().ID()] = osid().ID();
        ids_rebuild_on_write(dst, ids_src(map));
        target_->Write();
    });
}

ObjectSpaceMergerSkip::ObjectSpaceMergerSkip(std::shared_ptr<RevisionManifestList> list)
    : ObjectSpaceMerger(list->GetOSID(), nullptr), list_(std::move(list)) {}

std::shared_ptr<ObjectMerger> ObjectSpaceMergerSkip::merge_conflicts() {
    return nullptr;
}

bool ObjectSpaceMergerSkip::changed() const {
    return false;
}

void ObjectSpaceMergerSkip::read(StreamOS&, StreamOS&) {
    init(DefaultBranch().FindRoot(*list_), list_);
}

void ObjectSpaceMergerSkip::write(StreamOS&) {}

// ------------------------------------------------------------ Merger

Merger::Merger(StreamOS& src, StreamOS& dst) : src_(src), dst_(dst) {}

Merger::~Merger() = default;

void Merger::merge() {
    auto merger = create_merger(root_osid(dst_));
    merger->read(src_, dst_);
    merger->merge();
    merger->complete();
    if (!merger->changed()) return;
    // Left by an exception, the transaction is dropped and dst reads as it
    // was last committed.
    write_through([&] {
        TransactionLogger transaction(dst_);
        merger->write(dst_);
        _merge_embedded_files(src_, dst_);
    });
}

// ------------------------------------------------------------ free functions

bool merge(StreamOS& src, StreamOS& dst, Merger& merger) {
    const UUIDex srcRoot = root_osid(src);
    if (srcRoot == UUIDex::Empty()) return false;
    const UUIDex dstRoot = root_osid(dst);
    if (dstRoot == UUIDex::Empty()) return false;
    if (srcRoot != dstRoot) return false;
    if (!_merge_encrypted_possible(src, dst)) throw LockedError("Unable to merge locked section");
    merger.merge();
    return true;
}

void read(ObjectSpaceMerger& merger, StreamOS& src, StreamOS& dst) {
    merger.init();
    _merge_revisions(src, dst, merger);
}

void write(const ObjectSpaceMerger& merger, StreamOS&) {
    if (merger.changes().empty()) return;
    const auto& list = merger.res().list;
    if (!list) throw std::runtime_error("Unable to write merge result: no revision list");
    auto revision = insert(*list, merger.changes());
    merger.fix(revision);
    list->Write();
}

void read_children(StreamOS& store, const std::function<void(const UUIDex&)>& callback) {
    const RootFileNode* root = store.rootFN();
    if (!root) return;
    const UUIDex rootOsid = root_osid(store);
    for (const auto& reference : root->osRefs()) {
        if (!reference || reference->gosid == rootOsid) continue;
        if (is_bad(reference->GetFndChunkRef())) continue;
        callback(reference->gosid);
    }
}

void _merge_revisions(StreamOS& src, StreamOS& dst, ObjectSpaceMerger& merger) {
    const UUIDex& osid = merger.osid();
    auto srcList = has_osid(src, osid) ? read_rml_try(src, osid) : nullptr;
    auto dstList = has_osid(dst, osid) ? read_rml_try(dst, osid) : nullptr;
    auto srcRoot = srcList ? DefaultBranch().FindRoot(*srcList) : nullptr;
    if (srcList && !srcRoot) throw std::runtime_error("Unable to find src root revision for default context");
    auto dstRoot = dstList ? DefaultBranch().FindRoot(*dstList) : nullptr;
    if (dstList && !dstRoot) throw std::runtime_error("Unable to find dst root revision for default context");

    if (srcRoot && dstRoot && srcRoot->GetRid() != dstRoot->GetRid()) {
        auto base = _find_base(dst, osid, srcRoot, dstRoot);
        merger.init(base, srcRoot, dstRoot, srcList, dstList);
        if (!merger.src().changed.empty()) _merge_objects(merger);
    } else if (srcRoot && !dstRoot) {
        merger.init(srcRoot, srcList);
    } else {
        merger.init(dstRoot, dstList);
    }
}

std::shared_ptr<RevisionManifest> _find_base(std::shared_ptr<RevisionManifest> a,
                                             std::shared_ptr<RevisionManifest> b) {
    if (!a || !b) return nullptr;
    std::shared_ptr<RevisionManifest> result;
    // The chain walk stops by itself where a damaged chain loops.
    walk_revisions(a, [&](std::shared_ptr<RevisionManifest> revision, bool& stop) {
        if (revision->GetRid() == b->GetRid() || find_base(*b, revision->GetRid())) {
            result = revision;
            stop = true;
        }
    });
    return result;
}

std::shared_ptr<RevisionManifest> _find_base(StreamOS& store, const UUIDex& osid,
                                             std::shared_ptr<RevisionManifest> a,
                                             std::shared_ptr<RevisionManifest> b) {
    if (auto base = _find_base(a, b)) return base;
    if (!a) return nullptr;
    const auto references = read_rml_all_refs(store, osid);
    const RoleAndContext& roleAndContext = a->GetRoleAndContext();
    const GenericBranch branch(roleAndContext.role, roleAndContext.context);
    for (auto it = references.rbegin(); it != references.rend(); ++it) {
        auto list = read_stub(store, *it);
        if (!list) continue;
        if (auto base = _find_base(a, branch.FindRoot(*list))) return base;
    }
    return nullptr;
}

void _merge_objects(ObjectSpaceMerger& merger) {
    const auto context = merger.src().list ? merger.src().list->GetSecurityContext() : nullptr;
    const auto& dst = merger.dst();
    for (const auto& [oid, object] : merger.src().changed) {
        const auto mine = dst.all.find(oid);
        const bool dstHas = mine != dst.all.end();
        if (dstHas && is_multi_refs(*object)) continue;
        if (dstHas && equals_data(*object, *mine->second)) continue;
        const JCID& jcid = object->GetJCID();
        if (dst.changed.count(oid) && dst.alive.count(oid) && jcid.GetIsPropertySet() &&
            !jcid.GetIsReadonly()) {
            merger.conflicted(oid);
            continue;
        }
        merger.changed(copy(object, context));
    }
}

bool _merge_encrypted_possible(StreamOS& store) {
    const auto data = encryption_data(store);
    if (!data) return true;
    const auto context = store.securityContext();
    if (!context) return false;
    // A context made without the password holds the descriptor but no key:
    // nothing could be read or written with it.
    if (!context->HasKey()) return false;
    const auto held = context->GetEncryptionData();
    return held && *held == *data;
}

bool _merge_encrypted_possible(StreamOS& first, StreamOS& second) {
    return _merge_encrypted_possible(first) && _merge_encrypted_possible(second);
}

void _merge_embedded_files(StreamOS& src, StreamOS& dst) {
    // Only a section keeps embedded files; a table of contents has no file
    // data store to copy from.
    if (src.header()->fileType(String()) != OneFileTypeSection) return;
    embedded_copy(src, dst);
}

}  // namespace Korvanth::MSONESTORE
