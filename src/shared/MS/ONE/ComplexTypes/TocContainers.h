#pragma once
// Reading a .onetoc2 gives one root container per notebook folder; each of
// its entries names a child file or folder, with its colour, identity and
// place in the order.

#include <memory>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class IFormatObjectFactory;

class JcidPersistablePropertyContainerForTOCSection
    : public JcidPersistablePropertyContainerForTOCSectionGenerated {
public:
    JcidPersistablePropertyContainerForTOCSection() = default;
    int newer(FormatObject*) override { return 2; }
};

class JcidPersistablePropertyContainerForTOC : public JcidPersistablePropertyContainerForTOCGenerated {
public:
    static constexpr uint64_t kEntries = uint64_t{1} << 0;
    static constexpr uint64_t kEntryIDs = uint64_t{1} << 1;

    JcidPersistablePropertyContainerForTOC() = default;
    // The container keeps the factory it was made by, to make new entries.
    explicit JcidPersistablePropertyContainerForTOC(std::shared_ptr<IFormatObjectFactory> factory)
        : factory_(std::move(factory)) {}
    std::shared_ptr<IFormatObjectFactory> Factory() const { return factory_; }

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject*) override { return 2; }
    bool merge_children(FormatObjectMerger& merger) override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    bool HasOidReferences() const override { return !m_ChildElements.empty(); }
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;

    const std::list<UUIDex>& GetChildElementsIDs() const { return m_ChildElementsIDs; }
    // A new entry at the end of the list; the caller fills in its properties.
    // Throws std::runtime_error when the container has no factory to make it.
    virtual JcidPersistablePropertyContainerForTOCSection* CreateSection();
    // The ordering identifier of the first entry with that file identity, or 0.
    uint32_t NotebookElementOrderingIdForGUID(const UUID& fileIdentityGuid) const;

private:
    std::shared_ptr<IFormatObjectFactory> factory_;
};

}  // namespace Korvanth::MSONE
