#include "common/PellaryNS/Export+Import/StorageBrowser/MWStorageManager.h"

#include <set>

#include "common/addin/format/MWFormat.h"
#include "common/addin/format/MWStorageExplorer.h"
#include "platform/Bundle.h"
#include "shared/UtilsNS/NS/KRString.h"
#include "shared/UtilsNS/Tree/KRTreeWalker.h"

namespace {

std::string nameOf(const KRTreeIter& iter) {
    const KRTreeNodePtr node = iter ? iter->node() : nullptr;
    if (node && node->name()) return *node->name();
    return iter ? UtilsNS::pathFileName(KRTreePathOf(*iter)) : std::string();
}

KRError browseError(const std::string& description) {
    const std::string identifier = Platform::bundleIdentifier();
    return KRError(identifier.empty() ? "app" : identifier, 0, description);
}

}  // namespace

std::shared_ptr<MWStorageManager> MWStorageManager::newWithStorages(Storages storages,
                                                                    MWBrowserEnvironment environment) {
    std::shared_ptr<MWStorageManager> manager(
        new MWStorageManager(std::move(storages), std::move(environment)));
    for (const auto& storage : *manager->storages_) storage->setDelegate(manager);
    return manager;
}

MWStorageManager::MWStorageManager(Storages storages, MWBrowserEnvironment environment)
    : storages_(storages ? std::move(storages) : std::make_shared<std::vector<MWStoragePtr>>()),
      env_(std::move(environment)) {
    if (!env_.scheduler) env_.scheduler = MWBrowserScheduler::standard();
    for (const auto& storage : {MWAppleCloud::Storage(), MWDropBox::Storage(), MWBox::Storage(),
                                MWSkyDrive::Storage(), MWSharePoint::Storage(), MWOffice365::Storage(),
                                MWOnlineSP::Storage(), MWWebDAV::Storage(), MWFileSystem::Storage()}) {
        storages_->push_back(storage);
        dict_[storage->sid()] = storage;
    }
}

void MWStorageManager::showFileBrowserForStorage(const MWStoragePtr& storage, bool toExport,
                                                 const std::string& notebookName) {
    start(storage, toExport, notebookName, nullptr);
}

void MWStorageManager::showFileBrowserForStorageFolderSelection(
    const MWStoragePtr& storage, const std::string& notebookName,
    const std::shared_ptr<MWFolderSelectorDelegate>& delegate) {
    start(storage, true, notebookName, delegate);
}

void MWStorageManager::fail(const std::string& description,
                            const std::shared_ptr<MWFolderSelectorDelegate>& delegate) {
    auto env = env_;
    env_.scheduler->backgroundAfter(1.0, [env, description, delegate] {
        env.scheduler->main([env, description, delegate] {
            if (auto shell = env.shell.lock()) shell->showWarning("", description);
            if (delegate) delegate->didErrorOccurred(description);
        });
    });
}

void MWStorageManager::start(const MWStoragePtr& storage, bool toExport, const std::string& notebookName,
                             const std::shared_ptr<MWFolderSelectorDelegate>& delegate) {
    auto self = shared_from_this();
    try {
        storage->makeSessionAndHandleResult(
            [self, storage, toExport, notebookName, delegate](const KRSyncStorageSessionPtr& session,
                                                              const std::optional<KRError>& error) {
                if (!session) {
                    self->fail(error ? error->localizedDescription() : "Unknown error occured.", delegate);
                    return;
                }
                self->env_.scheduler->main([self, storage, toExport, notebookName, session, delegate] {
                    try {
                        self->showFileBrowser(storage, toExport, notebookName, session, delegate);
                    } catch (const std::exception& e) {
                        self->fail(e.what(), delegate);
                    }
                });
            });
    } catch (const std::exception& e) {
        fail(e.what(), delegate);
    }
}

KRTreeIter MWStorageManager::explorerChain(const KRTreeIter& sessionExplorer,
                                           const MWOpenedNotebooksExplorer::Notebooks& opened) {
    KRTreeIter chain = MWOpenedNotebooksExplorer::newWithTarget(sessionExplorer, opened);
    chain = std::make_shared<MWPellaryStorageExplorer>(chain);
    chain = std::make_shared<MWPellPkgExplorer>(chain);
    chain = std::make_shared<MWZipExplorer>(chain);
    chain = std::make_shared<MWOneNoteStorageExplorer>(chain);
    chain = std::make_shared<MWOnePkgExplorer>(chain);
    return chain;
}

std::shared_ptr<MWVCExploreStorage> MWStorageManager::showFileBrowser(
    const MWStoragePtr& storage, bool toExport, const std::string& notebookName,
    const KRSyncStorageSessionPtr& session, const std::shared_ptr<MWFolderSelectorDelegate>& delegate) {
    const auto opened = env_.syncService->getNotebooksForStorage(storage);
    const KRTreeIter root = explorerChain(session->explorerForMode(toExport ? 0 : 1), opened);
    if (!root) throw KRException("The storage has no explorer.");
    auto block = selectBlock(storage, root, notebookName, session, toExport);

    auto page =
        MWVCExploreStorage::newWithSession(session, KRTreeIterator::End(), {root}, delegate, block, env_);
    page->isStub = true;
    page->isExport = toExport;
    page->title = storage->name();
    page->loadView();
    page->titleHidden = storage->kind() == MWStorage::Kind::SkyDrive;
    page->titleText = storage->name();
    page->logoHidden = !page->titleHidden;
    page->logo = storage->logo();
    page->updateLabels();
    page->closeHandler = [] {};

    const auto shellPtr = env_.shell.lock();
    if (!shellPtr) throw KRException("The storage browser has no window to show its pages in.");
    auto& shell = *shellPtr;
    if (shell.hasNavigationStack()) {
        const bool stacked =
            storage->kind() == MWStorage::Kind::SharePoint || storage->kind() == MWStorage::Kind::WebDAV;
        if (stacked)
            shell.push(page, true);
        else
            shell.setOnly(page, true);
    } else {
        std::weak_ptr<MWBrowserShell> weakShell = shellPtr;
        env_.scheduler->mainAfter(0.1, [weakShell, page] {
            if (auto shell = weakShell.lock()) shell->showVCs({page});
        });
    }
    return page;
}

MWSelectBlock MWStorageManager::selectBlock(const MWStoragePtr& storage, const KRTreeIter& root,
                                            const std::string& notebookName,
                                            const KRSyncStorageSessionPtr& session, bool toExport) {
    MWBrowserEnvironment env = env_;
    return [env, storage, root, notebookName, session, toExport](
               const std::shared_ptr<MWVCExploreStorage>& page, const KRTreeIter& parent,
               const KRTreeIter& entry, const std::shared_ptr<MWFolderSelectorDelegate>& delegate,
               MWSelectCompletion completion) {
        const KRTreeNodePtr node = entry ? entry->node() : nullptr;
        const bool placeholder = !parent || parent->isEnd();
        const bool isFolder = node && node->isDir() != 0;

        if (!placeholder && !isFolder) {
            if (toExport) return completion(std::nullopt, std::nullopt);
            const auto* item = dynamic_cast<const MWStorageNode*>(node.get());
            const bool isNotebook = item && item->isNotebook;
            const std::string name = nameOf(entry);
            if (isNotebook) {
                if (name.empty() || !env.model->checkOpenSystemReserved(name))
                    return completion(std::nullopt, std::nullopt);
                if (env.model->findNotebookWithShortName(name)) {
                    if (auto shell = env.shell.lock())
                        shell->showWarning("", "Notebook with this name is already opened in the app.");
                    return completion(std::nullopt, std::nullopt);
                }
            }
            const std::string path = KRTreePathOf(*entry);
            const auto handler = item ? item->handler : nullptr;
            env.scheduler->background([env, storage, path, isNotebook, name, handler, page, completion] {
                env.syncService->startSyncAt(path, storage->sid(), isNotebook, name, handler);
                env.scheduler->main([env, page, completion] {
                    if (auto shell = env.shell.lock()) shell->closeDialog(page);
                    completion(std::nullopt, std::nullopt);
                });
            });
            return;
        }

        // Listing, in the background.
        env.scheduler->background([env, root, entry, parent, page, delegate, completion, notebookName,
                                   session, toExport] {
            std::vector<KRTreeIter> children;
            std::vector<std::string> names;
            std::optional<std::string> raised;
            try {
                auto strategy = static_cast<const MWStorageExplorer&>(*root).stgategyWithStrategy(nullptr);
                if (auto* explore = dynamic_cast<MWExploreStrategy*>(strategy.get()))
                    explore->setEnableUnknowns(toExport);
                KRTreeChildWalker walker(entry->copy(), strategy);
                // An entry that several stages accept (a folder is also an
                // unknown entry in export mode) is listed once.
                std::set<std::string> seen;
                for (const KRTreeIter& child : walker) {
                    if (!seen.insert(KRTreePathOf(*child)).second) continue;
                    children.push_back(child);
                    names.push_back(nameOf(child));
                }
            } catch (const std::exception& e) {
                raised = e.what();
            } catch (...) {
                raised = "";
            }

            const bool ownFolder = toExport && entry == parent;
            env.scheduler->main([env, root, entry, page, delegate, completion, notebookName, session,
                                 children, names, raised, ownFolder, toExport] {
                if (ownFolder && !raised) {
                    for (const std::string& name : names)
                        if (name == notebookName) {
                            if (auto shell = env.shell.lock())
                                shell->showWarning("", "This notebook already exists");
                            return completion(std::nullopt, std::nullopt);
                        }
                    const bool atRoot = entry->isEqual(*root) || KRTreePathOf(*entry).empty();
                    if (delegate)
                        delegate->didSelectStorageFolder(atRoot ? session->rootPath() : KRTreePathOf(*entry));
                    if (auto shell = env.shell.lock()) shell->closeDialog(page);
                    return completion(std::nullopt, std::nullopt);
                }
                if (raised)
                    return completion(children,
                                      browseError("Unable to import notebooks.\n" +
                                                  (raised->empty() ? "Unknown error occured." : *raised)));
                if (!toExport && children.empty())
                    return completion(children, browseError("No notebooks available"));
                completion(children, std::nullopt);
            });
        });
    };
}

void MWStorageManager::onStorageShowVCs(const MWStoragePtr& storage,
                                        const std::vector<MWViewControllerPtr>& pages) {
    (void)storage;
    if (auto shell = env_.shell.lock()) shell->showVCs(pages);
}

void MWStorageManager::onStorageOpenNotebookAtPath(const MWStoragePtr& storage, const std::string& path) {
    const std::string shortName = UtilsNS::pathFileName(path);
    if (env_.model->findNotebookWithShortName(shortName)) {
        std::weak_ptr<MWBrowserShell> weakShell = env_.shell;
        env_.scheduler->main([weakShell] {
            if (auto shell = weakShell.lock())
                shell->showWarning("Couldn't Open Notebook",
                                   "Notebook with this name is already opened in the app.");
        });
        return;
    }
    const std::string name = UtilsNS::stringByURLPercentRemovingUsingUTF8(shortName).value_or(shortName);
    env_.syncService->startSyncAt(path, storage->sid(), true, name, MWPellary::formatForDirAtPath(path));
}
