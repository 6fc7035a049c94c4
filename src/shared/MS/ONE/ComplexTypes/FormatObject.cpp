#include "shared/MS/ONE/ComplexTypes/FormatObject.h"

#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/FundamentalConcepts/IObjectSpace.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

FormatObject::FormatObject() = default;
FormatObject::~FormatObject() = default;

void FormatObject::BindChildrenImpl(IFormatObjectFactory*) {}

int FormatObject::newer(FormatObject*) {
    return 2;
}

FormatObject* FormatObject::merge(FormatObject* other, FormatObjectMerger& merger) {
    int r = other->newer(this);
    if (r == 1) return other;
    if (r == 2) return merger.moved_by_src(oid) ? other : this;
    return this;
}

bool FormatObject::merge_children(FormatObjectMerger&) {
    return !HasOidReferences();
}
void FormatObject::merge_complete(FormatObjectMerger&) {}

FormatObject* FormatObject::MergeObject(FormatObject* other, FormatObjectMerger& merger) {
    if (IsReadOnly()) return nullptr;
    FormatObject* r = merge(other, merger);
    if (r != nullptr && r->MergeChildren(merger)) return r;
    return nullptr;
}

bool FormatObject::MergeChildren(FormatObjectMerger& merger) {
    return merge_children(merger);
}
void FormatObject::MergeComplete(FormatObjectMerger& merger) {
    merge_complete(merger);
}

void FormatObject::InitProperties(const PropertyList*) {}
void FormatObject::InitProperty(const MSONESTORE::PropertyID&) {}
void FormatObject::InitPropertyDefaults() {}

void FormatObject::InitAsTreeRoot(IObjectSpace* space) {
    objectSpace = space;
}
bool FormatObject::HasObjectSpace() const {
    return objectSpace != nullptr;
}
void FormatObject::SetObjectSpace(IObjectSpace* space) {
    objectSpace = space;
}

void FormatObject::InitAsChild(FormatObject* newParent) {
    parent = newParent;
    objectSpace = newParent->GetObjectSpace();
    oid = objectSpace->GetNextId();
    refCount = 1;
    writtenRefCount = 1;
    InitPropertyDefaults();
}

void FormatObject::ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> oso) {
    ReadObjectSpaceObjectBaseProps(oso);
    isNew = false;
    childrenBound = false;
}

void FormatObject::ApplyAdditionalProperties(std::map<UUID, UUID>&) {}

void FormatObject::ReadObjectSpaceObjectBaseProps(std::shared_ptr<MSONESTORE::ObjectSpaceObject> oso) {
    oid = oso->GetOID();
    jcid = oso->GetJCID();
    dataSignatureGroup = oso->GetDataSignatureGroup();
    additionalProperties.clear();
    for (const auto& [key, value] : oso->GetAdditionalProperties()) additionalProperties[key] = value;
    refCount = oso->GetRefCount();
    writtenRefCount = refCount;
}

void FormatObject::ReadPackedProps() {}

void FormatObject::BuildHierarchyRecursive(IFormatObjectFactory* factory) {
    BindChildrenIfNeeded(factory);
    AcceptChanges();
}

void FormatObject::DeleteFromCollections(UUIDex) {}
std::function<void()> FormatObject::DeleteChild(const UUIDex&) {
    return {};
}
bool FormatObject::IsValid() {
    return true;
}
void FormatObject::ValidateAndFix() {}
void FormatObject::FixAfterMerge() {
    ValidateAndFix();
}

std::shared_ptr<MSONESTORE::ObjectSpaceObject> FormatObject::GetObjectSpaceObject() {
    PropertyList list;
    GatherChanges();
    GetProperties(list);
    return std::make_shared<MSONESTORE::ObjectSpaceObjectNewWithProps>(oid, jcid, refCount, list,
                                                                       additionalProperties);
}

void FormatObject::GetChanges(PropertyList& list) {
    GatherChanges();
    list.insert(list.end(), otherProperties.begin(), otherProperties.end());
}

void FormatObject::GetProperties(PropertyList& list) {
    if (!mergeInProgress && (childrenBound || isNew)) GatherChanges();
    list.insert(list.end(), otherProperties.begin(), otherProperties.end());
}

bool FormatObject::HasContent() const {
    return true;
}

bool FormatObject::HasChanges() {
    if (IsReadOnly() && !IsNew()) return false;
    GatherChanges();
    return changedMask != 0 || IsNew();
}

void FormatObject::AcceptChanges() {
    changedMask = 0;
}
bool FormatObject::IsNew() const {
    return isNew;
}
bool FormatObject::IsDeleted() const {
    return isDeleted;
}
bool FormatObject::IsReadOnly() const {
    return false;
}
bool FormatObject::HasOidReferences() const {
    return false;
}
bool FormatObject::HasOsidReferences() const {
    return false;
}
FormatObject* FormatObject::GetParent() const {
    return parent;
}

void FormatObject::SetParent(FormatObject* newParent) {
    parent = newParent;
    if (newParent != nullptr && newParent->HasObjectSpace()) objectSpace = newParent->GetObjectSpace();
}

void FormatObject::GetOid(UUIDex& out) const {
    out = oid;
}
FormatObject* FormatObject::AsFormatObject() {
    return this;
}
void FormatObject::GatherChanges() {}
void FormatObject::GetAllChildren(std::list<FormatObject*>& children) {
    children.clear();
}
UUIDex FormatObject::GetNextID() {
    return objectSpace->GetNextId();
}
int FormatObject::GetIndentLevel() {
    return parent != nullptr ? parent->GetIndentLevel() : 0;
}

void FormatObject::RegisterAuthorInTreeRoot(IReadOnlyPersistablePropertyContainerForAuthor* author) {
    if (objectSpace != nullptr) objectSpace->RegisterAuthorInTreeRoot(author);
}

void FormatObject::RegisterStyleInTreeRoot(IParagraphStyleObject* style) {
    if (objectSpace != nullptr) objectSpace->RegisterStyleInTreeRoot(style);
}

void FormatObject::RegisterTagDefinitionInTreeRoot(INoteTagSharedDefinitionContainer* definition) {
    if (objectSpace != nullptr) objectSpace->RegisterTagDefinitionInTreeRoot(definition);
}

void FormatObject::RegisterInkStyleInTreeRoot(IInkStrokeProperties* style) {
    if (objectSpace != nullptr) objectSpace->RegisterInkStyleInTreeRoot(style);
}

namespace {

// A shared object handed out by the tree root gains one reference per user;
// a newly made one starts from zero, takes a fresh identifier and belongs to
// the object space from then on, like the shared objects read from a file:
// callers never register it themselves.
template <class Shared>
Shared* hand_out(IObjectSpace* space, Shared* found, const std::function<Shared*()>& make,
                 void (IObjectSpace::*registerFn)(Shared*)) {
    if (found == nullptr && make) {
        found = make();
        if (found != nullptr) {
            FormatObject* object = found->AsFormatObject();
            object->SetOid(space->GetNextId());
            object->SetRefCount(0);
            object->SetObjectSpace(space);
            (space->*registerFn)(found);
            if (auto* owner = dynamic_cast<ObjectSpace*>(space)) owner->RegisterFormatObject(object);
        }
    }
    if (found != nullptr) found->AsFormatObject()->IncreaseRefCount();
    return found;
}

}  // namespace

IParagraphStyleObject* FormatObject::GetStyle(const StyleDescriptor& descriptor) const {
    std::function<IParagraphStyleObject*()> make;
    if (Makers().style) make = [&] { return Makers().style(descriptor); };
    return hand_out<IParagraphStyleObject>(objectSpace, objectSpace->GetStyle(descriptor), make,
                                           &IObjectSpace::RegisterStyleInTreeRoot);
}

IInkStrokeProperties* FormatObject::GetInkStyle(const InkStyleDescriptor& descriptor) {
    std::function<IInkStrokeProperties*()> make;
    if (Makers().inkStyle) make = [&] { return Makers().inkStyle(descriptor); };
    auto* found = objectSpace->GetInkStyle(const_cast<InkStyleDescriptor*>(&descriptor));
    return hand_out<IInkStrokeProperties>(objectSpace, found, make,
                                          &IObjectSpace::RegisterInkStyleInTreeRoot);
}

INoteTagSharedDefinitionContainer* FormatObject::GetTagDefinition(const TagDefinitionDescriptor& descriptor) {
    std::function<INoteTagSharedDefinitionContainer*()> make;
    if (Makers().tagDefinition) make = [&] { return Makers().tagDefinition(descriptor); };
    return hand_out<INoteTagSharedDefinitionContainer>(objectSpace, objectSpace->GetTagDefinition(descriptor),
                                                       make, &IObjectSpace::RegisterTagDefinitionInTreeRoot);
}

IReadOnlyPersistablePropertyContainerForAuthor* FormatObject::GetCurrentAuthor() {
    return objectSpace->GetCurrentAuthor();
}

FormatObject::SharedObjectMakers& FormatObject::Makers() {
    static SharedObjectMakers makers;
    return makers;
}

int FormatObject::PropertyBit(uint32_t) const {
    return -1;
}

MSONESTORE::DependencyOverride FormatObject::ToDependencyOverride() const {
    return MSONESTORE::DependencyOverride(oid, refCount);
}

void FormatObject::IncreaseRefCount() {
    ++refCount;
}

void FormatObject::DecreaseRefCount() {
    if (refCount == 0) {
        KLOG("di_vav_uvu", 1) << "Trying to decrease zero ref count" << Korvanth::EndL;
        return;
    }
    --refCount;
}

bool FormatObject::HasProperty(uint32_t propertyId) const {
    int bit = PropertyBit(propertyId);
    if (bit >= 0) return _notEmpty(uint64_t{1} << bit);
    for (const auto& p : otherProperties)
        if (p.GetValue() == (propertyId & 0x7FFFFFFFu)) return true;
    return false;
}

void FormatObject::MarkDirty() {
    isNew = true;
    changedMask = ~uint64_t{0};
}

void FormatObject::MarkNotEmpty() {
    notEmptyMask = ~uint64_t{0};
}

void FormatObject::MarkWrited() {
    AcceptChanges();
    isNew = false;
    writtenRefCount = refCount;
}

void FormatObject::MarkDependencyWrited() {
    writtenRefCount = refCount;
}

void FormatObject::CopyObjectSpace(FormatObject* other) {
    objectSpace = other->GetObjectSpace();
}

bool FormatObject::BelongsObjectSpace(const UUIDex& osid) const {
    return objectSpace != nullptr && objectSpace->GetOSID() == osid;
}

void FormatObject::BindChildren(IFormatObjectFactory* factory) {
    BindChildrenImpl(factory);
    AcceptChanges();
    childrenBound = true;
    ValidateAndFix();
}

void FormatObject::BindChildrenIfNeeded(IFormatObjectFactory* factory) {
    if (childrenBound || isNew) return;
    BindChildren(factory);
}

void FormatObject::Remove() {
    if (restoreAction) return;
    restoreAction = parent->DeleteChild(oid);
    isDeleted = true;
}

void FormatObject::Restore() {
    if (restoreInProgress) return;
    restoreInProgress = true;
    // A damaged tree may loop back on itself: each ancestor is visited once.
    std::set<FormatObject*> visited{this};
    for (FormatObject* p = parent; p != nullptr && visited.insert(p).second; p = p->parent) {
        if (p->restoreAction) p->Restore();
    }
    if (restoreAction) {
        auto action = std::move(restoreAction);
        restoreAction = nullptr;
        action();
    }
    isDeleted = false;
    restoreInProgress = false;
}

std::function<void()> FormatObject::DeleteChild(FormatObject* child) {
    return DeleteChild(child->GetOid());
}

void FormatObject::SendDeletedToTreeRoot(FormatObject* object) {
    if (objectSpace != nullptr) objectSpace->SendDeletedToTreeRoot(object);
}

void FormatObject::SendRestoredToTreeRoot(FormatObject* object) {
    if (objectSpace != nullptr) objectSpace->SendRestoredToTreeRoot(object);
}

bool FormatObject::refresh(const uint64_t& bit) const {
    return (isNew || _notEmpty(bit)) && _changed(bit);
}

void FormatObject::refresh_field(FormatObject* target, UUIDex& id, const uint64_t& objectBit,
                                 const uint64_t& idBit) {
    if (!refresh(objectBit)) return;
    if (target == nullptr) {
        // A reference taken away leaves no property behind: an empty
        // identifier in its place would name an object the store lacks.
        if (_notEmpty(idBit) || !id.IsNULL()) {
            id = UUIDex();
            _unsetNotEmptyMask(idBit);
            _setChangedMask(idBit);
        }
        return;
    }
    const UUIDex fresh = target->GetOid();
    _setNotEmptyMask(idBit);
    if (fresh != id) {
        id = fresh;
        _setChangedMask(idBit);
    }
}

void FormatObject::merge_list(FormatObjectMerger& merger, const uint32_t& propertyId, const uint32_t& bit,
                              std::list<UUIDex>& ids) {
    std::list<UUIDex> before = ids;
    merger.format_object_merge_children(*this, propertyId, ids);
    if (ids == before) return;
    const uint64_t mask = uint64_t{1} << (bit & 63);
    _setChangedMask(mask);
    if (!ids.empty())
        _setNotEmptyMask(mask);
    else
        _unsetNotEmptyMask(mask);
}

PropertyList properties(FormatObject& object, const std::set<uint32_t>& excluded) {
    PropertyList all;
    object.GetProperties(all);
    if (excluded.empty()) return all;
    PropertyList out;
    for (auto& p : all)
        if (excluded.count(p.GetValue()) == 0) out.push_back(std::move(p));
    return out;
}

}  // namespace Korvanth::MSONE
