// Moving and copying pages into a section (the receiver): reordering and
// re-indenting within one section, or rewriting pages into another file
// under new identifiers.
//
// Sections that do not live in the application's storage folder are
// changed through scratch copies of their files. The target's copy takes the
// target's place first and the source's only after it: a target that fails
// never costs the source its pages.

#include <algorithm>
#include <memory>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/Utils+Crypt.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace {

using PagePtr = MWSection::PagePtr;
using PageList = MWSection::PageList;

bool samePage(const PagePtr& a, const PagePtr& b) {
    return a && b && (a == b || a->pageIDStr() == b->pageIDStr());
}

std::optional<size_t> indexIn(const PageList& list, const PagePtr& page) {
    for (size_t i = 0; i < list.size(); ++i)
        if (samePage(list[i], page)) return i;
    return std::nullopt;
}

// The section's own page object for a page of another object of the same
// file (a temporary copy works on page objects of its own).
PagePtr counterpart(const PageList& list, const PagePtr& page) {
    const auto index = indexIn(list, page);
    return index ? list[*index] : nullptr;
}

bool inStorageFolder(const std::string& path) {
    const std::string storage = MWPathConst::toVaultmere();
    return !storage.empty() && path.rfind(storage, 0) == 0;
}

std::optional<std::string> refusal(MWSection& section) {
    if (section.isLocked()) return std::string("the section is locked");
    if (auto notebook = section.notebook())
        if (notebook->isReadonly()) return notebook->readonlyReason();
    return std::nullopt;
}

}  // namespace

uint64_t MWSection::_getIndexAfterPositioningPage(const PagePtr& page, const PageList& list) {
    if (!page) return 0;
    const auto index = indexIn(list, page);
    return index ? *index + 1 : list.size();
}

bool MWSection::_isSubpage(const PagePtr& page, const PageList& moved, int64_t rootLevel,
                           const PageList& original) {
    const auto c = indexIn(moved, page);
    const auto k = indexIn(original, page);
    if (!c || !k || *c == 0 || *k == 0) return false;
    const PagePtr& previous = moved[*c - 1];
    for (size_t at = *k; at-- > 0;) {
        const auto level = static_cast<int64_t>(original[at]->level());
        if (level < rootLevel) return false;
        if (samePage(original[at], previous) && rootLevel < static_cast<int64_t>(page->level())) return true;
        if (level == rootLevel) return false;
    }
    return false;
}

MWSection::LevelMap MWSection::_adjustLevelsForPages(const PageList& pages, int64_t level) {
    LevelMap map;
    if (pages.empty()) return map;
    int64_t root = static_cast<int64_t>(pages.front()->level());
    int64_t shift = level - root;
    for (const auto& page : pages) {
        auto section = page->section();
        const PageList original = section ? section->pages() : PageList{};
        if (!_isSubpage(page, pages, root, original)) {
            root = static_cast<int64_t>(page->level());
            shift = level - root;
        }
        // A negative level wraps to a large unsigned one and ends at 3.
        uint64_t result = static_cast<uint64_t>(static_cast<int64_t>(page->level()) + shift);
        if (result == 0) result = 1;
        if (result > 3) result = 3;
        map[page] = result;
    }
    return map;
}

bool MWSection::_checkForChangesBeforeMovingPages(const PageList& pages, const PagePtr& after,
                                                  uint64_t level) {
    const LevelMap map = _adjustLevelsForPages(pages, static_cast<int64_t>(level));
    for (const auto& page : pages)
        if (page->level() != map.at(page)) return true;
    if (pages.empty()) return false;
    const PageList own = this->pages();
    std::vector<size_t> indexes;
    for (const auto& page : pages)
        if (auto index = indexIn(own, page)) indexes.push_back(*index);
    std::sort(indexes.begin(), indexes.end());
    if (indexes.empty()) return true;
    bool consecutive = true;
    for (size_t i = 1; i < indexes.size(); ++i)
        if (indexes[i] != indexes[i - 1] + 1) consecutive = false;
    if (!consecutive) return true;
    if (indexes.front() == _getIndexAfterPositioningPage(after, own)) return false;
    if (after && samePage(after, pages.back())) return false;
    return true;
}

void MWSection::_movePages(const PageList& pages, const PagePtr& after) {
    std::lock_guard<std::recursive_mutex> guard(pagesLock_);
    PageList list = pages_;
    if (after && !indexIn(list, after)) {
        MWModelLog(2, "Target page not found in the section.");
        return;
    }
    PageList moving;
    for (const auto& page : pages) {
        const auto index = indexIn(list, page);
        if (!index) continue;
        moving.push_back(list[*index]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    const uint64_t at = _getIndexAfterPositioningPage(after, list);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(at, list.size())),
                moving.begin(), moving.end());
    pages_ = std::move(list);
}

MWSection::PagePtr MWSection::_insertPage(const PagePtr& page, const std::shared_ptr<MWSection>& section,
                                          uint64_t index, uint64_t level, bool asACopy) {
    namespace ONE = Korvanth::MSONE;
    namespace STORE = Korvanth::MSONESTORE;
    auto source = page->section();
    if (!source || !section) throw KRException("The page or the target section has left the notebook");
    const KRUUIDex oldId = page->pageID();
    const KRUUIDex newId(KRUUID(), oldId.index());
    const std::string oldLink = page->hyperlinkEntityGuidStr();
    // A moved page keeps its link identity, so links to it keep working.
    const std::string newLink = asACopy ? KRUUID().osgstring() : oldLink;

    auto fresh = MWPage::initWithParent(section, newId);
    fresh->setName(page->name());
    fresh->setLevel(level);
    fresh->pageKRColor = page->pageKRColor;
    fresh->setHyperlinkEntityGuidStr(newLink);
    fresh->setDateCreated(page->dateCreated());
    fresh->setHasVersionPages(page->hasVersionPages());
    fresh->setHasConflictPages(page->hasConflictPages());
    fresh->setAuthorOriginal(page->authorOriginal());

    auto from = Korvanth::Store::facade(source->path(), source->fi1eManager(), source->securityContext());
    auto into = Korvanth::Store::facade(section->path(), section->fi1eManager(), section->securityContext());
    if (!from || !into) throw KRException("No format reads the section files");
    // A page the file does not hold would arrive as an empty page.
    if (from->GetPageLatestRevisionID(oldId.copyXX()) == Korvanth::UUIDex::Empty())
        throw KRException("The page is not in its section file: " + page->pageIDStr());
    {
        auto in = ONE::stream_inp(*from);
        auto out = ONE::stream_out(*into);
        auto map = std::make_shared<std::map<Korvanth::UUID, Korvanth::UUID>>();
        const auto guid = [](const KRUUID& id) { return id.copyXX(); };
        (*map)[guid(oldId)] = guid(newId);
        (*map)[guid(newId)] = guid(newId);
        const KRUUID oldLinkId = KRUUID::newWithString(oldLink);
        const KRUUID newLinkId = KRUUID::newWithString(newLink);
        if (!oldLinkId.isZero()) {
            (*map)[guid(oldLinkId)] = guid(newLinkId);
            (*map)[guid(newLinkId)] = guid(newLinkId);
        }
        ONE::IdentifierMap entities(map->begin(), map->end());
        STORE::ids_rebuild_on_write(*out, STORE::_ids_generator(map, STORE::ids_src()));
        Korvanth::UUIDex osid = oldId.copyXX();
        into->WriteThroughCallbacks(
            [&] { ONE::copy_regen_all_nmeg_and_compress(*in, *out, osid, entities); });
        out->Close();
        in->Close();
    }
    // The section's copy of the page's metadata is written from the page
    // object: it takes what the copied page says of itself, so both agree.
    if (auto written =
            Korvanth::Store::facade(section->path(), section->fi1eManager(), section->securityContext()))
        if (auto meta = written->GetPageMetaOnly(newId.copyXX())) fresh->setPagePropertiesUsing(*meta);
    fresh->setLevel(level);
    fresh->setHyperlinkEntityGuidStr(newLink);
    // Only a page whose content is in the file joins the list.
    if (index < section->pages().size())
        section->_addPage(fresh, static_cast<uint32_t>(index));
    else
        section->_addPage(fresh);
    MWModelLog(2, "Inserting page [" + fresh->name() + "] with level {" + std::to_string(level) +
                      "} and ID={" + fresh->pageIDStr() + "}");
    return fresh;
}

void MWSection::_insertPages(const PageList& pages, const PagePtr& after, uint64_t level,
                             bool deleteFromSource, bool showProgress, const InsertCompletion& completion) {
    const auto finish = [completion](bool success, const PageList& result, bool carriedOut) {
        if (completion) completion(success, result, carriedOut);
    };
    if (pages.empty()) return finish(false, {}, false);
    auto source = pages.front()->section();
    auto target = std::static_pointer_cast<MWSection>(shared_from_this());
    if (!source || source->isLocked() || !hasFile()) return finish(false, {}, false);
    if (after && after->section().get() != this) return finish(false, {}, false);
    for (const auto& page : pages)
        if (page->section() != source) return finish(false, {}, false);
    if (auto reason = refusal(*this)) {
        MWModelLog(2, "MWSection.insertPages skipped: " + *reason);
        return finish(false, {}, false);
    }
    if (deleteFromSource && source != target)
        if (auto reason = refusal(*source)) {
            MWModelLog(2, "MWSection.insertPages skipped: " + *reason);
            return finish(false, {}, false);
        }

    const PageList own = this->pages();
    const uint64_t index = _getIndexAfterPositioningPage(after, own);
    const uint64_t desired = index == 0 ? 1 : level;
    const bool within = deleteFromSource && source == target;
    if (within && !_checkForChangesBeforeMovingPages(pages, after, desired)) {
        MWModelLog(2, "No changes needed to move pages, exiting.");
        return finish(true, pages, false);
    }
    const LevelMap levels = _adjustLevelsForPages(pages, static_cast<int64_t>(desired));
    if (deleteFromSource)
        for (const auto& page : pages)
            if (page->level() != levels.at(page)) page->setLevel(levels.at(page));
    const bool sourceInPlace = inStorageFolder(source->path());
    const bool targetInPlace = inStorageFolder(path());

    struct Work {
        std::shared_ptr<MWSection> source, target, sourceWork, targetWork;
        PageList result;
        bool success = false;
    };
    auto work = std::make_shared<Work>();
    work->source = source;
    work->target = target;

    const auto steps = [=] {
        work->sourceWork = sourceInPlace ? source : source->createTempCopy();
        if (source == target)
            work->targetWork = work->sourceWork;
        else
            work->targetWork = targetInPlace ? target : target->createTempCopy();
        auto& sourceWork = work->sourceWork;
        auto& targetWork = work->targetWork;
        if (within) {
            // The working section may be a copy with page objects of its
            // own: the levels go to those by page identity.
            const PageList workPages = sourceWork->pages();
            for (const auto& page : pages)
                if (auto mine = counterpart(workPages, page)) mine->setLevel(levels.at(page));
            sourceWork->_movePages(pages, after);
            sourceWork->_checkFirstPageLevelIn(sourceWork->pages());
            sourceWork->write();
            work->result = pages;
        } else {
            for (size_t i = 0; i < pages.size(); ++i)
                work->result.push_back(
                    _insertPage(pages[i], targetWork, index + i, levels.at(pages[i]), !deleteFromSource));
            targetWork->_checkFirstPageLevelIn(targetWork->pages());
            targetWork->write();
            if (deleteFromSource) {
                const PageList workPages = sourceWork->pages();
                PageList doomed;
                for (const auto& page : pages)
                    if (auto mine = counterpart(workPages, page)) doomed.push_back(mine);
                sourceWork->_deletePages(doomed);
            }
        }
        // The target first: should it fail, the source still has its pages.
        if (source == target || targetInPlace) {
            if (auto cache = target->cacheManager()) {
                cache->removeSection(target->path());
                cache->cacheSectionWithChildren(target);
            }
        } else {
            target->restoreFromCopy(targetWork);
        }
        if (source != target) {
            if (sourceInPlace) {
                if (auto cache = source->cacheManager()) {
                    cache->removeSection(source->path());
                    cache->cacheSectionWithChildren(source);
                }
            } else {
                source->restoreFromCopy(sourceWork);
            }
        }
        work->success = true;
    };

    const auto guarded = [=] {
        if (showProgress) {
            MWProgress::showDelayedProgressExecuting(
                steps, "Please wait...", [work](const std::exception_ptr& e) {
                    std::string reason = "unknown error";
                    try {
                        if (e) std::rethrow_exception(e);
                    } catch (const std::exception& error) {
                        reason = error.what();
                    } catch (...) {
                    }
                    work->success = false;
                    MWAlerts::showWarningAlert("", "Error occured while inserting the page. " + reason);
                });
        } else {
            steps();
        }
    };
    // The completion runs however the work ends, with what was put in place.
    doExecAsyncAndDisplayError(guarded, [work, finish](bool) { finish(work->success, work->result, true); });
}

namespace {

MWSection::InsertCompletion announcing(const MWSection::MoveCompletion& completion, const char* text) {
    return [completion, text](bool success, const PageList& pages, bool carriedOut) {
        if (completion) completion(success, pages);
        if (success && carriedOut) NotificationsController::showSuccess(text);
    };
}

}  // namespace

void MWSection::movePages(const PageList& pages, bool showProgress, const MoveCompletion& completion) {
    const PageList own = this->pages();
    movePages(pages, own.empty() ? nullptr : own.back(), showProgress, completion);
}

void MWSection::movePages(const PageList& pages, const PagePtr& after, bool showProgress,
                          const MoveCompletion& completion) {
    movePages(pages, after, _getTargetIdentLevel(_getIndexAfterPositioningPage(after, this->pages())),
              showProgress, completion);
}

void MWSection::movePages(const PageList& pages, const PagePtr& after, uint64_t level, bool showProgress,
                          const MoveCompletion& completion) {
    _insertPages(pages, after, level, true, showProgress,
                 announcing(completion, "Move operation successful"));
}

void MWSection::copyPages(const PageList& pages, bool showProgress, const MoveCompletion& completion) {
    const PageList own = this->pages();
    copyPages(pages, own.empty() ? nullptr : own.back(), showProgress, completion);
}

void MWSection::copyPages(const PageList& pages, const PagePtr& after, bool showProgress,
                          const MoveCompletion& completion) {
    copyPages(pages, after, _getTargetIdentLevel(_getIndexAfterPositioningPage(after, this->pages())),
              showProgress, completion);
}

void MWSection::copyPages(const PageList& pages, const PagePtr& after, uint64_t level, bool showProgress,
                          const MoveCompletion& completion) {
    _insertPages(pages, after, level, false, showProgress,
                 announcing(completion, "Copy operation successful"));
}
