#pragma once
// The base of every in-memory object of an object space: one object of a
// revision store seen as a node of a tree. It keeps what every node has
// whatever its JCID: identity, parent and object space, the reference count as
// stored, two 64-bit property masks (not-empty: the property is written back;
// changed: it differs from the stored version), the properties no accessor
// knows (written back first and unchanged), removal and restoration, the merge
// hooks and the forwarding of shared objects to the tree root.
//
// Objects of one tree point to each other with plain pointers; they belong to
// their object space's registry or to whoever collected them.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/SharedObjectInterfaces.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {
class ObjectSpaceObject;
class DependencyOverride;
}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONE {

class IFormatObjectFactory;
class IObjectSpace;
class FormatObjectMerger;

using PropertyPtr = std::shared_ptr<MSONESTORE::PropertyID>;
using PropertyList = MSONESTORE::PropertyList;

// Marker interface of format objects; declares nothing.
class IFormatObject {
protected:
    ~IFormatObject() = default;
};

class FormatObject : public IFormatObject {
public:
    FormatObject();
    FormatObject(const FormatObject&) = delete;
    FormatObject& operator=(const FormatObject&) = delete;
    virtual ~FormatObject();

    // --- virtual operations ---------------------------------------------
    virtual void BindChildrenImpl(IFormatObjectFactory* factory);
    // 1: this is the newer version, 0: it is not, 2: cannot tell.
    // The node classes compare their last-modified times; the base cannot tell.
    virtual int newer(FormatObject* other);
    virtual FormatObject* merge(FormatObject* other, FormatObjectMerger& merger);
    virtual bool merge_children(FormatObjectMerger& merger);
    virtual void merge_complete(FormatObjectMerger& merger);
    virtual FormatObject* MergeObject(FormatObject* other, FormatObjectMerger& merger);
    virtual bool MergeChildren(FormatObjectMerger& merger);
    virtual void MergeComplete(FormatObjectMerger& merger);
    virtual void InitProperties(const PropertyList* properties);
    virtual void InitProperty(const MSONESTORE::PropertyID& property);
    virtual void InitPropertyDefaults();
    virtual void InitAsTreeRoot(IObjectSpace* objectSpace);
    virtual bool HasObjectSpace() const;
    virtual void SetObjectSpace(IObjectSpace* objectSpace);
    virtual void InitAsChild(FormatObject* parent);
    virtual void ReadObjectSpaceObject(std::shared_ptr<MSONESTORE::ObjectSpaceObject> oso);
    virtual void ApplyAdditionalProperties(std::map<UUID, UUID>& map);
    virtual void ReadObjectSpaceObjectBaseProps(std::shared_ptr<MSONESTORE::ObjectSpaceObject> oso);
    virtual void ReadPackedProps();
    virtual void BuildHierarchyRecursive(IFormatObjectFactory* factory);
    virtual void DeleteFromCollections(UUIDex id);
    // Takes the child out of this object's references; returns what puts it back.
    virtual std::function<void()> DeleteChild(const UUIDex& child);
    virtual bool IsValid();
    virtual void ValidateAndFix();
    virtual void FixAfterMerge();
    virtual std::shared_ptr<MSONESTORE::ObjectSpaceObject> GetObjectSpaceObject();
    virtual void GetChanges(PropertyList& list);
    virtual void GetProperties(PropertyList& list);
    virtual bool HasContent() const;
    virtual bool HasChanges();
    virtual void AcceptChanges();
    virtual bool IsNew() const;
    virtual bool IsDeleted() const;
    virtual bool IsReadOnly() const;
    virtual bool HasOidReferences() const;
    virtual bool HasOsidReferences() const;
    virtual FormatObject* GetParent() const;
    virtual void SetParent(FormatObject* parent);
    virtual void GetOid(UUIDex& out) const;
    virtual FormatObject* AsFormatObject();
    virtual void GatherChanges();
    virtual void GetAllChildren(std::list<FormatObject*>& children);
    virtual UUIDex GetNextID();
    virtual int GetIndentLevel();
    virtual void RegisterAuthorInTreeRoot(IReadOnlyPersistablePropertyContainerForAuthor* author);
    virtual void RegisterStyleInTreeRoot(IParagraphStyleObject* style);
    virtual void RegisterTagDefinitionInTreeRoot(INoteTagSharedDefinitionContainer* definition);
    virtual IParagraphStyleObject* GetStyle(const StyleDescriptor& descriptor) const;
    virtual IInkStrokeProperties* GetInkStyle(const InkStyleDescriptor& descriptor);
    virtual INoteTagSharedDefinitionContainer* GetTagDefinition(const TagDefinitionDescriptor& descriptor);
    virtual IReadOnlyPersistablePropertyContainerForAuthor* GetCurrentAuthor();

    // The bit a property identifier (full 32-bit value, type bits included)
    // owns in this object's masks, or -1 when the class has no such property.
    // The generated classes answer from their tables.
    virtual int PropertyBit(uint32_t propertyId) const;

    // --- conversions -------------------------------------------------------
    explicit operator UUIDex() const { return oid; }
    explicit operator std::shared_ptr<MSONESTORE::ObjectSpaceObject>() { return GetObjectSpaceObject(); }
    MSONESTORE::DependencyOverride ToDependencyOverride() const;

    // --- identity ----------------------------------------------------------
    const UUIDex& GetOid() const { return oid; }
    void SetOid(const UUIDex& id) { oid = id; }
    const MSONESTORE::JCID& GetJCID() const { return jcid; }
    const UUIDex& GetDataSignatureGroup() const { return dataSignatureGroup; }
    IObjectSpace* GetObjectSpace() const { return objectSpace; }

    // --- reference counts --------------------------------------------------
    uint32_t GetRefCount() const { return refCount; }
    void SetRefCount(uint32_t count) { refCount = count; }
    uint32_t GetWrittenRefCount() const { return writtenRefCount; }
    void IncreaseRefCount();
    // At zero the count stays zero and a log entry says so.
    void DecreaseRefCount();
    bool IsRefCountChanged() const { return refCount != writtenRefCount; }

    // --- masks -------------------------------------------------------------
    uint64_t GetNotEmptyMask() const { return notEmptyMask; }
    uint64_t GetChangedMask() const { return changedMask; }
    bool _notEmpty(uint64_t bits) const { return (notEmptyMask & bits) != 0; }
    bool _changed(uint64_t bits) const { return (changedMask & bits) != 0; }
    void _setChangedMask(uint64_t bits) { changedMask |= bits; }
    void _setNotEmptyMask(uint64_t bits) { notEmptyMask |= bits; }
    void _setFieldMask(uint64_t bits) {
        changedMask |= bits;
        notEmptyMask |= bits;
    }
    void _unsetChangedMask(uint64_t bits) { changedMask &= ~bits; }
    void _unsetNotEmptyMask(uint64_t bits) { notEmptyMask &= ~bits; }
    void _unsetFieldMask(uint64_t bits) {
        changedMask &= ~bits;
        notEmptyMask &= ~bits;
    }
    // Whether the property with this identifier is set on the object: its bit
    // is in the not-empty mask, or, for a property no accessor of the class
    // knows, it is among the kept unknown properties.
    bool HasProperty(uint32_t propertyId) const;

    // --- marks -------------------------------------------------------------
    // New again, with every property changed (the object gets written whole).
    void MarkDirty();
    void MarkNotEmpty();
    // After a write: changes accepted, no longer new, count written.
    void MarkWrited();
    void MarkDependencyWrited();

    // --- tree --------------------------------------------------------------
    void CopyObjectSpace(FormatObject* other);
    bool BelongsObjectSpace(const UUIDex& osid) const;
    void BindChildren(IFormatObjectFactory* factory);
    void BindChildrenIfNeeded(IFormatObjectFactory* factory);
    bool IsChildrenBound() const { return childrenBound; }
    void Remove();
    void Restore();
    std::function<void()> DeleteChild(FormatObject* child);
    void SendDeletedToTreeRoot(FormatObject* object);
    void SendRestoredToTreeRoot(FormatObject* object);
    void RegisterInkStyleInTreeRoot(IInkStrokeProperties* style);
    bool HasRestoreAction() const { return static_cast<bool>(restoreAction); }

    // --- properties kept as read ---------------------------------------------
    const PropertyList& GetOtherProperties() const { return otherProperties; }
    PropertyList& GetOtherPropertiesMutable() { return otherProperties; }
    const std::map<std::string, std::vector<uint8_t>>& GetAdditionalProperties() const {
        return additionalProperties;
    }
    std::map<std::string, std::vector<uint8_t>>& GetAdditionalPropertiesMutable() {
        return additionalProperties;
    }

    // --- merge state -------------------------------------------------------
    bool GetMergeInProgress() const { return mergeInProgress; }
    void SetMergeInProgress(bool value) { mergeInProgress = value; }

    // --- change helpers for subclasses -------------------------------------
    // True when the property of `bit` (a mask) is (or, for a new object, may
    // be) set and has changed.
    bool refresh(const uint64_t& bit) const;
    // Keeps `id` in step with the object `target` stands for. With no
    // target the property is dropped (not written as an empty identifier);
    // a reference that still names the same object is left as it was.
    void refresh_field(FormatObject* target, UUIDex& id, const uint64_t& objectBit, const uint64_t& idBit);
    // Lets the merge rewrite one list of child identifiers; marks the list
    // changed when it did. `bit` is the list's bit number (not a mask).
    void merge_list(FormatObjectMerger& merger, const uint32_t& propertyId, const uint32_t& bit,
                    std::list<UUIDex>& ids);

    // Makers of the shared objects the tree root hands out when it has none
    // equal to a descriptor. The node classes install them; without one, the
    // lookups return what the object space has and null otherwise.
    struct SharedObjectMakers {
        std::function<IParagraphStyleObject*(const StyleDescriptor&)> style;
        std::function<IInkStrokeProperties*(const InkStyleDescriptor&)> inkStyle;
        std::function<INoteTagSharedDefinitionContainer*(const TagDefinitionDescriptor&)> tagDefinition;
    };
    static SharedObjectMakers& Makers();

protected:
    UUIDex oid;
    UUIDex dataSignatureGroup;
    FormatObject* parent = nullptr;
    IObjectSpace* objectSpace = nullptr;
    MSONESTORE::JCID jcid;
    uint32_t refCount = 0;
    uint32_t writtenRefCount = 0;
    std::function<void()> restoreAction;
    bool childrenBound = true;
    bool mergeInProgress = false;
    std::map<std::string, std::vector<uint8_t>> additionalProperties;
    PropertyList otherProperties;
    uint64_t changedMask = 0;
    uint64_t notEmptyMask = 0;
    bool isNew = true;
    bool isDeleted = false;
    bool restoreInProgress = false;
};

// The object's written properties without those whose identifier is in
// `excluded`, in their order.
PropertyList properties(FormatObject& object, const std::set<uint32_t>& excluded);

// Two lists of note-tag states agree when they have the same length and every
// pair compares equal in order. `State` offers `bool Compare(State*) const`.
template <class State>
bool equal(const std::list<State*>& a, const std::list<State*>& b) {
    if (a.size() != b.size()) return false;
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end(); ++i, ++j) {
        if (*i == *j) continue;
        if (*i == nullptr || *j == nullptr) return false;
        if (!(*i)->Compare(*j)) return false;
    }
    return true;
}

}  // namespace Korvanth::MSONE
