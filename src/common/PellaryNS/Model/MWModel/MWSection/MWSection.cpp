#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPath.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionSecurity.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelURL.h"
#include "common/PellaryNS/Model/MWModel/Services/MWRecents.h"
#include "platform/MainQueue.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace fs = std::filesystem;
using Korvanth::UUIDex;
using Korvanth::MSONE::JcidPageMetaData;
using Korvanth::MSONE::JcidPageSeriesNode;
using Korvanth::MSONE::JcidSectionMetaData;
using Korvanth::MSONE::JcidSectionNode;

namespace {

MWTocItem::Date modificationDate(const std::string& path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(time));
}

std::string describe(const std::exception& e) {
    if (auto* kr = dynamic_cast<const KRException*>(&e)) return kr->reason();
    return e.what();
}

// Levels as the page list keeps them: the first page of a series is at
// least a top-level page, every later one at least a subpage.
uint16_t listLevel(uint16_t stored, bool first) {
    if (stored == 0) return first ? 1 : 2;
    if (stored == 1 && !first) return 2;
    return stored;
}

}  // namespace

// ---------------------------------------------------------------- creation

MWSection::MWSection(const std::shared_ptr<MWModelObjectBase>& parent) : MWTocItem(parent) {}
MWSection::~MWSection() = default;

std::shared_ptr<MWSection> MWSection::newWithParentAndPath(const std::shared_ptr<MWModelObjectBase>& parent,
                                                           const std::string& path) {
    auto section = std::make_shared<MWSection>(parent);
    section->initWithPath(path);
    return section;
}

std::shared_ptr<MWSection> MWSection::initWithParent(const std::shared_ptr<MWModelObjectBase>& parent,
                                                     const std::string& /*name*/, uint32_t color) {
    auto section = std::make_shared<MWSection>(parent);
    section->setKRColor(color);
    return section;
}

// ---------------------------------------------------------------- navigation

std::string MWSection::fileName() const {
    return fs::path(path()).filename().string();
}

std::shared_ptr<MWSectionGroup> MWSection::sectionGroup() const {
    return std::dynamic_pointer_cast<MWSectionGroup>(parent());
}

std::string MWSection::link() const {
    const auto url = MWModelURL::createURLWithSection(*this);
    return url ? url->stringRepresentation() : std::string();
}

std::string MWSection::description() const {
    return MWModelObjectBase::description() + ",  fileName:[" + fileName() +
           "], notebookElementOrderingId: " +
           std::to_string(static_cast<int32_t>(notebookElementOrderingId()));
}

// ---------------------------------------------------------------- flags

void MWSection::setIsLocked(bool value) {
    if (value) cleanCacheAndTmpFolders();
    locked_ = value;
}

void MWSection::setIsEncrypted(bool value) {
    if (value) cleanCacheAndTmpFolders();
    encrypted_ = value;
}

std::string MWSection::hyperlinkEntityGuidStr() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return hyperlinkEntityGuidStr_;
}

void MWSection::setHyperlinkEntityGuidStr(const std::string& value) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    hyperlinkEntityGuidStr_ = value;
}

bool MWSection::isReadonly() const {
    auto self = const_cast<MWSection*>(this);
    if (auto notebook = self->notebook(); notebook && notebook->isReadonly()) return true;
    return is2007() || isLocked() || isPendingDelete() || isPendingReload() || !hasFile() ||
           encryptionInProgress() || _isSettingPagesInProgress();
}

std::string MWSection::readonlyReason() const {
    auto self = const_cast<MWSection*>(this);
    if (auto notebook = self->notebook()) {
        const std::string reason = notebook->readonlyReason();
        if (!reason.empty()) return reason;
    }
    if (is2007()) return "Notebook is in legacy format (read-only)";
    if (isLocked()) return "Section is locked";
    if (encryptionInProgress()) return "Encryption in progress";
    if (isPendingDelete() || isPendingReload() || !hasFile()) return "Section is not available";
    if (_isSettingPagesInProgress()) return "Section is updating";
    return {};
}

// ---------------------------------------------------------------- threads

void MWSection::runOnStoreThread(const std::function<void()>& work) {
    auto store = modelRoot();
    auto thread = store ? store->thread() : nullptr;
    if (!thread || thread->isCurrent()) {
        work();
        return;
    }
    thread->performAction(work, true);
}

// ---------------------------------------------------------------- reading

void MWSection::readHeader() {
    const MWFileHeaderInfo header = MWReadFileHeader(path());
    setFileIdentityGuid(header.guidFile);
    setIs2007(header.is2007);
    packaged_ = header.isPackaged;
    setLastModified(modificationDate(path()));
    if (header.is2007) {
        if (auto group = sectionGroup()) group->setIs2007(true);
    }
}

void MWSection::readCPP() {
    // The header is what the tree needs to place the section; a file
    // without one is refused to the caller.
    readHeader();
    if (packaged_) return;
    runOnStoreThread([this] {
        try {
            _readCPP();
        } catch (const std::exception& e) {
            MWModelLog(2, "UNABLE TO CACHE SECTION: " + path() + " (" + describe(e) + ")");
        } catch (...) {
            MWModelLog(2, "UNABLE TO CACHE SECTION: " + path());
        }
    });
}

void MWSection::_readCPP() {
    std::error_code error;
    if (!fs::is_regular_file(path(), error) || !hasFile() || !wasUpdatedSinceLastWrite()) return;
    auto facade = this->facade();
    if (!facade) throw KRException("No facade for " + path());
    const KRUUID oldId = fileIdentityGuid();
    const KRUUID currentId(facade->GetFileId());
    const auto context = securityContext();
    const bool idChanged = !oldId.sameGuid(currentId);
    if (context && !context->HasKey() && !idChanged) return;
    if (idChanged && !encryptionInProgress_ && !encryptionInProgressInternal_) setSecurityContext(nullptr);
    setFileIdentityGuid(currentId);

    std::shared_ptr<Korvanth::MSONESTORE::EncryptionData> encryption;
    Korvanth::UUID fileId;
    Korvanth::MSONESTORE::OneFileType type{};
    auto readFacade = this->facade();
    auto space = readFacade->GetSectionData(&encryption, fileId, &type);
    if (!encryption) {
        setIsEncrypted(false);
        setIsLocked(false);
    } else {
        setIsEncrypted(true);
        if (!securityContext()) {
            setSecurityContext(std::make_shared<Korvanth::MSONESTORE::SecurityContext>(encryption));
            setIsLocked(true);
            _resetPages();
            updateLastRevToUndefined();
            stopEncrypting_ = false;
            return;
        }
    }
    std::shared_ptr<JcidSectionNode> node;
    if (space) {
        if (auto meta = space->SectionMetaData()) _copyDataFromSectionMetaRoot(*meta);
        node = space->SectionNode();
    }
    setIs2007(readFacade->fileStream(Korvanth::MSONESTORE::FileReadModeAll)->header()->is2007());
    if (!isLocked()) _loadPageList(node.get());
    updateLastRevToCurrent(readFacade);
}

void MWSection::read(const std::string& path) {
    if (!hasFile()) return;
    setPath(path);
    checkAndFixEmptyID();
    try {
        auto facade = this->facade();
        if (!facade) return;
        std::shared_ptr<Korvanth::MSONESTORE::EncryptionData> encryption;
        auto meta = facade->GetSectionMetadata(&encryption);
        auto header = facade->fileStream(Korvanth::MSONESTORE::FileReadModeAll)->header();
        setFileIdentityGuid(KRUUID(header->guidFile));
        if (encryption) {
            setIsEncrypted(true);
            if (!securityContext()) setIsLocked(true);
        } else {
            setIsEncrypted(false);
        }
        if (meta) _copyDataFromSectionMetaRoot(*meta);
        setIs2007(header->is2007());
    } catch (const std::exception& e) {
        MWModelLog(1, "MWSection.read: " + describe(e));
    }
}

void MWSection::readTocSectionCPP(
    Korvanth::MSONE::JcidPersistablePropertyContainerForTOCSectionGenerated& entry) {
    setNotebookElementOrderingId(entry.GetNotebookElementOrderingId());
    setKRColor(entry.GetNotebookColor());
    setName(fs::path(entry.GetFolderChildFilename().utf8()).stem().string());
    setOidInParentOneStore(KRUUIDex(entry.GetOid()));
}

void MWSection::readFileType(int* type, int* version) {
    int t = 0;
    int v = 0;
    std::error_code error;
    if (fs::is_regular_file(path(), error)) {
        try {
            auto facade = facadeWithPath(path(), nullptr);
            Korvanth::MSONESTORE::OneFileType fileType{};
            Korvanth::MSONESTORE::FileVersion fileVersion{};
            facade->GetSectionInfo(&fileType, &fileVersion);
            if (fileType == Korvanth::MSONESTORE::OneFileTypeSection) t = 1;
            if (fileType == Korvanth::MSONESTORE::OneFileTypeFSSHTTP) t = 2;
            if (fileVersion == Korvanth::MSONESTORE::FileVersion2007) v = 1;
            if (fileVersion == Korvanth::MSONESTORE::FileVersion2010) v = 2;
        } catch (const std::exception& e) {
            MWModelLog(2, std::string("UNABLE TO READ FILE TYPE: ") + e.what());
            t = v = 0;
        } catch (...) {
            MWModelLog(2, "UNABLE TO READ FILE TYPE");
            t = v = 0;
        }
    }
    if (type) *type = t;
    if (version) *version = v;
}

void MWSection::_loadPageList(JcidSectionNode* node) {
    if (!node || !node->GetPageSeries()) return;
    if (node->GetPageSeries()->empty()) {
        _resetPages();
        return;
    }
    const bool encrypted = isEncrypted();
    auto withContext = facade();
    auto withoutContext = facadeNoCtx();
    auto ownMeta = [&](const std::shared_ptr<Korvanth::MSONE::Facade>& f,
                       const UUIDex& osid) -> std::shared_ptr<JcidPageMetaData> {
        try {
            return f ? f->GetPageMetaOnly(osid) : nullptr;
        } catch (const std::exception& e) {
            MWModelLog(1, describe(e));
        } catch (...) {
            MWModelLog(1, "MWSection._loadPageList: unknown failure");
        }
        return nullptr;
    };
    // What each page is listed with; own copies of a page's metadata are
    // kept alive here for the time of the walk.
    struct Entry {
        JcidPageMetaData* meta;
        std::shared_ptr<JcidPageMetaData> keep;
        UUIDex osid;
    };
    std::vector<Entry> entries;
    for (auto* seriesBase : *node->GetPageSeries()) {
        auto* series = dynamic_cast<JcidPageSeriesNode*>(seriesBase);
        if (!series || !series->GetPageOSIds()) continue;
        bool first = true;
        std::vector<JcidPageMetaData*> metas;
        if (series->GetPagesMetaData())
            for (auto* m : *series->GetPagesMetaData())
                if (auto* typed = dynamic_cast<JcidPageMetaData*>(m)) metas.push_back(typed);
        const size_t idCount = series->GetPageOSIds()->size();
        for (const UUIDex& osid : *series->GetPageOSIds()) {
            const UUIDex metaId = JcidPageMetaData::CreatePageMetaGuid(osid);
            JcidPageMetaData* found = nullptr;
            for (auto* m : metas)
                if (m->GetOid() == metaId) found = m;
            if (!found && metas.size() == 1 && idCount == 1) found = metas.front();
            Entry entry{nullptr, nullptr, osid};
            if (found && !encrypted) {
                entry.meta = found;
            } else if (found) {
                entry.keep = ownMeta(withContext, osid);
                if (entry.keep) {
                    if (entry.keep->GetNotebookManagementEntityGuid() !=
                        found->GetNotebookManagementEntityGuid()) {
                        MWModelLog(2,
                                   "It looks like the section [" + description() +
                                       "] has some NMEGs wrong in Page Meta copy in Page OS. We can handle "
                                       "this, but it is recommended to repair.");
                        entry.keep->SetNotebookManagementEntityGuid(found->GetNotebookManagementEntityGuid());
                    }
                    entry.meta = entry.keep.get();
                } else {
                    entry.meta = found;
                }
            } else {
                entry.keep = ownMeta(withContext, osid);
                if (!entry.keep) entry.keep = ownMeta(withoutContext, osid);
                entry.meta = entry.keep.get();
                if (!entry.meta) {
                    // Nothing to list it with: say so, so a missing page can
                    // be traced.
                    MWModelLog(2, "MWSection._loadPageList: page " + KRUUIDex(osid).toString() +
                                      " has no metadata and is left out");
                    continue;
                }
            }
            entry.meta->SetPageLevel(listLevel(entry.meta->GetPageLevel(), first));
            if (JcidPageMetaData::IsPageTitleEmpty(entry.meta->GetCachedTitleString()))
                entry.meta->SetCachedTitleString(Korvanth::String());
            entries.push_back(std::move(entry));
            first = false;
        }
    }

    const PageList old = pages();
    std::unordered_map<std::string, PagePtr> byId;
    for (const auto& page : old) byId[page->pageIDStr()] = page;
    PageList fresh;
    auto self = std::static_pointer_cast<MWSection>(shared_from_this());
    for (auto& entry : entries) {
        try {
            const KRUUIDex id(entry.osid);
            PagePtr page;
            if (auto it = byId.find(id.toString()); it != byId.end()) page = it->second;
            if (!page) page = MWPage::initWithParent(self, id);
            page->setPagePropertiesUsing(*entry.meta);
            if (encrypted && !isLocked() && !isTempCopy()) {
                std::weak_ptr<MWPage> weak = page;
                doExecAsyncAndDisplayError([weak] {
                    if (auto p = weak.lock()) p->fetchSearchIndex(nullptr);
                });
            }
            fresh.push_back(page);
        } catch (const std::exception& e) {
            MWModelLog(1, describe(e));
        } catch (...) {
            MWModelLog(1, "MWSection._loadPageList: unknown failure");
        }
    }
    _setPagesFromFile(fresh, false);
    if (!isTempCopy())
        Platform::MainQueue::post([] { RecentPagesSearchProvider::shared().sendRefreshNotification(); });
}

void MWSection::_setPagesFromFile(const PageList& fresh, bool raiseEvents) {
    // Merges run one after the other: a second merge waits for the first
    // instead of being dropped.
    std::lock_guard<std::mutex> serial(mergeLock_);
    std::vector<std::pair<std::string, std::shared_ptr<MWModelObjectBase>>> events;
    {
        std::lock_guard<std::recursive_mutex> guard(pagesLock_);
        settingPagesInProgress_ = true;
        std::unordered_map<std::string, size_t> oldIndex;
        for (size_t i = 0; i < pages_.size(); ++i) oldIndex[pages_[i]->pageIDStr()] = i;
        std::unordered_map<std::string, size_t> newIndex;
        for (size_t i = 0; i < fresh.size(); ++i) newIndex[fresh[i]->pageIDStr()] = i;
        bool moved = false;
        for (size_t j = 0; j < fresh.size(); ++j) {
            auto it = oldIndex.find(fresh[j]->pageIDStr());
            if (it == oldIndex.end())
                events.emplace_back("onPageAdded", fresh[j]);
            else if (it->second != j)
                moved = true;
        }
        std::vector<std::pair<std::string, std::shared_ptr<MWModelObjectBase>>> removed;
        for (const auto& page : pages_)
            if (!newIndex.count(page->pageIDStr())) removed.emplace_back("onPageRemoved", page);
        events.insert(events.begin(), removed.begin(), removed.end());
        if (moved) events.emplace_back("onSectionPagesReloaded", shared_from_this());
        pages_ = fresh;
        for (size_t j = 0; j < pages_.size(); ++j)
            if (events.end() != std::find_if(events.begin(), events.end(), [&](const auto& e) {
                    return e.first == "onPageAdded" && e.second == pages_[j];
                }))
                pages_[j]->setPageBefore(j > 0 ? pages_[j - 1] : nullptr);
        settingPagesInProgress_ = false;
    }
    if (!raiseEvents || isTempCopy()) return;
    auto store = modelRoot();
    auto* model = store ? store->dataModel() : nullptr;
    if (!model) return;
    for (const auto& [event, object] : events) {
        if (event == "onPageAdded") model->raisePageAdded(object);
        if (event == "onPageRemoved") model->raisePageRemoved(object);
        if (event == "onSectionPagesReloaded") model->raiseSectionPagesReloaded(object);
    }
}

void MWSection::onChildsLoadingCompleted() {
    if (isTempCopy()) return;
    if (auto store = modelRoot())
        if (auto* model = store->dataModel()) model->raiseSectionChanged(shared_from_this());
}

bool MWSection::fileChangedSinceRead() {
    return modificationDate(path()) != lastModified();
}

uint64_t MWSection::fileRevision() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return currentFileRevision_;
}

// ---------------------------------------------------------------- page list

MWSection::PageList MWSection::pages() const {
    std::lock_guard<std::recursive_mutex> guard(pagesLock_);
    return pages_;
}

void MWSection::_addPage(const PagePtr& page) {
    std::lock_guard<std::recursive_mutex> guard(pagesLock_);
    pages_.push_back(page);
}

void MWSection::_addPage(const PagePtr& page, uint32_t index) {
    std::lock_guard<std::recursive_mutex> guard(pagesLock_);
    if (index >= pages_.size())
        pages_.push_back(page);
    else
        pages_.insert(pages_.begin() + index, page);
}

void MWSection::_resetPages() {
    std::lock_guard<std::recursive_mutex> guard(pagesLock_);
    pages_.clear();
}

bool MWSection::_isSettingPagesInProgress() const {
    std::lock_guard<std::recursive_mutex> guard(pagesLock_);
    return settingPagesInProgress_;
}

bool MWSection::_removePage(const MWPage& page) {
    std::lock_guard<std::recursive_mutex> guard(pagesLock_);
    auto it = std::find_if(pages_.begin(), pages_.end(),
                           [&](const PagePtr& p) { return p.get() == &page || p->isEqual(page); });
    if (it == pages_.end()) return false;
    pages_.erase(it);
    return true;
}

// ---------------------------------------------------------------- revision

bool MWSection::wasUpdatedSinceLastWrite() {
    const MWFileHeaderInfo header = MWReadFileHeader(path());
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return header.nFileVersionGeneration != currentFileRevision_ ||
           !header.guidFileVersion.sameGuid(guidFileVersion_);
}

void MWSection::updateLastRevToCurrent() {
    {
        std::lock_guard<std::mutex> guard(fieldsLock_);
        if (locked_ && currentFileRevision_ == 0) return;
    }
    const MWFileHeaderInfo header = MWReadFileHeader(path());
    std::lock_guard<std::mutex> guard(fieldsLock_);
    currentFileRevision_ = header.nFileVersionGeneration;
    guidFileVersion_ = header.guidFileVersion;
}

void MWSection::updateLastRevToCurrent(const FacadePtr& facade) {
    if (!facade) return updateLastRevToCurrent();
    {
        std::lock_guard<std::mutex> guard(fieldsLock_);
        if (locked_ && currentFileRevision_ == 0) return;
    }
    auto header = facade->fileStream(Korvanth::MSONESTORE::FileReadModeAll)->header();
    std::lock_guard<std::mutex> guard(fieldsLock_);
    currentFileRevision_ = header->nFileVersionGeneration;
    guidFileVersion_ = KRUUID(header->guidFileVersion);
}

void MWSection::updateLastRevToUndefined() {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    currentFileRevision_ = 0;
    guidFileVersion_ = KRUUID::Empty();
}

uint64_t MWSection::touchFile() {
    const auto now = fs::file_time_type::clock::now();
    std::error_code error;
    fs::last_write_time(path(), now, error);
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

uint64_t MWSection::fileSize() {
    std::error_code error;
    const auto size = fs::file_size(path(), error);
    return error ? 0 : static_cast<uint64_t>(size);
}

uint64_t MWSection::lastModificationDate() {
    const auto date = modificationDate(path());
    if (!date) return 0;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count());
}

void MWSection::cleanCacheAndTmpFolders() {
    for (auto folder :
         {&MWPath::toSectionAttachmentTemp, &MWPath::toSectionPictureTemp, &MWPath::toSectionAttachmentCache,
          &MWPath::toSectionPictureCache, &MWPath::toSectionPDFCache}) {
        try {
            std::error_code error;
            fs::remove_all(folder(*this), error);
        } catch (const std::exception&) {
            // A folder that cannot be named has nothing to remove.
        }
    }
}

// ---------------------------------------------------------------- security contexts

MWSection::SecurityContextPtr MWSection::securityContext() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return securityContext_;
}

void MWSection::setSecurityContext(SecurityContextPtr context) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    securityContext_ = std::move(context);
}

// The section's forms of the process-wide key cache: there is only one.
void MWSection::cacheSecurityContext(const SecurityContextPtr& context, const std::string& path) {
    MWSecurityContextCache::cacheSecurityContext(context, path);
}

MWSection::SecurityContextPtr MWSection::GetCachedSecurityContextForPath(const std::string& path) {
    return MWSecurityContextCache::cachedSecurityContext(path);
}

void MWSection::removeCachedSecurityContextForPath(const std::string& path) {
    MWSecurityContextCache::purge(path);
}

// ---------------------------------------------------------------- identity

void MWSection::setFileIdentityGuid(const KRUUID& value) {
    const KRUUID old = fileIdentityGuid();
    // Learning the identity of a section read for the first time is no
    // change of it.
    if (!old.isZero() && !old.sameGuid(value) && !isTempCopy()) {
        if (auto store = modelRoot())
            if (auto* model = store->dataModel())
                model->raiseSectionGUIDChanged(shared_from_this(), old.osgstring(), value.osgstring());
    }
    MWTocItem::setFileIdentityGuid(value);
}

void MWSection::checkAndFixGuid() {
    MWTocItem::checkAndFixGuid();
    ensureHyperlinkGuidUnique();
}

void MWSection::ensureHyperlinkGuidUnique() {
    auto store = modelRoot();
    if (!store) return;
    const KRUUID mine = objectGuid();
    for (const auto& item : store->allTocItems()) {
        auto other = std::dynamic_pointer_cast<MWSection>(item);
        // A section on its way out is this one being moved, not a copy.
        if (!other || other.get() == this || other->isPendingDelete()) continue;
        if (!other->objectGuid().sameGuid(mine) || other->pathInModel() == pathInModel()) continue;
        if (isLocked()) {
            MWModelLog(
                2,
                "ensureHyperlinkGuidUnique: section locked — deferring hyperlinkEntityGuidStr regeneration");
            return;
        }
        MWModelLog(2, "ensureHyperlinkGuidUnique: regenerating hyperlinkEntityGuidStr");
        setHyperlinkEntityGuidStr(KRUUID().osgstring());
        // Outside a folder read only: reading never writes.
        if (hasFile() && !MWTocItem::isReadingFolder()) write();
        return;
    }
}

void MWSection::_copyDataFromSectionMetaRoot(JcidSectionMetaData& meta) {
    setKRColor(meta.GetNotebookColor());
    setIconName(meta.GetSectionIconName().utf8());
    const KRUUID link(meta.GetHyperlinkEntityGuid());
    setHyperlinkEntityGuidStr(link.isZero() ? fileIdentityGuid().osgstring() : link.osgstring());
}

void MWSection::_copyDataToSectionMetaRoot(JcidSectionMetaData& meta) const {
    meta.SetNotebookColor(KRColor());
    const std::string icon = iconName();
    if (!icon.empty())
        meta.SetSectionIconName(Korvanth::String(Korvanth::CharBuffer<Korvanth::Encoding::UTF8>(icon)));
    meta.SetHyperlinkEntityGuid(KRUUID::newWithString(hyperlinkEntityGuidStr()).copyXX());
    meta.fileIdentity = fileIdentityGuid().copyXX();
}

bool MWSection::_equalToSectionMetaRoot(JcidSectionMetaData& meta) const {
    const std::string icon = iconName();
    // A file without a link GUID is linked by its identity: the model's
    // link taken from there is no change to write.
    const KRUUID link(meta.GetHyperlinkEntityGuid());
    const bool linkEqual = link.isZero() ? hyperlinkEntityGuidStr() == fileIdentityGuid().osgstring()
                                         : link.osgstring() == hyperlinkEntityGuidStr();
    return KRUUID(meta.fileIdentity).sameGuid(fileIdentityGuid()) && meta.GetNotebookColor() == KRColor() &&
           linkEqual && meta.GetSectionIconName().utf8() == icon;
}
