#include "shared/MS/ONE/Utils/Merge/ObjectMerger.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

using MSONESTORE::ObjectSpaceObject;
using ObjectPtr = std::shared_ptr<ObjectSpaceObject>;

namespace {

const char* kLogProject = "di_vav_uvu";
// Page metadata objects are merged even when neither side keeps them alive:
// the section merge restores pages through them.
constexpr unsigned short kPageMetaDataJcidIndex = 0x30;

bool holds(const ObjectMerger::Version& version, const UUIDex& oid) {
    return version.objects->count(oid) != 0;
}

bool matches(const ObjectMerger::Version& version, FormatObject* context, const UUIDex& oid) {
    return context != nullptr && version.created->count(context) != 0 && holds(version, oid);
}

}  // namespace

// Every callback runs in one of these: the nodes made for the callback are
// forgotten by the version sets when it ends, however it ends.
class ObjectMerger::Scope {
public:
    explicit Scope(ObjectMerger& merger) : merger_(merger) {
        if (merger_.scopeDepth_++ == 0) merger_.clearScope();
    }
    ~Scope() {
        if (--merger_.scopeDepth_ == 0) merger_.clearScope();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    ObjectMerger& merger_;
};

// ------------------------------------------------------------ factories

FormatObject* _FOF::GetFormatObject(FormatObject* parent, UUIDex id, const TypeInfo&) {
    return Create(id, parent);
}

FormatObject* _FOF::GetFormatObject(FormatObject* parent, UUIDex id, TypeDetectorDelegate) {
    return Create(id, parent);
}

FormatObject* _FOF::GetRootObject(RootRole role, const TypeInfo&) {
    return Create(merger_->format_object_id(role), nullptr);
}

namespace {

// A child made for a parent knows it, unless it already had one.
FormatObject* withParent(FormatObject* node, FormatObject* parent) {
    if (node != nullptr && parent != nullptr && node->GetParent() == nullptr) node->SetParent(parent);
    return node;
}

}  // namespace

FormatObject* _FOF::Create(const UUIDex& id, FormatObject* parent) {
    if (id == UUIDex::Empty()) return nullptr;
    return withParent(merger_->format_object_create(id, parent), parent);
}

FormatObject* _FOF_SRC::Create(const UUIDex& id, FormatObject* parent) {
    if (id == UUIDex::Empty()) return nullptr;
    return withParent(merger_->format_object_create_src(id, parent), parent);
}

FormatObject* _FOF_DST::Create(const UUIDex& id, FormatObject* parent) {
    if (id == UUIDex::Empty()) return nullptr;
    return withParent(merger_->format_object_create_dst(id, parent), parent);
}

// ------------------------------------------------------------ free functions

FormatObject* _format_object_created(FormatObject* node, std::shared_ptr<ObjectSpace> space,
                                     std::set<FormatObject*>& created) {
    if (node == nullptr) throw std::runtime_error("Couldn't create Format Object");
    node->SetObjectSpace(space.get());
    created.insert(node);
    return node;
}

// ------------------------------------------------------------ merger

ObjectMerger::ObjectMerger(const MSONESTORE::ObjectSpaceMerger& engine, const std::set<UUIDex>& conflicts,
                           std::shared_ptr<ObjectSpace> cmn, std::shared_ptr<ObjectSpace> src,
                           std::shared_ptr<ObjectSpace> dst, std::shared_ptr<ObjectSpace> res)
    : engine_(engine),
      conflicts_(conflicts),
      cmnSpace_(std::move(cmn)),
      srcSpace_(std::move(src)),
      dstSpace_(std::move(dst)),
      resSpace_(std::move(res)) {}

// The nodes go before the object spaces they point to.
ObjectMerger::~ObjectMerger() {
    owned_.clear();
}

FormatObject* ObjectMerger::keep(FormatObject* node) {
    if (node != nullptr) owned_.emplace_back(node);
    return node;
}

void ObjectMerger::clearScope() {
    cmnSet_.clear();
    srcSet_.clear();
    dstSet_.clear();
    resSet_.clear();
    throwaway_.clear();
}

void ObjectMerger::format_objects(const std::function<void()>& fn) {
    if (!fn) throw std::bad_function_call();
    Scope scope(*this);
    fn();
}

const std::vector<ObjectPtr>& ObjectMerger::changes() const {
    return changes_;
}

const std::set<UUIDex>& ObjectMerger::moved() const {
    return moved_;
}

bool ObjectMerger::conflicted(const UUIDex& oid) const {
    return conflicts_.count(oid) != 0;
}

bool ObjectMerger::resolved(const UUIDex& oid) const {
    return resolved_.count(oid) != 0;
}

bool ObjectMerger::merged(const UUIDex& oid) {
    return resolved(oid);
}

void ObjectMerger::changed(ObjectPtr object) {
    if (!object) return;
    MSONESTORE::insert_or_replace(changes_, object);
    // What was written is final: its child lists are not merged again.
    for (const auto& [property, ids] : MSONESTORE::children(*object))
        childLists_[{object->GetOID(), property}] = std::list<UUIDex>(ids.begin(), ids.end());
}

void ObjectMerger::merged(ObjectPtr object) {
    if (!object) return;
    conflicts_.erase(object->GetOID());
    resolved_.insert(object->GetOID());
    changed(object);
}

void ObjectMerger::completed(ObjectPtr object) {
    if (!object) return;
    Scope scope(*this);
    FormatObject* node = keep(MSONE::format_object_create(object, nullptr));
    if (node == nullptr) throw std::runtime_error("Couldn't create Format Object");
    node->MergeComplete(*this);
}

bool ObjectMerger::descendants_merged(const UUIDex& oid) {
    const bool inSrc = engine_.src().all.count(oid) != 0;
    const bool inDst = engine_.dst().all.count(oid) != 0;
    if (!inSrc && !inDst) return false;
    if (inSrc && !MSONESTORE::merge_descendants_merged(oid, conflicts_, engine_.src().all)) return false;
    if (inDst && !MSONESTORE::merge_descendants_merged(oid, conflicts_, engine_.dst().all)) return false;
    return true;
}

bool ObjectMerger::merge(ObjectPtr src, ObjectPtr dst) {
    if (!src || !dst) throw std::runtime_error("Couldn't create Format Object");
    const UUIDex oid = src->GetOID();
    if (engine_.src().alive.count(oid) == 0 && engine_.dst().alive.count(oid) == 0 &&
        src->GetJCID().GetIndex() != kPageMetaDataJcidIndex)
        return true;

    Scope scope(*this);
    FormatObject* srcNode =
        _format_object_created(keep(MSONE::format_object_create(src, nullptr)), srcSpace_, srcSet_);
    FormatObject* dstNode =
        _format_object_created(keep(MSONE::format_object_create(dst, nullptr)), dstSpace_, dstSet_);
    FormatObject* winner = dstNode->MergeObject(srcNode, *this);
    if (winner == nullptr) return false;
    format_object_merged(winner);
    return true;
}

bool ObjectMerger::merge_children(const UUIDex& oid) {
    Scope scope(*this);
    FormatObject* node = format_object_create(oid, nullptr);
    // Nothing of the object is left to merge.
    if (node == nullptr) return true;
    const bool result = node->MergeChildren(*this);
    if (result) {
        node->SetMergeInProgress(true);
        try {
            format_object_merged(node);
        } catch (...) {
            node->SetMergeInProgress(false);
            throw;
        }
        node->SetMergeInProgress(false);
    }
    return result;
}

bool ObjectMerger::moved_by_src(const UUIDex& oid) {
    return MSONESTORE::moved_by_src(engine_, oid);
}

void ObjectMerger::delete_child_if_needed(const UUIDex& parent, const std::set<UUIDex>& children) {
    deleteChildren(parent, children, [](FormatObject&) { return true; });
}

// Only children left without content go: a child that still holds
// something was kept alive on purpose (restored by one side).
void ObjectMerger::delete_child_if_empty(const UUIDex& parent, const std::set<UUIDex>& children) {
    deleteChildren(parent, children, [](FormatObject& child) { return !child.HasContent(); });
}

void ObjectMerger::deleteChildren(const UUIDex& parent, const std::set<UUIDex>& children,
                                  const std::function<bool(FormatObject&)>& predicate) {
    Scope scope(*this);
    _FOF factory(this);
    FormatObject* parentNode = format_object_create(parent, nullptr);
    if (parentNode == nullptr) return;
    parentNode->BindChildrenIfNeeded(&factory);
    parentNode->FixAfterMerge();
    const ObjectPtr stored = parentNode->GetObjectSpaceObject();
    const auto references = stored->GetOIDs();
    for (const UUIDex& child : children) {
        FormatObject* childNode = factory.Create(child, parentNode);
        if (childNode == nullptr) {
            // A child that no version holds cannot be judged; it stays.
            KLOG(kLogProject, 1) << "Merge: child " << child.toString() << " of " << parent.toString()
                                 << " could not be read; left in place" << EndL;
            continue;
        }
        if (!predicate(*childNode)) continue;
        if (std::find(references.begin(), references.end(), child) == references.end()) continue;
        (void)parentNode->DeleteChild(child);
    }
    changed(parentNode->GetObjectSpaceObject());
}

UUIDex ObjectMerger::format_object_id(RootRole role) const {
    const auto& roots = engine_.dst().roots;
    const auto it = roots.find(static_cast<int>(role));
    if (it == roots.end())
        throw std::runtime_error("Unable to find root with role " +
                                 std::to_string(static_cast<uint32_t>(role)));
    return it->second;
}

bool ObjectMerger::format_object_has_osid(const UUIDex& oid) const {
    return oid2osid_.count(oid) != 0;
}

UUIDex ObjectMerger::format_object_ref_osid(const UUIDex& oid) const {
    return oid2osid_.at(oid);
}

FormatObject* ObjectMerger::format_object_parent(const UUIDex& oid) {
    const UUIDex parent = engine_.res().parents.at(oid);
    return format_object_create(parent, nullptr);
}

FormatObject* ObjectMerger::createFrom(const UUIDex& oid, Version version) {
    // Once written by this merge, an object is only ever seen as written.
    if (ObjectPtr written = MSONESTORE::find_last(oid, changes_))
        return _format_object_created(keep(MSONE::format_object_create(written, nullptr)), version.space,
                                      throwaway_);
    return _format_object_created(keep(MSONE::format_object_create(version.objects->at(oid), nullptr)),
                                  version.space, *version.created);
}

FormatObject* ObjectMerger::format_object_create(const UUIDex& oid, FormatObject* context) {
    const Version c = cmn(), s = src(), d = dst(), r = res();
    if (matches(c, context, oid) || matches(s, context, oid) || matches(d, context, oid)) {
        if (matches(r, context, oid)) return createFrom(oid, r);
        if (matches(s, context, oid)) return createFrom(oid, s);
        if (matches(d, context, oid)) return createFrom(oid, d);
        return createFrom(oid, c);
    }
    for (const Version& version : {r, s, d, c})
        if (holds(version, oid)) return createFrom(oid, version);
    if (MSONESTORE::find_last(oid, changes_)) return createFrom(oid, r);
    KLOG(kLogProject, 1) << "Couldn't create Format Object from both src and dst" << EndL;
    return nullptr;
}

FormatObject* ObjectMerger::createOnly(const UUIDex& oid, Version version) {
    for (FormatObject* node : *version.created)
        if (node->GetOid() == oid) return node;
    const auto it = version.objects->find(oid);
    if (it == version.objects->end()) return nullptr;
    FormatObject* node = keep(MSONE::format_object_create(it->second, nullptr));
    if (node == nullptr) return nullptr;
    return _format_object_created(node, version.space, *version.created);
}

FormatObject* ObjectMerger::format_object_create_cmn(const UUIDex& oid, FormatObject*) {
    return createOnly(oid, cmn());
}

FormatObject* ObjectMerger::format_object_create_src(const UUIDex& oid, FormatObject*) {
    return createOnly(oid, src());
}

FormatObject* ObjectMerger::format_object_create_dst(const UUIDex& oid, FormatObject*) {
    return createOnly(oid, dst());
}

FormatObject* ObjectMerger::format_object_create_xxx(const UUIDex& oid, FormatObject* parent) {
    if (parent != nullptr && cmnSet_.count(parent)) return format_object_create_cmn(oid, parent);
    if (parent != nullptr && srcSet_.count(parent)) return format_object_create_src(oid, parent);
    if (parent != nullptr && dstSet_.count(parent)) return format_object_create_dst(oid, parent);
    throw std::runtime_error("Unable to create format object: can't identify parent");
}

void ObjectMerger::format_object_bind_children(FormatObject& node) {
    _FOF factory(this);
    node.BindChildren(&factory);
}

void ObjectMerger::format_object_bind_children_src(FormatObject& node) {
    _FOF_SRC factory(this);
    node.BindChildren(&factory);
}

void ObjectMerger::format_object_bind_children_dst(FormatObject& node) {
    _FOF_DST factory(this);
    node.BindChildren(&factory);
}

void ObjectMerger::format_object_merge_children(FormatObject& node, const uint32_t& propertyId,
                                                std::list<UUIDex>& ids) {
    const auto key = std::make_pair(node.GetOid(), propertyId);
    if (const auto it = childLists_.find(key); it != childLists_.end()) {
        ids = it->second;
        return;
    }
    MSONESTORE::merge_lists(engine_.cmn(), engine_.dst(), engine_.src(), engine_.res(), node.GetOid(),
                            propertyId, ids, moved_);
    childLists_[key] = ids;
}

bool ObjectMerger::format_object_merged(const UUIDex& oid) {
    return conflicts_.count(oid) == 0;
}

bool ObjectMerger::format_object_descendants_merged(const UUIDex& oid) {
    return descendants_merged(oid);
}

void ObjectMerger::format_object_changed(FormatObject* node) {
    if (node == nullptr) return;
    changed(node->GetObjectSpaceObject());
}

void ObjectMerger::format_object_merged(FormatObject* node) {
    if (node == nullptr) return;
    const bool was = node->GetMergeInProgress();
    node->SetMergeInProgress(true);
    ObjectPtr stored;
    try {
        stored = node->GetObjectSpaceObject();
    } catch (...) {
        node->SetMergeInProgress(was);
        throw;
    }
    merged(stored);
    node->SetMergeInProgress(was);
}

}  // namespace Korvanth::MSONE
