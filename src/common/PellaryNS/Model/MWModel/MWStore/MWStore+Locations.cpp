// Notebooks at locations of the user's choice, the user-guide notebook, the
// reserved inbox name, and lookups by the external path of a table of
// contents.

#include <chrono>
#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWOneNoteFileMonitor.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/ImportedNotebookDataAccess.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/addin/format/MWArchive.h"
#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;

namespace {

std::string lastComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    return fs::path(trimmed).filename().string();
}

std::string parentOf(const std::string& path) {
    return fs::path(path).parent_path().string();
}

// A "file://" address becomes a plain path; percent escapes are decoded.
std::string plainPath(const std::string& external) {
    if (external.rfind("file://", 0) != 0) return external;
    const std::string rest = external.substr(7);
    return UtilsNS::stringByURLPercentRemovingUsingUTF8(rest).value_or(rest);
}

}  // namespace

bool MWStore::checkOpenSystemReserved(const std::string& name) {
    if (!isInbox(name)) return true;
    MWAlerts::showWarningAlert("Couldn't Open Notebook",
                               "The notebook name \u201cInbox\u201d is reserved for system use and cannot be "
                               "opened as a regular notebook.\nPlease choose a different notebook to open.");
    return false;
}

bool MWStore::_checkNotebookOpened(const std::string& name) const {
    if (!findNotebookWithShortName(name)) return false;
    MWAlerts::showWarningAlert("Couldn't Create/Open Notebook",
                               "Notebook with this name is already opened in the app.");
    return true;
}

void MWStore::_adjustNotebookNameIfDuplicates(std::string& name) const {
    while (findNotebookWithShortName(name)) name += " copy";
}

MWFormatPtr MWStore::notebookFormatForPath(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return MWPellary::formatForDirAtPath(path);
    return MWOneNote::Format();
}

std::string MWStore::notebookLocalPathForExternalPath(const std::string& externalPath,
                                                      const std::string& storageType) const {
    if (MWStorageTypeConst::isInternalVolumeAtPath(parentOf(externalPath), storageType)) {
        if (MWOneNote::Format()->traits()->isPathToSection(externalPath) ||
            MWPellary::Format()->traits()->isPathToSection(externalPath))
            // A single section opened from a local folder lands in the inbox
            // notebook of its format.
            return (fs::path(storeFolder_) /
                    _getInboxNotebookNameForFormat(MWPellary::formatForFileAtPath(externalPath)))
                .string();
        return externalPath;
    }
    return (fs::path(storeFolder_) / lastComponent(externalPath)).string();
}

std::optional<MWStore::NotebookResult> MWStore::createNewNotebookWithExternalPath(
    const std::string& externalPath, const std::string& storageType, uint32_t color) {
    const std::string target = plainPath(externalPath);
    const std::string name = lastComponent(target);
    if (findNotebookWithShortName(name)) {
        MWAlerts::showWarningAlert("Couldn't Create Notebook",
                                   "Notebook with this name is already opened in the app.");
        return std::nullopt;
    }
    // The name may become a folder of the store: nothing that leaves it.
    if (!UtilsNS::isSafeForCoreData(name) || name.empty() || name == "." || name == "..") {
        MWAlerts::showWarningAlert("Couldn't Create Notebook", "Please try another name.");
        return std::nullopt;
    }
    if (color == 0xFFFFFFFF) color = kDefaultNotebookColor;
    NotebookResult outcome;
    const bool ok = doExecAndDisplayError([&] {
        const std::string local = notebookLocalPathForExternalPath(target, storageType);
        std::error_code error;
        fs::create_directories(local, error);
        if (error) throw KRException("Unable to create notebook folder: " + error.message());
        if (storageType == MWStorageTypeConst::LocalFS()) {
            fs::create_directories(target, error);
            if (error) throw KRException("Unable to create notebook folder: " + error.message());
        }
        auto record = MWImportedNotebookDTO::forLocalPath(local, storageType);
        record.externalPathNormalized = target;
        if (records_ && !records_->fetchImportedNotebookWithLocalPath(local))
            records_->createImportedNotebook(record);
        auto notebook = makeNotebook(local, &record);
        notebook->setExternalPath(target);
        notebook->setFileIdentityGuid(KRUUID());
        notebook->setKRColor(color);
        dataModel_->addNotebook(notebook, true);
        notebook->write();
        notebook->readFromFS();
        notebook->announceReadonlyState();
        outcome.result = notebook;
    });
    outcome.isErrorOccurred = !ok;
    if (!ok) outcome.result.reset();
    return outcome;
}

std::shared_ptr<MWNotebook> MWStore::createNotebookInCacheUsingDTO(const MWImportedNotebookDTO& record) {
    const std::string local = record.localPathFull();
    if (_checkNotebookOpened(lastComponent(local))) return nullptr;
    if (records_ && !records_->fetchImportedNotebookWithLocalPath(local))
        records_->createImportedNotebook(record);
    std::shared_ptr<MWNotebook> notebook;
    performAndWait([&] {
        std::error_code error;
        fs::create_directories(local, error);
        if (error) throw KRException("Unable to create notebook folder: " + error.message());
        notebook = makeNotebook(local, &record);
        notebook->setExternalPath(record.externalPathNormalized);
        notebook->setFileIdentityGuid(KRUUID());
        dataModel_->addNotebook(notebook, true);
    });
    return notebook;
}

void MWStore::importUserGuideFromPath(const std::string& archivePath) {
    if (archivePath.empty()) return;
    const std::string base = fs::path(archivePath).stem().string();
    std::string name = base;
    _adjustNotebookNameIfDuplicates(name);
    std::error_code error;
    // A folder of that name that is no open notebook is not merged into.
    while (fs::exists(fs::path(storeFolder_) / name, error)) name += " copy";
    // The name becomes a folder of the store.
    if (auto refused = validateChildName(name, "Notebook")) {
        MWModelLog(1, "Failed to extract quick start guide from " + archivePath + ": " + refused->domain());
        return;
    }
    const std::string target = (fs::path(storeFolder_) / name).string();

    const std::string work = (fs::temp_directory_path(error) / UtilsNS::newGuidString()).string();
    fs::create_directories(work, error);
    bool unpacked = false;
    try {
        unpacked = !error && MWZipHelper::unzipFileAtPath(archivePath, work);
    } catch (const std::exception& e) {
        MWModelLog(1, e.what());
    }
    if (!unpacked) {
        // Nothing is made in the store folder, so no empty notebook turns up
        // at the next start.
        MWModelLog(2, "Failed to extract quick start guide from " + archivePath);
        fs::remove_all(work, error);
        return;
    }
    fs::create_directories(target, error);
    if (error) {
        MWModelLog(1, "Unable to create notebook folder " + target + ": " + error.message());
        fs::remove_all(work, error);
        return;
    }
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(work, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    if (!error && !entries.empty()) {
        // An archive that holds one folder named like itself gives that
        // folder's contents.
        fs::path from = work;
        if (fs::is_directory(entries.front()) && entries.front().filename() == base) from = entries.front();
        std::vector<fs::path> items;
        for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error))
            items.push_back(it->path());
        for (const auto& item : items) {
            std::error_code moved;
            const fs::path to = fs::path(target) / item.filename();
            fs::rename(item, to, moved);
            // The temporary folder may lie on another file system.
            if (moved) fs::copy(item, to, fs::copy_options::recursive, moved);
            if (moved) MWModelLog(1, "Unable to move " + item.string() + ": " + moved.message());
        }
    }
    fs::remove_all(work, error);

    auto record = MWImportedNotebookDTO::forLocalPath(target, MWStorageTypeConst::None());
    record.externalPathNormalized = archivePath;
    if (records_ && !records_->fetchImportedNotebookWithLocalPath(target))
        records_->createImportedNotebook(record);
    const bool opened = doExecAndDisplayError([&] {
        auto notebook = makeNotebook(target, &record);
        notebook->setExternalPath(archivePath);
        notebook->setFileIdentityGuid(KRUUID());
        dataModel_->addNotebook(notebook, true);
        notebook->readFromFS();
        notebook->announceReadonlyState();
    });
    if (opened) MWModelLog(2, "Successfully imported quick start guide: " + name);
}

std::shared_ptr<MWNotebook> MWStore::findNotebookWithExternalTocPath(const std::string& tocPath) const {
    const std::string folder = parentOf(tocPath);
    for (const auto& notebook : notebooks())
        if (notebook->externalPath() == folder) return notebook;
    return nullptr;
}

std::shared_ptr<MWSectionGroup> MWStore::findSectionGroupWithExternalTocPath(
    const std::string& tocPath) const {
    const std::string folder = parentOf(tocPath);
    for (const auto& notebook : notebooks()) {
        const std::string external = notebook->externalPath();
        // Whole path components only: "/a/Notes" holds nothing of "/a/Notes 2".
        if (external.empty() || (folder != external && !UtilsNS::pathIsInFolder(folder, external))) continue;
        // The first notebook whose location contains the folder decides.
        for (const auto& group : notebook->allSectionGroups()) {
            const std::string inside = group->pathInNotebook();
            const std::string groupExternal = inside.empty() ? external : external + "/" + inside;
            if (groupExternal == folder) return group;
        }
        return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------- monitor and hooks

std::shared_ptr<MWOneNoteFileMonitor> MWStore::fileMonitor() {
    std::lock_guard<std::mutex> guard(hooksLock_);
    if (!fileMonitor_) fileMonitor_ = std::make_shared<MWOneNoteFileMonitor>(modelRoot());
    return fileMonitor_;
}

MWStore::SectionUpdateHook MWStore::onBeforeSectionUpdate() const {
    std::lock_guard<std::mutex> guard(hooksLock_);
    return onBeforeSectionUpdate_;
}

void MWStore::setOnBeforeSectionUpdate(SectionUpdateHook hook) {
    std::lock_guard<std::mutex> guard(hooksLock_);
    onBeforeSectionUpdate_ = std::move(hook);
}

void MWStore::setOnNewNotebook(NotebookHook hook) {
    std::lock_guard<std::mutex> guard(hooksLock_);
    onNewNotebook_ = std::move(hook);
}
