#pragma once
// MWStorageManager knows every kind of storage by its two-letter id and
// starts browses on them: one to pick a notebook to open, one to pick the
// folder a notebook goes to. Storages call back into it when they want pages
// shown or a notebook opened by path.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/PellaryNS/Export+Import/StorageBrowser/MWBrowserServices.h"
#include "common/PellaryNS/Export+Import/StorageBrowser/MWOpenedNotebooksExplorer.h"
#include "common/PellaryNS/Export+Import/StorageBrowser/MWStorage.h"
#include "common/PellaryNS/Export+Import/StorageBrowser/MWVCExploreStorage.h"

class MWStorageManager : public MWStorageDelegate, public std::enable_shared_from_this<MWStorageManager> {
public:
    using Storages = std::shared_ptr<std::vector<MWStoragePtr>>;

    // Registers the shared instance of every storage kind, in the order the
    // model lists them, and becomes each one's delegate.
    static std::shared_ptr<MWStorageManager> newWithStorages(Storages storages,
                                                             MWBrowserEnvironment environment);

    const std::vector<MWStoragePtr>& storages() const { return *storages_; }
    const std::map<std::string, MWStoragePtr>& dict() const { return dict_; }

    // Browse to open a notebook (export false) or to choose a folder with no
    // one to tell (true).
    void showFileBrowserForStorage(const MWStoragePtr& storage, bool toExport,
                                   const std::string& notebookName);
    // Browse to choose a folder for the named notebook; the delegate gets
    // the folder or the failure.
    void showFileBrowserForStorageFolderSelection(const MWStoragePtr& storage,
                                                  const std::string& notebookName,
                                                  const std::shared_ptr<MWFolderSelectorDelegate>& delegate);

    void onStorageShowVCs(const MWStoragePtr& storage,
                          const std::vector<MWViewControllerPtr>& pages) override;
    void onStorageOpenNotebookAtPath(const MWStoragePtr& storage, const std::string& path) override;

    // The chain of explorers of a browse over the session's explorer,
    // innermost first: open-notebook marks, product container, product
    // package, zip, OneNote, .onepkg. Answers the outermost.
    static KRTreeIter explorerChain(const KRTreeIter& sessionExplorer,
                                    const MWOpenedNotebooksExplorer::Notebooks& opened);
    // Builds and shows the first page of a browse (throws what building
    // raises).
    std::shared_ptr<MWVCExploreStorage> showFileBrowser(
        const MWStoragePtr& storage, bool toExport, const std::string& notebookName,
        const KRSyncStorageSessionPtr& session, const std::shared_ptr<MWFolderSelectorDelegate>& delegate);

private:
    MWStorageManager(Storages storages, MWBrowserEnvironment environment);
    void start(const MWStoragePtr& storage, bool toExport, const std::string& notebookName,
               const std::shared_ptr<MWFolderSelectorDelegate>& delegate);
    void fail(const std::string& description, const std::shared_ptr<MWFolderSelectorDelegate>& delegate);
    MWSelectBlock selectBlock(const MWStoragePtr& storage, const KRTreeIter& root,
                              const std::string& notebookName, const KRSyncStorageSessionPtr& session,
                              bool toExport);

    Storages storages_;
    std::map<std::string, MWStoragePtr> dict_;
    MWBrowserEnvironment env_;
};
