#pragma once
// The file manager of a OneNote notebook folder. On top of the monitoring
// file manager it knows what revision-store files need:
// - a section or table of contents copied into the folder goes through a
//   stage folder first and is cut back to the length its header declares,
//   so a revision another program was appending while we copied never
//   arrives half-written;
// - a conflicted copy of a section that a sync client leaves beside it
//   (moved in, or found by the folder monitor) is merged into the section;
//   the copy goes only once the merged section is in place and reads back;
// - asked for its attributes, a section or table of contents also answers
//   with its header's file GUID, generation, length and transaction count;
// - the sync engine can put a file back as it recorded it, from its stage.
//
// A copy that a person made on purpose ("Notes copy.one") is never merged,
// however alike the files are: only the names sync clients give conflicted
// copies count. Merges found by the monitor are handed to the merge thread
// (the store thread, which also writes sections) and never run on the
// monitor's thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "common/addin/format/MWFileManagerSupport.h"
#include "common/addin/format/MWFormat.h"
#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"
#include "shared/UtilsNS/Threads/KROperation.h"

class KRThread;

namespace Korvanth::MSONESTORE {
class ISecurityContext;
}

class MWOneNoteFileManager : public KRDirMonitoringFileManager {
public:
    // (the destination a move asked for, the section it was merged into)
    using FileMerged = std::function<void(const std::string& asked, const std::string& mergedInto)>;
    // (event name, circumstance, storage type code, the manager)
    using MergeEvent =
        std::function<void(const std::string& event, const std::string& circumstance,
                           const std::string& storageType, const MWOneNoteFileManager& manager)>;
    using SecurityContextForPath =
        std::function<std::shared_ptr<Korvanth::MSONESTORE::ISecurityContext>(const std::string& path)>;

    explicit MWOneNoteFileManager(std::optional<std::string> monitoredPath = std::nullopt,
                                  std::shared_ptr<KRFSMonitor> monitor = nullptr);
    ~MWOneNoteFileManager() override;
    static std::shared_ptr<MWOneNoteFileManager> newWithMonitoredPath(
        std::optional<std::string> monitoredPath, std::shared_ptr<KRFSMonitor> monitor = nullptr);
    // The file manager the format makes for the folder (OneNote's when no
    // format is given).
    static std::shared_ptr<MWOneNoteFileManager> newWithMonitoredPath(const std::string& folder,
                                                                      const MWFormatPtr& format);

    virtual MWFormatPtr format() const;
    std::shared_ptr<MWOneNoteTraits> traits() const { return format()->traits(); }

    std::map<std::string, std::string> mergedFiles() const;
    FileMerged onFileMerged() const;
    void setOnFileMerged(FileMerged callback);

    // Installs the callback behind the rule for added files: a file the
    // monitor reports as added is moved onto itself (which merges a
    // conflicted copy into its section) on the merge thread, and the
    // callback hears what that move reports. Other reports pass unchanged.
    void setOnFSAction(FSAction action);

    // Where merges found by the monitor run: the thread that writes the
    // notebook's sections. Without one (and without a process default)
    // they run where the monitor reports.
    void setMergeThread(std::weak_ptr<KRThread> thread);
    static void setDefaultMergeThread(std::weak_ptr<KRThread> thread);

    // Process-wide: the security context cached for an open section (the
    // model installs it), and the receiver of the merge analytics events.
    static void setSecurityContextForPath(SecurityContextForPath provider);
    static void setOnMergeEvent(MergeEvent callback);

    virtual bool copyItemAtPath(const std::string& from, const std::string& to);
    virtual bool moveItemAtPath(const std::string& from, const std::string& to);
    virtual bool removeItemAtPath(const std::string& path);
    virtual bool trashItemAtPath(const std::string& path, std::optional<std::string>* resulting,
                                 std::error_code& error);
    // Removal without the removal guard's confirmation.
    bool removeItemAtPathForced(const std::string& path);

    // The section that `from`, moved to `to`, must be merged into; none
    // when it is to be moved as it is.
    std::optional<std::string> resPathIfMergeFileAtPath(const std::string& from, const std::string& to);
    // Both paths are the same revision-store file: the same file GUID, or
    // else the same root object space.
    bool isFileAtPathTheSameAsOneAtPath(const std::string& a, const std::string& b);
    // Merges `a` into `b` (which receives the result). `leaf`: the section's
    // path below the monitored folder, for its cached security context.
    // Throws KRSyncMergeLockedException for a locked section, KRException
    // for every other failure (after leaving a trace of both files).
    bool mergeFileAtPath(const std::string& a, const std::string& b, const std::string& leaf);
    // The attributes, with the header keys for a non-empty section or table
    // of contents. Failures are thrown.
    MWItemAttributes attributesOfItemAtPath(const std::string& path);
    // Puts back the file at `path` from the sync stage's copy (or the file at
    // `leaf` below the monitored folder) as `attrs` describe it. Whatever
    // would be overwritten or found not to match is kept as a trace.
    void restoreFileAtPath(const std::string& path, const std::string& leaf, nlohmann::json attrs);

protected:
    // The base move with its reports, without the merge rule.
    bool plainMove(const std::string& from, const std::string& to);
    // The format's facade of the file through this manager.
    std::shared_ptr<Korvanth::MSONE::Facade> facadeFor(const std::string& path);
    bool isStoreFile(const std::string& path) const;

    std::optional<std::string> reportedExtra(const std::optional<std::string>& extra) const override;

private:
    void scheduleSelfMove(const std::string& path, const FSAction& action);
    void mergeOnMove(const std::string& from, const std::string& to, const std::string& into);
    void repairSessionCacheCopies(const std::string& to);
    std::shared_ptr<KRFSMonitor> fsMonitor() const;
    std::shared_ptr<KRThread> mergeThread() const;

    std::shared_ptr<KRFSMonitor> monitor_;
    mutable std::mutex lock_;
    std::map<std::string, std::string> mergedFiles_;
    FileMerged onFileMerged_;
    std::weak_ptr<KRThread> mergeThread_;
};
