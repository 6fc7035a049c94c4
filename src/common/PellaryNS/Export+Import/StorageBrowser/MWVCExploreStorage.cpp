#include "common/PellaryNS/Export+Import/StorageBrowser/MWVCExploreStorage.h"

MWVCExploreStorage::MWVCExploreStorage(KRSyncStorageSessionPtr session, KRTreeIter parent,
                                       std::vector<KRTreeIter> iters,
                                       std::shared_ptr<MWFolderSelectorDelegate> delegate,
                                       MWSelectBlock onSelect, MWBrowserEnvironment environment)
    : session_(std::move(session)),
      parent_(parent ? std::move(parent) : KRTreeIterator::End()),
      iters_(std::move(iters)),
      delegate_(std::move(delegate)),
      onSelect_(std::move(onSelect)),
      env_(std::move(environment)) {}

void MWVCExploreStorage::loadView() {
    if (!isStub) {
        ++tableReloads;
        return;
    }
    // The placeholder lists the storage root as soon as it is shown.
    tableHidden = true;
    waiting = true;
    std::weak_ptr<MWVCExploreStorage> weak = self();
    env_.scheduler->mainAfter(0.1, [weak] {
        if (auto page = weak.lock()) page->reset();
    });
}

void MWVCExploreStorage::updateLabels() {
    selectHidden = !isExport;
    messageText = isExport ? "Select Current Folder as a Location" : "Select Notebook to Open";
}

void MWVCExploreStorage::reset() {
    if (iters_.empty()) return;
    doSelectWithIter(iters_.front());
}

void MWVCExploreStorage::doSelectWithIter(const KRTreeIter& iter) {
    waiting = true;
    if (!onSelect_) return;
    std::weak_ptr<MWVCExploreStorage> weak = self();
    const KRTreeIter entry = iter;
    onSelect_(self(), parent_, entry, delegate_,
              [weak, entry](std::optional<std::vector<KRTreeIter>> list, std::optional<KRError> error) {
                  if (auto page = weak.lock()) page->complete(entry, std::move(list), std::move(error));
              });
}

void MWVCExploreStorage::onClick(long row) {
    if (waiting || row < 0 || static_cast<size_t>(row) >= iters_.size()) return;
    doSelectWithIter(iters_[static_cast<size_t>(row)]);
}

void MWVCExploreStorage::onSelect() {
    if (waiting) return;
    doSelectWithIter(parent_);
}

size_t MWVCExploreStorage::numberOfRows() const {
    return isStub ? 0 : iters_.size();
}

MWTVCExploreStorage MWVCExploreStorage::cellForRow(size_t row) const {
    MWTVCExploreStorage cell;
    if (row >= iters_.size() || !iters_[row]) return cell;
    const KRTreeNodePtr node = iters_[row]->node();
    if (node && node->name()) cell.text = *node->name();
    if (const auto* entry = dynamic_cast<const MWStorageNode*>(node.get())) {
        cell.dateText = entry->time;
        cell.image = entry->icon;
        const auto storage = session_ ? session_->storage() : nullptr;
        cell.sharedLabelHidden =
            !(storage && storage->kind() == MWStorage::Kind::SkyDrive && entry->isShared);
    }
    return cell;
}

void MWVCExploreStorage::complete(const KRTreeIter& entry, std::optional<std::vector<KRTreeIter>> list,
                                  std::optional<KRError> error) {
    const auto shellPtr = env_.shell.lock();
    if (!shellPtr) {
        waiting = false;
        return;
    }
    auto& shell = *shellPtr;
    if (error) {
        std::shared_ptr<MWVCEmptyList> empty;
        const auto stack = shell.navigationStack();
        if (!stack.empty()) empty = std::dynamic_pointer_cast<MWVCEmptyList>(stack.back());
        const bool reused = empty != nullptr;
        if (!empty) empty = std::make_shared<MWVCEmptyList>();
        empty->waiting = false;
        empty->message = error->localizedDescription();
        empty->messageHidden = false;
        empty->retryEnabled = true;
        empty->returnEnabled = true;
        std::weak_ptr<MWVCExploreStorage> failed = self();
        std::weak_ptr<MWVCEmptyList> weakEmpty = empty;
        empty->onRetry = [failed, weakEmpty] {
            if (auto page = weakEmpty.lock()) {
                page->messageHidden = true;
                page->retryEnabled = false;
                page->returnEnabled = false;
                page->waiting = true;
            }
            if (auto page = failed.lock()) page->reset();
        };
        if (!reused) {
            empty->returnHidden = isStub;
            empty->closeHandler = closeHandler;
            shell.push(empty, true);
        }
    } else if (list && entry != parent_) {
        shell.popTo(self(), false);
        auto next = newWithSession(session_, entry, std::move(*list), delegate_, onSelect_, env_);
        next->isExport = isExport;
        next->selectHidden = selectHidden;
        next->titleHidden = titleHidden;
        next->titleText = titleText;
        next->logo = logo;
        next->logoHidden = logoHidden;
        next->messageText = messageText;
        const KRTreeNodePtr node = entry ? entry->node() : nullptr;
        next->title = isStub ? title : (node && node->name() ? *node->name() : std::string());
        next->loadView();
        next->closeHandler = closeHandler;
        if (isStub) {
            // The first listing takes the placeholder's place.
            shell.pop(false);
            shell.push(next, false);
        } else {
            shell.push(next, true);
        }
    }
    waiting = false;
}
