#pragma once
// The metadata around a page's content: the page's own metadata (also kept
// once per page by the section's page series), the metadata of a conflict
// page, of one revision and of a version history, the version history's list
// of earlier versions and the proxy that stands for one of them.

#include <functional>
#include <list>

#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/utils/String.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONE {

class JcidPageMetaData : public JcidPageMetaDataGenerated {
public:
    JcidPageMetaData() = default;

    void InitPropertyDefaults() override;
    // Metadata is valid once its creation time has been set.
    bool IsValid() override;
    int newer(FormatObject* other) override;
    // Waits for the page's manifest, then takes the newer version and records
    // whether the page's content is gone.
    FormatObject* merge(FormatObject* other, FormatObjectMerger& merger) override;

    // The 16 bytes of `a` XOR those of `b`.
    static UUID GuidXOR(const UUID& a, const UUID& b);
    // The identifier under which a section keeps the metadata of the page
    // whose object space is `pageOsid`.
    static UUIDex CreatePageMetaGuid(const UUIDex& pageOsid);
    // Empty, or nothing but one carriage return.
    static bool IsPageTitleEmpty(const String& title);

    // {22a8c031-3600-42ee-b714-d7acda2435e8}
    static const UUID& PageMetaGuid();
};

class JcidConflictPageMetaData : public JcidConflictPageMetaDataGenerated {
public:
    JcidConflictPageMetaData() = default;
    int newer(FormatObject* other) override;
    bool HasOidReferences() const override { return false; }
};

class JcidRevisionMetaData : public JcidRevisionMetaDataGenerated {
public:
    static constexpr uint64_t kAuthor = uint64_t{1} << 1;
    static constexpr uint64_t kAuthorID = uint64_t{1} << 2;

    JcidRevisionMetaData() = default;
    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    int newer(FormatObject* other) override;
    bool HasOidReferences() const override { return m_AuthorMostRecent != nullptr; }
    // Keeps the stored identifier of the most recent author in step with the
    // author object.
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    const UUIDex& GetAuthorMostRecentID() const { return m_AuthorMostRecentID; }
};

class JcidVersionProxy : public JcidVersionProxyGenerated {
public:
    static constexpr uint64_t kAuthor = uint64_t{1} << 2;
    static constexpr uint64_t kAuthorID = uint64_t{1} << 3;

    JcidVersionProxy() = default;
    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    int newer(FormatObject*) override { return 2; }
    bool HasOidReferences() const override { return m_AuthorMostRecent != nullptr; }
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
};

class JcidVersionHistoryContent : public JcidVersionHistoryContentGenerated {
public:
    static constexpr uint64_t kProxies = uint64_t{1} << 0;
    static constexpr uint64_t kProxyIDs = uint64_t{1} << 1;

    JcidVersionHistoryContent() = default;
    void BindChildrenImpl(IFormatObjectFactory* factory) override;
    int newer(FormatObject*) override { return 2; }
    bool merge_children(FormatObjectMerger& merger) override;
    void BuildHierarchyRecursive(IFormatObjectFactory* factory) override;
    void DeleteFromCollections(UUIDex id) override;
    bool HasOidReferences() const override { return !m_ElementChildNodes.empty(); }
    void GatherChanges() override;
    void GetAllChildren(std::list<FormatObject*>& children) override;
    const std::list<UUIDex>& GetElementChildNodesIDs() const { return m_ElementChildNodesIDs; }
};

class JcidVersionHistoryMetaData : public JcidVersionHistoryMetaDataGenerated {
public:
    JcidVersionHistoryMetaData() = default;
    void InitPropertyDefaults() override;
    int newer(FormatObject*) override { return 2; }
};

}  // namespace Korvanth::MSONE
