// Section operations of a section group: creating, renaming, deleting,
// reordering, moving and copying sections.
//
// Every operation that changes files either completes or leaves files and
// model as they were: the file step comes first, the model follows, and a
// failure after the file step puts the file back and the model with it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "common/PellaryNS/Export+Import/Export/MWFormatFileManager.h"
#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWGroupFileSteps.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/Utils+Crypt.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace MWGroupFileSteps;

namespace {

// The whole content of a file; empty when it cannot be read.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::mutex& confirmLock() {
    static std::mutex lock;
    return lock;
}

MWSectionGroup::Confirm& confirmHandler() {
    static MWSectionGroup::Confirm handler;
    return handler;
}

}  // namespace

// ---------------------------------------------------------------- shared steps

void MWSectionGroup::setConfirmHandler(Confirm handler) {
    std::lock_guard<std::mutex> guard(confirmLock());
    confirmHandler() = std::move(handler);
}

bool MWSectionGroup::confirm(const std::string& question) {
    Confirm handler;
    {
        std::lock_guard<std::mutex> guard(confirmLock());
        handler = confirmHandler();
    }
    const bool yes = handler && handler(question);
    MWModelLog(2, "Asked [" + question + "]: " + (yes ? "yes" : "no"));
    return yes;
}

bool MWSectionGroup::isStageName(const std::string& name) {
    return name == kStageFolder;
}

std::string MWSectionGroup::stageFolder() {
    auto nb = notebook();
    return join(nb ? nb->path() : path(), kStageFolder);
}

std::string MWSectionGroup::_newStageFor(const std::string& operation) {
    // Inside the notebook, so on its volume: what is assembled here reaches
    // its place with one rename.
    const std::string stage = join(stageFolder(), operation + "-" + UtilsNS::newGuidString());
    std::error_code error;
    fs::create_directories(stage, error);
    if (error) throw KRException("Unable to prepare " + stage + ": " + error.message());
    return stage;
}

void MWSectionGroup::recoverLeftoverStages() {
    const std::string stage = stageFolder();
    std::error_code error;
    if (!fs::is_directory(stage, error)) return;
    if (!folderWritable()) {
        MWModelLog(1, "Leftover operation files stay on a folder that cannot be changed: " + stage);
        return;
    }
    // Only copies are assembled here, and the original of each is still in
    // its place (a move removes its source last): what is left is an
    // unfinished copy and goes.
    for (fs::directory_iterator it(stage, error), end; !error && it != end; it.increment(error)) {
        std::error_code e;
        fs::remove_all(it->path(), e);
        MWModelLog(1, "Unfinished operation cleared: " + it->path().string() +
                          (e ? " (failed: " + e.message() + ")" : std::string()));
    }
    fs::remove(stage, error);
}

MWSectionGroup::TocSnapshot MWSectionGroup::_snapshotToc() {
    TocSnapshot snapshot;
    for (const auto& g : sectionGroups()) snapshot.ids.emplace_back(g, g->notebookElementOrderingId());
    for (const auto& s : sections()) snapshot.ids.emplace_back(s, s->notebookElementOrderingId());
    snapshot.toc = findTocInDir(path());
    std::error_code error;
    snapshot.existed = fs::is_regular_file(snapshot.toc, error);
    auto traits = formatTraits();
    for (fs::directory_iterator it(path(), error), end; !error && it != end; it.increment(error)) {
        snapshot.files.push_back(it->path().string());
        if (traits && traits->isPathToTOC(it->path().filename().string()) &&
            it->path().string() != snapshot.toc)
            snapshot.spares.push_back(it->path().string());
    }
    if (snapshot.existed) {
        snapshot.saved = join(_newStageFor("Undo"), lastComponent(snapshot.toc));
        fs::copy_file(snapshot.toc, snapshot.saved, error);
        if (error) throw KRException("Unable to keep a copy of " + snapshot.toc + ": " + error.message());
    }
    return snapshot;
}

void MWSectionGroup::_restoreToc(const TocSnapshot& snapshot) {
    for (const auto& [item, id] : snapshot.ids) item->setNotebookElementOrderingId(id);
    undoStep("the table of contents", [&] {
        std::error_code error;
        if (snapshot.existed) {
            // One rename: the file is either the new one or the old one.
            fs::rename(snapshot.saved, snapshot.toc, error);
            if (error) throw KRException(error.message());
        } else if (fs::is_regular_file(snapshot.toc, error)) {
            fs::remove(snapshot.toc, error);
        }
    });
    for (const auto& spare : snapshot.spares) {
        undoStep("a table of contents set aside", [&] {
            std::error_code error;
            if (fs::exists(spare, error)) return;
            // The newest backup of that name is the one this write made.
            const std::string prefix = lastComponent(spare) + ".aside-";
            std::string newest;
            for (fs::directory_iterator it(folderOf(spare), error), end; !error && it != end;
                 it.increment(error)) {
                const std::string name = it->path().filename().string();
                if (name.rfind(prefix, 0) == 0 && (newest.empty() || name > lastComponent(newest)))
                    newest = it->path().string();
            }
            if (!newest.empty()) fs::rename(newest, spare, error);
        });
    }
    if (snapshot.existed) {
        // A backup the failed write made of the file just put back holds
        // the same bytes: it goes, so the folder is as it was.
        undoStep("a backup of the table of contents", [&] {
            std::error_code error;
            const auto restored = fileBytes(snapshot.toc);
            const std::string prefix = lastComponent(snapshot.toc) + ".aside-";
            for (fs::directory_iterator it(path(), error), end; !error && it != end; it.increment(error)) {
                const std::string file = it->path().string();
                if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
                if (std::find(snapshot.files.begin(), snapshot.files.end(), file) != snapshot.files.end())
                    continue;
                if (fileBytes(file) == restored) fs::remove(file, error);
            }
        });
    }
    discardTocDataCached();
    updateLastRevToCurrent();
    _dropSnapshot(snapshot);
}

void MWSectionGroup::_dropSnapshot(const TocSnapshot& snapshot) {
    if (snapshot.saved.empty()) return;
    removeStage(fs::path(snapshot.saved).parent_path().string());
}

void MWSectionGroup::_writeOrThrow() {
    if (isReadonly()) throw KRException(readonlyReason());
    _writeWithEvents(true, false);
}

void MWSectionGroup::runOperation(bool showProgress, const std::string& status,
                                  const std::function<void()>& work,
                                  const std::function<void(const std::exception_ptr&)>& onError) {
    if (showProgress) {
        MWProgress::showDelayedProgressExecuting(work, status, onError);
        return;
    }
    try {
        work();
    } catch (...) {
        onError(std::current_exception());
    }
}

void MWSectionGroup::queueOperation(bool showProgress, const std::string& status, std::function<bool()> work,
                                    std::function<void(const std::exception_ptr&)> onError,
                                    const std::string& success, Done completion) {
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    auto done = std::make_shared<bool>(false);
    doExecAsyncAndDisplayError(
        [self, showProgress, status, work = std::move(work), onError = std::move(onError), done] {
            self->runOperation(
                showProgress, status, [work, done] { *done = work(); }, onError);
        },
        [completion = std::move(completion), success, done](bool) {
            if (completion) completion(*done);
            if (*done) NotificationsController::showSuccess(success);
        });
}

std::shared_ptr<MWSection> MWSectionGroup::_attachArrivedSection(const std::string& path,
                                                                 const std::shared_ptr<MWSection>& after) {
    // The file manager's report may have brought it in already.
    for (const auto& s : sections())
        if (s->path() == path && !s->isPendingDelete()) return s;
    auto section = MWSection::newWithParentAndPath(shared_from_this(), path);
    section->setHasFile(true);
    section->readCPP();
    // Only a plain revision-store file carries the link in a header of its
    // own; a file of the product container is linked by its container.
    if (!fileIdentityGuid().isZero() && MWReadFileHeader(path).isSection)
        MWStampFileHeader(*facadeWithPath(path), std::nullopt, fileIdentityGuid());
    const auto list = sections();
    size_t index = 0;
    if (after) {
        auto it = std::find(list.begin(), list.end(), after);
        if (it != list.end()) index = static_cast<size_t>(it - list.begin()) + 1;
    }
    _sections_insert(section, index);
    section->onChildsLoadingCompleted();
    try {
        _writeOrThrow();
    } catch (...) {
        _sections_remove(section);
        section->setDeleted();
        discardTocDataCached();
        throw;
    }
    if (auto* model = dataModel()) model->raiseSectionAddingComplete(section);
    return section;
}

// ---------------------------------------------------------------- creating

uint32_t MWSectionGroup::nextOrderingIdAfter(uint32_t last) {
    // Spaced by 20 so that a section can later be put between two others
    // without renumbering; the last value sticks rather than wrapping round.
    if (last == kNoOrder || last > kNoOrder - 20) return kNoOrder;
    return last + 20;
}

std::optional<KRError> MWSectionGroup::validateChildName(const std::string& name) const {
    return MWModelObjectBase::validateChildName(name, "Section");
}

std::shared_ptr<MWSection> MWSectionGroup::createSection(uint32_t color) {
    return createSectionWithName(_getNextTocItemName("New Section", sections()), color);
}

std::shared_ptr<MWSection> MWSectionGroup::createSectionWithName(const std::string& name, uint32_t color) {
    // The name becomes a file of the folder: the rules keep it a plain name.
    if (auto error = validateChildName(name)) throw KRException(error->domain());
    if (isReadonly()) throw KRException(readonlyReason());
    auto traits = formatTraits();
    if (!traits) throw KRException("No format traits!");
    const std::string file = (fs::path(path()) / traits->fileNameForSection(name)).string();
    if (fs::exists(file)) throw KRException("A section named \"" + name + "\" already exists.");

    auto section = MWSection::newWithParentAndPath(shared_from_this(), file);
    auto last = lastSection();
    section->setNotebookElementOrderingId(nextOrderingIdAfter(last ? last->notebookElementOrderingId() : 0));
    section->setFileIdentityGuid(KRUUID());
    section->setKRColor(color);
    section->setHasFile(false);

    bool ok = doExecAndDisplayError([&] {
        if (fileIdentityGuid().isZero() || !fs::exists(findTocInDir(path()))) write();
        MWCreateEmptySectionFile(*traits, *facadeWithPath(file), section->fileIdentityGuid(),
                                 fileIdentityGuid());
        section->setHasFile(true);
        section->readCPP();
        // The empty file has no colour yet and reading it cleared the one
        // chosen: put it back and store it in the file.
        if (section->KRColor() != color) {
            section->setKRColor(color);
            section->write();
        }
        _sections_add(section);
        write();
    });
    if (auto cache = cacheManager())
        if (auto nb = notebook()) cache->updateNotebookLastModified(nb->path());
    if (!ok) throw KRException("Unable to create section.");
    return section;
}

// ---------------------------------------------------------------- names

std::optional<KRError> MWSectionGroup::validateSection(const std::shared_ptr<MWSection>& section,
                                                       const std::string& name) const {
    if (auto error = MWModelObjectBase::validateChildName(name, "Section")) return error;
    for (const auto& other : sections()) {
        if (other == section) continue;
        if (MWNamesEqualCaseInsensitive(other->name(), name))
            return KRError("Name is already in use. Please choose a different one.", 0, {});
    }
    return std::nullopt;
}

void MWSectionGroup::updateSection(const std::shared_ptr<MWSection>& section, Done completion) {
    auto group = section ? section->sectionGroup() : nullptr;
    auto traits = section ? section->formatTraits() : nullptr;
    if (!group || !traits) return finish(completion, false);
    const std::string oldPath = section->path();
    const std::string oldName = traits->sectionFromFileName(lastComponent(oldPath));
    const std::string name = section->name();
    if (name == oldName) return finish(completion, true);
    if (auto error = group->validateSection(section, name)) {
        // The model keeps the name its file has.
        MWModelLog(2, "MWSectionGroup.updateSection refused [" + name + "]: " + error->domain());
        section->setName(oldName);
        return finish(completion, false);
    }
    if (group->isReadonly()) {
        MWModelLog(2, "MWSectionGroup.updateSection skipped: " + group->readonlyReason());
        section->setName(oldName);
        return finish(completion, false);
    }
    const std::string newPath = join(folderOf(oldPath), traits->fileNameForSection(name));
    group->doExecAsyncAndDisplayError(
        [group, section, oldPath, newPath, oldName, name] {
            const MWNotebook::OwnFileChanges own;
            KRUUID guid;
            MWSectionGroup::TocSnapshot snapshot;
            try {
                guid = MWReadFileHeader(oldPath).guidFile;
                snapshot = group->_snapshotToc();
                if (occupiedByOther(oldPath, newPath))
                    throw KRException("A section named \"" + name + "\" already exists.");
                group->fi1eManager()->moveItemAtPath(UtilsNS::normalizeForFileSystem(oldPath),
                                                     UtilsNS::normalizeForFileSystem(newPath));
            } catch (...) {
                section->setName(oldName);
                group->_dropSnapshot(snapshot);
                MWModelLog(1, "Section writing failed");
                throw;
            }
            bool stamped = false;
            try {
                section->setPath(newPath);
                section->setFileIdentityGuid(guid);
                section->updateCRC();
                stamped = true;
                group->_writeOrThrow();
            } catch (...) {
                MWModelLog(1, "Section writing failed");
                undoStep("the section rename", [&] {
                    group->fi1eManager()->moveItemAtPath(UtilsNS::normalizeForFileSystem(newPath),
                                                         UtilsNS::normalizeForFileSystem(oldPath));
                });
                section->setPath(oldPath);
                section->setName(oldName);
                if (stamped) undoStep("the name checksum", [&] { section->updateCRC(); });
                group->_restoreToc(snapshot);
                throw;
            }
            group->_dropSnapshot(snapshot);
            if (auto cache = group->cacheManager())
                cache->changeSectionFullNameCascade(oldPath, newPath, guid.osgstring());
            if (auto* model = group->dataModel()) model->raiseSectionChanged(section);
        },
        completion);
}

void MWSectionGroup::renameSectionInModel(const std::shared_ptr<MWSection>& section) {
    auto traits = section ? section->formatTraits() : nullptr;
    if (!traits) return;
    const std::string oldPath = section->path();
    if (section->name() == traits->sectionFromFileName(lastComponent(oldPath))) return;
    const std::string newPath = join(folderOf(oldPath), traits->fileNameForSection(section->name()));
    section->setPath(newPath);
    doExecAndLogError([&] {
        if (auto cache = cacheManager())
            cache->changeSectionFullNameCascade(oldPath, newPath, section->fileIdentityGuid().osgstring());
        section->updateCRC();
        write();
        section->onChildsLoadingCompleted();
    });
}

// ---------------------------------------------------------------- deleting

void MWSectionGroup::deleteSection(const std::shared_ptr<MWSection>& section, Done completion) {
    if (!section) return finish(completion, false);
    if (isReadonly()) {
        MWModelLog(2, "MWSectionGroup.deleteSection skipped: " + readonlyReason());
        return finish(completion, false);
    }
    section->setIsPendingDelete(true);
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    doExecAsyncAndDisplayError(
        [self, section] {
            try {
                self->_deleteSectionFromFileSystem(section);
            } catch (...) {
                // The file is still there: so is the section.
                section->setIsPendingDelete(false);
                throw;
            }
            self->_deleteSectionWithoutDeletingFromFileSystem(section);
        },
        completion);
}

void MWSectionGroup::deleteSectionWithoutDeletingFromFileSystem(const std::shared_ptr<MWSection>& section,
                                                                Done completion) {
    if (!section) return finish(completion, false);
    section->setIsPendingDelete(true);
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    doExecAsyncAndDisplayError(
        [self, section] { self->_deleteSectionWithoutDeletingFromFileSystem(section); }, completion);
}

void MWSectionGroup::_deleteSectionFromFileSystem(const std::shared_ptr<MWSection>& section) {
    const std::string file = section->path();
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) return;
    auto manager = fi1eManager();
    if (!manager) throw KRException("No file manager for " + file);
    const MWNotebook::OwnFileChanges own;
    const std::string normalized = UtilsNS::normalizeForFileSystem(file);
    std::string why;
    if (MWPathConst::isCloudStorage(file)) {
        why = "it lies in a cloud folder, which has no Trash";
    } else {
        std::error_code trashError;
        if (manager->trashItemAtPath(normalized, nullptr, trashError)) return;
        why = "it could not be moved to the Trash (" +
              (trashError ? trashError.message() : std::string("unknown error")) + ")";
    }
    // Nothing is deleted for good without a yes.
    if (!confirm("\"" + section->name() + "\" cannot be kept in the Trash: " + why +
                 ". Delete it permanently?"))
        throw KRException("Section \"" + section->name() + "\" was not deleted: " + why + ".");
    manager->removeItemAtPath(normalized);
}

void MWSectionGroup::_deleteSectionWithoutDeletingFromFileSystem(const std::shared_ptr<MWSection>& section) {
    auto group = section->sectionGroup();
    if (!group) return;
    if (auto cache = cacheManager()) cache->removeSection(section->path());
    group->_sections_remove(section);
    group->writeWithEvents(true, true);
    group->removeSectionEntryFromOneToc(section);
    section->setDeleted();
}

// ---------------------------------------------------------------- reordering

bool MWSectionGroup::_reorderSection(const std::shared_ptr<MWSection>& section,
                                     const std::shared_ptr<MWSection>& after) {
    const auto list = sections();
    auto at = std::find(list.begin(), list.end(), section);
    if (at == list.end()) throw KRException("The section is not in " + name());
    const size_t from = static_cast<size_t>(at - list.begin());
    size_t to = 0;
    if (after) {
        auto it = std::find(list.begin(), list.end(), after);
        if (it != list.end()) to = static_cast<size_t>(it - list.begin()) + 1;
    }
    if (from == to || (from < to && to == from + 1)) {
        MWModelLog(2, "No changes needed to move section, already at target position.");
        return false;
    }
    MWModelLog(2, "MWSectionGroup.reorderSectionFrom:" + std::to_string(from) + " to:" + std::to_string(to));
    auto reordered = list;
    reordered.erase(reordered.begin() + static_cast<std::ptrdiff_t>(from));
    const size_t place = from < to ? to - 1 : to;
    if (place >= reordered.size())
        reordered.push_back(section);
    else
        reordered.insert(reordered.begin() + static_cast<std::ptrdiff_t>(place), section);

    const TocSnapshot snapshot = _snapshotToc();
    _sections_set(reordered);
    try {
        _writeOrThrow();
    } catch (...) {
        // The table of contents keeps the old order: so does the model.
        _sections_set(list);
        _restoreToc(snapshot);
        throw;
    }
    _dropSnapshot(snapshot);
    if (auto cache = cacheManager())
        if (auto nb = notebook()) cache->updateNotebookLastModified(nb->path());
    return true;
}

void MWSectionGroup::reorderSectionFrom(uint64_t from, uint64_t to, Done completion) {
    MWModelLog(2, "MWSectionGroup.reorderSectionFrom:" + std::to_string(from) + " to:" + std::to_string(to));
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    doExecAsyncAndDisplayError(
        [self, from, to] {
            const auto list = self->sections();
            if (from >= list.size() || to >= list.size())
                throw KRException("No section at position " + std::to_string(std::max(from, to)));
            auto reordered = list;
            auto moving = reordered[from];
            reordered.erase(reordered.begin() + static_cast<std::ptrdiff_t>(from));
            reordered.insert(reordered.begin() + static_cast<std::ptrdiff_t>(to), moving);
            const TocSnapshot snapshot = self->_snapshotToc();
            self->_sections_set(reordered);
            try {
                self->_writeOrThrow();
            } catch (...) {
                self->_sections_set(list);
                self->_restoreToc(snapshot);
                throw;
            }
            self->_dropSnapshot(snapshot);
        },
        completion);
}

// ---------------------------------------------------------------- moving

std::shared_ptr<MWSection> MWSectionGroup::_moveExternalSection(
    const std::shared_ptr<MWSection>& section, const std::optional<std::string>& newSectionName,
    const std::shared_ptr<MWSection>& after) {
    const MWNotebook::OwnFileChanges own;
    auto sourceGroup = section->sectionGroup();
    auto sourceNotebook = section->notebook();
    auto destNotebook = notebook();
    if (!sourceGroup || !sourceNotebook) throw KRException("The section is no longer in a notebook.");
    if (isReadonly()) throw KRException(readonlyReason());
    if (sourceGroup->isReadonly()) throw KRException(sourceGroup->readonlyReason());
    auto sourceManager = sourceNotebook->fileManager();
    auto destManager = fi1eManager();
    if (!sourceManager || !destManager) throw KRException("No file manager for the move.");
    const bool sameFormat = sourceManager->format() == destManager->format();
    auto sourceTraits = sourceManager->format()->traits();
    auto destTraits = destManager->format()->traits();
    const std::string name =
        newSectionName ? *newSectionName : sourceTraits->sectionFromFileName(section->fileName());
    if (auto error = MWModelObjectBase::validateChildName(name, "Section"))
        throw KRException(error->domain());
    const std::string sourcePath = section->path();
    const std::string destPath = join(path(), destTraits->fileNameForSection(name));
    std::error_code error;
    MWModelLog(2, "MWSectionGroup._moveExternalSection: moving section [" + section->name() + "] srcPath=[" +
                      sourcePath + "] srcExists=" + (fs::exists(sourcePath, error) ? "1" : "0") +
                      " -> dstPath=[" + destPath + "] sameFormat=" + (sameFormat ? "1" : "0"));
    if (occupiedByOther(sourcePath, destPath))
        throw KRException("A section named \"" + name + "\" already exists in \"" + this->name() + "\".");

    // The link the file has now, to put back should the move fail.
    KRUUID originalAncestor = KRUUID::Empty();
    try {
        originalAncestor = MWReadFileHeader(sourcePath).guidAncestor;
    } catch (const std::exception&) {
    }
    const auto sourceList = sourceGroup->sections();
    const auto sourceIndex =
        static_cast<size_t>(std::find(sourceList.begin(), sourceList.end(), section) - sourceList.begin());
    const TocSnapshot destSnapshot = _snapshotToc();
    TocSnapshot sourceSnapshot;
    try {
        sourceSnapshot = sourceGroup->_snapshotToc();
    } catch (...) {
        _dropSnapshot(destSnapshot);
        throw;
    }
    section->setIsPendingDelete(true);
    if (destNotebook) destNotebook->setPositioningSectionPath(after ? after->path() : std::string());
    try {
        if (sameFormat) {
            // The destination's manager moves it: one rename on one volume;
            // across volumes the whole copy is in place before the source
            // goes.
            destManager->moveItemAtPath(UtilsNS::normalizeForFileSystem(sourcePath),
                                        UtilsNS::normalizeForFileSystem(destPath));
        } else {
            // Converted into the destination; the source stays until the
            // destination has taken the section in.
            std::error_code converting;
            auto converter = MWFormatFileManager::newWithSource_AndTarget(
                sourceManager, sourceManager->format(), destManager, destManager->format());
            if (!converter->copyItemAtPath_toPath(sourcePath, destPath, converting))
                throw KRException("Unable to convert " + sourcePath + ": " + converting.message());
        }
    } catch (...) {
        section->setIsPendingDelete(false);
        if (destNotebook) destNotebook->setPositioningSectionPath({});
        _dropSnapshot(destSnapshot);
        sourceGroup->_dropSnapshot(sourceSnapshot);
        throw;
    }
    std::shared_ptr<MWSection> added;
    bool removed = false;
    try {
        added = _attachArrivedSection(destPath, after);
        if (destNotebook) destNotebook->setPositioningSectionPath({});
        if (auto cache = cacheManager()) cache->removeSection(sourcePath);
        sourceGroup->_sections_remove(section);
        removed = true;
        sourceGroup->_writeOrThrow();
        if (!sameFormat) sourceManager->removeItemAtPath(UtilsNS::normalizeForFileSystem(sourcePath));
    } catch (const std::exception& e) {
        MWModelLog(2, "MWSectionGroup._moveExternalSection: model Exception moving section [" +
                          section->name() + "] srcPath=[" + sourcePath + "] -> dstPath=[" + destPath +
                          "]: " + e.what());
        if (destNotebook) destNotebook->setPositioningSectionPath({});
        if (added) {
            _sections_remove(added);
            added->setDeleted();
        }
        _restoreToc(destSnapshot);
        if (sameFormat) {
            undoStep("the section move", [&] {
                sourceManager->moveItemAtPath(UtilsNS::normalizeForFileSystem(destPath),
                                              UtilsNS::normalizeForFileSystem(sourcePath));
            });
            undoStep("the section's link", [&] {
                if (!originalAncestor.isZero())
                    MWStampFileHeader(*sourceGroup->facadeWithPath(sourcePath), std::nullopt,
                                      originalAncestor);
            });
        } else {
            // The converted copy is ours alone; the source never moved.
            undoStep("the converted copy",
                     [&] { destManager->removeItemAtPath(UtilsNS::normalizeForFileSystem(destPath)); });
        }
        if (removed) sourceGroup->_sections_insert(section, sourceIndex);
        section->setIsPendingDelete(false);
        sourceGroup->_restoreToc(sourceSnapshot);
        throw;
    }
    _dropSnapshot(destSnapshot);
    sourceGroup->_dropSnapshot(sourceSnapshot);
    section->setDeleted();
    if (auto cache = cacheManager())
        if (destNotebook) cache->updateNotebookLastModified(destNotebook->path());
    return added;
}

void MWSectionGroup::moveSection(const std::shared_ptr<MWSection>& section, Done completion) {
    moveSection(section, true, std::move(completion));
}

void MWSectionGroup::moveSection(const std::shared_ptr<MWSection>& section, bool showProgress,
                                 Done completion) {
    moveSection(section, lastSection(), showProgress, std::move(completion));
}

void MWSectionGroup::moveSection(const std::shared_ptr<MWSection>& section,
                                 const std::shared_ptr<MWSection>& after, Done completion) {
    moveSection(section, after, true, std::move(completion));
}

void MWSectionGroup::moveSection(const std::shared_ptr<MWSection>& section,
                                 const std::shared_ptr<MWSection>& after, bool showProgress,
                                 Done completion) {
    moveSection(section, std::nullopt, after, showProgress, std::move(completion));
}

void MWSectionGroup::moveSection(const std::shared_ptr<MWSection>& section,
                                 const std::optional<std::string>& newSectionName,
                                 const std::shared_ptr<MWSection>& after, bool showProgress,
                                 Done completion) {
    if (!section) return finish(completion, false);
    MWModelLog(2, "MWSectionGroup.moveSection:[" + section->name() + "] after:[" +
                      (after ? after->name() : std::string("(null)")) + "] withCompletion");
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    const std::string sourcePath = section->path();
    auto work = [self, section, newSectionName, after] {
        if (section->parent() == self && !newSectionName) return self->_reorderSection(section, after);
        self->_moveExternalSection(section, newSectionName, after);
        return true;
    };
    auto onError = [self, section, sourcePath](const std::exception_ptr& failure) {
        const std::string text = describe(failure);
        MWModelLog(2, "MWSectionGroup.moveSection FAILED: section=[" + section->name() + "] srcPath=[" +
                          sourcePath + "] toGroup=[" + self->path() + "] reason=[" + text + "]");
        MWAlerts::showWarningAlert("Unable to move section.", text);
    };
    queueOperation(showProgress, "Moving...", work, onError, "Move operation successful",
                   std::move(completion));
}

void MWSectionGroup::moveSectionAndKeepBoth(const std::shared_ptr<MWSection>& section, bool showProgress,
                                            DoneWithSection completion) {
    moveSectionAndKeepBoth(section, lastSection(), showProgress, std::move(completion));
}

void MWSectionGroup::moveSectionAndKeepBoth(const std::shared_ptr<MWSection>& section,
                                            const std::shared_ptr<MWSection>& after, bool showProgress,
                                            DoneWithSection completion) {
    if (!section) {
        if (completion) completion(false, nullptr);
        return;
    }
    std::string name = section->name();
    if (findSectionByShortName(name)) name = getUniqueSectionName(name);
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    moveSection(section, name, after, showProgress, [self, name, completion](bool ok) {
        if (completion) completion(ok, self->findSectionByShortName(name));
    });
}

void MWSectionGroup::moveSectionAndReplace(const std::shared_ptr<MWSection>& section,
                                           const std::shared_ptr<MWSection>& after, bool showProgress,
                                           Done completion) {
    if (!section) return finish(completion, false);
    // Everything that could refuse the move is asked before the namesake
    // goes; the namesake goes to the Trash, and the move queued after it
    // refuses to overwrite anything should that fail.
    auto existing = findSectionByShortName(section->name());
    if (existing && existing != section && section->sectionGroup().get() != this) {
        if (isReadonly()) {
            MWModelLog(2, "MWSectionGroup.moveSectionAndReplace skipped: " + readonlyReason());
            return finish(completion, false);
        }
        if (!checkFormatMatch(*section)) return finish(completion, false);
        auto place = after == existing ? sectionBefore(existing) : after;
        deleteSection(existing);
        moveSection(section, std::nullopt, place, showProgress, std::move(completion));
        return;
    }
    moveSection(section, std::nullopt, after, showProgress, std::move(completion));
}

// ---------------------------------------------------------------- copying

void MWSectionGroup::copySection(const std::shared_ptr<MWSection>& section, bool showProgress,
                                 DoneWithSection completion) {
    copySection(section, lastSection(), showProgress, std::move(completion));
}

void MWSectionGroup::copySection(const std::shared_ptr<MWSection>& section,
                                 const std::shared_ptr<MWSection>& after, bool showProgress,
                                 DoneWithSection completion) {
    if (!section) {
        if (completion) completion(false, nullptr);
        return;
    }
    const std::string name = section->name();
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    copySection(section, std::nullopt, after, showProgress, [self, name, completion](bool ok) {
        if (completion) completion(ok, ok ? self->findSectionByShortName(name) : nullptr);
    });
}

void MWSectionGroup::copySection(const std::shared_ptr<MWSection>& section,
                                 const std::optional<std::string>& newSectionName,
                                 const std::shared_ptr<MWSection>& after, bool showProgress,
                                 Done completion) {
    if (!section) return finish(completion, false);
    MWModelLog(2, "MWSectionGroup.copySection:[" + section->name() + "] after:[" +
                      (after ? after->name() : std::string("(null)")) + "] withCompletion");
    if (!checkFormatMatch(*section)) return finish(completion, false);
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    auto work = [self, section, newSectionName, after] {
        const MWNotebook::OwnFileChanges own;
        if (self->isReadonly()) throw KRException(self->readonlyReason());
        auto sourceNotebook = section->notebook();
        auto sourceManager = sourceNotebook ? sourceNotebook->fileManager() : nullptr;
        auto destManager = self->fi1eManager();
        if (!sourceManager || !destManager) throw KRException("No file manager for the copy.");
        const std::string name =
            newSectionName ? *newSectionName
                           : sourceManager->format()->traits()->sectionFromFileName(section->fileName());
        if (auto error = MWModelObjectBase::validateChildName(name, "Section"))
            throw KRException(error->domain());
        const std::string fileName = destManager->format()->traits()->fileNameForSection(name);
        const std::string destPath = join(self->path(), fileName);
        std::error_code error;
        if (fs::exists(fs::symlink_status(destPath, error)))
            throw KRException("A section named \"" + name + "\" already exists in \"" + self->name() + "\".");
        if (auto nb = self->notebook()) nb->setPositioningSectionPath(after ? after->path() : std::string());
        // Assembled whole in the stage, then put in place with one rename.
        const TocSnapshot snapshot = self->_snapshotToc();
        const std::string stage = self->_newStageFor("CopyingSectionDST");
        try {
            const std::string staged = join(stage, fileName);
            self->_rebuildIdsInSectionAtPath(section->path(), staged, destManager, section->securityContext(),
                                             self->fileIdentityGuid());
            if (fs::exists(fs::symlink_status(destPath, error)))
                throw KRException("A section named \"" + name + "\" already exists.");
            destManager->moveItemAtPath(staged, UtilsNS::normalizeForFileSystem(destPath));
        } catch (...) {
            removeStage(stage);
            self->_dropSnapshot(snapshot);
            if (auto nb = self->notebook()) nb->setPositioningSectionPath({});
            throw;
        }
        removeStage(stage);
        if (auto nb = self->notebook()) nb->setPositioningSectionPath({});
        try {
            self->_attachArrivedSection(destPath, after);
        } catch (...) {
            // The copy is ours alone: it goes again.
            undoStep("the copy",
                     [&] { destManager->removeItemAtPath(UtilsNS::normalizeForFileSystem(destPath)); });
            self->_restoreToc(snapshot);
            throw;
        }
        self->_dropSnapshot(snapshot);
        if (auto cache = self->cacheManager())
            if (auto nb = self->notebook()) cache->updateNotebookLastModified(nb->path());
        return true;
    };
    auto onError = [](const std::exception_ptr& failure) {
        MWAlerts::showWarningAlert("Unable to copy section.", describe(failure));
    };
    queueOperation(showProgress, "Copying ...", work, onError, "Copy operation successful",
                   std::move(completion));
}

void MWSectionGroup::copySectionAndKeepBoth(const std::shared_ptr<MWSection>& section, bool showProgress,
                                            DoneWithSection completion) {
    copySectionAndKeepBoth(section, lastSection(), showProgress, std::move(completion));
}

void MWSectionGroup::copySectionAndKeepBoth(const std::shared_ptr<MWSection>& section,
                                            const std::shared_ptr<MWSection>& after, bool showProgress,
                                            DoneWithSection completion) {
    if (!section) {
        if (completion) completion(false, nullptr);
        return;
    }
    std::string name = section->name();
    if (findSectionByShortName(name)) name = getUniqueSectionName(name);
    auto self = std::static_pointer_cast<MWSectionGroup>(shared_from_this());
    copySection(section, name, after, showProgress, [self, name, completion](bool ok) {
        if (completion) completion(ok, ok ? self->findSectionByShortName(name) : nullptr);
    });
}

void MWSectionGroup::copySectionAndReplace(const std::shared_ptr<MWSection>& section,
                                           const std::shared_ptr<MWSection>& after, bool showProgress,
                                           Done completion) {
    if (!section) return finish(completion, false);
    auto existing = findSectionByShortName(section->name());
    if (existing && existing != section) {
        // Checked before the namesake goes.
        if (isReadonly()) {
            MWModelLog(2, "MWSectionGroup.copySectionAndReplace skipped: " + readonlyReason());
            return finish(completion, false);
        }
        if (!checkFormatMatch(*section)) return finish(completion, false);
        auto place = after == existing ? sectionBefore(existing) : after;
        deleteSection(existing);
        copySection(section, std::nullopt, place, showProgress, std::move(completion));
        return;
    }
    if (existing == section) {
        MWAlerts::showWarningAlert("Unable to copy section.", "A section cannot replace itself.");
        return finish(completion, false);
    }
    copySection(section, std::nullopt, after, showProgress, std::move(completion));
}
