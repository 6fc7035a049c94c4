// Operations on section groups as wholes: creating a child group, renaming,
// deleting, moving and copying a group folder, and the checks that refuse
// them.
//
// As with sections, the file step comes first and the model follows; a
// failure after the file step puts the folder back and the model with it.

#include <algorithm>
#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWGroupFileSteps.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace MWGroupFileSteps;

namespace {

std::shared_ptr<MWSectionGroup> parentGroupOf(const std::shared_ptr<MWSectionGroup>& group) {
    return group ? std::dynamic_pointer_cast<MWSectionGroup>(group->parent()) : nullptr;
}

// Marks every section below the group as on its way out, so that reports of
// the folder's own move are not taken for somebody else's removal; gives
// back the marks to undo.
std::vector<std::shared_ptr<MWSection>> markLeaving(const std::shared_ptr<MWSectionGroup>& group) {
    std::vector<std::shared_ptr<MWSection>> marked;
    for (const auto& section : group->allSections())
        if (!section->isPendingDelete()) {
            section->setIsPendingDelete(true);
            marked.push_back(section);
        }
    return marked;
}

void unmark(const std::vector<std::shared_ptr<MWSection>>& marked) {
    for (const auto& section : marked) section->setIsPendingDelete(false);
}

}  // namespace

// ---------------------------------------------------------------- checks

std::optional<KRError> MWSectionGroup::validateSectionGroup(const std::shared_ptr<MWSectionGroup>& group,
                                                            const std::string& name) const {
    if (auto error = MWModelObjectBase::validateChildName(name, "Section group")) return error;
    for (const auto& other : sectionGroups()) {
        if (other == group) continue;
        if (MWNamesEqualCaseInsensitive(other->name(), name))
            return KRError("Name is already in use. Please choose a different one.", 0, {});
    }
    return std::nullopt;
}

bool MWSectionGroup::_checkCopyOrMoveIntoSelf(const std::shared_ptr<MWSectionGroup>& group) const {
    return group && (group.get() == this || hasAncestor(group.get()));
}

bool MWSectionGroup::_checkReplaceIntoParent(const std::shared_ptr<MWSectionGroup>& group) const {
    if (!group || !group->hasAncestor(this)) return false;
    MWAlerts::showWarningAlert(
        "", "Operation not permitted: You cannot replace the parent. Choose another destination.");
    return true;
}

bool MWSectionGroup::_checkLockedSections(const std::shared_ptr<MWSectionGroup>& group) const {
    // A locked section cannot be read without its key, so a copy could not
    // give it new identities.
    if (!group) return false;
    const auto sections = group->allSections();
    if (std::none_of(sections.begin(), sections.end(), [](const auto& s) { return s->isLocked(); }))
        return false;
    MWAlerts::showWarningAlert("",
                               "Operation not permitted: cannot copy locked section. Unlock all protected "
                               "sections in section group you copy and try again.");
    return true;
}

// ---------------------------------------------------------------- creating

std::shared_ptr<MWSectionGroup> MWSectionGroup::createSectionGroupSilently() {
    return createSectionGroupWithName(_getNextTocItemName("New Section Group", sectionGroups()));
}

std::shared_ptr<MWSectionGroup> MWSectionGroup::createSectionGroupWithName(const std::string& name) {
    if (auto error = validateSectionGroup(nullptr, name)) throw KRException(error->domain());
    if (isReadonly()) throw KRException(readonlyReason());
    const std::string folder = join(path(), name);
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder, error)))
        throw KRException("A section group named \"" + name + "\" already exists.");
    auto group = MWSectionGroup::newWithParentAndPath(shared_from_this(), folder);
    group->setFileIdentityGuid(KRUUID());
    _sectionGroups_add(group);
    bool ok = doExecAndDisplayError([&] {
        const TocSnapshot snapshot = _snapshotToc();
        try {
            group->_writeWithEvents(false, false);
            _writeOrThrow();
        } catch (...) {
            // Not half there: the folder this made goes with the group.
            _sectionGroups_remove(group);
            group->setDeleted();
            std::error_code e;
            fs::remove_all(folder, e);
            _restoreToc(snapshot);
            throw;
        }
        _dropSnapshot(snapshot);
    });
    if (auto cache = cacheManager())
        if (auto nb = notebook()) cache->updateNotebookLastModified(nb->path());
    if (!ok) throw KRException("Unable to create section group.");
    return group;
}

// ---------------------------------------------------------------- renaming

void MWSectionGroup::renameSectionGroupTo(const std::string& name, Done completion) {
    renameSectionGroup(std::static_pointer_cast<MWSectionGroup>(shared_from_this()), name,
                       std::move(completion));
}

void MWSectionGroup::renameSectionGroup(const std::shared_ptr<MWSectionGroup>& group, const std::string& name,
                                        Done completion) {
    auto parentGroup = parentGroupOf(group);
    if (!group || !parentGroup || group->isNotebook()) return finish(completion, false);
    if (name == group->name()) return finish(completion, true);
    if (auto error = parentGroup->validateSectionGroup(group, name)) {
        MWModelLog(2, "MWSectionGroup.renameSectionGroup refused [" + name + "]: " + error->domain());
        return finish(completion, false);
    }
    if (group->isReadonly()) {
        MWModelLog(2, "MWSectionGroup.renameSectionGroup skipped: " + group->readonlyReason());
        return finish(completion, false);
    }
    const std::string oldPath = group->path();
    const std::string oldName = group->name();
    const std::string newPath = join(folderOf(oldPath), name);
    group->doExecAsyncAndDisplayError(
        [group, parentGroup, oldPath, oldName, newPath, name] {
            const MWNotebook::OwnFileChanges own;
            if (occupiedByOther(oldPath, newPath))
                throw KRException("A section group named \"" + name + "\" already exists.");
            auto manager = group->fi1eManager();
            if (!manager) throw KRException("No file manager for " + oldPath);
            const auto snapshot = parentGroup->_snapshotToc();
            const auto marked = markLeaving(group);
            try {
                manager->moveItemAtPath(UtilsNS::normalizeForFileSystem(oldPath),
                                        UtilsNS::normalizeForFileSystem(newPath));
            } catch (...) {
                unmark(marked);
                parentGroup->_dropSnapshot(snapshot);
                throw;
            }
            try {
                group->setPath(newPath);
                group->setName(name);
                group->updateChildrenPathsCascade();
                parentGroup->_sort_children();
                parentGroup->_writeOrThrow();
            } catch (...) {
                group->setPath(oldPath);
                group->setName(oldName);
                group->updateChildrenPathsCascade();
                parentGroup->_sort_children();
                undoStep("the folder rename", [&] {
                    manager->moveItemAtPath(UtilsNS::normalizeForFileSystem(newPath),
                                            UtilsNS::normalizeForFileSystem(oldPath));
                });
                unmark(marked);
                parentGroup->_restoreToc(snapshot);
                throw;
            }
            parentGroup->_dropSnapshot(snapshot);
            unmark(marked);
            if (auto cache = group->cacheManager())
                cache->changeSectionFullNameCascade(oldPath, newPath, group->fileIdentityGuid().osgstring());
            if (auto* model = group->dataModel()) model->raiseSectionGroupChanged(group);
        },
        completion);
}

// ---------------------------------------------------------------- deleting

void MWSectionGroup::deleteSectionGroup(const std::shared_ptr<MWSectionGroup>& group, Done completion) {
    // Only a child of this group: its folder is the one this group lists.
    if (!group || group->parent().get() != this) return finish(completion, false);
    if (isReadonly()) {
        MWModelLog(2, "MWSectionGroup.deleteSectionGroup skipped: " + readonlyReason());
        return finish(completion, false);
    }
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    doExecAsyncAndDisplayError(
        [self, group] {
            const MWNotebook::OwnFileChanges own;
            const std::string folder = group->path();
            auto manager = self->fi1eManager();
            if (!manager) throw KRException("No file manager for " + folder);
            const auto marked = markLeaving(group);
            std::error_code error;
            if (fs::exists(fs::symlink_status(folder, error))) {
                const std::string normalized = UtilsNS::normalizeForFileSystem(folder);
                std::string why;
                bool gone = false;
                if (MWPathConst::isCloudStorage(folder)) {
                    why = "it lies in a cloud folder, which has no Trash";
                } else {
                    std::error_code trashError;
                    gone = manager->trashItemAtPath(normalized, nullptr, trashError);
                    if (!gone)
                        why = "it could not be moved to the Trash (" +
                              (trashError ? trashError.message() : std::string("unknown error")) + ")";
                }
                if (!gone) {
                    if (!confirm("\"" + group->name() + "\" cannot be kept in the Trash: " + why +
                                 ". Delete it permanently?")) {
                        unmark(marked);
                        throw KRException("Section group \"" + group->name() + "\" was not deleted: " + why +
                                          ".");
                    }
                    try {
                        manager->removeItemAtPath(normalized);
                    } catch (...) {
                        unmark(marked);
                        throw;
                    }
                }
            }
            self->_sectionGroups_remove(group);
            if (auto cache = self->cacheManager()) cache->removeSectionGroup(folder);
            group->setDeleted();
            self->writeWithEvents(true, true);
        },
        completion);
}

// ---------------------------------------------------------------- arriving folders

std::shared_ptr<MWSectionGroup> MWSectionGroup::_attachArrivedGroup(const std::string& folder) {
    for (const auto& g : sectionGroups())
        if (g->path() == folder) return g;
    auto group = MWSectionGroup::newWithParentAndPath(shared_from_this(), folder);
    _sectionGroups_add(group);
    try {
        group->readRecursiveFromFS();
        // Outside the read, so the moved folder's link to its new parent is
        // stamped now.
        group->checkAndFixGuid();
        _writeOrThrow();
    } catch (...) {
        _sectionGroups_remove(group);
        group->setDeleted();
        discardTocDataCached();
        throw;
    }
    return group;
}

void MWSectionGroup::_sortSectionsBasedOnRecursive(const std::shared_ptr<MWSectionGroup>& source) {
    if (!source) return;
    const auto theirs = source->sections();
    auto mine = sections();
    if (!theirs.empty() && !mine.empty()) {
        auto rank = [&](const std::shared_ptr<MWSection>& s) -> std::optional<size_t> {
            for (size_t i = 0; i < theirs.size(); ++i)
                if (MWLocalizedStandardCompare(theirs[i]->name(), s->name()) == 0) return i;
            return std::nullopt;
        };
        // Sections without a namesake keep their place among the others.
        std::stable_sort(mine.begin(), mine.end(), [&](const auto& a, const auto& b) {
            const auto ra = rank(a);
            const auto rb = rank(b);
            return ra && rb && *ra < *rb;
        });
        _sections_set(mine);
    }
    const auto theirGroups = source->sectionGroups();
    const auto myGroups = sectionGroups();
    for (const auto& theirs : theirGroups)
        for (const auto& own : myGroups)
            if (MWLocalizedStandardCompare(theirs->name(), own->name()) == 0) {
                own->_sortSectionsBasedOnRecursive(theirs);
                break;
            }
}

void MWSectionGroup::_copySGToTmpRecursive(const std::shared_ptr<MWSectionGroup>& group,
                                           const std::string& dir, const KRUUID& ancestor) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) throw KRException("Unable to create " + dir + ": " + error.message());
    auto traits = formatTraits();
    if (!traits) throw KRException("No format traits!");
    KRUUID tocGuid = KRUUID::Empty();
    const std::string toc = group->findTocInDir(group->path());
    if (fs::is_regular_file(toc, error)) {
        const std::string copy = join(dir, lastComponent(toc));
        fs::copy_file(toc, copy, error);
        if (error) throw KRException("Unable to copy " + toc + ": " + error.message());
        tocGuid = KRUUID();
        try {
            auto facade = traits->facadeWithPath_FileManager_AndSecurityContext(copy, nullptr, nullptr);
            MWStampFileHeader(*facade, tocGuid,
                              ancestor.isZero() ? std::nullopt : std::optional<KRUUID>(ancestor));
        } catch (const KRException&) {
            throw;
        } catch (const std::exception& e) {
            throw KRException(e.what());
        }
    }
    for (const auto& section : group->sections()) {
        if (!section->hasFile()) continue;
        // Each copied section is linked to the copy of its own group.
        _rebuildIdsInSectionAtPath(section->path(), join(dir, section->fileName()), fi1eManager(),
                                   section->securityContext(), tocGuid);
    }
    for (const auto& child : group->sectionGroups())
        _copySGToTmpRecursive(child, join(dir, lastComponent(child->path())), tocGuid);
}

// ---------------------------------------------------------------- moving

void MWSectionGroup::moveSectionGroup(const std::shared_ptr<MWSectionGroup>& group, Done completion) {
    moveSectionGroup(group, true, std::move(completion));
}

void MWSectionGroup::moveSectionGroup(const std::shared_ptr<MWSectionGroup>& group, bool showProgress,
                                      Done completion) {
    moveSectionGroup(group, std::nullopt, showProgress, std::move(completion));
}

void MWSectionGroup::moveSectionGroup(const std::shared_ptr<MWSectionGroup>& group,
                                      const std::optional<std::string>& newSectionGroupName,
                                      bool showProgress, Done completion) {
    if (!group || group->isNotebook()) return finish(completion, false);
    if (!checkFormatMatch(*group) || _checkCopyOrMoveIntoSelf(group)) return finish(completion, false);
    if (!newSectionGroupName && group->parent().get() == this) {
        MWModelLog(2, "No changes needed to move section group, same parent and no renaming.");
        return finish(completion, true);
    }
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    auto work = [self, group, newSectionGroupName] {
        const MWNotebook::OwnFileChanges own;
        auto sourceParent = parentGroupOf(group);
        if (!sourceParent) throw KRException("The section group is no longer in a notebook.");
        if (self->isReadonly()) throw KRException(self->readonlyReason());
        if (group->isReadonly()) throw KRException(group->readonlyReason());
        const std::string folderName = newSectionGroupName ? *newSectionGroupName : group->name();
        if (auto error = MWModelObjectBase::validateChildName(folderName, "Section group"))
            throw KRException(error->domain());
        const std::string oldPath = group->path();
        const std::string destPath = join(self->path(), folderName);
        if (occupiedByOther(oldPath, destPath))
            throw KRException("A section group named \"" + folderName + "\" already exists in \"" +
                              self->name() + "\".");
        auto manager = self->fi1eManager();
        auto sourceManager = group->fi1eManager();
        if (!manager || !sourceManager) throw KRException("No file manager for the move.");
        MWModelLog(2, "MWSectionGroup.moveSectionGroup: [" + oldPath + "] -> [" + destPath + "]");
        const auto destSnapshot = self->_snapshotToc();
        const auto sourceSnapshot = sourceParent->_snapshotToc();
        // The folder's own table of contents gets a new link on arrival.
        const auto ownSnapshot = group->_snapshotToc();
        const auto marked = markLeaving(group);
        // One rename on one volume; across volumes the whole copy is in
        // place before the source goes. The folder is never parked outside
        // a notebook.
        try {
            manager->moveItemAtPath(UtilsNS::normalizeForFileSystem(oldPath),
                                    UtilsNS::normalizeForFileSystem(destPath));
        } catch (...) {
            unmark(marked);
            self->_dropSnapshot(destSnapshot);
            sourceParent->_dropSnapshot(sourceSnapshot);
            group->_dropSnapshot(ownSnapshot);
            throw;
        }
        const auto siblings = sourceParent->sectionGroups();
        bool removed = false;
        std::shared_ptr<MWSectionGroup> added;
        try {
            // The old object leaves first, so that the arriving folder's
            // identities are not taken for duplicates of its own.
            sourceParent->_sectionGroups_remove(group);
            removed = true;
            added = self->_attachArrivedGroup(destPath);
            added->_sortSectionsBasedOnRecursive(group);
            added->_writeOrThrow();
            sourceParent->_writeOrThrow();
        } catch (...) {
            if (added) {
                self->_sectionGroups_remove(added);
                added->setDeleted();
            }
            self->_restoreToc(destSnapshot);
            undoStep("the folder move", [&] {
                sourceManager->moveItemAtPath(UtilsNS::normalizeForFileSystem(destPath),
                                              UtilsNS::normalizeForFileSystem(oldPath));
            });
            group->_restoreToc(ownSnapshot);
            if (removed) sourceParent->_sectionGroups_add(group);
            unmark(marked);
            sourceParent->_restoreToc(sourceSnapshot);
            throw;
        }
        self->_dropSnapshot(destSnapshot);
        sourceParent->_dropSnapshot(sourceSnapshot);
        group->_dropSnapshot(ownSnapshot);
        if (auto cache = self->cacheManager()) {
            cache->removeSectionGroup(oldPath);
            if (auto nb = self->notebook()) cache->updateNotebookLastModified(nb->path());
        }
        group->setDeleted();
        return true;
    };
    auto onError = [](const std::exception_ptr& failure) {
        MWAlerts::showWarningAlert("Unable to move section group.", describe(failure));
    };
    queueOperation(showProgress, "Moving...", work, onError, "Move operation successful",
                   std::move(completion));
}

void MWSectionGroup::moveSectionGroupAndKeepBoth(const std::shared_ptr<MWSectionGroup>& group,
                                                 bool showProgress, DoneWithGroup completion) {
    if (!group) {
        if (completion) completion(false, nullptr);
        return;
    }
    std::string name = group->name();
    if (findSectionGroupByShortName(name)) name = getUniqueSectionGroupName(name);
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    moveSectionGroup(group, name, showProgress, [self, name, completion](bool ok) {
        if (completion) completion(ok, self->findSectionGroupByShortName(name));
    });
}

void MWSectionGroup::moveSectionGroupAndReplace(const std::shared_ptr<MWSectionGroup>& group,
                                                bool showProgress, Done completion) {
    if (!group) return finish(completion, false);
    // Every check that may refuse comes before the namesake goes.
    if (_checkCopyOrMoveIntoSelf(group) || _checkReplaceIntoParent(group)) return finish(completion, false);
    if (!checkFormatMatch(*group)) return finish(completion, false);
    if (isReadonly() || group->isReadonly()) {
        MWModelLog(2, "MWSectionGroup.moveSectionGroupAndReplace skipped: read-only");
        return finish(completion, false);
    }
    if (auto existing = findSectionGroupByShortName(group->name())) deleteSectionGroup(existing);
    moveSectionGroup(group, showProgress, std::move(completion));
}

// ---------------------------------------------------------------- copying

void MWSectionGroup::copySectionGroup(const std::shared_ptr<MWSectionGroup>& group, Done completion) {
    copySectionGroup(group, true, std::move(completion));
}

void MWSectionGroup::copySectionGroup(const std::shared_ptr<MWSectionGroup>& group, bool showProgress,
                                      Done completion) {
    copySectionGroup(group, std::nullopt, showProgress, std::move(completion));
}

void MWSectionGroup::copySectionGroup(const std::shared_ptr<MWSectionGroup>& group,
                                      const std::optional<std::string>& newSectionGroupName,
                                      bool showProgress, Done completion) {
    if (!group) return finish(completion, false);
    MWModelLog(2, "MWSectionGroup.copySectionGroup:[" + group->name() + "] withCompletion");
    if (!checkFormatMatch(*group) || _checkCopyOrMoveIntoSelf(group)) return finish(completion, false);
    if (_checkLockedSections(group)) return finish(completion, false);
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    auto work = [self, group, newSectionGroupName] {
        const MWNotebook::OwnFileChanges own;
        if (self->isReadonly()) throw KRException(self->readonlyReason());
        const std::string folderName = newSectionGroupName ? *newSectionGroupName : group->name();
        if (auto error = MWModelObjectBase::validateChildName(folderName, "Section group"))
            throw KRException(error->domain());
        const std::string destPath = join(self->path(), folderName);
        std::error_code error;
        if (fs::exists(fs::symlink_status(destPath, error)))
            throw KRException("A section group named \"" + folderName + "\" already exists in \"" +
                              self->name() + "\".");
        auto manager = self->fi1eManager();
        if (!manager) throw KRException("No file manager for the copy.");
        // The whole tree is assembled in the stage and appears with one
        // rename.
        const auto snapshot = self->_snapshotToc();
        const std::string stage = self->_newStageFor("CopyingSgSRC");
        try {
            const std::string staged = join(stage, folderName);
            self->_copySGToTmpRecursive(group, staged, self->fileIdentityGuid());
            if (fs::exists(fs::symlink_status(destPath, error)))
                throw KRException("A section group named \"" + folderName + "\" already exists.");
            manager->moveItemAtPath(staged, UtilsNS::normalizeForFileSystem(destPath));
        } catch (...) {
            removeStage(stage);
            self->_dropSnapshot(snapshot);
            throw;
        }
        removeStage(stage);
        try {
            auto added = self->_attachArrivedGroup(destPath);
            added->_sortSectionsBasedOnRecursive(group);
            added->_writeOrThrow();
        } catch (...) {
            if (auto added = self->findSectionGroupByShortName(folderName)) {
                self->_sectionGroups_remove(added);
                added->setDeleted();
            }
            undoStep("the copy",
                     [&] { manager->removeItemAtPath(UtilsNS::normalizeForFileSystem(destPath)); });
            self->_restoreToc(snapshot);
            throw;
        }
        self->_dropSnapshot(snapshot);
        if (auto cache = self->cacheManager())
            if (auto nb = self->notebook()) cache->updateNotebookLastModified(nb->path());
        return true;
    };
    auto onError = [](const std::exception_ptr& failure) {
        MWAlerts::showWarningAlert("Unable to copy section group.", describe(failure));
    };
    queueOperation(showProgress, "Copying ...", work, onError, "Copy operation successful",
                   std::move(completion));
}

void MWSectionGroup::copySectionGroupAndKeepBoth(const std::shared_ptr<MWSectionGroup>& group,
                                                 bool showProgress, DoneWithGroup completion) {
    if (!group) {
        if (completion) completion(false, nullptr);
        return;
    }
    std::string name = group->name();
    if (findSectionGroupByShortName(name)) name = getUniqueSectionGroupName(name);
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    copySectionGroup(group, name, showProgress, [self, name, completion](bool ok) {
        if (completion) completion(ok, ok ? self->findSectionGroupByShortName(name) : nullptr);
    });
}

void MWSectionGroup::copySectionGroupAndReplace(const std::shared_ptr<MWSectionGroup>& group,
                                                bool showProgress, Done completion) {
    if (!group) return finish(completion, false);
    if (_checkCopyOrMoveIntoSelf(group) || _checkReplaceIntoParent(group)) return finish(completion, false);
    if (!checkFormatMatch(*group) || _checkLockedSections(group)) return finish(completion, false);
    if (isReadonly()) {
        MWModelLog(2, "MWSectionGroup.copySectionGroupAndReplace skipped: " + readonlyReason());
        return finish(completion, false);
    }
    if (auto existing = findSectionGroupByShortName(group->name())) deleteSectionGroup(existing);
    copySectionGroup(group, showProgress, std::move(completion));
}
