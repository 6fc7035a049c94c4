#pragma once
// Where the application keeps its files, how stored paths survive a move of
// the home folder, and the text codes of the storage kinds.
//
// On Linux the base folders follow the XDG base-directory rules:
//   toData, toUserHome   the home folder ($HOME)
//   toAppLibrary         $XDG_DATA_HOME/Pellary (~/.local/share/Pellary)
//   toCaches             $XDG_CACHE_HOME/<program identifier or "app">
//   toTemp               $TMPDIR (/tmp)/<program identifier or "app">
//   toAppDocuments       ~/Documents
// Paths are worked out once, on first use, then cached until exit; they
// only point at folders and create none, except where noted below.

#include <cstdint>
#include <optional>
#include <string>

class MWPathConst {
public:
    // Base folders.
    static std::string toAppBundle();  // the folder of the running program
    static std::string toData();
    static std::string timestamp();  // the launch timestamp, "yyyy-MM-dd_HH-mm-ss"
    static std::string toAppDocuments();
    static std::string toAppLibrary();
    static std::string toTemp();
    static std::string toCaches();
    static std::string toUserHome();
    // There is no iCloud Drive on Linux: always none.
    static std::optional<std::string> toiCloudDrive();
    static std::optional<std::string> toiCloudDocuments();
    // The folder shared with helper programs of the application.
    static std::string toAppGroupContainer();

    // Derived folders and marker files.
    static std::string toStores();
    static std::string toLogs();
    static std::string toLogSession();
    static std::string toSyncLogs();
    static std::string toRemvLogs();
    static std::string toDefaultLogs();
    static std::string toAuthLogs();
    static std::string toExplLogs();
    static std::string toTrace();
    static std::string toMergeTrace();
    static std::string toBackupStore();
    static std::string toDebugTrigger();
    static std::string toSandboxBookmarks();
    static std::string toVaultmere();
    static std::string toPersistentStores();
    static std::string toNoWebDAVLock();
    static std::string toNoAutoSyncLock();
    static std::string toPersistCache();
    static std::string toMainCache();
    static std::string toNoCrashStamp();
    static std::string toNoCrashCache();
    static std::string toRemovesTranz();
    static std::string toSyncStore();
    static std::string toSyncStamp();
    static std::string toSyncCache();
    static std::string toSyncMsgs();
    static std::string toPDFCache();
    static std::string toRenderCache();
    static std::string toPictureCache();
    static std::string toAttachmentCache();
    static std::string toSessionCache();
    static std::string toSyncStageUnique();
    static std::string toPersistStage();
    static std::string toInboxProcessing();
    static std::string toSessionStage();
    static std::string toRenderStage();
    static std::string toPictureTemp();
    static std::string toAttachmentTemp();
    static std::string toSkyDriveStage();
    static std::string toSyncStage();
    static std::string toUserLibrary();
    static std::string toUserPDFServices();
    static std::string toCloudStorage();
    static std::string toDropbox();
    static std::string toBox();
    static std::string toGDrive();
    static std::string toOneDrive();
    // Built on the iCloud documents folder, so none here; fixed at first call.
    static std::optional<std::string> toCloudBackups();
    static std::string toAppGroupLibrary();
    static std::string toAppGroupImport();
    static std::string toAppRunPathFile();

    // toTemp/"TMP<launch timestamp>", created when missing (checked at every
    // call); none, after logging, when it cannot be created.
    static std::optional<std::string> toTempUnique();
    // A fresh staging place for one file or folder:
    // toSessionStage/FileOps/<operation>/<timestamp>_<counter as %04X>/<name>.
    // The unique folder is created; for a folder the returned path is created
    // too. Each form has its own 16-bit counter, wrapping after FFFF.
    // Throws KRException when the folder cannot be created.
    static std::string toStageDirForOperation_WithFileAtPath(const std::string& operation,
                                                             const std::string& path);
    static std::string toStageDirForOperation_WithDirAtPath(const std::string& operation,
                                                            const std::string& path);
    // The user's home joined with `relative`; its parent folder when nothing
    // is there. Computed at every call.
    static std::string toSystemCloudStorage(const std::string& relative);
    static bool isCloudStorage(const std::string& path);
    // basePath/"section_<identifier>", created when missing.
    static std::string toSection(const std::string& identifier, const std::string& basePath);
    // The part of a source path below the build's source folder, beginning
    // with "/" (the root is taken from the first path given).
    static std::string projectPathFromString(const char* path);

    // Tests: forget every computed path so that the next calls read the
    // environment again, and start the staging counters and the source root
    // afresh (the launch timestamp stays).
    static void resetForTesting();
    // Points toAppLibrary at `folder` (empty: back to the default) and
    // forgets every computed path.
    static void setStoreFolderForTesting(const std::string& folder);
};

// Stored paths as (alias, relative path) pairs, so that they survive a change
// of the home folder. The only alias is "USR", the home folder toData.
class MWPathAlias {
public:
    static std::string appHome();  // "USR"
    static std::string aliasForPath(const std::string& path);
    static std::string relativePath(const std::string& path);
    static std::string pathForAlias(const std::string& alias);
    static std::string fullPathFromRelative(const std::string& relative, const std::string& alias);
};

// The storage kind codes: "s" and the sync engine's two-letter store
// identifier; "NON" for no storage.
class MWStorageTypeConst {
public:
    static std::string None();
    static std::string LocalFS();
    static std::string iCloud();
    static std::string DropBox();
    static std::string Box();
    static std::string GDrive();
    static std::string WebDav();
    static std::string OneDrive_Personal();
    static std::string O365_OneDrive_Business();
    static std::string O365_SharePoint_Online();
    static std::string SharePoint_OnPrem();
    static std::string PellaryCloud();

    static std::string storageTypeBySyncProvider(const std::optional<std::string>& provider);
    static bool isInternalVolumeAtPath(const std::string& path, const std::string& storageType);
};
