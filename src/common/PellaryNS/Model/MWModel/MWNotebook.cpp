#include "common/PellaryNS/Model/MWModel/MWNotebook.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "common/PellaryNS/Model/MWModel/MWConcurrentFileManagerDelegate.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/PellaryNS/Model/MWModel/Services/MWShell.h"
#include "platform/MainQueue.h"
#include "shared/UtilsNS/FileSystem/KRFSMonitor.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

thread_local int ownFileChanges = 0;

}  // namespace

MWNotebook::OwnFileChanges::OwnFileChanges() {
    ++ownFileChanges;
}

MWNotebook::OwnFileChanges::~OwnFileChanges() {
    --ownFileChanges;
}

bool MWNotebook::OwnFileChanges::active() {
    return ownFileChanges > 0;
}

MWNotebook::MWNotebook(const std::shared_ptr<MWModelObjectBase>& parent) : MWSectionGroup(parent) {}

std::shared_ptr<MWNotebook> MWNotebook::newWithParentAndFileManager(
    const std::shared_ptr<MWModelObjectBase>& parent, std::shared_ptr<MWModelFileManager> fileManager) {
    const std::string folder = fileManager ? fileManager->monitoredPath() : std::string();
    auto notebook = std::make_shared<MWNotebook>(parent);
    // The path first, while there is no manager yet, so that taking it does
    // not make a manager of its own.
    notebook->initGroupWithPath(folder);
    notebook->setFileManager(std::move(fileManager));
    return notebook;
}

// ---------------------------------------------------------------- file manager

std::shared_ptr<MWModelFileManager> MWNotebook::fileManager() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return fileManager_;
}

bool MWNotebook::onStoreThread() {
    auto store = modelRoot();
    auto thread = store ? store->thread() : nullptr;
    return !thread || thread->isCurrent();
}

bool MWNotebook::onMonitorThread() {
    auto thread = KRFSMonitor::Daemon()->thread();
    return thread && thread->isCurrent();
}

void MWNotebook::setFileManager(std::shared_ptr<MWModelFileManager> manager) {
    FileManagerHook hook;
    {
        std::lock_guard<std::recursive_mutex> guard(notebookLock_);
        fileManager_ = manager;
        hook = onFileManager_;
    }
    if (!manager) return;
    std::weak_ptr<MWModelObjectBase> weak = weak_from_this();
    manager->setOnFSAction([weak](const std::string& path, bool isDir, int32_t action,
                                  const std::optional<std::string>& extra) {
        auto self = std::static_pointer_cast<MWNotebook>(weak.lock());
        if (!self) return;
        const bool fromMonitor = onMonitorThread();
        // The model's own change, already in the model.
        if (!fromMonitor && OwnFileChanges::active()) return;
        // A removal the manager reports although the item is still there did
        // not happen: telling the model would drop an item that is on disk.
        std::error_code error;
        if (action == KRFSActionRemoved && !fromMonitor && fs::exists(path, error)) {
            MWModelLog(1, "MWNotebook.onFSAction: " + path + " is still there after its removal; ignored");
            return;
        }
        const std::string normalPath = UtilsNS::normalizeByDefault(path);
        const std::optional<std::string> normalExtra =
            extra ? std::optional<std::string>(UtilsNS::normalizeByDefault(*extra)) : std::nullopt;
        auto work = [self, action, normalPath, isDir, normalExtra, fromMonitor] {
            self->onFSAction(action, normalPath, isDir, normalExtra, fromMonitor);
        };
        if (self->onStoreThread()) {
            work();
            return;
        }
        auto store = self->modelRoot();
        auto thread = store ? store->thread() : nullptr;
        if (!thread) {
            work();
            return;
        }
        // The reporting thread waits for the model; whatever the reaction
        // throws stays on the store thread.
        try {
            thread->performAction([work] { runGuarded(work, false, "MWNotebook.onFSAction"); }, true);
        } catch (const std::exception& e) {
            MWModelLog(
                1, "MWNotebook.onFSAction: the store thread refused the report of " + path + ": " + e.what());
        }
    });
    // A file merged into another is gone by the model's own doing.
    manager->setOnFileMerged([weak](const std::string& requested, const std::string& mergedInto) {
        if (auto self = std::static_pointer_cast<MWNotebook>(weak.lock()))
            self->onFileMerged(requested, mergedInto);
    });
    if (hook) hook(manager);
}

void MWNotebook::onFileMerged(const std::string& requested, const std::string& /*mergedInto*/) {
    MWShell::shared().addFileRemove(requested);
}

MWFormatPtr MWNotebook::format() const {
    auto manager = fileManager();
    return manager ? manager->format() : nullptr;
}

void MWNotebook::setOnFileManager(FileManagerHook hook) {
    std::shared_ptr<MWModelFileManager> manager;
    {
        std::lock_guard<std::recursive_mutex> guard(notebookLock_);
        onFileManager_ = hook;
        manager = fileManager_;
    }
    if (hook) hook(manager);
}

std::shared_ptr<MWConcurrentFileManagerDelegate> MWNotebook::delegateFM() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return delegateFM_;
}

void MWNotebook::setDelegateFM(std::shared_ptr<MWConcurrentFileManagerDelegate> delegate) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    delegateFM_ = std::move(delegate);
}

void MWNotebook::setPath(const std::string& newPath) {
    if (newPath == path()) return;
    auto current = fileManager();
    if (!current) {
        MWSectionGroup::setPath(newPath);
        return;
    }
    auto format = MWPellary::formatForDirAtPath(newPath);
    MWSectionGroup::setPath(newPath);
    current->setMonitor(false);
    auto manager = MWModelFileManager::newWithMonitoredPath(newPath, format);
    setFileManager(manager);
    manager->setMonitor(true);
}

// ---------------------------------------------------------------- reports

void MWNotebook::onFSAction(int32_t action, const std::string& itemPath, bool isDir,
                            const std::optional<std::string>& extra, bool fromMonitor) {
    // What the model never reads: the recycle bin and the model's own file list.
    if (isDir && endsWith(itemPath, "_RecycleBin")) return;
    if (!isDir &&
        (endsWith(itemPath, "/FileList.xml") || endsWith(UtilsNS::pathParentDir(itemPath), "_RecycleBin")))
        return;
    const bool extraIsPath = extra && *extra == itemPath;
    auto traits = formatTraits();
    // The manager's own creation of a section or table of contents comes from
    // the model itself, which takes the new file in on its own.
    if (!isDir && !extra && (action == KRFSActionWillCreate || action == KRFSActionCreated) && !fromMonitor &&
        traits && traits->isPathToFile(itemPath))
        return;
    std::optional<std::string> source = extra;
    if (fromMonitor) {
        // The monitor sees a change only once it is done: the before-step
        // is told first.
        if (action % 2 != 0) onFSAction(action - 1, itemPath, isDir, std::nullopt, fromMonitor);
        if (!source) source = itemPath;
    }
    // Copying a file onto itself adds it rather than replacing another.
    if ((action == KRFSActionWillReplace || action == KRFSActionReplaced) && extraIsPath)
        action -= KRFSActionWillReplace;
    if (action < KRFSActionWillCreate || action > KRFSActionRenamed || !traits) return;
    react(action, itemPath, isDir, source, fromMonitor);
}

void MWNotebook::react(int32_t action, const std::string& itemPath, bool isDir,
                       const std::optional<std::string>& source, bool fromMonitor) {
    auto delegate = delegateFM();
    auto traits = formatTraits();
    if (!delegate || !traits) return;
    const auto manager = fileManager();
    if (isDir) {
        if (!traits->isPathToGroup(itemPath)) return;
        const bool own = itemPath == path();
        switch (action) {
            case KRFSActionWillCreate:
                if (!own) delegate->beforeCreateSectionGroupAt(manager, itemPath, source);
                break;
            case KRFSActionCreated:
                if (!own) delegate->afterCreateSectionGroupAt(manager, itemPath, source);
                break;
            case KRFSActionWillRemove:
                delegate->beforeRemoveSectionGroupAt(manager, itemPath);
                break;
            case KRFSActionRemoved:
                delegate->afterRemoveSectionGroupAt(manager, itemPath);
                break;
            default:
                break;
        }
        return;
    }
    if (traits->isPathToSection(itemPath)) {
        // The monitor's view of a section the application keeps in its own
        // folder changing is the application's own write coming back.
        const bool ownStorage = fromMonitor && UtilsNS::pathIsInFolder(itemPath, MWPathConst::toVaultmere());
        const bool sameFolder = source && UtilsNS::pathParentDir(*source) == UtilsNS::pathParentDir(itemPath);
        switch (action) {
            case KRFSActionWillCreate:
                if (auto after = positioningSectionPath())
                    delegate->beforeAddSectionFrom(manager, source, itemPath, *after);
                else
                    delegate->beforeAddSectionFrom(manager, source, itemPath);
                break;
            case KRFSActionCreated:
                if (auto after = positioningSectionPath()) {
                    delegate->afterAddSectionFrom(manager, source, itemPath, *after);
                    setPositioningSectionPath(std::nullopt);
                } else {
                    delegate->afterAddSectionFrom(manager, source, itemPath);
                }
                break;
            case KRFSActionWillRemove:
                delegate->beforeRemoveSectionFrom(manager, itemPath);
                break;
            case KRFSActionRemoved:
                delegate->afterRemoveSectionFrom(manager, itemPath);
                break;
            case KRFSActionWillReplace:
                if (!ownStorage) delegate->beforeUpdateSectionFrom(manager, source, itemPath);
                break;
            case KRFSActionReplaced:
                if (!ownStorage) delegate->afterUpdateSectionFrom(manager, source, itemPath);
                break;
            case KRFSActionWillRename:
                if (sameFolder)
                    delegate->beforeRenameSection(manager, itemPath, UtilsNS::pathFileName(*source));
                break;
            case KRFSActionRenamed:
                if (sameFolder)
                    delegate->afterRenameSection(manager, itemPath, UtilsNS::pathFileName(*source));
                break;
            default:
                break;
        }
        return;
    }
    if (traits->isPathToTOC(itemPath)) {
        switch (action) {
            case KRFSActionWillCreate:
                delegate->beforeAddTocFrom(manager, source, itemPath);
                break;
            case KRFSActionCreated:
                delegate->afterAddTocFrom(manager, source, itemPath);
                break;
            case KRFSActionWillRemove:
                delegate->beforeRemoveTocFrom(manager, itemPath);
                break;
            case KRFSActionRemoved:
                delegate->afterRemoveTocFrom(manager, itemPath);
                break;
            case KRFSActionWillReplace:
                delegate->beforeUpdateTocFrom(manager, source, itemPath);
                break;
            case KRFSActionReplaced:
                delegate->afterUpdateTocFrom(manager, source, itemPath);
                break;
            default:
                break;
        }
    }
}

void MWNotebook::notify() {
    const bool fromMonitor = onMonitorThread();
    onFSAction(KRFSActionWillCreate, path(), true, std::nullopt, fromMonitor);
    onFSAction(KRFSActionCreated, path(), true, std::nullopt, fromMonitor);
}

void MWNotebook::remove() {
    const bool fromMonitor = onMonitorThread();
    auto work = [this, fromMonitor] {
        const std::string folder = path();
        auto manager = fileManager();
        if (UtilsNS::pathIsInFolder(folder, MWPathConst::toVaultmere())) {
            if (!manager) throw KRException("Unable to remove notebook \"" + name() + "\": no file manager");
            std::error_code error;
            // The manager reports the removal itself.
            if (!manager->trashItemAtPath(folder, nullptr, error))
                throw KRException("Unable to move notebook \"" + name() +
                                  "\" to the Trash: " + error.message());
            return;
        }
        onFSAction(KRFSActionWillRemove, folder, true, std::nullopt, fromMonitor);
        onFSAction(KRFSActionRemoved, folder, true, std::nullopt, fromMonitor);
        if (manager) manager->setMonitor(false);
    };
    auto store = modelRoot();
    if (store)
        store->performAndWait(work);
    else
        work();
}

std::string MWNotebook::getPathList(const std::vector<std::string>& paths) const {
    const std::string root = path();
    std::string text;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i == 3) {
            text += "\n  ...";
            break;
        }
        const std::string& item = paths[i];
        // A path outside the notebook is shown whole rather than cut short.
        const bool inside = item.compare(0, root.size(), root) == 0;
        text += "\n  ." + (inside ? item.substr(root.size()) : item);
    }
    return text;
}

// ---------------------------------------------------------------- identity

void MWNotebook::setFileIdentityGuid(const KRUUID& value) {
    const KRUUID old = fileIdentityGuid();
    MWSectionGroup::setFileIdentityGuid(value);
    if (!old.isZero() && !old.sameGuid(value)) {
        std::weak_ptr<MWModelObjectBase> self = weak_from_this();
        const std::string oldText = old.osgstring();
        Platform::MainQueue::post([self, oldText] {
            if (auto notebook = self.lock())
                MWNotificationCenter::defaultCenter().postWithObject("NotebookGuidChanged", notebook,
                                                                     {{"oldGuid", oldText}});
        });
    }
}

// ---------------------------------------------------------------- read-only

bool MWNotebook::is2007() const {
    const auto own = sections();
    return std::any_of(own.begin(), own.end(), [](const auto& s) { return s->is2007(); });
}

bool MWNotebook::effectiveReadonly() {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return readonly_ || is2007() || closing_ || syncQueued_ || !unwritable_.empty();
}

bool MWNotebook::isReadonly() {
    return effectiveReadonly();
}

std::string MWNotebook::readonlyReason() {
    std::string word;
    {
        std::lock_guard<std::recursive_mutex> guard(notebookLock_);
        if (readonly_)
            word = "read-only";
        else if (closing_)
            word = "syncing before close";
        else if (syncQueued_)
            word = "waiting for sync";
        else if (is2007())
            word = "read-only (legacy format)";
        else if (!unwritable_.empty())
            word = "read-only (online packaging)";
    }
    return word.empty() ? std::string() : "\"" + name() + "\" notebook is " + word;
}

void MWNotebook::changeFlag(bool& flag, bool value) {
    bool before = false;
    bool after = false;
    {
        std::lock_guard<std::recursive_mutex> guard(notebookLock_);
        before = effectiveReadonly();
        flag = value;
        after = effectiveReadonly();
        if (before != after) announced_ = after;
    }
    if (before != after) postReadonlyChanged();
}

void MWNotebook::postReadonlyChanged() {
    MWNotificationCenter::defaultCenter().postWithObject("NotebookReadonlyChanged", weak_from_this().lock());
}

void MWNotebook::setIsReadonly(bool value) {
    changeFlag(readonly_, value);
}
bool MWNotebook::isClosing() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return closing_;
}
void MWNotebook::setIsClosing(bool value) {
    changeFlag(closing_, value);
}
bool MWNotebook::isSyncQueued() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return syncQueued_;
}
void MWNotebook::setIsSyncQueued(bool value) {
    changeFlag(syncQueued_, value);
}

void MWNotebook::noteUnwritableFile(const std::string& file) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    unwritable_.insert(file);
}

void MWNotebook::announceReadonlyState() {
    bool post = false;
    {
        std::lock_guard<std::recursive_mutex> guard(notebookLock_);
        const bool now = effectiveReadonly();
        post = announced_.value_or(false) != now;
        announced_ = now;
    }
    if (post) postReadonlyChanged();
}

// ---------------------------------------------------------------- plain state

MWNotebook::Date MWNotebook::lastSynced() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return lastSynced_;
}
void MWNotebook::setLastSynced(Date value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    lastSynced_ = value;
}
std::string MWNotebook::lastSyncState() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return lastSyncState_;
}
void MWNotebook::setLastSyncState(const std::string& value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    lastSyncState_ = value;
}
std::string MWNotebook::lastSyncErrorMessage() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return lastSyncErrorMessage_;
}
void MWNotebook::setLastSyncErrorMessage(const std::string& value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    lastSyncErrorMessage_ = value;
}
std::optional<int64_t> MWNotebook::lastSyncErrorReason() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return lastSyncErrorReason_;
}
void MWNotebook::setLastSyncErrorReason(std::optional<int64_t> value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    lastSyncErrorReason_ = value;
}

std::string MWNotebook::storageType() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return storageType_;
}

void MWNotebook::setStorageType(const std::string& value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    storageType_ = value;
}

std::string MWNotebook::externalPath() {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    if (externalPath_.empty()) externalPath_ = path();
    return externalPath_;
}

void MWNotebook::setExternalPath(const std::string& value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    externalPath_ = value;
}

std::optional<std::string> MWNotebook::positioningSectionPath() const {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    return positioningSectionPath_;
}

void MWNotebook::setPositioningSectionPath(std::optional<std::string> value) {
    std::lock_guard<std::recursive_mutex> guard(notebookLock_);
    positioningSectionPath_ = std::move(value);
}

int64_t MWNotebook::order() {
    auto store = modelRoot();
    if (!store || !store->dataModel()) return std::numeric_limits<int64_t>::max();
    const auto list = store->dataModel()->notebooks();
    auto it = std::find(list.begin(), list.end(), std::static_pointer_cast<MWNotebook>(shared_from_this()));
    return it == list.end() ? std::numeric_limits<int64_t>::max() : it - list.begin();
}

// ---------------------------------------------------------------- saving

void MWNotebook::saveWithCompletionHandler(std::function<void(bool)> completion) {
    auto self = std::static_pointer_cast<MWNotebook>(shared_from_this());
    doExecAsyncAndDisplayError([self] { self->write(); }, std::move(completion));
}

void MWNotebook::setColorAndSave(uint32_t color, std::function<void(bool)> completion) {
    if (isReadonly()) {
        MWModelLog(2, "MWNotebook.setColorAndSave skipped: " + readonlyReason());
        if (completion) completion(false);
        return;
    }
    setKRColor(color);
    auto self = std::static_pointer_cast<MWNotebook>(shared_from_this());
    doExecAsyncAndDisplayError([self] { self->write(); }, std::move(completion));
}
