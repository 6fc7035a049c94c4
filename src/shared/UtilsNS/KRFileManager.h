#pragma once
// KRFileManager: the object layer's file manager. It is a platform file
// manager, so it can be installed as the process's shared one
// (Platform::FileManager::install), and then every engine file operation goes
// through it:
// - no-op requests (a folder that already exists, a removal of something
//   absent, a copy or move onto the same item) return success without
//   touching the disk, unless `nopAsError` passes them on to the platform;
// - a confirmed removal must be allowed by the removal guard of the shared
//   instance, and every removal is written to the removal log;
// - a copy or move replaces whatever is at the destination, and only once the
//   new item is complete (it is written beside the destination and renamed
//   over it), so a failed copy never loses the destination;
// - a folder copy can hand each primitive step to an action callback that
//   performs (or refuses) it;
// - platform errors are stored in the caller's error and then thrown as
//   KRException.
// Names are compared exactly: "a" and "A" are two files on Linux.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileManager.h"

namespace Korvanth {
class FSManager;
}

class KRFileManager : public Platform::FileManager, public std::enable_shared_from_this<KRFileManager> {
public:
    // Receives the full path about to be removed; true allows the removal.
    using RemovalGuard = std::function<bool(const std::string& path)>;
    // One primitive step of an operation.
    using Step = std::function<void()>;
    // Receives each step and must call it, once, for it to happen; a step it
    // does not call counts as failed. It may throw to abort the operation.
    using ActionCallback = std::function<void(const Step& step)>;
    // Option of enumerateItemsAtPath: descend into folders.
    static constexpr char kEnumerationRecursive[] = "kEnumerationRecursive";

    KRFileManager();
    ~KRFileManager() override;

    // The process-wide instance.
    static std::shared_ptr<KRFileManager> Shared();

    // Only the guard set on the shared instance is consulted, whichever
    // instance removes. Without one every removal is allowed.
    void setOnRemovingAllowed(RemovalGuard guard);
    RemovalGuard onRemovingAllowed() const;
    void setOnAction(ActionCallback callback);
    ActionCallback onAction() const;
    bool nopAsError() const;
    void setNopAsError(bool value);

    // The removal log and the default log: <toLogs>/Remv and /Default, a file
    // named by the launch timestamp with the extension "log".
    static std::string pathToRemoveLog();
    static std::string pathToDefaultLog();

    // Creates the folder (with its parents when asked). True at once when a
    // folder is there (unless nopAsError). An item of another kind in the way
    // is not touched: that, and every other failure, is thrown.
    bool createDirectoryAtPath(const std::string& path, bool intermediate, std::error_code& error);
    // Creates the file with `contents`, replacing an existing one; true when
    // it was created. (Linux keeps no hidden flag to clear.)
    bool createFileAtPath(const std::string& path, const std::string& contents);
    // Confirmed removal. True at once when nothing is at the path; throws
    // KRException "Remove operation not allowed for path: '<path>'" when the
    // guard refuses (the item stays), or the platform error.
    bool removeItemAtPath(const std::string& path);
    // The same; `confirm` false skips the guard (the removal is still logged).
    bool removeItemAtPath_WithConfirm(const std::string& path, bool confirm);
    // True at once for an existing item copied or moved onto itself (the same
    // path exactly); otherwise the destination is replaced. Throws the
    // platform error.
    bool copyItemAtPath(const std::string& from, const std::string& to);
    bool moveItemAtPath(const std::string& from, const std::string& to);
    // Folder copy, item by item: the destination folder, then each file (a
    // sub-folder recursively), each a step of the action callback. A file
    // already at its destination fails its step: the result is false. Listing
    // and creation errors are thrown.
    bool copyDirAtPath_ToDirAtPath(const std::string& from, const std::string& to, std::error_code& error);
    bool copyDirAtPath_ToDirAtPath(const std::string& from, const std::string& to);
    // The item's attributes; a failure is thrown.
    Platform::FileAttributes attributesOfItemAtPath(const std::string& path);

    // The platform operations with the behaviour above; a platform error is
    // stored in `error` and then thrown.
    bool removeItem(const std::string& path, std::error_code& error) override;
    bool moveItem(const std::string& from, const std::string& to, std::error_code& error) override;
    bool copyItem(const std::string& from, const std::string& to, std::error_code& error) override;
    using Platform::FileManager::copyItem;
    using Platform::FileManager::moveItem;
    using Platform::FileManager::removeItem;

    // --- conveniences every file manager of the object layer offers ---

    // Creates the folder with its parents; throws on failure.
    bool createDirectoryAtPath_WithError(const std::string& path);
    // The entry names of a folder, as the file system keeps them (Linux names
    // are bytes: a name put into another normal form would not be found
    // again); none when the folder cannot be listed.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path);
    // A folder is at the path (exactly; a name that differs only in case is
    // another folder).
    bool dirExistsAtPath(const std::string& path);
    // 1: nothing at the path; -1: a file (not a folder); 0: a folder.
    int dirNotExistsAtPath(const std::string& path);
    // Creates the folder when nothing is there; a file in the way is kept and
    // the refusal thrown (EEXIST): nothing is deleted to make room.
    bool createDirectoryIfNotExistsAtPath_WithError(const std::string& path);
    // Shortens a longer file to `length`; a shorter one is left as it is.
    void truncateFileAtPath_ToLength(const std::string& path, uint64_t length);
    // Hands `block` each entry's full path, in the order the folder lists
    // them; kEnumerationRecursive walks depth-first, a subfolder's contents
    // coming straight after the subfolder itself. A listing error ends the
    // enumeration and is stored in `error` (not thrown).
    void enumerateItemsAtPath(const std::string& path, const std::vector<std::string>& options,
                              std::error_code& error, const std::function<void(const std::string&)>& block);
    // Volume kinds: local (not a network file system), internal (local, and
    // its block device is not removable), removable, external.
    bool isLocalPath(const std::string& path);
    bool isInternalVolumeAtPath(const std::string& path);
    bool isConnectedRemovableVolumeAtPath(const std::string& path);
    bool isExternalVolumeAtPath(const std::string& path);
    // There are no security-scoped resources on Linux: false.
    bool shouldAccessSecurityScopedResourceForPath(const std::string& path);
    bool canChangeLockAtPath(const std::string& path) { return (void)path, true; }
    // Releases the locks that earlier versions recorded in
    // <toAppLibrary>/locks.json. Linux has no user "locked" flag: a recorded
    // path is released by clearing the file system's immutable flag when it
    // is set (which needs the privilege to do so); a path whose flag stays
    // set is logged and kept in the file.
    void unlockAll();
    // A new engine file-system manager whose operations go through this one.
    std::shared_ptr<Korvanth::FSManager> copyXX();

private:
    // Runs `step` directly, or through the action callback when one is set;
    // false when the callback did not run it.
    bool perform(const std::function<bool()>& step);
    bool removeWithConfirm(const std::string& path, bool confirm, std::error_code& error);
    bool hasItem(const std::string& path);

    struct State;
    std::unique_ptr<State> state_;
};
