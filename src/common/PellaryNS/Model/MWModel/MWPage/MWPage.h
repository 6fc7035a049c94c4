#pragma once
// One page of a section file: its metadata kept in memory (title, level,
// entity GUID, dates, authors, geometry and rule lines), copied to and from
// the page's nodes in the file, the changes of a loaded page gathered into a
// new revision, the first revisions of a new page, and deletion in the file.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/PellaryNS/Model/MWModel/MWModelObjectBase.h"
#include "shared/UtilsNS/KRUUID.h"
#include "shared/utils/DateTime.h"

class MWSection;

namespace Korvanth::MSONE {
class Facade;
class JcidPageMetaData;
class JcidPageNode;
class PageObjectSpace;
}  // namespace Korvanth::MSONE
namespace Korvanth::MSONESTORE {
class ISecurityContext;
class RevisionManifest;
class RevisionManifestNew;
}  // namespace Korvanth::MSONESTORE

// How a page's title area is laid out: 0 none, 1 title only, 2 title and
// date, 3 title, date and time.
struct PageTitleStyle {
    int type = 0;
    bool operator==(const PageTitleStyle&) const = default;
};

// The rule lines of a page as a style: the pattern from the two rule types,
// the spacing as stored, and the line colour.
struct PagePaperStyle {
    uint32_t ruleHorizontalType = 0;
    uint32_t ruleVerticalType = 0;
    float ruleHorizontalSpaceInches = 0;
    float ruleVerticalSpaceInches = 0;
    uint32_t ruleHorizontalColor = 0;
    uint32_t ruleVerticalColor = 0;
    float ruleSpaceForOneNoteMenu = 0;
    bool operator==(const PagePaperStyle&) const = default;
};

// The page properties last read from the file or written to it.
struct MWPageLoadedState {
    bool portraitPage = false;
    float pageWidth = 0;
    float pageHeight = 0;
    float marginOriginX = 0;
    float marginOriginY = 0;
    float marginLeft = 0;
    float marginRight = 0;
    float marginTop = 0;
    float marginBottom = 0;
    uint32_t bgColor = 0;
    uint32_t ruleHorizontalType = 0;
    float ruleHorizontalSpace = 0;
    float ruleHorizontalSpaceInches = 0;
    uint32_t ruleHorizontalColor = 0;
    uint32_t ruleVerticalType = 0;
    float ruleVerticalSpace = 0;
    float ruleVerticalSpaceInches = 0;
    uint32_t ruleVerticalColor = 0;
};

class MWPage;

// Told on the main thread, without the notifier waiting.
class MWPageObserver {
public:
    virtual ~MWPageObserver() = default;
    virtual void mwPageDidChange(const std::shared_ptr<MWPage>&) {}
    virtual void mwPageDidUpdateProperty(const std::shared_ptr<MWPage>&, const std::string& /*property*/) {}
};

class MWPage : public MWModelObjectBase {
public:
    using Date = std::optional<Korvanth::DateTime>;
    using FacadePtr = std::shared_ptr<Korvanth::MSONE::Facade>;
    using ManifestPtr = std::shared_ptr<Korvanth::MSONESTORE::RevisionManifestNew>;
    using SpacePtr = std::shared_ptr<Korvanth::MSONE::PageObjectSpace>;
    using SecurityContextPtr = std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext>;

    static constexpr char kVersionHistoryContext[] = "{7111497F-1B6B-4209-9491-C98B04CF4C5A}";

    MWPage(const std::shared_ptr<MWModelObjectBase>& parent, const KRUUIDex& pageID);
    static std::shared_ptr<MWPage> initWithParent(const std::shared_ptr<MWModelObjectBase>& parent,
                                                  const KRUUIDex& pageID);
    ~MWPage() override;

    // ------------------------------------------------------------ identity
    static size_t page_indexInCollection(const MWPage& page,
                                         const std::vector<std::shared_ptr<MWPage>>& pages);
    static constexpr size_t kNotFound = static_cast<size_t>(INT64_MAX);
    bool isEqual(const MWPage& other) const { return pageIDStr() == other.pageIDStr(); }
    std::string description() const;
    std::string pageIDStr() const;
    std::string shortID() const override { return pageIDStr(); }
    std::string shortName() const override { return pageIDStr(); }
    KRUUID modelObjectId() const override;
    uint32_t pageIDHash();
    uint32_t pagePathHash();
    std::shared_ptr<MWSection> section() const;
    std::shared_ptr<MWNotebook> notebook() override;
    std::string pagePath() const;
    std::string facadePath() override;
    std::string link() const override;
    SecurityContextPtr securityContext() const override;
    bool isReadonly() const;
    std::string readonlyReason() const;
    std::vector<std::shared_ptr<MWPage>> allPages();
    std::string displayName() const;
    std::shared_ptr<MWPage> pageBefore() const;
    std::shared_ptr<MWPage> pageAfter() const;
    void setPageBefore(const std::shared_ptr<MWPage>& page);
    bool hasSubpages() const;
    bool hasChangedFields(const MWPage& other) const;
    KRUUID writeFile(const std::string& path);

    // ------------------------------------------------------------ fields
    KRUUIDex pageID() const;
    void setPageID(const KRUUIDex& id);
    uint64_t level() const { return level_; }
    void setLevel(uint64_t value) { level_ = value; }
    bool hidden() const { return hidden_; }
    void setHidden(bool value) { hidden_ = value; }
    bool hasVersionPages() const { return hasVersionPages_; }
    void setHasVersionPages(bool value) { hasVersionPages_ = value; }
    bool hasConflictPages() const { return hasConflictPages_; }
    void setHasConflictPages(bool value) { hasConflictPages_ = value; }
    std::string hyperlinkEntityGuidStr() const;
    void setHyperlinkEntityGuidStr(const std::string& value);
    // Kept in memory only: the plain text of a protected page never goes to
    // disk.
    std::string encryptedSearchText() const;
    void setEncryptedSearchText(const std::string& value);
    std::string encryptedTags() const;
    void setEncryptedTags(const std::string& value);
    Date dateLastModified() const;
    void setDateLastModified(Date value);
    Date dateCreated() const;
    void setDateCreated(Date value);
    std::string authorOriginal() const;
    void setAuthorOriginal(const std::string& value);
    std::string authorMostRecent() const;
    void setAuthorMostRecent(const std::string& value);
    std::map<std::string, std::string>& pageUserInfo() { return userInfo(); }

    // Geometry and rule lines (plain fields).
    bool portraitPage = false;
    float pageWidth = 0;
    float pageHeight = 0;
    float marginOriginX = 0;
    float marginOriginY = 0;
    float marginLeft = 0;
    float marginRight = 0;
    float marginTop = 0;
    float marginBottom = 0;
    uint32_t pageKRColor = 0;
    uint32_t ruleHorizontalType = 0;
    float ruleHorizontalSpace = 0;
    float ruleHorizontalSpaceInches = 0;
    uint32_t ruleHorizontalColor = 0;
    uint32_t ruleVerticalType = 0;
    float ruleVerticalSpace = 0;
    float ruleVerticalSpaceInches = 0;
    uint32_t ruleVerticalColor = 0;
    float ruleSpaceForOneNoteMenu = 0;
    PageTitleStyle pageTitleStyle;
    std::optional<PagePaperStyle> pagePaperStyle;

    // ------------------------------------------------------------ metadata and revisions
    SpacePtr getPageData();
    SpacePtr getPageDataWithFacade(const FacadePtr& facade);
    void setPagePropertiesUsing(Korvanth::MSONE::JcidPageMetaData& meta);
    void _copyDataToPageMeta(Korvanth::MSONE::JcidPageMetaData& meta, bool forSection) const;
    bool _equalToPageMeta(Korvanth::MSONE::JcidPageMetaData& meta) const;
    bool updateExistingPageMeta(Korvanth::MSONE::JcidPageMetaData& meta, bool forSection) const;
    void writeMetaUpdateInFacade(const FacadePtr& facade);
    // Whether the gather completed: only a completed gather may be written.
    // `titleChanged` is set when the section's copy of the page's metadata
    // must be written too: the title, or other metadata, changed.
    bool gatherChanges(const SpacePtr& space, const ManifestPtr& changes, bool* titleChanged);
    // Returns whether the revision was written.
    bool writeChanges(const ManifestPtr& changes, bool titleChanged);
    bool writeChanges(const ManifestPtr& changes, bool titleChanged, const SecurityContextPtr& context);
    bool writeChanges(const ManifestPtr& changes, bool titleChanged, const FacadePtr& facade);
    // Gathers and writes; true when nothing needed writing or the write
    // succeeded. On failure the change marks stay, so a later save retries.
    bool updateContent(const SpacePtr& space);
    void writeNewWithoutLock(const FacadePtr& facade);
    Korvanth::UUIDex _writeVersionHistoryRevision(const FacadePtr& facade);
    void markDeleted();
    void markDeletedWithFacade(const FacadePtr& facade);
    Korvanth::UUID uploadFile(const std::string& path);
    void fetchSearchIndex(const FacadePtr& facade);

    // ------------------------------------------------------------ observers
    void addPageObserver(const std::shared_ptr<MWPageObserver>& observer);
    void removePageObserver(const std::shared_ptr<MWPageObserver>& observer);
    void notifyPageChanged();
    void notifyPageUpdatedProperty(const std::string& property);

    // ------------------------------------------------------------ properties and styles
    MWPageLoadedState _loadedState() const;
    void _setLoadedState(const MWPageLoadedState& state);
    void loadPageProperties();
    void loadPageProperties(PagePaperStyle* paper, PageTitleStyle* title);
    void loadPagePropertiesFromPageNode(Korvanth::MSONE::JcidPageNode* node);
    void savePageProperties();
    PageTitleStyle getTitleStyle();
    PageTitleStyle getTitleStyleFromPageNode(Korvanth::MSONE::JcidPageNode* node);
    void setTitleStyle(const PageTitleStyle& style);
    PagePaperStyle getPaperStyle();
    void setPaperStyle(const PagePaperStyle& style);
    static float halfInchToPixel(float value);
    static float pixelToHalfInch(float value);

    // ------------------------------------------------------------ page model protocol
    KRUUID objectGuid() const;
    void setObjectGuid(const KRUUID& guid);
    std::string auxId() const;
    void setAuxId(const std::string& text);
    std::string externalPath() const { return pagePath(); }
    void setExternalPath(const std::string&) {}
    std::string shortDisplayPathWithSeparator(const std::string& separator) const override;
    std::shared_ptr<MWSection> parentSection() const { return section(); }
    std::shared_ptr<MWNotebook> parentNotebook();
    std::string linkToPageObject(const std::string& objectId) const;
    void loadMeta() { loadPageProperties(); }
    void saveMeta() { savePageProperties(); }
    std::pair<std::optional<PagePaperStyle>, std::optional<PageTitleStyle>> loadPaperAndTitleStyle();
    void loadContent() {}
    void saveContent() {}
    void increaseLevel();
    void decreaseLevel();

private:
    void runOnStoreThread(const std::function<void()>& work);

    mutable std::mutex fieldsLock_;
    KRUUIDex pageID_ = KRUUIDex::Empty();
    std::atomic<uint64_t> level_{1};
    std::atomic<bool> hidden_{false};
    std::atomic<bool> hasVersionPages_{false};
    std::atomic<bool> hasConflictPages_{false};
    std::string hyperlinkEntityGuidStr_;
    std::string encryptedSearchText_;
    std::string encryptedTags_;
    Date dateLastModified_;
    Date dateCreated_;
    std::string authorOriginal_;
    std::string authorMostRecent_;
    std::optional<uint32_t> pageIDHash_;
    std::optional<uint32_t> pagePathHash_;
    std::weak_ptr<MWPage> pageBefore_;
    std::optional<MWPageLoadedState> loadedState_;
    // The object space whose changes the last gather took: its marks are
    // cleared once the revision is written.
    std::weak_ptr<Korvanth::MSONE::PageObjectSpace> gatheredSpace_;
    mutable KRUUID fallbackObjectGuid_ = KRUUID::Empty();
    std::mutex observersLock_;
    std::vector<std::weak_ptr<MWPageObserver>> observers_;

    // ------------------------------------------------------------ sectprot
    // Members of page move and copy, tags, attachments, search requests and
    // the page load tracker go below this line.
public:
    // A tag as the tag summary names it: its shape number and its label.
    struct TagShape {
        int64_t shapeIndex = 0;
        std::string label;
    };
    // Tag edits on a paragraph the search index recorded. They return at
    // once; the edit runs later on the store thread, one at a time, and
    // tells the observers only when its revision was written.
    void toggleTag(const TagShape& tag, const std::string& pageObjectId);
    void removeTags(const std::vector<TagShape>& tags, const std::vector<std::string>& pageObjectIds);
    void replaceTags(const std::vector<TagShape>& tags, const std::vector<TagShape>& newTags,
                     const std::vector<std::string>& pageObjectIds);

    // Takes back an attached file the user changed elsewhere: the file is
    // kept in the section under a new identity and the page's attachment
    // shows it from then on. Answers whether the page now shows it.
    bool updateAttachment(const std::string& path, const std::string& pageObjectId);
    void extractAttachmentWithGuidString(const std::string& guid, const std::string& toTempPath);

    // The page's search-index record, from the service or, for an unlocked
    // protected section, read here. Returns at once; completes once.
    void generateSearchIndex(const std::optional<std::vector<std::string>>& excludeImageIds,
                             const std::optional<std::vector<std::string>>& excludeInkIds,
                             const std::optional<std::vector<std::string>>& excludeFileIds,
                             const std::function<void(const struct PageSearchIndexResult&)>& completion);
};
