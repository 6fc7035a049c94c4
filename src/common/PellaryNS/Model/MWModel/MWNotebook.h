#pragma once
// The section group at the root of a notebook folder: it owns the folder's
// file manager and turns that manager's reports (its own operations and
// what the file-system monitor sees) into calls on the delegate that keeps
// the tree in step; it knows where the notebook lives for the user and on
// which storage, whether (and why) it is read-only, and how it leaves.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/PellaryNS/Model/MWModel/MWSectionGroup/MWSectionGroup.h"

class MWConcurrentFileManagerDelegate;

class MWNotebook : public MWSectionGroup {
public:
    using FileManagerHook = std::function<void(const std::shared_ptr<MWModelFileManager>&)>;

    // Without a file manager until one is installed: use
    // newWithParentAndFileManager.
    explicit MWNotebook(const std::shared_ptr<MWModelObjectBase>& parent);
    // The notebook of the file manager's folder, installed on the manager.
    static std::shared_ptr<MWNotebook> newWithParentAndFileManager(
        const std::shared_ptr<MWModelObjectBase>& parent, std::shared_ptr<MWModelFileManager> fileManager);

    // ------------------------------------------------------------ file manager
    std::shared_ptr<MWModelFileManager> fileManager() const;
    // Installs the notebook on the manager: each report of the manager
    // reaches onFSAction on the store thread (the reporting thread waits).
    void setFileManager(std::shared_ptr<MWModelFileManager> manager);
    std::shared_ptr<MWModelFileManager> fi1eManager() override { return fileManager(); }
    MWFormatPtr format() const;
    // Told of the current file manager at once and of every later one.
    void setOnFileManager(FileManagerHook hook);
    std::shared_ptr<MWConcurrentFileManagerDelegate> delegateFM() const;
    void setDelegateFM(std::shared_ptr<MWConcurrentFileManagerDelegate> delegate);
    // A move of the file manager ended in a merge into an existing file: the
    // requested destination is one the application removes itself.
    void onFileMerged(const std::string& requested, const std::string& mergedInto);

    // While one lives, the file changes the current thread makes through a
    // notebook's file manager are the model's own: the operation that makes
    // them updates the model itself (and puts it back when a later step
    // fails), so the manager's reports of them are not passed to the
    // delegate, which would apply the same change a second time. Reports of
    // the file-system monitor and of other threads pass as before. Scopes
    // nest.
    class OwnFileChanges {
    public:
        OwnFileChanges();
        ~OwnFileChanges();
        OwnFileChanges(const OwnFileChanges&) = delete;
        OwnFileChanges& operator=(const OwnFileChanges&) = delete;
        static bool active();
    };

    // A moved notebook folder: a new file manager for the new place (the
    // format of the folder there decides which), monitoring moves along.
    void setPath(const std::string& path) override;

    // One report: action code (see KRFSAction), item path, whether it is a
    // folder, the source or new path, whether the file-system monitor made
    // it. Filters what the model never reads and calls the delegate.
    void onFSAction(int32_t action, const std::string& path, bool isDir,
                    const std::optional<std::string>& extra, bool fromMonitor);
    // Reports the notebook's own folder as created.
    void notify();
    // Takes the notebook out: a notebook in the application's own folder goes
    // to the Trash (throws when that fails, leaving it in place); one
    // elsewhere stays on disk and the model lets go of it. Runs on the store
    // thread.
    void remove();

    bool isNotebook() const override { return true; }
    std::string pathInNotebook() const override { return {}; }
    std::string shortDisplayPathWithSeparator(const std::string&) const override { return shortName(); }
    void setFileIdentityGuid(const KRUUID& value) override;
    // Paths of the notebook for a message: up to three, relative to the
    // notebook folder, one per line, then "  ..." when there are more.
    std::string getPathList(const std::vector<std::string>& paths) const;

    // ------------------------------------------------------------ read-only
    bool is2007() const;
    bool isReadonly() override;
    std::string readonlyReason() override;
    void setIsReadonly(bool value);
    bool isClosing() const;
    void setIsClosing(bool value);
    bool isSyncQueued() const;
    void setIsSyncQueued(bool value);
    // A file of the notebook that nothing here can write (online
    // packaging): the notebook stays read-only so nothing is written over it.
    void noteUnwritableFile(const std::string& path);
    // Posts "NotebookReadonlyChanged" when the effective state differs from
    // the one last announced (after a read found a legacy section, say).
    void announceReadonlyState();

    // ------------------------------------------------------------ sync state
    bool isSynchronized() const { return synchronized_; }
    void setIsSynchronized(bool value) { synchronized_ = value; }
    using Date = std::optional<std::chrono::system_clock::time_point>;
    Date lastSynced() const;
    void setLastSynced(Date value);
    std::string lastSyncState() const;
    void setLastSyncState(const std::string& value);
    std::string lastSyncErrorMessage() const;
    void setLastSyncErrorMessage(const std::string& value);
    std::optional<int64_t> lastSyncErrorReason() const;
    void setLastSyncErrorReason(std::optional<int64_t> value);

    std::string storageType() const;
    void setStorageType(const std::string& value);
    // The location shown to the user; the folder itself until set.
    std::string externalPath();
    void setExternalPath(const std::string& value);
    // Where the next section file added to the notebook goes: after the
    // section at this path. Unset (none) and empty differ: empty still asks
    // for a placed addition.
    std::optional<std::string> positioningSectionPath() const;
    void setPositioningSectionPath(std::optional<std::string> value);
    // Index in the open notebooks, or the largest value when not listed.
    int64_t order();

    // ------------------------------------------------------------ saving
    void loadFromCache() { readFromCache(); }
    void save() { write(); }
    // The table of contents is written on the store thread; the completion
    // gets whether the write returned.
    void saveWithCompletionHandler(std::function<void(bool)> completion);
    // Refused (completion false at once) while read-only.
    void setColorAndSave(uint32_t color, std::function<void(bool)> completion);

private:
    bool effectiveReadonly();
    void changeFlag(bool& flag, bool value);
    void postReadonlyChanged();
    bool onStoreThread();
    static bool onMonitorThread();
    void react(int32_t action, const std::string& path, bool isDir, const std::optional<std::string>& extra,
               bool fromMonitor);

    mutable std::recursive_mutex notebookLock_;
    std::shared_ptr<MWModelFileManager> fileManager_;
    FileManagerHook onFileManager_;
    std::shared_ptr<MWConcurrentFileManagerDelegate> delegateFM_;
    bool readonly_ = false;
    bool closing_ = false;
    bool syncQueued_ = false;
    std::atomic<bool> synchronized_{true};
    std::optional<bool> announced_;
    std::set<std::string> unwritable_;
    Date lastSynced_;
    std::string lastSyncState_;
    std::string lastSyncErrorMessage_;
    std::optional<int64_t> lastSyncErrorReason_;
    std::string storageType_;
    std::string externalPath_;
    std::optional<std::string> positioningSectionPath_;
};
