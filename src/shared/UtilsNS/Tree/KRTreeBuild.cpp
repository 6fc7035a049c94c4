#include "shared/UtilsNS/Tree/KRTreeBuild.h"

#include <algorithm>
#include <numeric>

#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/NS/KRString.h"

KRTreeNameOrder KRTreeCompareLastComponents() {
    return [](const std::string& a, const std::string& b) {
        return UtilsNS::pathFileName(a).compare(UtilsNS::pathFileName(b));
    };
}

// ---------------------------------------------------------------- KRTreeBuildIterator

KRTreeBuildIterator::KRTreeBuildIterator(std::shared_ptr<KRTreeExplorer> explorer, std::string rootPath)
    : KRTreePathIterator(nullptr), state_(std::make_shared<State>()) {
    state_->explorer = std::move(explorer);
    state_->rootPath = std::move(rootPath);
}

const KRTreeIter& KRTreeBuildIterator::target() const {
    if (target_) return target_;
    std::lock_guard<std::mutex> guard(state_->tree->lock());
    KRTreeIter root = state_->tree->root();
    if (root->isEnd()) {
        const std::string name = state_->rootPath.empty() ? "/" : state_->rootPath;
        // An explorer error leaves the target unmade, so a later call tries
        // again.
        const KRTreeDraftPtr draft = state_->explorer->draftAtPath(name);
        if (draft) {
            root = state_->tree->addNode(state_->explorer->nodeFromDraft(draft), name, End(), End());
        }
    }
    target_ = root;
    return target_;
}

const std::shared_ptr<KRTreeWithPaths>& KRTreeBuildIterator::tree() const {
    return state_->tree;
}

void KRTreeBuildIterator::setSort(KRTreeNameOrder sort) {
    state_->sort = std::move(sort);
}

KRTreeUnitPtr KRTreeBuildIterator::unitOf(const KRTreeIter& iter) {
    const auto* path = dynamic_cast<const KRTreePathIterator*>(iter.get());
    const KRTreeIter& plain = path ? path->target() : iter;
    return plain && !plain->isEnd() ? plain->unit() : nullptr;
}

KRTreeIter KRTreeBuildIterator::goUpst() {
    return forward(target()->goUpst());
}

KRTreeIter KRTreeBuildIterator::goBack() {
    return forward(target()->goBack());
}

bool KRTreeBuildIterator::isEqual(const KRTreeIterator& other) const {
    if (other.isEnd()) return isEnd();
    if (const auto* proxy = dynamic_cast<const KRTreeProxyIterator*>(&other)) {
        return proxy->target() && target()->isEqual(*proxy->target());
    }
    return target()->isEqual(other);
}

KRTreeIter KRTreeBuildIterator::goDown() {
    const KRTreeIter& position = target();
    if (position->isEnd()) return End();
    const KRTreeUnitPtr unit = unitOf(position);
    bool listed;
    {
        std::lock_guard<std::mutex> guard(state_->tableLock);
        listed = state_->childs.count(unit) != 0;
    }
    if (!listed) {
        // Listed outside every lock, so listings of several folders overlap.
        const KRTreeExplorer::Drafts drafts = state_->explorer->childDraftsForNode(position->node(), path());
        std::vector<size_t> order(drafts.count());
        std::iota(order.begin(), order.end(), 0);
        if (state_->sort) {
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return state_->sort(drafts.keyAtIndex(a), drafts.keyAtIndex(b)) < 0;
            });
        }
        std::optional<Pending> pending;
        if (!order.empty()) {
            pending.emplace();
            for (size_t index : order) {
                pending->names.push_back(drafts.keyAtIndex(index));
                pending->drafts.push_back(drafts.objectAtIndex(index));
            }
        }
        std::lock_guard<std::mutex> guard(state_->tableLock);
        state_->childs.emplace(unit, std::move(pending));
    }
    std::optional<Pending> pending;
    {
        std::lock_guard<std::mutex> guard(state_->tableLock);
        pending = state_->childs[unit];
    }
    if (pending) {
        std::lock_guard<std::mutex> guard(state_->tree->lock());
        // Only a folder none of whose children is in the tree yet gets its
        // first one: a second descent must not add it again.
        if (state_->tree->childsCountFor(position) == 0) {
            state_->tree->addNode(state_->explorer->nodeFromDraft(pending->drafts.front()),
                                  pending->names.front(), position, End());
            if (pending->names.size() == 1) {
                std::lock_guard<std::mutex> table(state_->tableLock);
                state_->childs[unit].reset();
            }
        }
    }
    return forward(target_->goDown());
}

KRTreeIter KRTreeBuildIterator::goNext() {
    const KRTreeIter& position = target();
    if (position->isEnd()) return End();
    const KRTreeIter parent = position->copy();
    if (parent->goUpst()->isEnd()) return End();  // the root has no siblings
    const KRTreeUnitPtr parentUnit = unitOf(parent);
    std::optional<Pending> pending;
    {
        std::lock_guard<std::mutex> guard(state_->tableLock);
        auto found = state_->childs.find(parentUnit);
        if (found != state_->childs.end()) pending = found->second;
    }
    if (!pending) return forward(target_->goNext());
    if (!target_->goNext()->isEnd()) return self();
    {
        std::lock_guard<std::mutex> guard(state_->tree->lock());
        const uint64_t index = state_->tree->childsCountFor(parent);
        if (index < pending->names.size()) {
            state_->tree->addNode(state_->explorer->nodeFromDraft(pending->drafts[index]),
                                  pending->names[index], parent, End());
        }
        if (index + 1 >= pending->names.size()) {
            std::lock_guard<std::mutex> table(state_->tableLock);
            state_->childs[parentUnit].reset();
        }
    }
    return forward(target_->goNext());
}

KRTreeIter KRTreeBuildIterator::copy() const {
    const KRTreeIter& position = target();
    if (position->isEnd()) return End();
    auto copied = std::shared_ptr<KRTreeBuildIterator>(new KRTreeBuildIterator(state_));
    copied->target_ = position->copy();
    return copied;
}

// ---------------------------------------------------------------- KRTreeSyncIterator

KRTreeIter KRTreeSyncIterator::newWithIterators(std::vector<KRTreeIter> iters) {
    if (std::all_of(iters.begin(), iters.end(), [](const KRTreeIter& iter) { return iter->isEnd(); })) {
        return End();
    }
    return std::make_shared<KRTreeSyncIterator>(std::move(iters));
}

KRTreeSyncIterator::KRTreeSyncIterator(std::vector<KRTreeIter> iters)
    : KRTreePathIterator(nullptr), iters_(std::move(iters)) {
    for (const auto& iter : iters_) {
        paths_.push_back(iter->isEnd() ? std::nullopt : std::optional<std::string>(KRTreePathOf(*iter)));
    }
    nodes_ = std::make_shared<std::vector<KRTreeNodePtr>>(iters_.size());
    combined_ = std::make_shared<KRTreeSyncNode>(1, nodes_);
    step();
}

std::string KRTreeSyncIterator::pathForIter(size_t index) const {
    if (index >= iters_.size() || !paths_[index]) return "";
    const std::string& root = *paths_[index];
    const std::string path = KRTreePathOf(*iters_[index]);
    if (root == "/") return path;
    if (path == root) return "/";
    return path.size() > root.size() ? path.substr(root.size()) : "/";
}

bool KRTreeSyncIterator::takesPart(size_t index) const {
    if (iters_[index]->isEnd() || !paths_[index]) return false;
    const std::string relative = pathForIter(index);
    if (UtilsNS::pathParentDir(relative) != UtilsNS::pathParentDir(path_)) return false;
    return path_ == "/" || relative != "/";
}

KRTreeIter KRTreeSyncIterator::goNext() {
    return step() ? self() : End();
}

bool KRTreeSyncIterator::step() {
    std::vector<std::string> candidates;
    std::optional<std::string> current;
    for (size_t i = 0; i < iters_.size(); ++i) {
        if (!takesPart(i)) continue;
        if (!(*nodes_)[i]) {
            candidates.push_back(UtilsNS::pathFileName(pathForIter(i)));
            continue;
        }
        current = UtilsNS::pathFileName(pathForIter(i));
        if (!iters_[i]->goNext()->isEnd()) candidates.push_back(UtilsNS::pathFileName(pathForIter(i)));
    }
    if (current) candidates.push_back(*current);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::optional<std::string> next;
    if (current) {
        auto after = std::upper_bound(candidates.begin(), candidates.end(), *current);
        if (after != candidates.end()) next = *after;
    } else if (!candidates.empty()) {
        next = candidates.front();
    }

    combined_->setIsDir(-1);
    bool matched = false;
    for (size_t i = 0; i < iters_.size(); ++i) {
        if (!takesPart(i)) continue;
        const std::string relative = pathForIter(i);
        if (next && UtilsNS::pathFileName(relative) == *next) {
            const KRTreeNodePtr node = iters_[i]->node();
            (*nodes_)[i] = node ? node->copy() : nullptr;
            const int32_t isDir = node ? node->isDir() : 0;
            if (combined_->isDir() == -1) {
                combined_->setIsDir(isDir);
            } else if ((combined_->isDir() != 0) != (isDir != 0)) {
                throw KRTreeNodeTypeMismatchException(relative);
            }
            path_ = relative;
            matched = true;
        } else {
            (*nodes_)[i] = nullptr;
        }
    }
    return matched;
}

KRTreeIter KRTreeSyncIterator::goDown() {
    bool moved = false;
    for (size_t i = 0; i < iters_.size(); ++i) {
        if (!(*nodes_)[i] || iters_[i]->isEnd()) continue;
        if (!iters_[i]->goDown()->isEnd()) {
            path_ = pathForIter(i);
            moved = true;
        }
    }
    if (!moved) return End();
    std::fill(nodes_->begin(), nodes_->end(), nullptr);
    return goNext();
}

KRTreeIter KRTreeSyncIterator::goUpst() {
    if (path_ == "/") return End();
    path_ = UtilsNS::pathParentDir(path_);
    for (size_t i = 0; i < iters_.size(); ++i) {
        if (iters_[i]->isEnd() || !paths_[i]) continue;
        const std::string relative = pathForIter(i);
        if (relative == "/" && path_ != "/") continue;
        if (relative != path_) {
            if (UtilsNS::pathParentDir(relative) != path_) continue;
            iters_[i]->goUpst();
        }
        const KRTreeNodePtr node = iters_[i]->node();
        (*nodes_)[i] = node ? node->copy() : nullptr;
    }
    return self();
}

bool KRTreeSyncIterator::isEqual(const KRTreeIterator& other) const {
    const auto* sync = dynamic_cast<const KRTreeSyncIterator*>(&other);
    return sync && sync->path_ == path_;
}

KRTreeIter KRTreeSyncIterator::copy() const {
    auto copied = std::shared_ptr<KRTreeSyncIterator>(new KRTreeSyncIterator());
    for (const auto& iter : iters_) copied->iters_.push_back(iter->copy());
    copied->path_ = path_;
    copied->paths_ = paths_;
    copied->nodes_ = std::make_shared<std::vector<KRTreeNodePtr>>(*nodes_);
    copied->combined_ = std::make_shared<KRTreeSyncNode>(combined_->isDir(), copied->nodes_);
    return copied;
}

// ---------------------------------------------------------------- KRMetadataExplorer

KRMetadataExplorer::KRMetadataExplorer(std::vector<std::shared_ptr<KRMetadataItem>> items)
    : items_(std::move(items)) {
    initDirs();
}

void KRMetadataExplorer::initDirs() {
    for (const auto& item : items_) {
        dirs_[UtilsNS::pathParentDir(item->path())].setObject(item, UtilsNS::pathFileName(item->path()));
        if (KRFileManager::Shared()->dirExistsAtPath(item->path())) dirs_[item->path()];
    }
}

KRTreeDraftPtr KRMetadataExplorer::draftAtPath(const std::string& path) {
    auto folder = dirs_.find(UtilsNS::pathParentDir(path));
    if (folder == dirs_.end()) return nullptr;
    const KRTreeDraftPtr* item = folder->second.objectForKey(UtilsNS::pathFileName(path));
    return item ? *item : nullptr;
}

KRTreeExplorer::Drafts KRMetadataExplorer::childDraftsForNode(const KRTreeNodePtr&, const std::string& path) {
    auto folder = dirs_.find(path);
    return folder == dirs_.end() ? Drafts() : folder->second;
}

KRTreeNodePtr KRMetadataExplorer::nodeFromDraft(const KRTreeDraftPtr& draft) {
    return std::dynamic_pointer_cast<KRMetadataItem>(draft);
}
