#pragma once
// Trees built lazily from an explorer while they are walked, and the
// synchronised iteration of several sorted trees (a merge of their sibling
// lists, one position per relative path).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared/UtilsNS/NS/KROrderedDictionary.h"
#include "shared/UtilsNS/Tree/KRTree.h"

// The content source of a lazily built tree: the local file system, a
// metadata query, a remote store.
class KRTreeExplorer {
public:
    using Drafts = KROrderedDictionary<std::string, KRTreeDraftPtr>;
    virtual ~KRTreeExplorer() = default;
    // The draft of the item at the path; null when there is none.
    virtual KRTreeDraftPtr draftAtPath(const std::string& path) = 0;
    // Child name to draft, in the explorer's order.
    virtual Drafts childDraftsForNode(const KRTreeNodePtr& node, const std::string& path) = 0;
    virtual KRTreeNodePtr nodeFromDraft(const KRTreeDraftPtr& draft) = 0;
};

// Orders two child names: negative, zero or positive.
using KRTreeNameOrder = std::function<int(const std::string&, const std::string&)>;
// Compares the last path components of two names byte by byte: the order
// every member of a synchronised iteration must have.
KRTreeNameOrder KRTreeCompareLastComponents();

// A path iterator over a tree that grows as it is walked: a folder is listed
// when the walk first descends into it, and each child enters the tree when
// the walk reaches it. Copies share the tree and the pending listings, so
// several threads may walk different branches (additions are serialised).
class KRTreeBuildIterator : public KRTreePathIterator {
public:
    // An empty root path means "/".
    KRTreeBuildIterator(std::shared_ptr<KRTreeExplorer> explorer, std::string rootPath);
    static std::shared_ptr<KRTreeBuildIterator> newWithExplorer(std::shared_ptr<KRTreeExplorer> explorer,
                                                                std::string rootPath) {
        return std::make_shared<KRTreeBuildIterator>(std::move(explorer), std::move(rootPath));
    }

    // The current position in the tree; made on first use from the root
    // item's draft (End when the explorer has none). An explorer error
    // leaves it unmade and propagates.
    const KRTreeIter& target() const override;
    KRTreeNodePtr node() const override { return target()->node(); }
    std::string path() const override { return KRTreePathOf(*target()); }
    KRTreeIter goUpst() override;
    KRTreeIter goDown() override;
    KRTreeIter goNext() override;
    KRTreeIter goBack() override;
    bool isEnd() const override { return target()->isEnd(); }
    bool isEqual(const KRTreeIterator& other) const override;
    size_t hash() const override { return target()->hash(); }
    KRTreeIter copy() const override;

    const std::shared_ptr<KRTreeWithPaths>& tree() const;
    void setSort(KRTreeNameOrder sort);

private:
    struct Pending {
        std::vector<std::string> names;
        std::vector<KRTreeDraftPtr> drafts;
    };
    struct State {
        std::shared_ptr<KRTreeExplorer> explorer;
        std::string rootPath;
        std::shared_ptr<KRTreeWithPaths> tree = std::make_shared<KRTreeWithPaths>();
        std::mutex tableLock;
        // Per listed folder: the children not yet in the tree; none once all
        // are (or there were none).
        std::map<KRTreeUnitPtr, std::optional<Pending>> childs;
        KRTreeNameOrder sort;
    };
    explicit KRTreeBuildIterator(std::shared_ptr<State> state)
        : KRTreePathIterator(nullptr), state_(std::move(state)) {}
    static KRTreeUnitPtr unitOf(const KRTreeIter& iter);

    std::shared_ptr<State> state_;
};

// Moves several member iterators in step. Each position names one relative
// path ("/" at the roots) and holds, per member, a copy of its node there or
// null. Every member's siblings must be sorted by KRTreeCompareLastComponents.
// The members given are moved themselves (hand over copies).
class KRTreeSyncIterator : public KRTreePathIterator {
public:
    // End when every member is End.
    static KRTreeIter newWithIterators(std::vector<KRTreeIter> iters);
    explicit KRTreeSyncIterator(std::vector<KRTreeIter> iters);

    KRTreeNodePtr node() const override { return combined_; }
    std::string path() const override { return path_; }
    // Member i's path relative to its root.
    std::string pathForIter(size_t index) const;
    KRTreeIter goUpst() override;
    KRTreeIter goDown() override;
    // Raises KRTreeNodeTypeMismatchException when the members disagree on
    // whether the next name is a folder.
    KRTreeIter goNext() override;
    KRTreeIter goBack() override { return End(); }
    bool isEnd() const override { return false; }
    bool isEqual(const KRTreeIterator& other) const override;
    size_t hash() const override { return 0; }
    KRTreeIter copy() const override;
    const KRTreeSyncNode::Nodes& nodes() const { return nodes_; }

private:
    KRTreeSyncIterator() : KRTreePathIterator(nullptr) {}
    bool takesPart(size_t index) const;
    // One merge step; false when no member stands on a next name.
    bool step();

    std::string path_ = "/";
    std::vector<std::optional<std::string>> paths_;
    std::vector<KRTreeIter> iters_;
    KRTreeSyncNode::Nodes nodes_;
    std::shared_ptr<KRTreeSyncNode> combined_;
};

// One result of a platform metadata query: an item path (and whether it is
// a folder). On Linux no cloud-drive metadata query exists; the explorer is
// here for storage adapters that produce such items themselves.
class KRMetadataItem : public KRTreeNode, public KRTreeDraft {
public:
    KRMetadataItem(std::string path, bool isDir) : KRTreeNode(isDir), path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    KRTreeNodePtr copy() const override { return std::make_shared<KRMetadataItem>(*this); }

private:
    std::string path_;
};

// Answers the explorer questions from a fixed set of metadata items.
class KRMetadataExplorer : public KRTreeExplorer {
public:
    explicit KRMetadataExplorer(std::vector<std::shared_ptr<KRMetadataItem>> items);
    KRTreeDraftPtr draftAtPath(const std::string& path) override;
    Drafts childDraftsForNode(const KRTreeNodePtr& node, const std::string& path) override;
    KRTreeNodePtr nodeFromDraft(const KRTreeDraftPtr& draft) override;
    const std::vector<std::shared_ptr<KRMetadataItem>>& items() const { return items_; }
    const std::map<std::string, Drafts>& dirs() const { return dirs_; }

private:
    void initDirs();
    std::vector<std::shared_ptr<KRMetadataItem>> items_;
    std::map<std::string, Drafts> dirs_;
};
