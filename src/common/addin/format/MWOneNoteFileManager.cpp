#include "common/addin/format/MWOneNoteFileManager.h"

#include <filesystem>
#include <fstream>

#include "shared/MS/ONE/Utils/Merge/SectionMerge.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionIds.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"
#include "shared/UtilsNS/Log/PYLogEntry.h"
#include "shared/UtilsNS/Log/PYLogMain.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace fs = std::filesystem;
using namespace Korvanth;

namespace {

constexpr char kProject[] = "AF_OneNoteNS_OSX";

void logLine(int level, const std::string& message, const char* function = __builtin_FUNCTION()) {
    PYLogMain::Shared().passEntry(PYLogEntry::newInProjectCalled(kProject, __FILE__, function, __LINE__,
                                                                 level, {}, [message] { return message; }));
}

struct Hooks {
    std::mutex lock;
    MWOneNoteFileManager::SecurityContextForPath security;
    MWOneNoteFileManager::MergeEvent event;
    std::weak_ptr<KRThread> mergeThread;
};

Hooks& hooks() {
    static Hooks shared;
    return shared;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

uint64_t sizeOf(const std::string& path) {
    std::error_code error;
    const uint64_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

bool isFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

const FileOpenMode kRead = FileOpenModeRead | FileOpenModeBinary;
const FileOpenMode kUpdate = FileOpenModeRead | FileOpenModeWrite | FileOpenModeBinary;

}  // namespace

MWOneNoteFileManager::MWOneNoteFileManager(std::optional<std::string> monitoredPath,
                                           std::shared_ptr<KRFSMonitor> monitor)
    : KRDirMonitoringFileManager(std::move(monitoredPath), monitor), monitor_(std::move(monitor)) {}

MWOneNoteFileManager::~MWOneNoteFileManager() = default;

std::shared_ptr<MWOneNoteFileManager> MWOneNoteFileManager::newWithMonitoredPath(
    std::optional<std::string> monitoredPath, std::shared_ptr<KRFSMonitor> monitor) {
    return std::make_shared<MWOneNoteFileManager>(std::move(monitoredPath), std::move(monitor));
}

std::shared_ptr<MWOneNoteFileManager> MWOneNoteFileManager::newWithMonitoredPath(const std::string& folder,
                                                                                 const MWFormatPtr& format) {
    return (format ? format : MWOneNote::Format())->traits()->fileManagerAtMonitoredPath(folder);
}

MWFormatPtr MWOneNoteFileManager::format() const {
    return MWOneNote::Format();
}

std::shared_ptr<KRFSMonitor> MWOneNoteFileManager::fsMonitor() const {
    return monitor_ ? monitor_ : KRFSMonitor::Daemon();
}

std::map<std::string, std::string> MWOneNoteFileManager::mergedFiles() const {
    std::lock_guard<std::mutex> guard(lock_);
    return mergedFiles_;
}

MWOneNoteFileManager::FileMerged MWOneNoteFileManager::onFileMerged() const {
    std::lock_guard<std::mutex> guard(lock_);
    return onFileMerged_;
}

void MWOneNoteFileManager::setOnFileMerged(FileMerged callback) {
    std::lock_guard<std::mutex> guard(lock_);
    onFileMerged_ = std::move(callback);
}

void MWOneNoteFileManager::setMergeThread(std::weak_ptr<KRThread> thread) {
    std::lock_guard<std::mutex> guard(lock_);
    mergeThread_ = std::move(thread);
}

void MWOneNoteFileManager::setDefaultMergeThread(std::weak_ptr<KRThread> thread) {
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().mergeThread = std::move(thread);
}

std::shared_ptr<KRThread> MWOneNoteFileManager::mergeThread() const {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (auto thread = mergeThread_.lock()) return thread;
    }
    std::lock_guard<std::mutex> guard(hooks().lock);
    return hooks().mergeThread.lock();
}

void MWOneNoteFileManager::setSecurityContextForPath(SecurityContextForPath provider) {
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().security = std::move(provider);
}

void MWOneNoteFileManager::setOnMergeEvent(MergeEvent callback) {
    std::lock_guard<std::mutex> guard(hooks().lock);
    hooks().event = std::move(callback);
}

namespace {

void mergeEvent(const std::string& name, const MWOneNoteFileManager& manager) {
    MWOneNoteFileManager::MergeEvent callback;
    {
        std::lock_guard<std::mutex> guard(hooks().lock);
        callback = hooks().event;
    }
    if (callback) callback(name, "auto", "FS", manager);
}

}  // namespace

// ---------------------------------------------------------------- added files

void MWOneNoteFileManager::setOnFSAction(FSAction action) {
    std::weak_ptr<KRFileManager> weak = weak_from_this();
    KRDirMonitoringFileManager::setOnFSAction([weak, action](const std::string& path, bool isDir,
                                                             int32_t code,
                                                             const std::optional<std::string>& extra) {
        auto self = std::static_pointer_cast<MWOneNoteFileManager>(weak.lock());
        if (self && code == KRFSActionCreated && !isDir && !extra) {
            auto thread = self->fsMonitor()->thread();
            if (thread && thread->isCurrent()) {
                self->scheduleSelfMove(path, action);
                return;
            }
        }
        if (action) action(path, isDir, code, extra);
    });
}

void MWOneNoteFileManager::scheduleSelfMove(const std::string& path, const FSAction& action) {
    std::weak_ptr<KRFileManager> weak = weak_from_this();
    KRWork work = [weak, path, action] {
        auto self = std::static_pointer_cast<MWOneNoteFileManager>(weak.lock());
        // By the time the merge thread gets to it, the file may be gone.
        if (!self || !self->exists(path)) return;
        try {
            self->moveItemAtPath(path, path);
        } catch (const std::exception& failure) {
            // The file stays where it is: whoever follows the folder must
            // still hear that it arrived.
            logLine(1, "Added file '" + path + "' left as it is: " + failure.what());
            if (action) action(path, false, KRFSActionCreated, std::nullopt);
        }
    };
    // The merge writes the section the store thread also writes: it runs
    // there, queued, so neither thread ever waits for the other.
    if (auto thread = mergeThread()) {
        thread->performAction(std::move(work), false);
    } else {
        work();
    }
}

// ---------------------------------------------------------------- helpers

bool MWOneNoteFileManager::isStoreFile(const std::string& path) const {
    // A placeholder of a file the cloud drive has not downloaded is no store.
    return traits()->isPathToFile(path) && !endsWith(path, ".icloud");
}

std::shared_ptr<MSONE::Facade> MWOneNoteFileManager::facadeFor(const std::string& path) {
    return traits()->facadeWithPath_FileManager_AndSecurityContext(path, shared_from_this(), nullptr);
}

bool MWOneNoteFileManager::plainMove(const std::string& from, const std::string& to) {
    return KRDirMonitoringFileManager::moveItemAtPath(from, to);
}

bool MWOneNoteFileManager::removeItemAtPath(const std::string& path) {
    return KRDirMonitoringFileManager::removeItemAtPath(path);
}

bool MWOneNoteFileManager::trashItemAtPath(const std::string& path, std::optional<std::string>* resulting,
                                           std::error_code& error) {
    return KRDirMonitoringFileManager::trashItemAtPath(path, resulting, error);
}

bool MWOneNoteFileManager::removeItemAtPathForced(const std::string& path) {
    try {
        return removeItemAtPath(path);
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- copy

namespace {
// The staged copies under way on this thread: stage file -> the source the
// caller gave. Stage paths are new folders, so they never clash.
thread_local std::map<std::string, std::string> stagedSources;
}  // namespace

std::optional<std::string> MWOneNoteFileManager::reportedExtra(
    const std::optional<std::string>& extra) const {
    if (extra) {
        auto it = stagedSources.find(*extra);
        if (it != stagedSources.end()) return it->second;
    }
    return extra;
}

bool MWOneNoteFileManager::copyItemAtPath(const std::string& from, const std::string& to) {
    if (from == to) return KRDirMonitoringFileManager::copyItemAtPath(from, to);

    // The header as it is before the copy: another program may be appending
    // a revision while we copy, and only what this header covers is whole.
    std::shared_ptr<MSONESTORE::Header> before;
    if (isStoreFile(from) && sizeOf(from) > 0) {
        auto facade = facadeFor(from);
        before = facade->fileStream(kRead, MSONESTORE::FileReadModeAll)->header();
    }

    const bool staged = isInside(to);
    const std::string target =
        staged ? MWPathConst::toStageDirForOperation_WithFileAtPath("OneCopy", from) : to;
    const std::string stage = UtilsNS::pathParentDir(target);
    bool result = false;
    try {
        result = KRDirMonitoringFileManager::copyItemAtPath(from, target);
        if (staged && traits()->isPathToTOC(from) && dirExistsAtPath(from + "__headers"))
            KRDirMonitoringFileManager::copyItemAtPath(from + "__headers", target + "__headers");
        const uint64_t length = before ? before->cbExpectedFileLength : 0;
        if (length != 0 && sizeOf(target) > length) {
            {
                auto facade = facadeFor(target);
                auto stream = facade->fileStream(kUpdate, MSONESTORE::FileReadModeAll);
                if (!(stream->header()->guidFile == before->guidFile))
                    throw KRException("File changed while being copied!");
                before->Write(*stream);
            }
            truncateFileAtPath_ToLength(target, length);
        }
        // Linux copies carry no immutable flag over, so there is none to clear.
        if (staged) {
            // The owner hears of a copy from the caller's source, not of the
            // stage it passed through.
            stagedSources[target] = from;
            try {
                result = moveItemAtPath(target, to);
            } catch (...) {
                stagedSources.erase(target);
                throw;
            }
            stagedSources.erase(target);
        }
    } catch (...) {
        if (staged) KRDirMonitoringFileManager::removeItemAtPath(stage);
        throw;
    }
    if (staged) KRDirMonitoringFileManager::removeItemAtPath(stage);
    return result;
}

// ---------------------------------------------------------------- merge target and same file

std::optional<std::string> MWOneNoteFileManager::resPathIfMergeFileAtPath(const std::string& from,
                                                                          const std::string& to) {
    if (!isInside(to) || !traits()->isPathToSection(from) ||
        UtilsNS::pathFileName(from) != UtilsNS::pathFileName(to))
        return std::nullopt;
    if (from != to) {
        if (UtilsNS::pathParentDir(from) == UtilsNS::pathParentDir(to)) return std::nullopt;
        if (Platform::FileManager::exists(to)) return std::nullopt;
    }
    if (!isFile(from)) return std::nullopt;

    const std::string name = traits()->sectionFromFileName(UtilsNS::pathFileName(from));
    const std::string folder = UtilsNS::pathParentDir(to);
    const auto entries = contentsOfDirectoryAtPath(folder);
    if (!entries) return std::nullopt;
    std::string best = name;
    std::optional<std::string> result;
    for (const std::string& entry : *entries) {
        if (!traits()->isPathToSection(entry)) continue;
        const std::string path = UtilsNS::stringByAppendingPathComponent(folder, entry);
        if (path == from || !isFile(path)) continue;
        const std::string candidate = traits()->sectionFromFileName(entry);
        if (candidate.size() >= best.size() || name.compare(0, candidate.size(), candidate) != 0) continue;
        if (!isFileAtPathTheSameAsOneAtPath(from, path)) continue;
        if (!MWIsConflictedCopyName(name, candidate)) {
            // A copy somebody made on purpose: both stay.
            logLine(1, "Keeping '" + UtilsNS::pathFileName(from) + "' beside '" + entry +
                           "': the same section, but not named as a conflicted copy.");
            continue;
        }
        best = candidate;
        result = path;
    }
    return result;
}

bool MWOneNoteFileManager::isFileAtPathTheSameAsOneAtPath(const std::string& a, const std::string& b) {
    try {
        const auto first = SyncState::onenoteGuidFile(attributesOfItemAtPath(a).sync);
        const auto second = SyncState::onenoteGuidFile(attributesOfItemAtPath(b).sync);
        if (first && second && *first == *second) return true;
    } catch (const std::exception&) {
        // Unreadable headers: the root object spaces decide.
    }
    try {
        auto facadeA = facadeFor(a);
        auto facadeB = facadeFor(b);
        auto streamA = MSONE::stream_inp(*facadeA);
        auto streamB = MSONE::stream_inp(*facadeB);
        const auto* rootA = streamA ? streamA->rootFN() : nullptr;
        const auto* rootB = streamB ? streamB->rootFN() : nullptr;
        if (!rootA || !rootB || !rootA->root() || !rootB->root()) return false;
        return rootA->root()->gosidRoot == rootB->root()->gosidRoot;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- move

bool MWOneNoteFileManager::moveItemAtPath(const std::string& from, const std::string& to) {
    if (const auto into = resPathIfMergeFileAtPath(from, to)) {
        try {
            mergeOnMove(from, to, *into);
            return true;
        } catch (const KRSyncMergeLockedException& locked) {
            logLine(1, "Skipping conflicted-copy merge for locked section '" + UtilsNS::pathFileName(from) +
                           "' on move — moving as-is. (" + locked.reason() + ")");
        }
    }
    const bool result = plainMove(from, to);
    repairSessionCacheCopies(to);
    return result;
}

void MWOneNoteFileManager::mergeOnMove(const std::string& from, const std::string& to,
                                       const std::string& into) {
    const std::string merged = MWPathConst::toStageDirForOperation_WithFileAtPath("MergMove", into);
    const std::string stage = UtilsNS::pathParentDir(merged);
    const std::string other = UtilsNS::stringByAppendingPathComponent(stage, UtilsNS::pathFileName(from));
    const std::string folder = monitoredPath();
    const std::string leaf = into.compare(0, folder.size(), folder) == 0 ? into.substr(folder.size()) : into;
    try {
        copyItemAtPath(from, merged);
        copyItemAtPath(into, other);
        logLine(1, "Merge '" + UtilsNS::pathFileName(into) + "' files on move.");
        mergeEvent("section_merge_started", *this);
        try {
            mergeFileAtPath(other, merged, leaf);
            // The copy goes only once the merged section reads back whole.
            auto facade = traits()->facadeWithPath_FileManager_AndSecurityContext(
                merged, KRFileManager::Shared(), nullptr);
            auto stream = MSONE::stream_inp(*facade);
            if (!stream || !stream->rootFN() || !stream->rootFN()->root())
                throw KRException("The merged section does not read back");
        } catch (const KRSyncMergeLockedException&) {
            throw;
        } catch (...) {
            mergeEvent("section_merge_failed", *this);
            logLine(1, "Failed to merge '" + UtilsNS::pathFileName(into) + "' files on move.");
            throw;
        }
        mergeEvent("section_merge_succeed", *this);
        moveItemAtPath(merged, into);
        if (!isFile(into) || sizeOf(into) == 0) throw KRException("The merged section was not put in place");
        removeItemAtPathForced(from);
        FileMerged callback;
        {
            std::lock_guard<std::mutex> guard(lock_);
            mergedFiles_[to] = into;
            callback = onFileMerged_;
        }
        if (callback) callback(to, into);
    } catch (...) {
        removeItemAtPathForced(stage);
        throw;
    }
    removeItemAtPathForced(stage);
}

void MWOneNoteFileManager::repairSessionCacheCopies(const std::string& to) {
    const std::string cache = MWPathConst::toSessionCache();
    if (!UtilsNS::pathIsInFolder(to, cache)) return;
    const std::string folder = UtilsNS::pathParentDir(to);
    if (!endsWith(folder, "." + traits()->fileExtensionForSection() + "/res")) return;
    const auto entries = contentsOfDirectoryAtPath(folder);
    if (!entries || entries->size() != 2) return;
    const std::string a = UtilsNS::stringByAppendingPathComponent(folder, (*entries)[0]);
    const std::string b = UtilsNS::stringByAppendingPathComponent(folder, (*entries)[1]);
    if (!isFileAtPathTheSameAsOneAtPath(a, b)) return;
    // Two copies of one section side by side would share every identity:
    // the one with the longer name gets its own.
    const std::string target = (*entries)[1].size() > (*entries)[0].size() ? b : a;
    auto facade = facadeFor(target);
    auto out = MSONE::stream_out(*facade);
    MSONESTORE::ids_rebuild(*out, MSONE::ids_src_section(*out));
}

// ---------------------------------------------------------------- merge

bool MWOneNoteFileManager::mergeFileAtPath(const std::string& a, const std::string& b,
                                           const std::string& leaf) {
    SecurityContextForPath provider;
    {
        std::lock_guard<std::mutex> guard(hooks().lock);
        provider = hooks().security;
    }
    const std::string section = UtilsNS::stringByAppendingPathComponent(monitoredPath(), leaf);
    auto context = provider ? provider(section) : nullptr;
    bool merged = false;
    std::optional<std::string> failure;
    try {
        // Through the shared file manager: a merge fires no write hooks.
        auto first =
            traits()->facadeWithPath_FileManager_AndSecurityContext(a, KRFileManager::Shared(), context);
        auto second =
            traits()->facadeWithPath_FileManager_AndSecurityContext(b, KRFileManager::Shared(), context);
        merged = MSONE::merge(*first, *second);
        if (!merged) failure = "Unable to merge section";
    } catch (const MSONESTORE::LockedError& locked) {
        throw KRSyncMergeLockedException(locked.what());
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "Unable to merge section";
    }
    if (failure) {
        MWMergeTrace::write("_FAIL_", traits()->sectionFromFileName(UtilsNS::pathFileName(a)), a, b);
        throw KRException(*failure);
    }
    return merged;
}

// ---------------------------------------------------------------- attributes

MWItemAttributes MWOneNoteFileManager::attributesOfItemAtPath(const std::string& path) {
    MWItemAttributes result;
    static_cast<Platform::FileAttributes&>(result) = KRFileManager::attributesOfItemAtPath(path);
    if (!isStoreFile(path) || result.isDirectory() || result.size == 0) return result;
    std::shared_ptr<MSONESTORE::Header> header;
    try {
        auto facade = facadeFor(path);
        header = facade->fileStream(kRead, MSONESTORE::FileReadModeHeader)->header();
    } catch (const KRException&) {
        throw;
    } catch (const std::exception& error) {
        throw KRException(error.what());
    }
    if (!header) throw KRException("No header in " + path);
    SyncState::setOnenoteGuidFile(result.sync, KRUUID(header->guidFile));
    SyncState::setOnenoteFileVersionGeneration(result.sync, header->nFileVersionGeneration);
    SyncState::setOnenoteExpectedFileLength(result.sync, header->cbExpectedFileLength);
    SyncState::setOnenoteTransactionsInLog(result.sync, header->cTransactionsInLog);
    return result;
}

// ---------------------------------------------------------------- restore

void MWOneNoteFileManager::restoreFileAtPath(const std::string& path, const std::string& leaf,
                                             nlohmann::json attrs) {
    if (!attrs.is_object()) attrs = nlohmann::json::object();
    // The sync stage keeps its copy three levels up: Q/st01/x/Notes.one has
    // its copy at Q/tmp/1/x/Notes.one.
    const std::string top = UtilsNS::pathParentDir(UtilsNS::pathParentDir(UtilsNS::pathParentDir(path)));
    const std::string temp = UtilsNS::stringByAppendingPathComponent(top, "tmp");
    std::optional<std::string> staged;
    if (path.size() > temp.size())
        staged = UtilsNS::stringByAppendingPathComponent(temp, path.substr(temp.size()));
    const bool fromStage = staged && isFile(*staged);
    const std::string source =
        fromStage ? *staged : UtilsNS::stringByAppendingPathComponent(monitoredPath(), leaf);

    if (fromStage && isFile(*staged + ".attrs")) {
        try {
            std::ifstream in(*staged + ".attrs");
            const nlohmann::json saved = nlohmann::json::parse(in);
            if (saved.is_object())
                for (const auto& [key, value] : saved.items()) attrs[key] = value;
        } catch (const std::exception& error) {
            logLine(1, "Saved attributes of '" + *staged + "' not read: " + error.what());
        }
    }
    if (!isFile(source)) return;

    const auto wanted = SyncState::onenoteGuidFile(attrs);
    if (!wanted) {
        logLine(2, "Alert: fileGuid nil when trying to merge");
    } else if (SyncState::onenoteGuidFile(attributesOfItemAtPath(source).sync) != wanted) {
        return;
    }
    const uint64_t length = SyncState::onenoteExpectedFileLength(attrs);
    if (length > sizeOf(source)) return;

    const std::string name = traits()->sectionFromFileName(UtilsNS::pathFileName(path));
    // What the restore overwrites is kept, so a wrong restore loses nothing.
    if (isFile(path) && path != source) MWMergeTrace::write("_RESTORE_", name, std::nullopt, path);
    if (path != source) KRDirMonitoringFileManager::copyItemAtPath(source, path);

    std::shared_ptr<MSONESTORE::Header> header;
    {
        auto facade = facadeFor(path);
        header = facade->fileStream(kUpdate, MSONESTORE::FileReadModeAll)->header();
    }
    // An unknown length (0) would cut the file to nothing.
    if (length != 0) truncateFileAtPath_ToLength(path, length);
    if (header && length != 0 &&
        (header->cTransactionsInLog != SyncState::onenoteTransactionsInLog(attrs) ||
         header->cbExpectedFileLength != length ||
         header->nFileVersionGeneration != SyncState::onenoteFileVersionGeneration(attrs))) {
        header->cTransactionsInLog = SyncState::onenoteTransactionsInLog(attrs);
        header->cbExpectedFileLength = length;
        header->nFileVersionGeneration = SyncState::onenoteFileVersionGeneration(attrs);
        auto facade = facadeFor(path);
        auto stream = facade->fileStream(kUpdate, MSONESTORE::FileReadModeHeader);
        header->Write(*stream);
    }

    if (!FSSStructureHash::compareStructureMeta(FSSStructureHash::buildStructureMeta(path),
                                                SyncState::onenoteFileHash(attrs))) {
        // Not the file the sync engine recorded: it goes from the notebook,
        // and a copy stays in the traces.
        MWMergeTrace::write("_RESTORE_", name, path, std::nullopt);
        removeItemAtPathForced(path);
    }
}
