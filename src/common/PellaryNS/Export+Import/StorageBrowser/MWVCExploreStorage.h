#pragma once
// One page of a storage browse: the entries of one storage folder, one row
// each, and what the page's controls show. This is the page's logic; the
// window that draws it binds to these fields when the user interface comes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/PellaryNS/Export+Import/StorageBrowser/MWBrowserServices.h"
#include "common/PellaryNS/Export+Import/StorageBrowser/MWStorage.h"
#include "shared/UtilsNS/Tree/KRTree.h"

class MWVCExploreStorage;

// Answers a page's request: the entries of the chosen folder, or an error,
// or neither (nothing to show).
using MWSelectCompletion =
    std::function<void(std::optional<std::vector<KRTreeIter>> list, std::optional<KRError> error)>;
// The request handler shared by all pages of one browse.
using MWSelectBlock = std::function<void(
    const std::shared_ptr<MWVCExploreStorage>& page, const KRTreeIter& parent, const KRTreeIter& entry,
    const std::shared_ptr<MWFolderSelectorDelegate>& delegate, MWSelectCompletion completion)>;

// A row of the entry list.
struct MWTVCExploreStorage {
    static constexpr char kIdentifier[] = "ExploreStorageCellView";
    std::string dateText;
    std::string text;
    std::string image;
    bool sharedLabelHidden = true;
};

// The page shown in place of a list when a request failed or found nothing.
class MWVCEmptyList : public MWViewController {
public:
    std::string message;
    bool messageHidden = true;
    bool waiting = false;
    bool retryEnabled = false;
    bool returnEnabled = false;
    bool returnHidden = false;
    std::function<void()> onRetry;
    // The Retry button.
    void retry() {
        if (onRetry) onRetry();
    }
};

class MWVCExploreStorage : public MWViewController {
public:
    MWVCExploreStorage(KRSyncStorageSessionPtr session, KRTreeIter parent, std::vector<KRTreeIter> iters,
                       std::shared_ptr<MWFolderSelectorDelegate> delegate, MWSelectBlock onSelect,
                       MWBrowserEnvironment environment);
    static std::shared_ptr<MWVCExploreStorage> newWithSession(
        KRSyncStorageSessionPtr session, KRTreeIter parent, std::vector<KRTreeIter> iters,
        std::shared_ptr<MWFolderSelectorDelegate> delegate, MWSelectBlock onSelect,
        MWBrowserEnvironment environment) {
        return std::make_shared<MWVCExploreStorage>(std::move(session), std::move(parent), std::move(iters),
                                                    std::move(delegate), std::move(onSelect),
                                                    std::move(environment));
    }

    const KRSyncStorageSessionPtr& session() const { return session_; }
    const KRTreeIter& parent() const { return parent_; }
    const std::vector<KRTreeIter>& iters() const { return iters_; }
    const std::shared_ptr<MWFolderSelectorDelegate>& folderSelectorDelegate() const { return delegate_; }
    const MWSelectBlock& onSelectBlock() const { return onSelect_; }

    bool isStub = false;
    bool isExport = false;
    // The page's title and the controls' state.
    std::string title;
    std::string titleText;  // tfTitle
    bool titleHidden = false;
    std::string logo;  // ivLogo
    bool logoHidden = true;
    bool waiting = false;      // piWait
    bool selectHidden = true;  // bSelect
    bool tableHidden = false;  // svTable
    std::string messageText;   // tMessage
    int tableReloads = 0;

    void loadView();
    void updateLabels();
    void reset();
    void doSelectWithIter(const KRTreeIter& iter);
    // The table's double click on a row (-1: none selected).
    void onClick(long row);
    // The Select button.
    void onSelect();
    size_t numberOfRows() const;
    MWTVCExploreStorage cellForRow(size_t row) const;

private:
    std::shared_ptr<MWVCExploreStorage> self() {
        return std::static_pointer_cast<MWVCExploreStorage>(shared_from_this());
    }
    void complete(const KRTreeIter& entry, std::optional<std::vector<KRTreeIter>> list,
                  std::optional<KRError> error);

    KRSyncStorageSessionPtr session_;
    KRTreeIter parent_;
    std::vector<KRTreeIter> iters_;
    std::shared_ptr<MWFolderSelectorDelegate> delegate_;
    MWSelectBlock onSelect_;
    MWBrowserEnvironment env_;
};
