#include "shared/UtilsNS/Tree/KRTreeWalker.h"

#include "shared/UtilsNS/Threads/KROperationQueue.h"

namespace {

bool isFolder(const KRTreeIter& iter) {
    const KRTreeNodePtr node = iter->node();
    return node && node->isDir() != 0;
}

}  // namespace

// ---------------------------------------------------------------- strategies

bool KRTreeStrategy::shouldGoDownWithIter(const KRTreeIter& iter) const {
    return isFolder(iter);
}

bool KRTreeStrategy::shouldProcessIter(const KRTreeIter&, int32_t) const {
    return true;
}

bool KRTreeDirsFirstStrategy::shouldProcessIter(const KRTreeIter& iter, int32_t stage) const {
    return stage == 0 ? isFolder(iter) : !isFolder(iter);
}

bool KRTreeDirOnlyStrategy::shouldProcessIter(const KRTreeIter& iter, int32_t) const {
    return isFolder(iter);
}

bool KRTreeFileOnlyStrategy::shouldProcessIter(const KRTreeIter& iter, int32_t) const {
    return !isFolder(iter);
}

bool KRTreeFileExtOnlyStrategy::shouldProcessIter(const KRTreeIter& iter, int32_t stage) const {
    if (!KRTreeFileOnlyStrategy::shouldProcessIter(iter, stage)) return false;
    const std::string path = KRTreePathOf(*iter);
    return path.size() >= fileExt_.size() &&
           path.compare(path.size() - fileExt_.size(), fileExt_.size(), fileExt_) == 0;
}

bool KRTreeReplaceStrategy::shouldGoDownWithIter(const KRTreeIter& iter) const {
    return tree_ && tree_->childsCountFor(iter) > 0;
}

// ---------------------------------------------------------------- KRTreeWalker

KRTreeWalker::KRTreeWalker(KRTreeIter root, KRTreeStrategyPtr strategy)
    : strategy_(std::move(strategy)), root_(std::move(root)) {}

KRTreeIter KRTreeWalker::nextObject() {
    if (!root_ || root_->isEnd() || !strategy_) return nullptr;
    while (stage_ < strategy_->stageCount()) {
        const KRTreeIter position = nextIter();
        if (position->isEnd()) {
            ++stage_;
            iter_ = nullptr;
            continue;
        }
        if (strategy_->shouldProcessIter(iter_->copy(), stage_)) return iter_->copy();
    }
    return nullptr;
}

KRTreeIter KRTreeWalker::nextIter() {
    return KRTreeIterator::End();
}

void KRTreeWalker::reset() {
    iter_ = nullptr;
    stage_ = 0;
}

KRTreeIter KRTreeRecursiveWalker::nextIter() {
    if (!iter_) {
        iter_ = root_->copy();
        return iter_;
    }
    if (strategy_->shouldGoDownWithIter(iter_) && !iter_->goDown()->isEnd()) return iter_;
    // The start position's own siblings are not part of the walk: a start
    // position that is not descended into ends the pass at once.
    if (iter_->isEqual(*root_)) return KRTreeIterator::End();
    while (true) {
        if (!iter_->goNext()->isEnd()) return iter_;
        if (iter_->goUpst()->isEnd() || iter_->isEqual(*root_)) return KRTreeIterator::End();
    }
}

KRTreeIter KRTreeLevelWalker::nextIter() {
    if (!iter_) {
        iter_ = root_->copy();
        next_.assign(1, iter_);
        index_ = 0;
    } else if (iter_->goNext()->isEnd()) {
        if (!makeStep()) return KRTreeIterator::End();
    }
    if (strategy_->shouldGoDownWithIter(iter_->copy())) fillNextWithIterDown(iter_);
    return iter_;
}

bool KRTreeLevelWalker::makeStep() {
    ++index_;
    if (static_cast<size_t>(index_) >= next_.size()) return false;
    iter_ = next_[index_];
    return true;
}

void KRTreeLevelWalker::fillNextWithIterDown(const KRTreeIter& iter) {
    const KRTreeIter child = iter->copy();
    if (!child->goDown()->isEnd()) next_.push_back(child);
}

// ---------------------------------------------------------------- parallel level walker

KRTreeLevelMultiWalker::KRTreeLevelMultiWalker(KRTreeIter root, KRTreeStrategyPtr strategy)
    : KRTreeLevelWalker(std::move(root), std::move(strategy)),
      queue_(std::make_unique<KROperationQueue>("tree.walker", kMaxJobs)) {}

KRTreeLevelMultiWalker::~KRTreeLevelMultiWalker() {
    // Jobs still running hold their own slot and iterator; wait for them
    // before the walker's members go.
    queue_.reset();
}

KRTreeIter KRTreeLevelMultiWalker::nextIter() {
    if (!iter_) slots_.clear();
    if (!iter_) slots_.push_back(nullptr);  // the first group is the start position itself
    return KRTreeLevelWalker::nextIter();
}

void KRTreeLevelMultiWalker::fillNextWithIterDown(const KRTreeIter& iter) {
    auto slot = std::make_shared<Slot>();
    slots_.push_back(slot);
    next_.push_back(nullptr);
    KRTreeIter child = iter->copy();
    queue_->performOperationWithBlock([slot, child] {
        KRTreeIter moved;
        std::exception_ptr error;
        try {
            if (!child->goDown()->isEnd()) moved = child;
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> guard(slot->lock);
        slot->iter = moved;
        slot->error = error;
        slot->done = true;
        slot->filled.notify_all();
    });
}

bool KRTreeLevelMultiWalker::makeStep() {
    while (true) {
        ++index_;
        if (static_cast<size_t>(index_) >= slots_.size()) return false;
        const auto slot = slots_[index_];
        std::unique_lock<std::mutex> guard(slot->lock);
        slot->filled.wait(guard, [&] { return slot->done; });
        if (slot->error) std::rethrow_exception(slot->error);
        if (!slot->iter) continue;  // a folder without children
        iter_ = slot->iter;
        next_[index_] = iter_;
        return true;
    }
}

// ---------------------------------------------------------------- child walker

KRTreeIter KRTreeChildWalker::nextIter() {
    if (!iter_) {
        iter_ = root_->copy();
        return iter_->goDown()->isEnd() ? KRTreeIterator::End() : iter_;
    }
    return iter_->goNext()->isEnd() ? KRTreeIterator::End() : iter_;
}

KRTreeIter KRTreeChildWalker::nextObject() {
    KRTreeIter found = KRTreeWalker::nextObject();
    if (!found) reset();
    return found;
}
