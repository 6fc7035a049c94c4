#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "common/PellaryNS/Model/MWModel/MWConcurrentFileManagerDelegate.h"
#include "common/PellaryNS/Model/MWModel/MWNotebook.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSectionSecurity.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/ImportedNotebookDataAccess.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace fs = std::filesystem;

namespace {

// The hierarchy cache's part in the notebook records, until the cache proper
// replaces it.
class RecordsCache : public HierarchyCache {
public:
    explicit RecordsCache(std::shared_ptr<ImportedNotebookDataAccess> records)
        : records_(std::move(records)) {}
    void cacheImportedNotebookAsLocal(const std::string& path) override {
        records_->createImportedNotebook(
            MWImportedNotebookDTO::forLocalPath(path, MWStorageTypeConst::None()));
    }
    void removeImportedNotebook(const std::string& path) override { records_->removeImportedNotebook(path); }

private:
    std::shared_ptr<ImportedNotebookDataAccess> records_;
};

}  // namespace

MWStore::MWStore(std::shared_ptr<DataModel> dataModel, std::shared_ptr<ImportedNotebookDataAccess> records)
    : MWModelObjectBase(nullptr),
      dataModel_(dataModel ? std::move(dataModel) : std::make_shared<DataModel>()),
      records_(std::move(records)),
      storeFolder_(MWPathConst::toVaultmere()),
      thread_(KRThread::start(kThreadName)) {
    if (records_) dataModel_->setCacheManager(std::make_shared<RecordsCache>(records_));
    // Conflicted copies the folder monitor finds are merged here, where sections are written.
    MWModelFileManager::setDefaultMergeThread(thread_);
    // A conflicted copy of an open protected section merges with the key
    // the section was unlocked with.
    MWModelFileManager::setSecurityContextForPath([](const std::string& path) {
        if (auto context = MWSecurityContextCache::cachedSecurityContext(path)) return context;
        return MWSecurityContextCache::cachedSecurityContext(UtilsNS::normalizeByDefault(path));
    });
}

MWStore::~MWStore() {
    if (thread_) {
        thread_->stop();
        if (!thread_->isCurrent()) thread_->waitUntilFinished();
    }
}

std::shared_ptr<MWStore> MWStore::create(std::shared_ptr<DataModel> dataModel,
                                         std::shared_ptr<ImportedNotebookDataAccess> records) {
    return std::make_shared<MWStore>(std::move(dataModel), std::move(records));
}

std::shared_ptr<MWStore> MWStore::modelRoot() {
    return std::static_pointer_cast<MWStore>(shared_from_this());
}

std::shared_ptr<HierarchyCache> MWStore::cacheManager() {
    return dataModel_->cacheManager();
}

std::vector<std::shared_ptr<MWNotebook>> MWStore::notebooks() const {
    return dataModel_->notebooks();
}

std::vector<std::shared_ptr<MWTocItem>> MWStore::allTocItems() const {
    std::vector<std::shared_ptr<MWTocItem>> all;
    const auto list = notebooks();
    for (const auto& notebook : list) all.push_back(notebook);
    for (const auto& notebook : list) {
        for (const auto& group : notebook->allSectionGroups()) all.push_back(group);
        for (const auto& section : notebook->allSections()) all.push_back(section);
    }
    return all;
}

void MWStore::performAndWait(const std::function<void()>& work) {
    if (thread_->isCurrent()) {
        work();
        return;
    }
    std::exception_ptr failure;
    thread_->performAction(
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        true);
    if (failure) std::rethrow_exception(failure);
}

std::shared_ptr<MWNotebook> MWStore::openNotebookAtPath(const std::string& folder) {
    std::shared_ptr<MWNotebook> notebook;
    performAndWait([&] {
        auto format = MWPellary::formatForDirAtPath(folder);
        auto manager = MWModelFileManager::newWithMonitoredPath(folder, format);
        notebook = MWNotebook::newWithParentAndFileManager(shared_from_this(), manager);
        notebook->setPath(folder);
        notebook->setDelegateFM(std::make_shared<MWFileMonitorDelegate>(fileMonitor()));
        manager->setMonitor(true);
        dataModel_->addNotebook(notebook, false);
        try {
            notebook->readFromFS();
        } catch (...) {
            dataModel_->removeNotebook(notebook);
            notebook->setDeleted();
            throw;
        }
        notebook->announceReadonlyState();
    });
    return notebook;
}

// ---------------------------------------------------------------- records

std::shared_ptr<MWNotebook> MWStore::makeNotebook(const std::string& folder,
                                                  const MWImportedNotebookDTO* record) {
    auto format = MWPellary::formatForDirAtPath(folder);
    auto manager = MWModelFileManager::newWithMonitoredPath(folder, format);
    auto notebook = MWNotebook::newWithParentAndFileManager(shared_from_this(), manager);
    notebook->setPath(folder);
    notebook->setDelegateFM(std::make_shared<MWFileMonitorDelegate>(fileMonitor()));
    manager->setMonitor(true);
    if (record) {
        notebook->setExternalPath(record->externalPathNormalized.empty() ? folder
                                                                         : record->externalPathNormalized);
        notebook->setStorageType(record->storageType);
        if (record->isReadonly) notebook->setIsReadonly(true);
    }
    NotebookHook hook;
    {
        std::lock_guard<std::mutex> guard(hooksLock_);
        hook = onNewNotebook_;
    }
    if (hook) hook(notebook);
    return notebook;
}

std::vector<MWImportedNotebookDTO> MWStore::_validateNotebookList() {
    std::vector<MWImportedNotebookDTO> kept;
    for (auto& r : records_->fetchImportedNotebooks())
        if (r.isOneNoteFormat()) kept.push_back(r);
    bool added = false;
    std::error_code error;
    std::vector<std::string> onDisk;
    for (fs::directory_iterator it(storeFolder_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = UtilsNS::normalizeByDefault(it->path().filename().string());
        if (name == "__MACOSX" || name == ".DS_Store") continue;
        onDisk.push_back((fs::path(storeFolder_) / name).string());
    }
    std::sort(onDisk.begin(), onDisk.end());
    for (const auto& path : onDisk) {
        if (std::any_of(kept.begin(), kept.end(), [&](const auto& r) { return r.localPathFull() == path; }))
            continue;
        cacheManager()->cacheImportedNotebookAsLocal(path);
        MWModelLog(
            2, "MWStore._validateNotebookList: notebook found on disk is absent in db. adding it to db [" +
                   path + "]");
        added = true;
    }
    if (added) {
        kept.clear();
        for (auto& r : records_->fetchImportedNotebooks())
            if (r.isOneNoteFormat()) kept.push_back(r);
    }
    for (const auto& r : kept) {
        const std::string local = r.localPathFull();
        if (!fs::is_directory(local, error) && UtilsNS::pathIsInFolder(local, storeFolder_)) {
            MWModelLog(
                2,
                "MWStore._validateNotebookList: deleting orphaned notebook from DB because its folder not "
                "found [" +
                    local + "]");
            cacheManager()->removeImportedNotebook(local);
            cacheManager()->removeSectionGroup(local);
        }
    }
    return kept;
}

std::shared_ptr<MWNotebook> MWStore::_addNotebookUsingDTO(const MWImportedNotebookDTO& record) {
    const std::string local = record.localPathFull();
    std::error_code error;
    if (!fs::is_directory(local, error)) return nullptr;
    if (!UtilsNS::isSafeForCoreData(fs::path(local).filename().string()))
        throw KRException("Unable to open notebook. Please change it's name.");
    for (const auto& notebook : notebooks())
        if (notebook->path() == local) return nullptr;
    auto notebook = makeNotebook(local, &record);
    dataModel_->addNotebook(notebook, true);
    return notebook;
}

void MWStore::readFromCacheIntoNotebooks() {
    const auto start = std::chrono::steady_clock::now();
    performAndWait([&] {
        setTocCachingEnabled(true);
        for (const auto& record : _validateNotebookList()) {
            try {
                _addNotebookUsingDTO(record);
            } catch (const std::exception& e) {
                MWModelLog(1, "Unable to read notebook at path: " + record.localPathFull() +
                                  " with error: " + e.what());
            }
        }
        for (const auto& notebook : notebooks()) {
            MWModelLog(
                2, "MWStore.readNotebooksFromCache: reading notebook [" + notebook->name() + "] from cache");
            notebook->readFromCache();
            notebook->announceReadonlyState();
        }
        setTocCachingEnabled(false);
        for (const auto& notebook : notebooks()) {
            notebook->discardTocDataCached();
            for (const auto& group : notebook->allSectionGroups()) group->discardTocDataCached();
        }
    });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    MWModelLog(2, "CACHE LOAD TIME: " + std::to_string(took.count()));
}

std::shared_ptr<MWNotebook> MWStore::createNotebookInCacheWithName(const std::string& name) {
    // The name becomes a folder of the store: the naming rules keep it
    // inside (no "/", no "..").
    if (auto error = validateChildName(name, "Notebook")) throw KRException(error->domain());
    if (!records_) throw KRException("No notebook records");
    const std::string folder = (fs::path(storeFolder_) / name).string();
    std::shared_ptr<MWNotebook> notebook;
    performAndWait([&] {
        if (findNotebookWithShortName(name))
            throw KRException("Notebook with this name is already opened in the app.");
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) throw KRException("Unable to create notebook folder: " + error.message());
        auto record = MWImportedNotebookDTO::forLocalPath(folder, MWStorageTypeConst::None());
        if (!records_->fetchImportedNotebookWithLocalPath(folder)) records_->createImportedNotebook(record);
        notebook = makeNotebook(folder, &record);
        notebook->setExternalPath(record.externalPathNormalized);
        notebook->setFileIdentityGuid(KRUUID());
        notebook->setKRColor(kDefaultNotebookColor);
        dataModel_->addNotebook(notebook, true);
        notebook->readFromFS();
    });
    return notebook;
}

std::shared_ptr<MWNotebook> MWStore::openNotebookUsingDTO(const MWImportedNotebookDTO& record) {
    const std::string local = record.localPathFull();
    if (_checkNotebookOpened(fs::path(local).filename().string())) return nullptr;
    if (records_ && !records_->fetchImportedNotebookWithLocalPath(local))
        records_->createImportedNotebook(record);
    std::shared_ptr<MWNotebook> notebook;
    performAndWait([&] {
        notebook = makeNotebook(local, &record);
        dataModel_->addNotebook(notebook, false);
        const auto start = std::chrono::steady_clock::now();
        notebook->readFromFS();
        notebook->announceReadonlyState();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        MWModelLog(2, "NOTEBOOK OPEN TIME: " + std::to_string(took.count()));
    });
    return notebook;
}

std::shared_ptr<MWNotebook> MWStore::findNotebookWithShortName(const std::string& name) const {
    return findInCollectionByShortName(notebooks(), name);
}

std::string MWStore::_getInboxNotebookNameForFormat(const MWFormatPtr& format) {
    if (format && format == MWPellary::Format()) return "Inbox frmt: " + format->name();
    return "Inbox";
}

bool MWStore::isInbox(const std::string& name) {
    return MWNamesEqualCaseInsensitive(name, "Inbox");
}

std::shared_ptr<MWNotebook> MWStore::findOrCreateNotebookForSectionInFormat(const MWFormatPtr& format) {
    const std::string name = _getInboxNotebookNameForFormat(format);
    if (auto open = findNotebookWithShortName(name)) return open;
    return createNotebookInCacheWithName(name);
}

bool MWStore::changeLocationOfNotebook(const std::shared_ptr<MWNotebook>& notebook,
                                       const std::string& storageType, const std::string& externalPath) {
    std::string target = externalPath;
    if (target.rfind("file://", 0) == 0)
        target = UtilsNS::stringByURLPercentRemovingUsingUTF8(target.substr(7)).value_or(target.substr(7));
    const std::string current = notebook->path();
    const std::string currentStorage = notebook->storageType();
    auto record = records_ ? records_->fetchImportedNotebookWithLocalPath(current) : std::nullopt;
    if (notebook->externalPath() == target && record && record->storageType == storageType) return false;

    // Where the local folder goes, and whether it is copied there.
    const bool newInternal =
        MWStorageTypeConst::isInternalVolumeAtPath(fs::path(target).parent_path().string(), storageType);
    const bool inStore = UtilsNS::pathIsInFolder(current, storeFolder_);
    std::string local = current;
    bool copy = false;
    if (newInternal && (inStore || MWStorageTypeConst::isInternalVolumeAtPath(current, currentStorage))) {
        local = target;
        copy = true;
    } else if (!newInternal && !inStore) {
        local = notebookLocalPathForExternalPath(target, storageType);
        copy = true;
    }
    if (local == current) copy = false;

    return doExecAndDisplayError([&] {
        std::error_code error;
        if (storageType == MWStorageTypeConst::LocalFS() && target != local) {
            fs::create_directories(target, error);
            if (error) throw KRException("Unable to create the notebook folder: " + error.message());
        }
        if (copy) {
            // Never copied over whatever is already there.
            if (fs::exists(local, error)) throw KRException("The destination is not empty: " + local);
            fs::create_directories(fs::path(local).parent_path(), error);
            const std::string staged = local + ".moving-" + UtilsNS::newGuidString();
            fs::copy(current, staged, fs::copy_options::recursive, error);
            if (error) {
                std::error_code ignored;
                fs::remove_all(staged, ignored);
                throw KRException("Unable to copy the notebook: " + error.message());
            }
            fs::rename(staged, local, error);
            if (error) {
                std::error_code ignored;
                fs::remove_all(staged, ignored);
                throw KRException("Unable to place the notebook: " + error.message());
            }
        }
        // The record follows the copy before the old folder goes, so a
        // failure from here on leaves a notebook the next start still finds.
        if (records_) {
            if (!records_->changeNotebookExternalLocation(current, target, storageType, local, {})) {
                auto fresh = MWImportedNotebookDTO::forLocalPath(local, storageType);
                fresh.externalPathNormalized = target;
                records_->createImportedNotebook(fresh);
            }
        }
        notebook->setExternalPath(target);
        notebook->setStorageType(storageType);
        if (local != current) {
            if (auto cache = cacheManager()) cache->changeSectionFullNameCascade(current, local, {});
            // Makes the file manager of the new place, which monitors it.
            notebook->setPath(local);
            notebook->updateChildrenPathsCascade();
        }
        // Only the application's own copy goes; a folder of the user's
        // stays where it was.
        if (copy && inStore) {
            fs::remove_all(current, error);
            if (error)
                MWModelLog(1, "The old notebook folder stays: " + current + " (" + error.message() + ")");
        }
    });
}

void MWStore::regenFileGuidForOneFileAtPath(const std::string& path) {
    // Through the file manager of the notebook holding the file, so that the
    // format's write hooks see the change.
    std::shared_ptr<MWModelFileManager> manager;
    for (const auto& notebook : notebooks()) {
        const std::string folder = notebook->path();
        if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/') {
            manager = notebook->fileManager();
            break;
        }
    }
    auto facade = Korvanth::Store::facade(path, manager, nullptr);
    if (!facade) throw KRException("Not a notebook file: " + path);
    MWStampFileHeader(*facade, KRUUID(), std::nullopt);
}
