#pragma once
// The root of a section's tree: the section node lists its page series in
// order; each page series keeps, side by side, the metadata of its pages and
// the identifiers of the pages' object spaces; the section metadata carries
// the section's display properties.

#include <functional>
#include <list>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class JcidPageMetaData;
class JcidPageSeriesNode;

class JcidSectionNode : public JcidSectionNodeGenerated {
public:
    static constexpr uint64_t kSeries = uint64_t{1} << 1;
    static constexpr uint64_t kSeriesIDs = uint64_t{1} << 2;

    JcidSectionNode() = default;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject*) override { return 2; }
    bool merge_children(FormatObjectMerger& merger) override;
    void InitPropertyDefaults() override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    std::function<void()> DeleteChild(const UUIDex& id) override;
    bool HasContent() const override { return !m_PageSeries.empty() || !m_PageSeriesIDs.empty(); }
    bool HasOidReferences() const override { return !m_PageSeries.empty(); }
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;

    const std::list<UUIDex>& GetPageSeriesIDs() const { return m_PageSeriesIDs; }
    // Empties the object list only; whoever rebuilds it marks it.
    void ClearPageSeries() { m_PageSeries.clear(); }
    // A new, empty page series appended to the section.
    JcidPageSeriesNode* CreatePageSeries();
};

class JcidSectionMetaData : public JcidSectionMetaDataGenerated {
public:
    JcidSectionMetaData() = default;
    void InitPropertyDefaults() override;
    int newer(FormatObject*) override { return 2; }

    // The GUID of the file the metadata was read from; never stored in the
    // object.
    UUID fileIdentity;
};

class JcidPageSeriesNode : public JcidPageSeriesNodeGenerated {
public:
    static constexpr uint64_t kPageOSIds = uint64_t{1} << 1;
    static constexpr uint64_t kPageOSIdsFile = uint64_t{1} << 2;
    static constexpr uint64_t kMetaData = uint64_t{1} << 4;
    static constexpr uint64_t kMetaDataIDs = uint64_t{1} << 5;

    JcidPageSeriesNode() = default;

    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject*) override { return 2; }
    bool merge_children(FormatObjectMerger& merger) override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    std::function<void()> DeleteChild(const UUIDex& id) override;
    void FixAfterMerge() override;
    bool HasContent() const override { return !m_PagesMetaData.empty() || !m_PagesMetaDataIDs.empty(); }
    bool HasOidReferences() const override { return !m_PagesMetaDataIDs.empty(); }
    bool HasOsidReferences() const override { return !m_PageOSIds.empty(); }
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;

    // Appends a new page whose object space is `osid`, with its metadata.
    JcidPageMetaData* CreatePageMeta(const UUIDex& osid);
    // Re-identifies one page in the stored lists. Both old identifiers must be
    // present: otherwise nothing changes and the answer is false.
    bool Replace(const UUIDex& oldOsid, const UUIDex& oldMetaOid, const UUIDex& newOsid,
                 const UUIDex& newMetaOid);

    // The page object-space identifiers as stored.
    const std::list<UUIDex>& GetChildGraphSpaceElementNodes() const { return m_PageOSIdsFile; }
    const std::list<UUIDex>& GetMetaDataObjectsAboveGraphSpace() const { return m_PagesMetaDataIDs; }

private:
    bool _should_delete_osid(JcidPageMetaDataGenerated* meta) const;
    std::list<UUIDex> _gather_page_metas(const UUID& entity) const;
};

}  // namespace Korvanth::MSONE
