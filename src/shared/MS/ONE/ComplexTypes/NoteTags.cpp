#include "shared/MS/ONE/ComplexTypes/NoteTags.h"

#include <algorithm>

#include "shared/MS/ONE/FundamentalConcepts/IFormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

using MSONESTORE::PropertyID;
using MSONESTORE::PropertySet;
using MSONESTORE::PrtArrayOfPropertyValues;

namespace {

constexpr uint32_t kCreatedId = 0x1400346Eu;
constexpr uint32_t kCompletedId = 0x1400346Fu;
constexpr uint32_t kActionItemStatusId = 0x10003470u;
constexpr uint32_t kActionItemTypeId = 0x10003463u;
constexpr uint32_t kPropertyStatusId = 0x14003467u;
constexpr uint32_t kShapeId = 0x10003464u;
constexpr uint32_t kSchemaVersionId = 0x0C003473u;
constexpr uint32_t kDueDateId = 0x1400346Bu;
constexpr uint32_t kDefinitionOidId = 0x20003488u;
constexpr uint32_t kStateElementId = 0x44000811u;

// Lets the page find tag definitions by value and make new ones.
const bool kInstalled = [] {
    FormatObject::Makers().tagDefinition =
        [](const TagDefinitionDescriptor& descriptor) -> INoteTagSharedDefinitionContainer* {
        auto* definition = new JcidNoteTagSharedDefinitionContainer();
        definition->CopyDataFromDescriptor(descriptor);
        return definition;
    };
    PageObjectSpace::Matchers().tagDefinition = [](FormatObject& object,
                                                   const TagDefinitionDescriptor& descriptor) {
        auto* definition = dynamic_cast<JcidNoteTagSharedDefinitionContainer*>(&object);
        return definition != nullptr && definition->EqualToDescriptor(descriptor);
    };
    return true;
}();

}  // namespace

// --- ActionItemStatus ----------------------------------------------------------

void ActionItemStatus::Read(const std::vector<uint8_t>& bytes) {
    const uint8_t value = bytes.empty() ? 0 : bytes.front();
    for (unsigned bit = 0; bit < 5; ++bit) flags_[bit] = ((value >> bit) & 1u) != 0;
}

uint8_t ActionItemStatus::GetValue() const {
    uint8_t value = 0;
    for (unsigned bit = 0; bit < 5; ++bit) {
        if (flags_[bit]) value = static_cast<uint8_t>(value | (1u << bit));
    }
    return value;
}

// --- definition ----------------------------------------------------------------

bool JcidNoteTagSharedDefinitionContainer::EqualToDescriptor(
    const TagDefinitionDescriptor& descriptor) const {
#define KORVANTH_TAG_EQUAL(Name, lower, Type, bit)                   \
    if (lower##Setted() != descriptor.lower##Setted()) return false; \
    if (lower##Setted() && Get##Name() != descriptor.Get##Name()) return false;
    KORVANTH_TAG_DEFINITION_FIELDS(KORVANTH_TAG_EQUAL)
#undef KORVANTH_TAG_EQUAL
    return true;
}

void JcidNoteTagSharedDefinitionContainer::CopyDataFromDescriptor(const TagDefinitionDescriptor& descriptor) {
#define KORVANTH_TAG_FROM(Name, lower, Type, bit) \
    if (descriptor.lower##Setted()) Set##Name(descriptor.Get##Name());
    KORVANTH_TAG_DEFINITION_FIELDS(KORVANTH_TAG_FROM)
#undef KORVANTH_TAG_FROM
}

void JcidNoteTagSharedDefinitionContainer::CopyDataToDescriptor(TagDefinitionDescriptor& descriptor) const {
#define KORVANTH_TAG_TO(Name, lower, Type, bit) \
    if (lower##Setted()) descriptor.Set##Name(Get##Name());
    KORVANTH_TAG_DEFINITION_FIELDS(KORVANTH_TAG_TO)
#undef KORVANTH_TAG_TO
}

// --- state ---------------------------------------------------------------------

uint16_t NoteTagState::GetNoteTagShape() const {
    return definition_ != nullptr ? definition_->GetNoteTagShape() : shape_;
}

void NoteTagState::SetNoteTagCreated(DateTime value) {
    const bool changed = !(created_ == value);
    created_ = value;
    mark(kCreated, changed);
}

void NoteTagState::SetNoteTagCompleted(DateTime value) {
    const bool changed = !(completed_ == value);
    completed_ = value;
    mark(kCompleted, changed);
}

void NoteTagState::SetActionItemStatus(ActionItemStatus value) {
    const bool changed = status_ != value;
    status_ = value;
    mark(kActionItemStatus, changed);
}

void NoteTagState::SetActionItemType(uint16_t value) {
    const bool changed = actionItemType_ != value;
    actionItemType_ = value;
    mark(kActionItemType, changed);
}

void NoteTagState::SetNoteTagPropertyStatus(const NoteTagPropertyStatus* value) {
    bool changed = false;
    if (value == nullptr) {
        changed = propertyStatus_.has_value();
        propertyStatus_.reset();
    } else {
        changed = !propertyStatus_ || propertyStatus_->GetStoredValue() != value->GetStoredValue();
        propertyStatus_ = *value;
    }
    mark(kPropertyStatus, changed);
}

void NoteTagState::SetNoteTagShape(uint16_t value) {
    const bool changed = shape_ != value;
    shape_ = value;
    mark(kShape, changed);
}

void NoteTagState::SetActionItemSchemaVersion(uint8_t value) {
    const bool changed = schemaVersion_ != value;
    schemaVersion_ = value;
    mark(kSchemaVersion, changed);
}

void NoteTagState::SetTaskTagDueDate(DateTime value) {
    const bool changed = !(dueDate_ == value);
    dueDate_ = value;
    mark(kDueDate, changed);
}

void NoteTagState::SetCompleted(bool completed) {
    SetNoteTagCompleted(completed ? DateTime::NowUTC() : DateTime::Min_1980_1_1());
    ActionItemStatus status = status_;
    status.SetCompleted(completed);
    SetActionItemStatus(status);
}

JcidNoteTagSharedDefinitionContainer* NoteTagState::BindChildren(FormatObject* parent,
                                                                 IFormatObjectFactory* factory) {
    parent_ = parent;
    definition_ = nullptr;
    if (factory != nullptr && !(definitionOid_ == UUIDex())) {
        definition_ = dynamic_cast<JcidNoteTagSharedDefinitionContainer*>(
            factory->GetFormatObject(parent, definitionOid_, typeid(JcidNoteTagSharedDefinitionContainer)));
    }
    return definition_;
}

void NoteTagState::Read(const PropertyList& properties) {
    for (const auto& p : properties) {
        switch (p.GetValue()) {
            case kSchemaVersionId:
                SetActionItemSchemaVersion(p.GetAsByte());
                break;
            case kActionItemTypeId:
                SetActionItemType(p.GetAsUInt16());
                break;
            case kShapeId:
                SetNoteTagShape(p.GetAsUInt16());
                break;
            case kActionItemStatusId: {
                const uint16_t value = p.GetAsUInt16();
                ActionItemStatus status;
                status.Read({static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
                SetActionItemStatus(status);
                break;
            }
            case kPropertyStatusId: {
                const uint32_t value = p.GetAsUInt32();
                const std::vector<uint8_t> bytes = {
                    static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
                NoteTagPropertyStatus status;
                status.Read(&bytes);
                SetNoteTagPropertyStatus(&status);
                break;
            }
            case kDueDateId:
                SetTaskTagDueDate(p.GetAsTime32());
                break;
            case kCreatedId:
                SetNoteTagCreated(p.GetAsTime32());
                break;
            case kCompletedId:
                SetNoteTagCompleted(p.GetAsTime32());
                break;
            case kDefinitionOidId:
                if (p.HasValue()) {
                    definitionOid_ = p.GetAsExtendedGuid();
                    // Counted as set, so a state that is never bound still
                    // writes the reference it was read with.
                    setMask_ |= kDefinitionOid;
                }
                break;
            default:
                break;
        }
    }
}

void NoteTagState::RefreshIdField(FormatObject* node, UUIDex& id, uint64_t bit) {
    const UUIDex fresh = node != nullptr ? node->GetOid() : UUIDex();
    if (node != nullptr) setMask_ |= bit;
    if (!(id == fresh)) {
        changedMask_ |= bit;
        id = fresh;
    }
}

void NoteTagState::GetProperties(PropertyList& list) {
    // Each reference is used before the next property is added.
    auto add = [&list](uint32_t id) -> PropertyID& { return list.emplace_back(id); };
    if (setMask_ & kCreated) add(kCreatedId).SetAsTime32(created_);
    if (setMask_ & kCompleted) add(kCompletedId).SetAsTime32(completed_);
    if (setMask_ & kActionItemStatus) add(kActionItemStatusId).SetAsUInt16(status_.GetValue());
    if (setMask_ & kActionItemType) add(kActionItemTypeId).SetAsUInt16(actionItemType_);
    if ((setMask_ & kPropertyStatus) && propertyStatus_) {
        add(kPropertyStatusId).SetAsUInt32(propertyStatus_->GetStoredValue());
    }
    if (setMask_ & kShape) add(kShapeId).SetAsUInt16(shape_);
    if (setMask_ & kDueDate) add(kDueDateId).SetAsTime32(dueDate_);
    if (setMask_ & kSchemaVersion) add(kSchemaVersionId).SetAsByte(schemaVersion_);
    // Only a bound state can tell whether its definition moved; an unbound
    // one keeps the reference it was read with.
    if (definition_ != nullptr) RefreshIdField(definition_, definitionOid_, kDefinitionOid);
    if ((setMask_ & kDefinitionOid) && !(definitionOid_ == UUIDex())) {
        add(kDefinitionOidId).SetAsExtendedGuid(definitionOid_);
    }
}

bool NoteTagState::Compare(const NoteTagState* other) const {
    if (other == nullptr) return false;
    const uint32_t mine = propertyStatus_ ? propertyStatus_->GetValue() : 0;
    const uint32_t theirs = other->propertyStatus_ ? other->propertyStatus_->GetValue() : 0;
    return mine == theirs && created_ == other->created_ && completed_ == other->completed_ &&
           status_ == other->status_ && actionItemType_ == other->actionItemType_ &&
           shape_ == other->shape_ && dueDate_ == other->dueDate_ &&
           effectiveDefinitionOid() == other->effectiveDefinitionOid();
}

UUIDex NoteTagState::effectiveDefinitionOid() const {
    // A bound definition is what the state shows, even before the stored
    // reference was brought up to date.
    return definition_ != nullptr ? definition_->GetOid() : definitionOid_;
}

void NoteTagState::Remove() {
    auto* owner = dynamic_cast<INoteTagStateParent*>(parent_);
    if (owner == nullptr) return;
    restoreAction_ = owner->DeleteTag(this);
}

void NoteTagState::Restore() {
    if (!restoreAction_) return;
    auto action = std::move(restoreAction_);
    restoreAction_ = nullptr;
    action();
}

void NoteTagState::ReadNoteTagStateList(const PrtArrayOfPropertyValues* values,
                                        std::list<NoteTagState*>& list) {
    list.clear();
    if (values == nullptr) return;
    for (const auto& element : values->GetProperties()) {
        const PropertySet* set = element.GetAsPropertySet();
        if (set == nullptr) {
            KLOG("di_vav_uvu", 1) << "Found broken property. p.Data == null" << EndL;
            continue;
        }
        auto* state = new NoteTagState();
        state->Read(set->GetProperties());
        list.push_back(state);
    }
}

std::shared_ptr<PrtArrayOfPropertyValues> NoteTagState::WriteNoteTagStateList(
    const std::list<NoteTagState*>* list) {
    if (list == nullptr || list->empty()) return nullptr;
    auto array = std::make_shared<PrtArrayOfPropertyValues>();
    array->SetPrid(PropertyID::Create(kStateElementId));
    for (NoteTagState* state : *list) {
        if (state == nullptr) continue;
        PropertyList properties;
        state->GetProperties(properties);
        PropertyID& element = array->GetPropertiesMutable().emplace_back(kStateElementId);
        element.SetAsPropertySet(new PropertySet(std::move(properties)));
    }
    return array;
}

bool NoteTagState::CompareNoteTagStateList(const PrtArrayOfPropertyValues* values,
                                           const std::list<NoteTagState*>* list) {
    if (values == nullptr) return list == nullptr || list->empty();
    if (list == nullptr || list->size() != values->GetProperties().size()) return false;
    auto state = list->begin();
    for (const auto& element : values->GetProperties()) {
        const PropertySet* set = element.GetAsPropertySet();
        // An element without a property set is never read into a state, so
        // the list cannot match it.
        if (set == nullptr) return false;
        NoteTagState stored;
        stored.Read(set->GetProperties());
        if (!stored.Compare(*state)) return false;
        ++state;
    }
    return true;
}

PropertyList properties(NoteTagState& state, const std::set<uint32_t>& excluded) {
    PropertyList all;
    state.GetProperties(all);
    PropertyList kept;
    for (auto& p : all) {
        if (excluded.count(p.GetValue()) == 0) kept.push_back(std::move(p));
    }
    return kept;
}

}  // namespace Korvanth::MSONE
