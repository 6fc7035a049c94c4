// The dry run of the store merge and the printout of the common base.

#include <ostream>
#include <string>

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+MergeTrace.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace Korvanth::MSONESTORE {

namespace {

std::string text(const UUIDex& oid) {
    return oid.toString().utf8();
}

void section(std::ostream& out, const char* title) {
    out << std::endl << title << std::endl << std::endl;
}

void ids(std::ostream& out, const char* title, const std::vector<UUIDex>& list) {
    if (list.empty()) return;
    section(out, title);
    for (const UUIDex& oid : list) out << text(oid) << std::endl;
}

template <class Map>
std::vector<UUIDex> keys(const Map& map) {
    std::vector<UUIDex> result;
    for (const auto& entry : map) result.push_back(entry.first);
    return result;
}

void moves(std::ostream& out, const char* title, const ObjectSpaceMergerChanges& side) {
    if (side.moved.empty()) return;
    section(out, title);
    for (const UUIDex& oid : side.moved) {
        const auto node = side.nodes.find(oid);
        const ObjectNode& place = node == side.nodes.end() ? ObjectNode::Empty : node->second;
        out << text(oid) << " after " << text(place.previous) << " in " << text(place.parent) << std::endl;
    }
}

void childLines(std::ostream& out, const char* what, const UUIDex& parent, const std::set<UUIDex>& children) {
    for (const UUIDex& child : children)
        out << what << ' ' << text(child) << " from " << text(parent) << std::endl;
}

}  // namespace

// ------------------------------------------------------------ MergerTrace

MergerTrace::MergerTrace(StreamOS& src, StreamOS& dst, std::ostream& out) : Merger(src, dst), out_(out) {}

std::shared_ptr<ObjectSpaceMerger> MergerTrace::create_merger(const UUIDex& osid) {
    return std::make_shared<ObjectSpaceMergerTrace>(osid, out_);
}

// ------------------------------------------------------------ ObjectSpaceMergerTrace

ObjectSpaceMergerTrace::ObjectSpaceMergerTrace(const UUIDex& osid, std::ostream& out)
    : ObjectSpaceMerger(osid, nullptr), out_(out) {}

std::shared_ptr<ObjectMerger> ObjectSpaceMergerTrace::merge_conflicts() {
    auto merger = std::make_shared<ObjectMergerTrace>(out_);
    merge_conflicts(*merger);
    return merger;
}

void ObjectSpaceMergerTrace::merge_conflicts(ObjectMerger& merger) {
    _trace_a(*this, out_);
    ObjectSpaceMerger::merge_conflicts(merger);
    _trace_z(*this, out_);
}

bool ObjectSpaceMergerTrace::changed() const {
    return false;
}

void ObjectSpaceMergerTrace::read(StreamOS& src, StreamOS& dst) {
    init();
    _merge_revisions(src, dst, *this);
    if (root_osid(src) != osid()) return;
    read_children(src, [&](const UUIDex& child) {
        auto merger = std::make_shared<ObjectSpaceMergerTrace>(child, out_);
        children_.push_back(merger);
        merger->read(src, dst);
    });
}

void ObjectSpaceMergerTrace::merge() {
    ObjectSpaceMerger::merge();
    for (const auto& child : children_) child->merge();
}

void ObjectSpaceMergerTrace::write(StreamOS&) {}

// ------------------------------------------------------------ ObjectMergerTrace

ObjectMergerTrace::ObjectMergerTrace(std::ostream& out) : out_(out) {}

const std::vector<std::shared_ptr<ObjectSpaceObject>>& ObjectMergerTrace::changes() const {
    static const std::vector<std::shared_ptr<ObjectSpaceObject>> none;
    return none;
}

const std::set<UUIDex>& ObjectMergerTrace::moved() const {
    static const std::set<UUIDex> none;
    return none;
}

bool ObjectMergerTrace::conflicted(const UUIDex&) const {
    return true;
}
bool ObjectMergerTrace::resolved(const UUIDex&) const {
    return true;
}

void ObjectMergerTrace::changed(std::shared_ptr<ObjectSpaceObject> object) {
    out_ << "changed " << text(object->GetOID()) << std::endl;
}

void ObjectMergerTrace::merged(std::shared_ptr<ObjectSpaceObject> object) {
    out_ << "merged " << text(object->GetOID()) << std::endl;
}

void ObjectMergerTrace::completed(std::shared_ptr<ObjectSpaceObject> object) {
    out_ << "completed " << text(object->GetOID()) << std::endl;
}

bool ObjectMergerTrace::merged(const UUIDex&) {
    return true;
}
bool ObjectMergerTrace::descendants_merged(const UUIDex&) {
    return true;
}

bool ObjectMergerTrace::merge(std::shared_ptr<ObjectSpaceObject> src, std::shared_ptr<ObjectSpaceObject>) {
    out_ << "merge " << text(src->GetOID()) << std::endl;
    return true;
}

bool ObjectMergerTrace::merge_children(const UUIDex& parent) {
    out_ << "merge_children " << text(parent) << std::endl;
    return true;
}

bool ObjectMergerTrace::moved_by_src(const UUIDex& id) {
    out_ << "moved_by_src " << text(id) << "?" << std::endl;
    return false;
}

void ObjectMergerTrace::delete_child_if_needed(const UUIDex& parent, const std::set<UUIDex>& children) {
    childLines(out_, "delete_child_if_needed", parent, children);
}

void ObjectMergerTrace::delete_child_if_empty(const UUIDex& parent, const std::set<UUIDex>& children) {
    childLines(out_, "delete_child_if_empty", parent, children);
}

// ------------------------------------------------------------ BaseRevisionBranch

BaseRevisionBranch::BaseRevisionBranch(StreamOS& other) : other_(other) {}

std::shared_ptr<RevisionManifest> BaseRevisionBranch::FindRoot(const RevisionManifestList& list) const {
    auto mine = DefaultBranch().FindRoot(list);
    const RootFileNode* root = other_.rootFN();
    if (!mine || !root || !find_osref(*root, list.GetOSID())) return nullptr;
    auto theirs = read_stub_rml_try(other_, list.GetOSID());
    if (!theirs) return nullptr;
    return _find_base(other_, list.GetOSID(), mine, DefaultBranch().FindRoot(*theirs));
}

// ------------------------------------------------------------ entry points

void trace_merge(StreamOS& src, StreamOS& dst, const MergeNameFunction&, std::ostream& out) {
    MergerTrace merger(src, dst, out);
    merge(src, dst, merger);
}

void trace_base(StreamOS& src, StreamOS& dst, const MergeNameFunction& names, std::ostream& out) {
    trace(src, BaseRevisionBranch(dst), names, out);
}

bool _trace_q(const ObjectSpaceMerger& merger) {
    const auto& src = merger.src().revision;
    const auto& dst = merger.dst().revision;
    if (!src && !dst) return false;
    if (!src || !dst) return true;
    return src->GetRid() != dst->GetRid();
}

void _trace_a(const ObjectSpaceMerger& merger, std::ostream& out) {
    if (!_trace_q(merger)) return;
    const std::string rule(85, '/');
    out << std::endl << rule << std::endl;
    out << "Merge " << text(merger.osid()) << std::endl;
    out << rule << std::endl << std::endl;
}

void _trace_z(const ObjectSpaceMerger& merger, std::ostream& out) {
    if (!_trace_q(merger)) return;
    std::vector<UUIDex> changes;
    for (const auto& object : merger.changes()) changes.push_back(object->GetOID());
    ids(out, "Changes", changes);
    ids(out, "Conflicts", merger.conflicts());
    ids(out, "Changed in SRC", keys(merger.src().changed));
    ids(out, "Changed in DST", keys(merger.dst().changed));
    ids(out, "Deleted in SRC", keys(merger.src().deleted));
    ids(out, "Deleted in DST", keys(merger.dst().deleted));
    moves(out, "Moved in SRC", merger.src());
    moves(out, "Moved in DST", merger.dst());
}

}  // namespace Korvanth::MSONESTORE
