#pragma once
// Note tags: the shared definition of a kind of tag (label, shape, colours),
// the value that asks a page for one, and the per-node state that places a
// tag on a paragraph, image, ink or attached file and points at its
// definition.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/FormatObject.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/MS/ONE/ComplexTypes/ValueTypes.h"
#include "shared/MS/ONE/Generated/JcidNoteTagSharedDefinitionContainerGenerated.h"
#include "shared/utils/DateTime.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class PrtArrayOfPropertyValues;
}

namespace Korvanth::MSONE {

class IFormatObjectFactory;
class NoteTagState;

// The five status flags of an action item; bit 0 says it is completed.
class ActionItemStatus {
public:
    // The first byte of the stored value (low byte first); no byte, no flag.
    void Read(const std::vector<uint8_t>& bytes);
    uint8_t GetValue() const;
    bool GetCompleted() const { return flags_[0]; }
    void SetCompleted(bool completed) { flags_[0] = completed; }
    bool GetFlag(unsigned bit) const { return bit < 5 && flags_[bit]; }
    void SetFlag(unsigned bit, bool on) {
        if (bit < 5) flags_[bit] = on;
    }
    bool operator==(const ActionItemStatus& other) const { return GetValue() == other.GetValue(); }
    bool operator!=(const ActionItemStatus& other) const { return !(*this == other); }

private:
    bool flags_[5] = {false, false, false, false, false};
};

// The bits of the definition's fields, shared by the descriptor and the
// definition node's not-empty mask.
enum JcidNoteTagSharedDefinitionContainerFieldMask : uint64_t {
    NoteTagLabelField = 0x01,
    NoteTagPropertyStatusField = 0x02,
    NoteTagShapeField = 0x04,
    ActionItemSchemaVersionField = 0x08,
    NoteTagHighlightColorField = 0x10,
    NoteTagTextColorField = 0x20,
    ActionItemTypeField = 0x40,
};

// X(Name, lowerName, type, bit mask), in field order.
#define KORVANTH_TAG_DEFINITION_FIELDS(X)                                        \
    X(NoteTagLabel, noteTagLabel, String, 0x01)                                  \
    X(NoteTagPropertyStatus, noteTagPropertyStatus, NoteTagPropertyStatus, 0x02) \
    X(NoteTagShape, noteTagShape, uint16_t, 0x04)                                \
    X(ActionItemSchemaVersion, actionItemSchemaVersion, uint8_t, 0x08)           \
    X(NoteTagHighlightColor, noteTagHighlightColor, uint32_t, 0x10)              \
    X(NoteTagTextColor, noteTagTextColor, uint32_t, 0x20)                        \
    X(ActionItemType, actionItemType, uint16_t, 0x40)

// A tag definition asked for by value.
class TagDefinitionDescriptor {
public:
#define KORVANTH_TAG_ACCESSORS(Name, lower, Type, bit) \
    Type Get##Name() const {                           \
        return lower##_;                               \
    }                                                  \
    void Set##Name(Type value) {                       \
        setMask_ |= (bit);                             \
        if (value != lower##_) {                       \
            changedMask_ |= (bit);                     \
            lower##_ = value;                          \
        }                                              \
    }                                                  \
    void Mark##Name() {                                \
        setMask_ |= (bit);                             \
        changedMask_ |= (bit);                         \
    }                                                  \
    bool lower##Setted() const {                       \
        return (setMask_ & (bit)) != 0;                \
    }
    KORVANTH_TAG_DEFINITION_FIELDS(KORVANTH_TAG_ACCESSORS)
#undef KORVANTH_TAG_ACCESSORS

    uint64_t GetSetMask() const {
        return setMask_;
    }
    uint64_t GetChangedMask() const {
        return changedMask_;
    }

private:
    uint64_t changedMask_ = 0;
    uint64_t setMask_ = 0;
#define KORVANTH_TAG_MEMBER(Name, lower, Type, bit) Type lower##_{};
    KORVANTH_TAG_DEFINITION_FIELDS(KORVANTH_TAG_MEMBER)
#undef KORVANTH_TAG_MEMBER
};

inline bool TagDefinitionDescriptorFieldSetted(const uint64_t& mask, uint64_t field) {
    return (mask & field) == field;
}

// One kind of tag, shared by every state of the page that shows it.
class JcidNoteTagSharedDefinitionContainer : public NodeFrame<JcidNoteTagSharedDefinitionContainerGenerated>,
                                             public INoteTagSharedDefinitionContainer {
public:
    JcidNoteTagSharedDefinitionContainer() = default;
    FormatObject* AsFormatObject() override { return this; }
    bool IsReadOnly() const override { return true; }

    bool fieldSetted(uint64_t field) const { return (GetNotEmptyMask() & field) == field; }
#define KORVANTH_TAG_NODE_SETTED(Name, lower, Type, bit) \
    bool lower##Setted() const {                         \
        return _notEmpty(bit);                           \
    }
    KORVANTH_TAG_DEFINITION_FIELDS(KORVANTH_TAG_NODE_SETTED)
#undef KORVANTH_TAG_NODE_SETTED

    // The same set of fields with equal values. (A definition without a
    // label must not stand in for a descriptor that asks for one.)
    bool EqualToDescriptor(const TagDefinitionDescriptor& descriptor) const;
    void CopyDataFromDescriptor(const TagDefinitionDescriptor& descriptor);
    void CopyDataToDescriptor(TagDefinitionDescriptor& descriptor) const;
};

// What holds note-tag states and can take one out with a way back.
class INoteTagStateParent {
public:
    virtual ~INoteTagStateParent() = default;
    virtual std::function<void()> DeleteTag(NoteTagState* state) = 0;
};

// One tag placed on a node.
class NoteTagState {
public:
    static constexpr uint64_t kCreated = 0x001;
    static constexpr uint64_t kCompleted = 0x002;
    static constexpr uint64_t kActionItemStatus = 0x004;
    static constexpr uint64_t kActionItemType = 0x008;
    static constexpr uint64_t kPropertyStatus = 0x010;
    static constexpr uint64_t kShape = 0x020;
    static constexpr uint64_t kSchemaVersion = 0x040;
    static constexpr uint64_t kDueDate = 0x080;
    static constexpr uint64_t kDefinitionOid = 0x100;

    DateTime GetNoteTagCreated() const { return created_; }
    DateTime GetNoteTagCompleted() const { return completed_; }
    DateTime GetTaskTagDueDate() const { return dueDate_; }
    ActionItemStatus GetActionItemStatus() const { return status_; }
    uint16_t GetActionItemType() const { return actionItemType_; }
    uint8_t GetActionItemSchemaVersion() const { return schemaVersion_; }
    const NoteTagPropertyStatus* GetNoteTagPropertyStatus() const {
        return propertyStatus_ ? &*propertyStatus_ : nullptr;
    }
    // The definition's shape when bound to one, the state's own otherwise.
    uint16_t GetNoteTagShape() const;
    uint16_t GetOwnNoteTagShape() const { return shape_; }
    bool GetCompleted() const { return status_.GetCompleted(); }

    void SetNoteTagCreated(DateTime value);
    void SetNoteTagCompleted(DateTime value);
    void SetActionItemStatus(ActionItemStatus value);
    void SetActionItemType(uint16_t value);
    // Copies the value; null removes it.
    void SetNoteTagPropertyStatus(const NoteTagPropertyStatus* value);
    void SetNoteTagShape(uint16_t value);
    void SetActionItemSchemaVersion(uint8_t value);
    void SetTaskTagDueDate(DateTime value);
    void SetCompleted(bool completed);

    FormatObject* GetParent() const { return parent_; }
    void SetParent(FormatObject* parent) { parent_ = parent; }
    JcidNoteTagSharedDefinitionContainer* GetDefinition() const { return definition_; }
    void SetDefinition(JcidNoteTagSharedDefinitionContainer* definition) { definition_ = definition; }
    const UUIDex& GetDefinitionOid() const { return definitionOid_; }
    JcidNoteTagSharedDefinitionContainer* BindChildren(FormatObject* parent, IFormatObjectFactory* factory);

    void Read(const PropertyList& properties);
    void GetProperties(PropertyList& list);
    void RefreshIdField(FormatObject* node, UUIDex& id, uint64_t bit);
    bool HasOidReferences() const { return !(definitionOid_ == UUIDex()); }
    bool Compare(const NoteTagState* other) const;

    void Remove();
    void Restore();

    uint64_t GetSetMask() const { return setMask_; }
    uint64_t GetChangedMask() const { return changedMask_; }

    // States made here are new objects the caller takes over.
    static void ReadNoteTagStateList(const MSONESTORE::PrtArrayOfPropertyValues* values,
                                     std::list<NoteTagState*>& list);
    static std::shared_ptr<MSONESTORE::PrtArrayOfPropertyValues> WriteNoteTagStateList(
        const std::list<NoteTagState*>* list);
    static bool CompareNoteTagStateList(const MSONESTORE::PrtArrayOfPropertyValues* values,
                                        const std::list<NoteTagState*>* list);

private:
    UUIDex effectiveDefinitionOid() const;
    void mark(uint64_t bit, bool changed) {
        setMask_ |= bit;
        if (changed) changedMask_ |= bit;
    }

    uint64_t changedMask_ = 0;
    uint64_t setMask_ = 0;
    FormatObject* parent_ = nullptr;
    std::function<void()> restoreAction_;
    DateTime created_;
    DateTime completed_;
    ActionItemStatus status_;
    uint16_t actionItemType_ = 0;
    std::optional<NoteTagPropertyStatus> propertyStatus_;
    uint16_t shape_ = 0;
    uint8_t schemaVersion_ = 0;
    DateTime dueDate_;
    JcidNoteTagSharedDefinitionContainer* definition_ = nullptr;
    UUIDex definitionOid_;
};

// The state's written properties without those whose identifier is in
// `excluded`, in their order.
PropertyList properties(NoteTagState& state, const std::set<uint32_t>& excluded);

}  // namespace Korvanth::MSONE
