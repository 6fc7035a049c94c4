#pragma once
// A KRFileManager bound to one folder, usually a notebook. Its owner hears
// of each operation inside that folder twice through onFSAction: once before
// it starts and once after it ends. Outside changes that the monitor picks
// up in the folder come through the same callback. Every change of its own
// is handed to the monitor as a suppression, so the owner never hears of it
// a second time as somebody else's.
//
// Inside means inside on whole path components: "/nb2/x" is not inside
// "/nb". Names are compared in one normal form; paths are used as given.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shared/UtilsNS/FileSystem/KRFSMonitor.h"
#include "shared/UtilsNS/KRFileManager.h"

// Codes of onFSAction: even before a change, odd after it.
enum KRFSAction : int32_t {
    KRFSActionWillCreate = 0,
    KRFSActionCreated = 1,
    KRFSActionWillRemove = 2,
    KRFSActionRemoved = 3,
    KRFSActionWillReplace = 4,
    KRFSActionReplaced = 5,
    KRFSActionWillRename = 6,
    KRFSActionRenamed = 7,
};

class KRDirMonitoringFileManager : public KRFileManager {
public:
    // (path, is folder, code, the copy or move source or the new path)
    using FSAction = std::function<void(const std::string& path, bool isDir, int32_t action,
                                        const std::optional<std::string>& extra)>;
    // The folder of a manager made without one: nothing is inside it.
    static constexpr char kNoFolder[] = "////";

    // `monitor`: the file-system monitor to use; the process's by default.
    explicit KRDirMonitoringFileManager(std::optional<std::string> monitoredPath = std::nullopt,
                                        std::shared_ptr<KRFSMonitor> monitor = nullptr);
    static std::shared_ptr<KRDirMonitoringFileManager> newWithMonitoredPath(
        std::optional<std::string> monitoredPath, std::shared_ptr<KRFSMonitor> monitor = nullptr) {
        return std::make_shared<KRDirMonitoringFileManager>(std::move(monitoredPath), std::move(monitor));
    }
    ~KRDirMonitoringFileManager() override;

    // In composed normal form.
    std::string monitoredPath() const;
    bool monitor() const { return monitor_; }
    // Registers the folder with the monitor (or unregisters it). Does nothing
    // for a manager without folder or whose folder is in the temporary
    // folder. The monitor's reports reach onFSAction without extra argument
    // for as long as this manager exists.
    void setMonitor(bool monitor);
    FSAction onFSAction() const;
    void setOnFSAction(FSAction action);

    bool isInside(const std::string& path) const;

    bool createDirectoryAtPath(const std::string& path, bool intermediate, std::error_code& error);
    bool createFileAtPath(const std::string& path, const std::string& contents);
    bool removeItemAtPath(const std::string& path);
    bool removeItemAtPath_WithConfirm(const std::string& path, bool confirm);
    // Moves the item to the user's trash with codes 2 and 3; `resulting`
    // receives its place there. A failure is reported through `error` only.
    bool trashItemAtPath(const std::string& path, std::optional<std::string>* resulting,
                         std::error_code& error);
    bool copyItemAtPath(const std::string& from, const std::string& to);
    // A move within one folder is a rename (codes 6 and 7); any other move
    // reports removal at the source and creation at the destination.
    bool moveItemAtPath(const std::string& from, const std::string& to);

    // The name a rename that changes only letter case passes through:
    // "<path without extension> [<md5 of the alias-relative path>].<ext>".
    static std::string caseRenameStepPath(const std::string& path);

protected:
    // The extra value a report carries; a subclass may name the source its
    // caller gave instead of an internal step's.
    virtual std::optional<std::string> reportedExtra(const std::optional<std::string>& extra) const {
        return extra;
    }

private:
    void report(const std::string& path, bool isDir, int32_t action,
                const std::optional<std::string>& extra) const;
    void suppress(const std::string& path, KRFSMonitorArgs args) const;
    std::shared_ptr<KRFSMonitor> fsMonitor() const;

    std::string monitoredPath_;
    bool monitor_ = false;
    FSAction onFSAction_;
    std::shared_ptr<KRFSMonitor> fsMonitor_;
    mutable std::mutex actionLock_;
};
