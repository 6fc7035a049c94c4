#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"

#include <algorithm>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPageSearchIndex.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelURL.h"
#include "common/PellaryNS/Model/MWModel/Services/MWRecents.h"
#include "common/PellaryNS/Model/MWModel/Services/PageTextIndexTagSerializer.h"
#include "platform/MainQueue.h"
#include "shared/MS/ONE/ComplexTypes/Author.h"
#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/PageNode.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"
#include "shared/MS/ONE/Utils/EmbeddedFiles.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/UtilsNS/KRException.h"

using Korvanth::UUID;
using Korvanth::UUIDex;
using Korvanth::MSONE::JcidPageMetaData;
using Korvanth::MSONE::JcidPageNode;
using Korvanth::MSONE::PageObjectSpace;
using Korvanth::MSONESTORE::RevisionManifestNew;
using Korvanth::MSONESTORE::RoleAndContext;
using Korvanth::MSONESTORE::RootReference;

namespace {

const auto kWriteMode =
    static_cast<Korvanth::FileOpenMode>(Korvanth::FileOpenModeRead | Korvanth::FileOpenModeWrite);

Korvanth::String kstring(const std::string& text) {
    return Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(text));
}

std::shared_ptr<RevisionManifestNew> newManifest(const RoleAndContext& role = RoleAndContext::Default) {
    auto manifest = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
    manifest->SetRoleAndContext(role);
    return manifest;
}

uint32_t hash32(const std::string& text) {
    return static_cast<uint32_t>(std::hash<std::string>{}(text));
}

DataModel* dataModelOf(MWModelObjectBase& object) {
    auto store = object.modelRoot();
    return store ? store->dataModel() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- identity

MWPage::MWPage(const std::shared_ptr<MWModelObjectBase>& parent, const KRUUIDex& pageID)
    : MWModelObjectBase(parent), pageID_(pageID) {
    setIconName("doc.text");
}

MWPage::~MWPage() = default;

std::shared_ptr<MWPage> MWPage::initWithParent(const std::shared_ptr<MWModelObjectBase>& parent,
                                               const KRUUIDex& pageID) {
    return std::make_shared<MWPage>(parent, pageID);
}

size_t MWPage::page_indexInCollection(const MWPage& page, const std::vector<std::shared_ptr<MWPage>>& pages) {
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] && pages[i]->pageID() == page.pageID() && pages[i]->parent() == page.parent()) return i;
    return kNotFound;
}

std::string MWPage::description() const {
    return MWModelObjectBase::description() + ",  level: " + std::to_string(level());
}

std::string MWPage::pageIDStr() const {
    return pageID().toString();
}

KRUUID MWPage::modelObjectId() const {
    return KRUUID::newWithString(hyperlinkEntityGuidStr());
}

uint32_t MWPage::pageIDHash() {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    if (!pageIDHash_) pageIDHash_ = hash32(pageID_.toString());
    return *pageIDHash_;
}

uint32_t MWPage::pagePathHash() {
    const std::string path = pagePath();
    std::lock_guard<std::mutex> guard(fieldsLock_);
    if (!pagePathHash_) pagePathHash_ = hash32(path);
    return *pagePathHash_;
}

std::shared_ptr<MWSection> MWPage::section() const {
    return std::dynamic_pointer_cast<MWSection>(parent());
}

std::shared_ptr<MWNotebook> MWPage::notebook() {
    auto section = this->section();
    return section ? section->notebook() : nullptr;
}

std::string MWPage::pagePath() const {
    auto section = this->section();
    const std::string base = section ? section->path() : std::string();
    return base.empty() ? pageIDStr() : base + "/" + pageIDStr();
}

std::string MWPage::facadePath() {
    auto section = this->section();
    return section ? section->path() : std::string();
}

std::string MWPage::link() const {
    const auto url = MWModelURL::createURLWithPage(*this);
    return url ? url->stringRepresentation() : std::string();
}

MWPage::SecurityContextPtr MWPage::securityContext() const {
    auto section = this->section();
    return section ? section->securityContext() : MWModelObjectBase::securityContext();
}

bool MWPage::isReadonly() const {
    auto section = this->section();
    return section ? section->isReadonly() : true;
}

std::string MWPage::readonlyReason() const {
    auto section = this->section();
    return section ? section->readonlyReason() : "Section is not available";
}

std::vector<std::shared_ptr<MWPage>> MWPage::allPages() {
    return {std::static_pointer_cast<MWPage>(shared_from_this())};
}

std::string MWPage::displayName() const {
    const std::string text = name();
    return text.empty() ? "Untitled Page" : text;
}

std::shared_ptr<MWPage> MWPage::pageBefore() const {
    {
        std::lock_guard<std::mutex> guard(fieldsLock_);
        if (auto before = pageBefore_.lock()) return before;
    }
    auto section = this->section();
    return section ? section->pageBefore(*this) : nullptr;
}

std::shared_ptr<MWPage> MWPage::pageAfter() const {
    auto section = this->section();
    return section ? section->pageAfter(*this) : nullptr;
}

void MWPage::setPageBefore(const std::shared_ptr<MWPage>& page) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    pageBefore_ = page;
}

bool MWPage::hasSubpages() const {
    auto after = pageAfter();
    return after && after->level() >= 2;
}

bool MWPage::hasChangedFields(const MWPage& other) const {
    return level() != other.level() || name() != other.name();
}

KRUUID MWPage::writeFile(const std::string& path) {
    auto section = this->section();
    if (!section) throw KRException("The page has no section");
    return section->writeFile(path);
}

// ---------------------------------------------------------------- fields

KRUUIDex MWPage::pageID() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return pageID_;
}

void MWPage::setPageID(const KRUUIDex& id) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    pageID_ = id;
}

#define MW_PAGE_FIELD(Type, getter, setter, member)     \
    Type MWPage::getter() const {                       \
        std::lock_guard<std::mutex> guard(fieldsLock_); \
        return member;                                  \
    }                                                   \
    void MWPage::setter(Type value) {                   \
        std::lock_guard<std::mutex> guard(fieldsLock_); \
        member = std::move(value);                      \
    }

std::string MWPage::hyperlinkEntityGuidStr() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return hyperlinkEntityGuidStr_;
}
void MWPage::setHyperlinkEntityGuidStr(const std::string& value) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    hyperlinkEntityGuidStr_ = value;
}
std::string MWPage::encryptedSearchText() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return encryptedSearchText_;
}
void MWPage::setEncryptedSearchText(const std::string& value) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    encryptedSearchText_ = value;
}
std::string MWPage::encryptedTags() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return encryptedTags_;
}
void MWPage::setEncryptedTags(const std::string& value) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    encryptedTags_ = value;
}
MW_PAGE_FIELD(MWPage::Date, dateLastModified, setDateLastModified, dateLastModified_)
MW_PAGE_FIELD(MWPage::Date, dateCreated, setDateCreated, dateCreated_)
std::string MWPage::authorOriginal() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return authorOriginal_;
}
void MWPage::setAuthorOriginal(const std::string& value) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    authorOriginal_ = value;
}
std::string MWPage::authorMostRecent() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return authorMostRecent_;
}
void MWPage::setAuthorMostRecent(const std::string& value) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    authorMostRecent_ = value;
}

#undef MW_PAGE_FIELD

// ---------------------------------------------------------------- metadata

MWPage::SpacePtr MWPage::getPageData() {
    return getPageDataWithFacade(facade());
}

MWPage::SpacePtr MWPage::getPageDataWithFacade(const FacadePtr& facade) {
    if (!facade) return nullptr;
    return facade->GetPageData(pageID().copyXX());
}

void MWPage::setPagePropertiesUsing(JcidPageMetaData& meta) {
    setName(meta.GetCachedTitleString().utf8());
    setLevel(meta.GetPageLevel());
    setHyperlinkEntityGuidStr(KRUUID(meta.GetNotebookManagementEntityGuid()).osgstring());
    setHasVersionPages(meta.GetHasVersionPages());
    setHasConflictPages(meta.GetHasConflictPages());
    setDateCreated(meta.GetTopologyCreationTimeStamp());
    auto section = this->section();
    if (!section) return;
    auto facade = section->facade();
    if (!facade) return;
    auto revision = facade->GetRevisionMetaOnly(pageID().copyXX());
    if (!revision) return;
    setDateLastModified(revision->GetLastModifiedTimeStamp());
    RecentsManager::shared().insertToRecentUpdatedForPage(
        std::static_pointer_cast<MWPage>(shared_from_this()));
    if (auto* author = revision->GetAuthorMostRecent()) setAuthorMostRecent(author->GetAuthor().utf8());
}

void MWPage::_copyDataToPageMeta(JcidPageMetaData& meta, bool forSection) const {
    auto section = this->section();
    if (forSection && section && section->isEncrypted()) {
        meta.UnmarkCachedTitleString();
    } else {
        meta.SetCachedTitleString(kstring(name()));
        meta.MarkCachedTitleString();
    }
    meta.SetNotebookManagementEntityGuid(KRUUID::newWithString(hyperlinkEntityGuidStr()).copyXX());
    meta.SetPageLevel(static_cast<uint16_t>(level()));
    // Flags that are false are usually left out of the stored metadata;
    // writing them only when they change keeps the page's own metadata and
    // the section's copy property for property alike.
    if (meta.GetHasVersionPages() != hasVersionPages()) meta.SetHasVersionPages(hasVersionPages());
    if (meta.GetHasConflictPages() != hasConflictPages()) meta.SetHasConflictPages(hasConflictPages());
    if (auto created = dateCreated()) meta.SetTopologyCreationTimeStamp(*created);
}

bool MWPage::_equalToPageMeta(JcidPageMetaData& meta) const {
    return level() == meta.GetPageLevel() &&
           KRUUID::newWithString(hyperlinkEntityGuidStr())
               .sameGuid(KRUUID(meta.GetNotebookManagementEntityGuid())) &&
           name() == meta.GetCachedTitleString().utf8() && hasVersionPages() == meta.GetHasVersionPages() &&
           hasConflictPages() == meta.GetHasConflictPages();
}

bool MWPage::updateExistingPageMeta(JcidPageMetaData& meta, bool forSection) const {
    if (_equalToPageMeta(meta)) return false;
    _copyDataToPageMeta(meta, forSection);
    return true;
}

void MWPage::writeMetaUpdateInFacade(const FacadePtr& facade) {
    if (!facade) return;
    auto manifest = newManifest();
    std::shared_ptr<JcidPageMetaData> meta;
    try {
        meta = facade->GetPageMetaOnly(pageID().copyXX());
    } catch (...) {
        return;
    }
    if (!meta || _equalToPageMeta(*meta)) return;
    _copyDataToPageMeta(*meta, false);
    manifest->AddObject(meta->GetObjectSpaceObject());
    auto section = this->section();
    if (section && !section->isEncrypted() && !section->isTempCopy()) {
        if (auto cache = cacheManager())
            cache->cachePage(shared_from_this(),
                             section->indexOfPage(*this).value_or(MWSection::kAppendIndex));
    }
    manifest->SetRidDependent(facade->GetPageLatestRevisionID(pageID().copyXX()));
    facade->WriteRevision(pageID().copyXX(), manifest, kWriteMode);
    if (section && !section->isTempCopy())
        if (auto* model = dataModelOf(*this)) model->raisePageChanged(shared_from_this());
}

// ---------------------------------------------------------------- revisions

bool MWPage::gatherChanges(const SpacePtr& space, const ManifestPtr& changes, bool* titleChanged) {
    auto section = this->section();
    if (section && section->is2007()) return true;
    if (!space || !changes) return true;
    auto meta = space->PageMetaData();
    auto manifestNode = space->PageManifestNode();
    auto revisionMeta = space->RevisionMetaData();
    if (!meta || !manifestNode || !revisionMeta) return true;
    MWModelLog(2, "MWPage::gatherChanges Start");
    bool localTitle = false;
    Korvanth::MSONE::gather_changes(*space, changes, localTitle);
    if (localTitle) setName(meta->GetCachedTitleString().utf8());
    if (!changes->HasObjects() && !changes->HasDependencyOverrides()) {
        MWModelLog(2, "MWPage::gatherChanges no changes");
        if (titleChanged) *titleChanged = localTitle;
        return true;
    }
    const auto context = securityContext();
    // A locked section cannot take the changes; they stay marked and are
    // written by the first save after it is unlocked.
    if (context && !context->HasKey()) return false;
    const bool encrypted = context != nullptr;
    if (meta->GetIsEncrypted() != encrypted) {
        meta->SetIsEncrypted(encrypted);
        changes->AddObject(meta->GetObjectSpaceObject());
    }
    if (JcidPageNode* page = manifestNode->GetPageNode(); page && page->GetIsEncrypted() != encrypted) {
        page->SetIsEncrypted(encrypted);
        changes->AddObject(page->GetObjectSpaceObject());
    }
    const Korvanth::DateTime now = Korvanth::DateTime::NowUTC();
    using Author = Korvanth::MSONE::JcidReadOnlyPersistablePropertyContainerForAuthor;
    // Asking for the current author counts one more reference to it; the
    // revision's metadata holds one reference, so the counts are set to
    // what the new revision really refers to.
    auto* author = dynamic_cast<Author*>(space->GetCurrentAuthor());
    if (author) {
        auto* previous = dynamic_cast<Author*>(revisionMeta->GetAuthorMostRecent());
        if (previous == author)
            author->DecreaseRefCount();
        else if (previous)
            previous->DecreaseRefCount();
    }
    space->UpdateLastModifiedDateAndAuthor(changes, now, author);
    // Whatever the stamping changed (a new author, counts) joins the
    // revision.
    Korvanth::MSONE::_commit_changes_for_os(*space);
    Korvanth::MSONE::gather_changes_for_os(*changes, *space);
    setDateLastModified(now);
    if (author) setAuthorMostRecent(author->GetAuthor().utf8());
    RecentsManager::shared().appendToRecentUpdatedForPage(
        std::static_pointer_cast<MWPage>(shared_from_this()));
    if (!dateCreated()) setDateCreated(dateLastModified());
    if (authorOriginal().empty()) setAuthorOriginal(authorMostRecent());
    if (!_equalToPageMeta(*meta)) {
        _copyDataToPageMeta(*meta, false);
        changes->AddObject(meta->GetObjectSpaceObject());
        // The section keeps its own copy of what changed here (level, name,
        // identity); it is written with the page as a title change is, or a
        // later read of the section would take the old values back.
        localTitle = true;
    }
    // The change marks are cleared only once the revision is written, so a
    // failed write leaves the edits to be gathered again.
    {
        std::lock_guard<std::mutex> guard(fieldsLock_);
        gatheredSpace_ = space;
    }
    if (titleChanged) *titleChanged = localTitle;
    return true;
}

bool MWPage::writeChanges(const ManifestPtr& changes, bool titleChanged) {
    return writeChanges(changes, titleChanged, securityContext());
}

bool MWPage::writeChanges(const ManifestPtr& changes, bool titleChanged, const SecurityContextPtr& context) {
    return writeChanges(changes, titleChanged, facadeWithPath(facadePath(), context));
}

bool MWPage::writeChanges(const ManifestPtr& changes, bool titleChanged, const FacadePtr& facade) {
    bool written = false;
    auto self = std::static_pointer_cast<MWPage>(shared_from_this());
    doExecAndLogError([&] {
        auto section = this->section();
        if (!facade) throw KRException("No facade for the page's section");
        UUIDex revision;
        {
            auto stream = facade->fileStream(kWriteMode, Korvanth::MSONESTORE::FileReadModeAll);
            Korvanth::MSONESTORE::TransactionLogger logger(*stream);
            revision = facade->WriteRevision(pageID().copyXX(), changes, kWriteMode);
            if (titleChanged && section) {
                if (!section->isEncrypted() && !section->isTempCopy())
                    if (auto cache = cacheManager())
                        cache->cachePage(self, section->indexOfPage(*this).value_or(MWSection::kAppendIndex));
                if (!section->isTempCopy()) section->setShouldSkipPageReload(true);
                try {
                    section->writeWithoutLockUsingFacade(facade);
                } catch (...) {
                    section->setShouldSkipPageReload(false);
                    throw;
                }
                section->setShouldSkipPageReload(false);
            }
        }
        SpacePtr space;
        {
            std::lock_guard<std::mutex> guard(fieldsLock_);
            space = gatheredSpace_.lock();
            gatheredSpace_.reset();
        }
        if (space) {
            Korvanth::MSONE::accept_changes_for_os(*space);
            space->setLatestRevisionID(revision);
        }
        written = true;
        if (section) section->updateLastRevToCurrent(facade);
        if (section && !section->isTempCopy()) {
            if (auto cache = cacheManager()) cache->updateSectionLastModifiedDate(section);
            if (auto* model = dataModelOf(*this)) model->raisePageChanged(self);
            fetchSearchIndex(facade);
        }
        const auto modified = dateLastModified();
        MWModelLog(2, "Page saved at:" +
                          (modified ? modified->ToLongDateStringAsLocalTime().utf8() : std::string()) +
                          " by [" + authorMostRecent() + "]");
    });
    return written;
}

bool MWPage::updateContent(const SpacePtr& space) {
    if (!space) return false;
    auto manifest = newManifest();
    manifest->SetRidDependent(space->latestRevisionID());
    bool title = false;
    if (!gatherChanges(space, manifest, &title)) return false;
    if (!manifest->HasObjects()) return true;
    return writeChanges(manifest, title);
}

void MWPage::writeNewWithoutLock(const FacadePtr& facade) {
    if (!facade) throw KRException("No facade for the new page");
    const UUIDex osid = pageID().copyXX();
    facade->CreateNewOS(osid);
    _writeVersionHistoryRevision(facade);
    auto manifest = newManifest();
    auto factory =
        std::make_shared<Korvanth::MSONE::FormatObjectFactory>(osid, nullptr, std::vector<RootReference>{});
    auto space = std::make_shared<PageObjectSpace>(osid, factory, nullptr);
    auto meta = space->PageMetaData();
    auto manifestNode = space->PageManifestNode();
    auto revisionMeta = space->RevisionMetaData();
    if (!meta || !manifestNode || !revisionMeta) throw KRException("Unable to make a page");
    manifestNode->SetVersionHistoryContextID(RoleAndContext::VersionHistoryContext);
    _copyDataToPageMeta(*meta, false);
    JcidPageNode* page = manifestNode->CreatePageNode();
    if (!page) throw KRException("Unable to make a page node");
    const auto& settings = Korvanth::MSONE::LocalizationAndSettingsManager::Get();
    page->SetCachedTitleStringFromPage(Korvanth::String());
    page->SetAuthor(settings.authorName);
    page->SetAuthorInitials(settings.authorInitials);
    page->CreateTitleNodes(kstring(name()), Korvanth::DateTime::NowLongDateString(),
                           Korvanth::DateTime::NowTimeString());
    manifest->AddObject(meta->GetObjectSpaceObject());
    manifest->AddRootReference(RootReference(meta->GetOid(), 2));
    manifest->AddRootReference(RootReference(manifestNode->GetOid(), 1));
    manifest->AddRootReference(RootReference(revisionMeta->GetOid(), 4));
    if (!gatherChanges(space, manifest, nullptr) || !writeChanges(manifest, false, facade))
        throw KRException("Unable to write the new page");
}

Korvanth::UUIDex MWPage::_writeVersionHistoryRevision(const FacadePtr& facade) {
    auto manifest = newManifest(RoleAndContext::VersionHistory);
    const UUID context = RoleAndContext::VersionHistoryContext.Uuid();
    Korvanth::MSONE::JcidVersionHistoryMetaData meta;
    meta.InitPropertyDefaults();
    meta.SetOid(UUIDex(context, 3));
    meta.SetRefCount(1);
    Korvanth::MSONE::JcidVersionHistoryContent content;
    content.SetOid(UUIDex(context, 2));
    content.SetRefCount(1);
    manifest->AddObject(meta.GetObjectSpaceObject());
    manifest->AddObject(content.GetObjectSpaceObject());
    manifest->AddRootReference(RootReference(meta.GetOid(), 2));
    manifest->AddRootReference(RootReference(content.GetOid(), 1));
    return facade->WriteRevision(pageID().copyXX(), manifest, kWriteMode);
}

void MWPage::markDeleted() {
    markDeletedWithFacade(facade());
}

void MWPage::markDeletedWithFacade(const FacadePtr& facade) {
    auto space = getPageDataWithFacade(facade);
    if (!space || !space->PageManifestNode() || !space->PageMetaData()) return;
    auto manifest = newManifest();
    manifest->SetRidDependent(space->latestRevisionID());
    space->PageManifestNode()->DeletePageNode();
    space->PageMetaData()->SetIsDeletedGraphSpaceContent(true);
    Korvanth::MSONE::gather_changes_for_os(*manifest, *space);
    RecentsManager::shared().removeFromRecentsForPage(std::static_pointer_cast<MWPage>(shared_from_this()));
    facade->WriteRevision(pageID().copyXX(), manifest, kWriteMode);
}

Korvanth::UUID MWPage::uploadFile(const std::string& path) {
    return Korvanth::MSONE::embedded_append(kstring(path), facade(), UUID::Create());
}

void MWPage::fetchSearchIndex(const FacadePtr& /*facade*/) {
    try {
        auto section = this->section();
        if (section && section->isEncrypted() && !section->isLocked()) {
            // The service cannot read a protected file, so the page is
            // indexed here with the section's key. The text and tags stay
            // in memory only: written anywhere they would be the page's
            // content in clear.
            std::weak_ptr<MWPage> weak = std::static_pointer_cast<MWPage>(shared_from_this());
            const std::string pagePath = path();
            generateSearchIndex(
                std::nullopt, std::nullopt, std::nullopt,
                [weak, pagePath](const PageSearchIndexResult& result) {
                    if (auto page = weak.lock(); page && result.indexModel) {
                        const auto& model = *result.indexModel;
                        page->setEncryptedSearchText(
                            ToolsNS::Serializer::serialize(model).value_or(std::string()));
                        page->setEncryptedTags(
                            PageTextIndexTagSerializer::serialize(PageTextIndexTagSerializer::tagsOf(model))
                                .value_or(std::string()));
                    }
                    Platform::MainQueue::post([pagePath] {
                        MWNotificationCenter::defaultCenter().post("PYNotificationSearchIndexingPageFinished",
                                                                   {{"pagePath", pagePath}});
                    });
                });
            return;
        }
        // What was stored of the saved page is stale: the search index
        // reads it again later.
        if (auto cache = cacheManager()) cache->invalidateIndexoraFor(shared_from_this());
        SearchIndexingService::shared().invalidatePage(std::static_pointer_cast<MWPage>(shared_from_this()));
    } catch (const std::exception& e) {
        MWModelLog(1, std::string("Couldn't index encrypted page. Error: '") + e.what() + "'");
    }
}

// ---------------------------------------------------------------- observers

void MWPage::addPageObserver(const std::shared_ptr<MWPageObserver>& observer) {
    std::lock_guard<std::mutex> guard(observersLock_);
    observers_.push_back(observer);
}

void MWPage::removePageObserver(const std::shared_ptr<MWPageObserver>& observer) {
    std::lock_guard<std::mutex> guard(observersLock_);
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [&](const std::weak_ptr<MWPageObserver>& o) {
                                        auto locked = o.lock();
                                        return !locked || locked == observer;
                                    }),
                     observers_.end());
}

void MWPage::notifyPageChanged() {
    std::vector<std::weak_ptr<MWPageObserver>> observers;
    {
        std::lock_guard<std::mutex> guard(observersLock_);
        observers = observers_;
    }
    auto self = std::static_pointer_cast<MWPage>(shared_from_this());
    Platform::MainQueue::post([self, observers] {
        for (const auto& weak : observers)
            if (auto observer = weak.lock()) observer->mwPageDidChange(self);
    });
}

void MWPage::notifyPageUpdatedProperty(const std::string& property) {
    std::vector<std::weak_ptr<MWPageObserver>> observers;
    {
        std::lock_guard<std::mutex> guard(observersLock_);
        observers = observers_;
    }
    auto self = std::static_pointer_cast<MWPage>(shared_from_this());
    Platform::MainQueue::post([self, observers, property] {
        for (const auto& weak : observers)
            if (auto observer = weak.lock()) observer->mwPageDidUpdateProperty(self, property);
    });
}
