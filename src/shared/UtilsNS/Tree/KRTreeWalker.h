#pragma once
// A walker hands out the positions under a start iterator one by one, in
// its own order (depth first, by levels, only the children). The strategy it
// carries is asked at each position whether to go inside and whether to hand
// the position out; with several stages, the walk repeats once per stage.
// Any iterator of the family can be walked: plain, named, lazily built or
// synchronised.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/UtilsNS/Tree/KRTree.h"

class KROperationQueue;

class KRTreeStrategy {
public:
    virtual ~KRTreeStrategy() = default;
    virtual int32_t stageCount() const { return 1; }
    // Default: the position's node is a folder. Must not move `iter`.
    virtual bool shouldGoDownWithIter(const KRTreeIter& iter) const;
    virtual bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const;
};
using KRTreeStrategyPtr = std::shared_ptr<KRTreeStrategy>;

// Folders in the first pass, files in the second.
class KRTreeDirsFirstStrategy : public KRTreeStrategy {
public:
    int32_t stageCount() const override { return 2; }
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override;
};

class KRTreeDirOnlyStrategy : public KRTreeStrategy {
public:
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override;
};

class KRTreeFileOnlyStrategy : public KRTreeStrategy {
public:
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override;
};

// Files whose path ends with the extension exactly (case-sensitive; the
// caller decides whether the dot is part of it).
class KRTreeFileExtOnlyStrategy : public KRTreeFileOnlyStrategy {
public:
    explicit KRTreeFileExtOnlyStrategy(std::string fileExt) : fileExt_(std::move(fileExt)) {}
    const std::string& fileExt() const { return fileExt_; }
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override;

private:
    std::string fileExt_;
};

// Asks another strategy; without one nothing is walked.
class KRTreeProxyStrategy : public KRTreeStrategy {
public:
    explicit KRTreeProxyStrategy(KRTreeStrategyPtr target) : target_(std::move(target)) {}
    const KRTreeStrategyPtr& target() const { return target_; }
    int32_t stageCount() const override { return target_ ? target_->stageCount() : 0; }
    bool shouldGoDownWithIter(const KRTreeIter& iter) const override {
        return target_ && target_->shouldGoDownWithIter(iter);
    }
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override {
        return target_ && target_->shouldProcessIter(iter, stage);
    }

private:
    KRTreeStrategyPtr target_;
};

// Descends wherever the given tree has at least one child.
class KRTreeReplaceStrategy : public KRTreeStrategy {
public:
    explicit KRTreeReplaceStrategy(std::shared_ptr<KRTree> tree) : tree_(std::move(tree)) {}
    bool shouldGoDownWithIter(const KRTreeIter& iter) const override;

private:
    std::shared_ptr<KRTree> tree_;
};

class KRTreeWalker {
public:
    KRTreeWalker(KRTreeIter root, KRTreeStrategyPtr strategy);
    virtual ~KRTreeWalker() = default;
    KRTreeWalker(const KRTreeWalker&) = delete;
    KRTreeWalker& operator=(const KRTreeWalker&) = delete;

    // The next position the strategy lets through, as a copy the caller may
    // move; null when the walk is over (until reset).
    virtual KRTreeIter nextObject();
    // Moves the walker's own position to the next of its order; End at the
    // end of a pass.
    virtual KRTreeIter nextIter();
    // Back to stage 0 without position.
    void reset();

    // A walker is walked by a range-for too: `for (const KRTreeIter& p : walker)`
    // calls nextObject until it answers null.
    class Iterator {
    public:
        explicit Iterator(KRTreeWalker& walker) : walker_(&walker), current_(walker.nextObject()) {}
        const KRTreeIter& operator*() const { return current_; }
        Iterator& operator++() {
            current_ = walker_->nextObject();
            return *this;
        }
        bool operator==(std::default_sentinel_t) const { return !current_; }

    private:
        KRTreeWalker* walker_;
        KRTreeIter current_;
    };
    Iterator begin() { return Iterator(*this); }
    std::default_sentinel_t end() { return {}; }
    const KRTreeIter& root() const { return root_; }

protected:
    int32_t stage_ = 0;
    KRTreeStrategyPtr strategy_;
    KRTreeIter iter_;
    KRTreeIter root_;
};

// Depth first: the start position, then its subtree; never its siblings.
class KRTreeRecursiveWalker : public KRTreeWalker {
public:
    using KRTreeWalker::KRTreeWalker;
    KRTreeIter nextIter() override;
};

// Level order: the start position and its later siblings, then the children
// of each visited folder, group by group.
class KRTreeLevelWalker : public KRTreeWalker {
public:
    using KRTreeWalker::KRTreeWalker;
    KRTreeIter nextIter() override;

protected:
    // Takes the next group; false at the end of the pass.
    virtual bool makeStep();
    virtual void fillNextWithIterDown(const KRTreeIter& iter);

    std::vector<KRTreeIter> next_;
    int64_t index_ = 0;
};

// Level order with the first-child lookups (which may list a folder on slow
// storage) run in the background, at most 5 at a time. An error of a lookup
// is raised from nextObject on the walker's thread.
class KRTreeLevelMultiWalker : public KRTreeLevelWalker {
public:
    static constexpr size_t kMaxJobs = 5;
    KRTreeLevelMultiWalker(KRTreeIter root, KRTreeStrategyPtr strategy);
    ~KRTreeLevelMultiWalker() override;
    KRTreeIter nextIter() override;

protected:
    bool makeStep() override;
    void fillNextWithIterDown(const KRTreeIter& iter) override;

private:
    struct Slot {
        std::mutex lock;
        std::condition_variable filled;
        bool done = false;
        KRTreeIter iter;  // null: no child
        std::exception_ptr error;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
    std::unique_ptr<KROperationQueue> queue_;
};

// The start position's children only, in sibling order; it resets itself at
// the end, so it can be enumerated again.
class KRTreeChildWalker : public KRTreeWalker {
public:
    using KRTreeWalker::KRTreeWalker;
    KRTreeIter nextObject() override;
    KRTreeIter nextIter() override;
};
