#include "shared/UtilsNS/MWPathConst.h"

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "shared/UtilsNS/Foundation/DateText.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/Log/PYLogMain.h"

namespace fs = std::filesystem;

namespace {

// The application's name: the folder of its own files under the data home.
constexpr char kAppName[] = "Pellary";

struct Paths {
    // Recursive: a derived path asks for its base while the lock is held.
    std::recursive_mutex lock;
    std::map<std::string, std::string> cache;
    std::optional<std::string> libraryOverride;
    std::optional<std::string> launch;
    std::optional<std::optional<std::string>> cloudBackups;
    std::optional<std::string> syncStageUnique;
    uint16_t fileCounter = 0;
    uint16_t dirCounter = 0;
    std::optional<std::string> sourceRoot;
};

Paths& paths() {
    static Paths instance;
    return instance;
}

std::string join(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    if (folder.empty()) return name;
    std::string result = folder;
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    if (result != "/") result += '/';
    size_t start = 0;
    while (start < name.size() && name[start] == '/') ++start;
    return result + name.substr(start);
}

// The value of `key`, computed once under the class lock.
std::string cached(const char* key, const std::function<std::string()>& compute) {
    Paths& p = paths();
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    auto found = p.cache.find(key);
    if (found != p.cache.end()) return found->second;
    std::string value = compute();
    p.cache.emplace(key, value);
    return value;
}

std::string environmentPath(const char* name) {
    const char* value = std::getenv(name);
    // The XDG rules ignore relative values.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

std::string identifierOrApp() {
    const std::string identifier = Platform::bundleIdentifier();
    return identifier.empty() ? "app" : identifier;
}

void logError(const std::string& message) {
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(
        "UtilsNS_OSX", __FILE__, __PRETTY_FUNCTION__, __LINE__, 2, {}, [message] { return message; }));
}

std::string lastComponent(const std::string& path) {
    std::string text = path;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text).filename().string();
}

std::string stageDir(const std::string& operation, const std::string& path, bool folder) {
    Paths& p = paths();
    // The whole call holds the class lock, creation included, so that two
    // callers never get the same folder.
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    uint16_t& counter = folder ? p.dirCounter : p.fileCounter;
    ++counter;
    const std::string unique = fmt::format("{}_{:04X}", UtilsNS::timestamp(), counter);
    const std::string place = join(join(join(MWPathConst::toSessionStage(), "FileOps"), operation), unique);
    const std::string result = join(place, lastComponent(path));
    KRFileManager::Shared()->createDirectoryAtPath_WithError(folder ? result : place);
    return result;
}

}  // namespace

std::string MWPathConst::toAppBundle() {
    return cached("toAppBundle", [] {
        std::error_code error;
        const fs::path self = fs::read_symlink("/proc/self/exe", error);
        return error ? std::string() : self.parent_path().string();
    });
}

std::string MWPathConst::toData() {
    return cached("toData", [] { return homeFolder(); });
}

std::string MWPathConst::timestamp() {
    Paths& p = paths();
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    if (!p.launch) p.launch = UtilsNS::timestamp();
    return *p.launch;
}

std::string MWPathConst::toAppDocuments() {
    return cached("toAppDocuments", [] { return join(homeFolder(), "Documents"); });
}

std::string MWPathConst::toAppLibrary() {
    return cached("toAppLibrary", [] {
        Paths& p = paths();
        if (p.libraryOverride) return *p.libraryOverride;
        std::string data = environmentPath("XDG_DATA_HOME");
        if (data.empty()) data = join(homeFolder(), ".local/share");
        return join(data, kAppName);
    });
}

std::string MWPathConst::toTemp() {
    return cached("toTemp", [] {
        std::string temp = environmentPath("TMPDIR");
        if (temp.empty()) temp = "/tmp";
        return join(temp, identifierOrApp());
    });
}

std::string MWPathConst::toCaches() {
    return cached("toCaches", [] {
        std::string caches = environmentPath("XDG_CACHE_HOME");
        if (caches.empty()) caches = join(homeFolder(), ".cache");
        return join(caches, identifierOrApp());
    });
}

std::string MWPathConst::toUserHome() {
    return cached("toUserHome", [] { return homeFolder(); });
}

std::optional<std::string> MWPathConst::toiCloudDrive() {
    return std::nullopt;
}

std::optional<std::string> MWPathConst::toiCloudDocuments() {
    const auto drive = toiCloudDrive();
    if (!drive) return std::nullopt;
    return join(*drive, "Documents");
}

std::string MWPathConst::toAppGroupContainer() {
    return cached("toAppGroupContainer", [] { return join(toAppLibrary(), "Group"); });
}

#define PELLARY_DERIVED(method, base, name)                        \
    std::string MWPathConst::method() {                            \
        return cached(#method, [] { return join(base(), name); }); \
    }

PELLARY_DERIVED(toStores, toAppLibrary, "Stores")
PELLARY_DERIVED(toLogs, toStores, "Logs")
PELLARY_DERIVED(toLogSession, toLogs, "SESSION")
PELLARY_DERIVED(toSyncLogs, toLogs, "Sync")
PELLARY_DERIVED(toRemvLogs, toLogs, "Remv")
PELLARY_DERIVED(toDefaultLogs, toLogs, "Default")
PELLARY_DERIVED(toAuthLogs, toLogs, "Auth")
PELLARY_DERIVED(toExplLogs, toLogs, "Expl")
PELLARY_DERIVED(toTrace, toStores, "Data")
PELLARY_DERIVED(toMergeTrace, toTrace, "Merge")
PELLARY_DERIVED(toBackupStore, toStores, "!Backup")
PELLARY_DERIVED(toDebugTrigger, toAppLibrary, "DEBUG")
PELLARY_DERIVED(toSandboxBookmarks, toAppLibrary, "SandboxBookmarks")
PELLARY_DERIVED(toVaultmere, toAppLibrary, "Vaultmere")
PELLARY_DERIVED(toPersistentStores, toAppLibrary, "PersistentStores")
PELLARY_DERIVED(toNoWebDAVLock, toAppLibrary, "NOWDLOCK")
PELLARY_DERIVED(toNoAutoSyncLock, toAppLibrary, "NOAUTOSYNC")
PELLARY_DERIVED(toPersistCache, toCaches, "Persist")
PELLARY_DERIVED(toMainCache, toPersistCache, "Main")
PELLARY_DERIVED(toNoCrashStamp, toMainCache, "SESSION")
PELLARY_DERIVED(toNoCrashCache, toCaches, "NoCrash")
PELLARY_DERIVED(toRemovesTranz, toPersistCache, "REMTRANZ")
PELLARY_DERIVED(toSyncStore, toPersistCache, "Sync")
PELLARY_DERIVED(toSyncStamp, toSyncStore, "STAMP")
PELLARY_DERIVED(toSyncCache, toSyncStore, "Stage")
PELLARY_DERIVED(toSyncMsgs, toCaches, "SyncMsgs")
PELLARY_DERIVED(toPDFCache, toCaches, "PDF")
PELLARY_DERIVED(toRenderCache, toCaches, "")
PELLARY_DERIVED(toPictureCache, toRenderCache, "Picture")
PELLARY_DERIVED(toAttachmentCache, toRenderCache, "Attachment")
PELLARY_DERIVED(toSessionCache, toCaches, join("Session", timestamp()))
PELLARY_DERIVED(toPersistStage, toTemp, "Persist")
PELLARY_DERIVED(toInboxProcessing, toTemp, "InboxProcessing")
PELLARY_DERIVED(toSessionStage, toTemp, join("Session", timestamp()))
PELLARY_DERIVED(toRenderStage, toSessionStage, "Rend")
PELLARY_DERIVED(toPictureTemp, toRenderStage, "Picture")
PELLARY_DERIVED(toAttachmentTemp, toRenderStage, "Attachment")
PELLARY_DERIVED(toSkyDriveStage, toSessionStage, "SkyD")
PELLARY_DERIVED(toSyncStage, toSessionStage, "Sync")
PELLARY_DERIVED(toUserLibrary, toUserHome, "Library")
PELLARY_DERIVED(toUserPDFServices, toUserLibrary, "PDF Services")
PELLARY_DERIVED(toCloudStorage, toUserLibrary, "CloudStorage")
PELLARY_DERIVED(toDropbox, toCloudStorage, "Dropbox")
PELLARY_DERIVED(toBox, toCloudStorage, "Box-Box")
PELLARY_DERIVED(toGDrive, toCloudStorage, "GoogleDrive")
PELLARY_DERIVED(toOneDrive, toCloudStorage, "OneDrive")
PELLARY_DERIVED(toAppGroupLibrary, toAppGroupContainer, "Library")
PELLARY_DERIVED(toAppGroupImport, toAppGroupLibrary, "Processed")
PELLARY_DERIVED(toAppRunPathFile, toAppGroupLibrary, ".run_path")

#undef PELLARY_DERIVED

std::string MWPathConst::toSyncStageUnique() {
    Paths& p = paths();
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    // Its own timestamp: the moment of its first call, not the launch.
    if (!p.syncStageUnique) p.syncStageUnique = join(join(toSessionCache(), "Sync"), UtilsNS::timestamp());
    return *p.syncStageUnique;
}

std::optional<std::string> MWPathConst::toCloudBackups() {
    Paths& p = paths();
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    if (!p.cloudBackups) {
        const auto documents = toiCloudDocuments();
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        p.cloudBackups =
            documents ? std::optional<std::string>(join(join(*documents, "!Backup"), host)) : std::nullopt;
    }
    return *p.cloudBackups;
}

std::optional<std::string> MWPathConst::toTempUnique() {
    const std::string path = join(toTemp(), "TMP" + timestamp());
    std::error_code error;
    if (fs::is_directory(path, error)) return path;
    if (!Platform::FileManager::shared()->createDirectory(path, error)) {
        logError("Error creating directory: " + error.message());
        return std::nullopt;
    }
    return path;
}

std::string MWPathConst::toStageDirForOperation_WithFileAtPath(const std::string& operation,
                                                               const std::string& path) {
    return stageDir(operation, path, false);
}

std::string MWPathConst::toStageDirForOperation_WithDirAtPath(const std::string& operation,
                                                              const std::string& path) {
    return stageDir(operation, path, true);
}

std::string MWPathConst::toSystemCloudStorage(const std::string& relative) {
    const std::string path = join(toUserHome(), relative);
    std::error_code error;
    if (fs::exists(fs::symlink_status(path, error))) return path;
    return fs::path(path).parent_path().string();
}

bool MWPathConst::isCloudStorage(const std::string& path) {
    const std::string root = toCloudStorage();
    // A sibling such as "CloudStorageOld" is not inside it.
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

std::string MWPathConst::toSection(const std::string& identifier, const std::string& basePath) {
    const std::string path = join(basePath, "section_" + identifier);
    KRFileManager::Shared()->createDirectoryIfNotExistsAtPath_WithError(path);
    return path;
}

std::string MWPathConst::projectPathFromString(const char* path) {
    const std::string text = path ? path : "";
    Paths& p = paths();
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    if (!p.sourceRoot) {
        const size_t at = text.rfind("/src/");
        p.sourceRoot = at == std::string::npos ? std::string() : text.substr(0, at) + "/src";
    }
    // The same number of characters is cut from every path; a shorter path
    // than the root is given back whole rather than cut into nothing.
    if (text.size() < p.sourceRoot->size()) return text;
    return text.substr(p.sourceRoot->size());
}

void MWPathConst::resetForTesting() {
    Paths& p = paths();
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    p.cache.clear();
    p.cloudBackups.reset();
    p.syncStageUnique.reset();
    p.fileCounter = p.dirCounter = 0;
    p.sourceRoot.reset();
}

void MWPathConst::setStoreFolderForTesting(const std::string& folder) {
    Paths& p = paths();
    std::lock_guard<std::recursive_mutex> guard(p.lock);
    if (folder.empty())
        p.libraryOverride.reset();
    else
        p.libraryOverride = folder;
    p.cache.clear();
}

// --- MWPathAlias -----------------------------------------------------------

namespace {

// Whether `path` is `home` or lies below it ("/home/ab" is not below "/home/a").
bool isBelow(const std::string& path, const std::string& home) {
    if (home.empty() || path.compare(0, home.size(), home) != 0) return false;
    return path.size() == home.size() || path[home.size()] == '/' || home == "/";
}

}  // namespace

std::string MWPathAlias::appHome() {
    return "USR";
}

std::string MWPathAlias::aliasForPath(const std::string& path) {
    return isBelow(path, MWPathConst::toData()) ? appHome() : std::string();
}

std::string MWPathAlias::relativePath(const std::string& path) {
    if (path.empty()) return path;
    if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) return path;
    const std::string home = MWPathConst::toData();
    if (!isBelow(path, home)) return path;
    std::string rest = path.substr(home == "/" ? 0 : home.size());
    while (rest.size() > 1 && rest[0] == '/' && rest[1] == '/') rest.erase(0, 1);
    return rest.empty() ? "/" : (rest[0] == '/' ? rest : "/" + rest);
}

std::string MWPathAlias::pathForAlias(const std::string& alias) {
    return alias == appHome() ? MWPathConst::toData() : std::string();
}

std::string MWPathAlias::fullPathFromRelative(const std::string& relative, const std::string& alias) {
    const std::string base = pathForAlias(alias);
    if (base.empty()) return relative;
    if (relative.empty() || relative == "/") return base;
    return join(base, relative);
}

// --- MWStorageTypeConst ----------------------------------------------------

std::string MWStorageTypeConst::storageTypeBySyncProvider(const std::optional<std::string>& provider) {
    return provider ? "s" + *provider : "NON";
}

std::string MWStorageTypeConst::None() {
    return storageTypeBySyncProvider(std::nullopt);
}
std::string MWStorageTypeConst::LocalFS() {
    return storageTypeBySyncProvider("FS");
}
std::string MWStorageTypeConst::iCloud() {
    return storageTypeBySyncProvider("AC");
}
std::string MWStorageTypeConst::DropBox() {
    return storageTypeBySyncProvider("DB");
}
std::string MWStorageTypeConst::Box() {
    return storageTypeBySyncProvider("BX");
}
std::string MWStorageTypeConst::GDrive() {
    return storageTypeBySyncProvider("GD");
}
std::string MWStorageTypeConst::WebDav() {
    return storageTypeBySyncProvider("WD");
}
std::string MWStorageTypeConst::OneDrive_Personal() {
    return storageTypeBySyncProvider("SD");
}
std::string MWStorageTypeConst::O365_OneDrive_Business() {
    return storageTypeBySyncProvider("OB");
}
std::string MWStorageTypeConst::O365_SharePoint_Online() {
    return storageTypeBySyncProvider("SO");
}
std::string MWStorageTypeConst::SharePoint_OnPrem() {
    return storageTypeBySyncProvider("SP");
}
std::string MWStorageTypeConst::PellaryCloud() {
    return storageTypeBySyncProvider("PY");
}

bool MWStorageTypeConst::isInternalVolumeAtPath(const std::string& path, const std::string& storageType) {
    return storageType == LocalFS() && KRFileManager::Shared()->isInternalVolumeAtPath(path);
}
