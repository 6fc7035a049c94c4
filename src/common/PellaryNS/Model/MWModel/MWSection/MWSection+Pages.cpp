// Changing a section's page list one page at a time: creating a page with a
// level taken from its neighbours, deleting pages (with or without their
// subpages), changing levels, and the queries over the list.

#include <algorithm>
#include <thread>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/PellaryNS/Model/MWModel/Services/MWRecents.h"
#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace {

const auto kWriteMode =
    static_cast<Korvanth::FileOpenMode>(Korvanth::FileOpenModeRead | Korvanth::FileOpenModeWrite);

DataModel* dataModelOf(MWModelObjectBase& object) {
    auto store = object.modelRoot();
    return store ? store->dataModel() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- creation

void MWSection::createPageAt(uint32_t index, bool resetIndent, const UserInfo& userInfo,
                             const PageCompletion& completion) {
    if (isReadonly()) {
        MWModelLog(2, "MWSection.createPage skipped: " + readonlyReason());
        return;
    }
    const uint64_t level = resetIndent ? 1 : _getTargetIdentLevel(index);
    _createPageWithName("", index, level, false, false, userInfo, completion, nullptr);
}

void MWSection::createPageAt(uint32_t index, const UserInfo& userInfo, const PageCompletion& completion) {
    createPageAt(index, false, userInfo, completion);
}

void MWSection::createPageWithUserInfo(const UserInfo& userInfo) {
    createPageAt(kAppendIndex, false, userInfo, nullptr);
}

void MWSection::createPageWithName(const std::string& name, const PageCompletion& completion) {
    _createPageWithName(name, kAppendIndex, 1, false, false, {}, completion, nullptr);
}

void MWSection::createPageWithCompletion(const PageCompletion& completion) {
    createPageWithName("", completion);
}

void MWSection::createPageWithName(const std::string& name, uint32_t index, uint64_t level,
                                   const PageCompletion& completion) {
    _createPageWithName(name, index, level, false, false, {}, completion, nullptr);
}

void MWSection::createFirstPageSilentWithUserInfo(const UserInfo& userInfo, bool* success) {
    _createPageWithName("", 0, 1, false, true, userInfo, nullptr, success);
}

MWSection::PagePtr MWSection::_createPageWithName(const std::string& name, uint32_t index, uint64_t level,
                                                  bool skipWrite, bool skipEvents, const UserInfo& userInfo,
                                                  const PageCompletion& completion, bool* success) {
    if (success) *success = false;
    auto self = std::static_pointer_cast<MWSection>(shared_from_this());
    auto page = MWPage::initWithParent(self, KRUUIDex());
    page->setName(name);
    page->setLevel(level);
    page->setHyperlinkEntityGuidStr(KRUUID().osgstring());
    for (const auto& [key, value] : userInfo) page->userInfo()[key] = value;
    page->setDateCreated(Korvanth::DateTime::NowUTC());
    page->setAuthorOriginal(Korvanth::MSONE::LocalizationAndSettingsManager::Get().authorName.utf8());
    if (index < pages().size())
        _addPage(page, index);
    else
        _addPage(page);
    MWModelLog(2, "Creating page [" + page->name() + "] ID={" + page->pageIDStr() + "}");

    bool written = false;
    bool sectionWritten = false;
    const bool ok = doExecAndDisplayError([&] {
        // Checked where the write happens: the section may have turned
        // read-only since the call was made.
        // A section whose file is still to be made gets it from this write.
        const bool waitsForFile = !hasFile() && !isPendingDelete() && !isPendingReload();
        if (isReadonly() && !(waitsForFile && _refusesWritesOnlyForMissingFile()))
            throw KRException("The section is read-only: " + readonlyReason());
        if (!skipWrite) {
            _writeWithoutLockWithExtra(nullptr, nullptr, true);
            sectionWritten = true;
        }
        auto facade = this->facade();
        auto stream = facade->fileStream(kWriteMode, Korvanth::MSONESTORE::FileReadModeAll);
        {
            Korvanth::MSONESTORE::TransactionLogger logger(*stream);
            std::lock_guard<std::recursive_mutex> guard(pagesLock_);
            page->writeNewWithoutLock(facade);
        }
        updateLastRevToCurrent(facade);
        written = true;
        MWModelLog(2, "Writing page [" + page->name() + "] ID={" + page->pageIDStr() + "}");
    });
    if (!ok || !written) {
        // A page that never reached the file does not stay in the list as a
        // phantom; the section file is written back without it.
        if (_removePage(*page) && sectionWritten) {
            try {
                runOnStoreThread([this] {
                    if (hasFile() && !is2007()) _writeWithoutLockWithExtra(nullptr, nullptr, true);
                });
            } catch (const std::exception& e) {
                MWModelLog(1, std::string("MWSection.createPage: ") + e.what());
            }
        }
        return nullptr;
    }
    // The page is in the file by now: defaults that cannot be applied cost
    // the page nothing.
    try {
        DefaultPagePropertiesManager::shared().applyDefaultPageProperties(page);
    } catch (const std::exception& e) {
        MWModelLog(1, std::string("MWSection.createPage: default page properties not applied: ") + e.what());
    }
    if (completion) completion(page);
    if (!skipEvents && !isTempCopy())
        if (auto* model = dataModelOf(*this)) model->raisePageAdded(page);
    if (!isEncrypted() && !isTempCopy()) {
        if (auto cache = cacheManager()) {
            cache->cachePage(page, index);
            runOnStoreThread([&] { cache->cacheSectionWithChildren(self); });
        }
    }
    if (success) *success = true;
    return page;
}

// ---------------------------------------------------------------- deletion

void MWSection::deletePageAsync(const PagePtr& page) {
    if (isReadonly()) {
        MWModelLog(2, "MWSection.deletePage skipped: " + readonlyReason());
        return;
    }
    _deletePage(page);
}

void MWSection::_deletePage(const PagePtr& page) {
    _deletePagesWithChildrenForCollapsedPages({page}, nullptr);
}

void MWSection::_deletePagesWithChildrenForCollapsedPages(const PageList& listed,
                                                          const BoolCompletion& completion) {
    if (!hasFile()) return;
    PageList result;
    const PageList all = pages();
    for (const auto& page : listed) {
        if (!page) continue;
        auto it = std::find_if(all.begin(), all.end(), [&](const PagePtr& p) { return p->isEqual(*page); });
        if (it == all.end()) continue;
        const uint64_t level = (*it)->level();
        // A page of any level goes with the pages below it, so nothing is
        // left dangling under a page that is gone.
        if (std::find(result.begin(), result.end(), *it) == result.end()) result.push_back(*it);
        for (auto next = it + 1; next != all.end() && (*next)->level() > level; ++next)
            if (std::find(result.begin(), result.end(), *next) == result.end()) result.push_back(*next);
    }
    _deletePages(result, completion, true);
}

void MWSection::deletePages(const PageList& listed, const BoolCompletion& completion) {
    _deletePages(listed, completion, true);
}

void MWSection::_deletePages(const PageList& listed) {
    _deletePages(listed, nullptr, false);
}

void MWSection::_deletePages(const PageList& listed, const BoolCompletion& completion, bool isAsync) {
    auto* model = isTempCopy() ? nullptr : dataModelOf(*this);
    auto cache = isTempCopy() ? nullptr : cacheManager();
    PageList removed;
    for (const auto& page : listed) {
        if (!page || !_removePage(*page)) continue;
        removed.push_back(page);
        if (model) model->raisePageRemoved(page);
        if (cache) cache->removePage(page);
    }
    _checkFirstPageLevelIn(pages());
    auto self = std::static_pointer_cast<MWSection>(shared_from_this());
    auto work = [self, removed] {
        if (self->isReadonly()) throw KRException("The section is read-only: " + self->readonlyReason());
        auto facade = self->facade();
        auto stream = facade->fileStream(kWriteMode, Korvanth::MSONESTORE::FileReadModeAll);
        Korvanth::MSONESTORE::TransactionLogger logger(*stream);
        for (const auto& page : removed) {
            MWModelLog(2, "Deleting page [" + page->description() + "] EXID={" + page->pageIDStr() + "}");
            page->markDeletedWithFacade(facade);
        }
        self->_writeWithoutLockWithExtra(nullptr, facade, true);
    };
    if (isAsync)
        doExecAsyncAndDisplayError(work, completion);
    else
        doExecAndDisplayError(work);
}

bool MWSection::_refusesWritesOnlyForMissingFile() const {
    auto self = const_cast<MWSection*>(this);
    if (auto notebook = self->notebook(); notebook && notebook->isReadonly()) return false;
    return !is2007() && !isLocked() && !encryptionInProgress() && !_isSettingPagesInProgress();
}

void MWSection::_checkFirstPageLevelIn(const PageList& list) {
    if (!list.empty()) list.front()->setLevel(1);
}

// ---------------------------------------------------------------- levels

void MWSection::setLevelWithoutWrite(uint64_t level, const PagePtr& given) {
    if (!hasFile() || !given) return;
    const PageList all = pages();
    PagePtr page = given;
    for (const auto& p : all)
        if (p->isEqual(*given)) page = p;
    if (level < 1 || level > 3) return;
    if (level > 1 && !all.empty() && all.front()->isEqual(*page)) return;
    page->setLevel(level);
    if (!isTempCopy())
        if (auto cache = cacheManager()) cache->cachePage(page, indexOfPage(*page).value_or(kAppendIndex));
}

void MWSection::setLevel(uint64_t level, const PagePtr& page, const Done& done) {
    setLevelWithoutWrite(level, page);
    writeAfterLevelChange(done);
}

void MWSection::increasePageLevel(const PagePtr& page, const Done& done) {
    if (page) setLevel(page->level() + 1, page, done);
}

void MWSection::decreasePageLevel(const PagePtr& page, const Done& done) {
    if (page) setLevel(page->level() - 1, page, done);
}

void MWSection::increasePagesLevel(const PageList& list, const Done& done) {
    for (const auto& page : list)
        if (page) setLevelWithoutWrite(page->level() + 1, page);
    writeAfterLevelChange(done);
}

void MWSection::decreasePagesLevel(const PageList& list, const Done& done) {
    for (const auto& page : list)
        if (page) setLevelWithoutWrite(page->level() - 1, page);
    writeAfterLevelChange(done);
}

void MWSection::writeAfterLevelChange(const Done& done) {
    auto self = std::static_pointer_cast<MWSection>(shared_from_this());
    KRThread* caller = KRThread::current();
    std::shared_ptr<KRThread> callerThread = caller ? caller->shared_from_this() : nullptr;
    doExecAsyncAndDisplayError(
        [self] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            self->write();
        },
        [done, callerThread](bool) {
            if (!done) return;
            if (callerThread && !callerThread->isCurrent())
                callerThread->performAction(done, false);
            else
                done();
        });
}

// ---------------------------------------------------------------- queries

MWSection::PagePtr MWSection::findPageByShortName(const std::string& name) const {
    return findInCollectionByShortName(pages(), name);
}

std::optional<size_t> MWSection::indexOfPage(const MWPage& page) const {
    const PageList all = pages();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->isEqual(page)) return i;
    return std::nullopt;
}

MWSection::PagePtr MWSection::pageBefore(const MWPage& page) const {
    const PageList all = pages();
    const auto index = indexOfPage(page);
    if (!index || *index == 0) return nullptr;
    return all[*index - 1];
}

MWSection::PagePtr MWSection::pageAfter(const MWPage& page) const {
    const PageList all = pages();
    const auto index = indexOfPage(page);
    if (!index || *index + 1 >= all.size()) return nullptr;
    return all[*index + 1];
}

MWSection::PagePtr MWSection::topLevelPageBefore(const MWPage& page) const {
    const PageList all = pages();
    const auto index = indexOfPage(page);
    if (!index) return nullptr;
    for (size_t i = *index; i-- > 0;)
        if (all[i]->level() == 1) return all[i];
    return nullptr;
}

MWSection::PagePtr MWSection::topLevelPageAfter(const MWPage& page) const {
    const PageList all = pages();
    const auto index = indexOfPage(page);
    if (!index) return nullptr;
    for (size_t i = *index + 1; i < all.size(); ++i)
        if (all[i]->level() == 1) return all[i];
    return nullptr;
}

std::shared_ptr<MWSection> MWSection::sectionBefore() {
    auto group = sectionGroup();
    return group ? group->sectionBefore(std::static_pointer_cast<MWSection>(shared_from_this())) : nullptr;
}

std::shared_ptr<MWSection> MWSection::sectionAfter() {
    auto group = sectionGroup();
    return group ? group->sectionAfter(std::static_pointer_cast<MWSection>(shared_from_this())) : nullptr;
}

bool MWSection::isDescendandOfSectionGroup(const std::shared_ptr<MWSectionGroup>& group) const {
    for (auto current = parent(); current; current = current->parent()) {
        if (std::dynamic_pointer_cast<MWNotebook>(current)) return false;
        if (current == group) return true;
    }
    return false;
}

uint64_t MWSection::_getTargetIdentLevel(uint64_t index) const {
    const PageList all = pages();
    const uint64_t n = all.size();
    if (index == 0 || index > n) return 1;
    const uint64_t before = all[index - 1]->level();
    const uint64_t at = index < n ? all[index]->level() : 1;
    return std::max(before, at);
}

uint64_t MWSection::_getIndexAfterPositioningPage(const PagePtr& page) const {
    if (!page) return 0;
    const auto index = indexOfPage(*page);
    return index ? *index + 1 : 0;
}

void MWSection::_debugPrintPageList(const PageList& list, const std::string& label) const {
    MWModelLog(2, "-------------" + label + "------------------");
    for (const auto& page : list) MWModelLog(2, "(" + std::to_string(page->level()) + ") " + page->name());
}
