#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"

#include "shared/UtilsNS/FileSystem/KRTrash.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"

KRDirMonitoringFileManager::KRDirMonitoringFileManager(std::optional<std::string> monitoredPath,
                                                       std::shared_ptr<KRFSMonitor> monitor)
    : monitoredPath_(monitoredPath ? *monitoredPath : std::string(kNoFolder)),
      fsMonitor_(std::move(monitor)) {}

KRDirMonitoringFileManager::~KRDirMonitoringFileManager() {
    if (monitor_) setMonitor(false);
}

std::shared_ptr<KRFSMonitor> KRDirMonitoringFileManager::fsMonitor() const {
    return fsMonitor_ ? fsMonitor_ : KRFSMonitor::Daemon();
}

std::string KRDirMonitoringFileManager::monitoredPath() const {
    return UtilsNS::normalizeByDefault(monitoredPath_);
}

KRDirMonitoringFileManager::FSAction KRDirMonitoringFileManager::onFSAction() const {
    std::lock_guard<std::mutex> guard(actionLock_);
    return onFSAction_;
}

void KRDirMonitoringFileManager::setOnFSAction(FSAction action) {
    std::lock_guard<std::mutex> guard(actionLock_);
    onFSAction_ = std::move(action);
}

bool KRDirMonitoringFileManager::isInside(const std::string& path) const {
    if (monitoredPath_ == kNoFolder) return false;
    return UtilsNS::pathIsInFolder(UtilsNS::normalizeForFileSystem(path),
                                   UtilsNS::normalizeForFileSystem(monitoredPath_));
}

void KRDirMonitoringFileManager::setMonitor(bool monitor) {
    if (monitoredPath_ == kNoFolder || UtilsNS::pathIsInFolder(monitoredPath_, MWPathConst::toTemp())) return;
    monitor_ = monitor;
    if (!monitor) {
        fsMonitor()->removeSlotForPath(monitoredPath_);
        return;
    }
    std::weak_ptr<KRFileManager> weak = weak_from_this();
    fsMonitor()->appendSlot(
        [weak](const std::string& path, bool isDir, int32_t action) {
            const auto self = std::static_pointer_cast<KRDirMonitoringFileManager>(weak.lock());
            if (!self) return;
            if (const FSAction callback = self->onFSAction()) callback(path, isDir, action, std::nullopt);
        },
        monitoredPath_);
}

void KRDirMonitoringFileManager::report(const std::string& path, bool isDir, int32_t action,
                                        const std::optional<std::string>& extra) const {
    if (const FSAction callback = onFSAction()) callback(path, isDir, action, reportedExtra(extra));
}

void KRDirMonitoringFileManager::suppress(const std::string& path, KRFSMonitorArgs args) const {
    if (monitor_) fsMonitor()->suppressNotificationForPath(path, std::move(args));
}

bool KRDirMonitoringFileManager::createDirectoryAtPath(const std::string& path, bool intermediate,
                                                       std::error_code& error) {
    const bool inside = isInside(path);
    if (inside) report(path, true, KRFSActionWillCreate, std::nullopt);
    const bool done = KRFileManager::createDirectoryAtPath(path, intermediate, error);
    if (inside && done) suppress(path, {KRFSMonitorCreated, true, {}, {}});
    if (inside) report(path, true, KRFSActionCreated, std::nullopt);
    return done;
}

bool KRDirMonitoringFileManager::createFileAtPath(const std::string& path, const std::string& contents) {
    const bool inside = isInside(path);
    if (inside) report(path, false, KRFSActionWillCreate, std::nullopt);
    const bool done = KRFileManager::createFileAtPath(path, contents);
    if (inside && done) suppress(path, {KRFSMonitorCreated, false, {}, {}});
    if (inside) report(path, false, KRFSActionCreated, std::nullopt);
    return done;
}

bool KRDirMonitoringFileManager::removeItemAtPath(const std::string& path) {
    return removeItemAtPath_WithConfirm(path, true);
}

bool KRDirMonitoringFileManager::removeItemAtPath_WithConfirm(const std::string& path, bool confirm) {
    const bool isDir = dirExistsAtPath(path) || path == monitoredPath_;
    const bool inside = isInside(path);
    if (inside) report(path, isDir, KRFSActionWillRemove, std::nullopt);
    const bool done = KRFileManager::removeItemAtPath_WithConfirm(path, confirm);
    if (inside && done) suppress(path, {KRFSMonitorRemoved, isDir, {}, {}});
    if (inside) report(path, isDir, KRFSActionRemoved, std::nullopt);
    if (path == monitoredPath_ && monitoredPath_ != kNoFolder) fsMonitor()->removeSlotForPath(monitoredPath_);
    return done;
}

bool KRDirMonitoringFileManager::trashItemAtPath(const std::string& path,
                                                 std::optional<std::string>* resulting,
                                                 std::error_code& error) {
    const bool isDir = dirExistsAtPath(path) || path == monitoredPath_;
    const bool inside = isInside(path);
    if (inside) report(path, isDir, KRFSActionWillRemove, std::nullopt);
    const std::optional<std::string> trashed = KRMoveToTrash(path, error);
    if (resulting) *resulting = trashed;
    if (inside && trashed) suppress(path, {KRFSMonitorRemoved, isDir, {}, {}});
    if (inside) report(path, isDir, KRFSActionRemoved, std::nullopt);
    if (path == monitoredPath_ && monitoredPath_ != kNoFolder) fsMonitor()->removeSlotForPath(monitoredPath_);
    return trashed.has_value();
}

bool KRDirMonitoringFileManager::copyItemAtPath(const std::string& from, const std::string& to) {
    const bool isDir = dirExistsAtPath(from);
    const bool existed = Platform::FileManager::exists(to);
    const bool inside = isInside(to);
    if (inside) report(to, isDir, existed ? KRFSActionWillReplace : KRFSActionWillCreate, from);
    const bool done = KRFileManager::copyItemAtPath(from, to);
    if (inside && done) suppress(to, {existed ? KRFSMonitorChanged : KRFSMonitorCreated, isDir, {}, {}});
    if (inside) report(to, isDir, existed ? KRFSActionReplaced : KRFSActionCreated, from);
    return done;
}

std::string KRDirMonitoringFileManager::caseRenameStepPath(const std::string& path) {
    const std::string name = UtilsNS::pathFileName(path);
    const std::string stem = UtilsNS::pathFileNameNoExt(path);
    const std::string extension = name.size() > stem.size() ? name.substr(stem.size() + 1) : "";
    return UtilsNS::pathNoExt(path) + " [" + UtilsNS::md5Hex(MWPathAlias::relativePath(path)) + "]." +
           extension;
}

bool KRDirMonitoringFileManager::moveItemAtPath(const std::string& from, const std::string& to) {
    const bool fromInside = isInside(from);
    const bool toInside = isInside(to);
    const bool same = to == from;
    const bool isDir = dirExistsAtPath(from);
    const bool existed = Platform::FileManager::exists(to);

    if (fromInside && toInside && !same && UtilsNS::pathParentDir(to) == UtilsNS::pathParentDir(from)) {
        report(from, isDir, KRFSActionWillRename, to);
        bool done;
        if (existed &&
            UtilsNS::isEqualToStringCaseInsensitive(UtilsNS::pathFileName(from), UtilsNS::pathFileName(to))) {
            const std::string step = caseRenameStepPath(from);
            done = KRFileManager::moveItemAtPath(from, step) && KRFileManager::moveItemAtPath(step, to);
        } else {
            done = KRFileManager::moveItemAtPath(from, to);
        }
        suppress(from, {KRFSMonitorRenamed, isDir, {}, UtilsNS::pathFileName(to)});
        report(from, isDir, KRFSActionRenamed, to);
        return done;
    }

    if (fromInside && !same) report(from, isDir, KRFSActionWillRemove, std::nullopt);
    if (toInside) report(to, isDir, existed ? KRFSActionWillReplace : KRFSActionWillCreate, from);
    const bool done = KRFileManager::moveItemAtPath(from, to);
    if (!same) {
        if (fromInside && toInside) {
            suppress(from, {KRFSMonitorMoved, isDir, to, {}});
        } else if (fromInside) {
            suppress(from, {KRFSMonitorRemoved, isDir, {}, {}});
        } else if (toInside) {
            suppress(to, {existed ? KRFSMonitorChanged : KRFSMonitorCreated, isDir, {}, {}});
        }
    }
    if (fromInside && !same) report(from, isDir, KRFSActionRemoved, std::nullopt);
    if (toInside) report(to, isDir, existed ? KRFSActionReplaced : KRFSActionCreated, from);
    return done;
}
