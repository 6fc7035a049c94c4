#pragma once
// Ordered trees of nodes and the iterators every folder-hierarchy algorithm
// walks (backup, sync, the file-system monitor's snapshots).
//
// Iterators are shared objects. A move (goUpst, goDown, goNext, goBack)
// changes the iterator and returns it, or returns the End sentinel and leaves
// the iterator where it was: callers test the returned value and copy an
// iterator first when they still need the old position. An iterator holds
// its position weakly, so one whose branch was removed and released reads no
// node and cannot move.
//
// A null node pointer stands for "nothing here" in the arrays of the family
// (the null marker).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared/UtilsNS/KRException.h"

// ---------------------------------------------------------------- nodes

class KRTreeNode;
using KRTreeNodePtr = std::shared_ptr<KRTreeNode>;

// One file or folder. isDir: 0 a file, nonzero a folder (-1 while a combined
// node has not settled).
class KRTreeNode {
public:
    KRTreeNode() = default;
    explicit KRTreeNode(bool isDir) : isDir_(isDir ? 1 : 0) {}
    virtual ~KRTreeNode() = default;
    static KRTreeNodePtr newWithIsDir(bool isDir) { return std::make_shared<KRTreeNode>(isDir); }

    int32_t isDir() const { return isDir_; }
    void setIsDir(int32_t value) { isDir_ = value; }
    virtual std::optional<std::string> name() const { return std::nullopt; }
    virtual KRTreeNodePtr node() const { return nullptr; }
    virtual KRTreeNodePtr copy() const { return std::make_shared<KRTreeNode>(*this); }

private:
    int32_t isDir_ = 0;
};

// The description of one item that an explorer hands out before it becomes a
// node.
struct KRTreeDraft {
    virtual ~KRTreeDraft() = default;
};
using KRTreeDraftPtr = std::shared_ptr<KRTreeDraft>;

// File attributes as snapshots and explorers keep them. Files carry the
// modification time and size; the change time and inode number are kept too
// so that a rewrite within the same modification time (or a file replaced by
// another one) is still seen as a change.
struct KRFileAttrs : KRTreeDraft {
    enum class Type { Directory, Regular };
    Type fileType = Type::Regular;
    std::optional<std::chrono::system_clock::time_point> modificationDate;
    std::optional<uint64_t> size;
    std::optional<std::chrono::system_clock::time_point> changeDate;
    std::optional<uint64_t> inode;

    bool isDirectory() const { return fileType == Type::Directory; }
    static std::shared_ptr<KRFileAttrs> directory();
};
using KRFileAttrsPtr = std::shared_ptr<const KRFileAttrs>;

// A node with file attributes. Copies share the attribute object.
class KRTreeAttrNode : public KRTreeNode {
public:
    KRTreeAttrNode(bool isDir, KRFileAttrsPtr attrs) : KRTreeNode(isDir), attrs_(std::move(attrs)) {}
    static std::shared_ptr<KRTreeAttrNode> newWithIsDir(bool isDir, KRFileAttrsPtr attrs) {
        return std::make_shared<KRTreeAttrNode>(isDir, std::move(attrs));
    }
    const KRFileAttrsPtr& attrs() const { return attrs_; }
    KRTreeNodePtr copy() const override { return std::make_shared<KRTreeAttrNode>(*this); }

private:
    KRFileAttrsPtr attrs_;
};

// The combined node of several trees at one position: per tree its node or
// null. Copies share the array, so a copy keeps following a live array.
class KRTreeSyncNode : public KRTreeNode {
public:
    using Nodes = std::shared_ptr<std::vector<KRTreeNodePtr>>;
    KRTreeSyncNode(int32_t isDir, Nodes nodes) : nodes_(std::move(nodes)) { setIsDir(isDir); }
    const Nodes& nodes() const { return nodes_; }
    KRTreeNodePtr copy() const override { return std::make_shared<KRTreeSyncNode>(*this); }

private:
    Nodes nodes_;
};

// What a named tree stores at each position: the caller's node and a name.
class KRTreeWithPathsUnit : public KRTreeNode {
public:
    KRTreeWithPathsUnit(KRTreeNodePtr node, std::string name)
        : node_(std::move(node)), name_(std::move(name)) {
        if (node_) setIsDir(node_->isDir());
    }
    KRTreeNodePtr node() const override { return node_; }
    void setNode(KRTreeNodePtr node) { node_ = std::move(node); }
    std::optional<std::string> name() const override { return name_; }
    const std::string& nameRef() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

private:
    KRTreeNodePtr node_;
    std::string name_;
};

// ---------------------------------------------------------------- units and iterators

struct KRTreeUnit {
    KRTreeUnit(KRTreeNodePtr node, const std::shared_ptr<KRTreeUnit>& parent)
        : node(std::move(node)), parent(parent) {}
    KRTreeNodePtr node;
    std::weak_ptr<KRTreeUnit> parent;
    std::vector<std::shared_ptr<KRTreeUnit>> childs;
};
using KRTreeUnitPtr = std::shared_ptr<KRTreeUnit>;

class KRTreeIterator;
using KRTreeIter = std::shared_ptr<KRTreeIterator>;

class KRTreeIterator : public std::enable_shared_from_this<KRTreeIterator> {
public:
    explicit KRTreeIterator(const KRTreeUnitPtr& unit = nullptr) : unit_(unit) {}
    virtual ~KRTreeIterator() = default;
    static KRTreeIter newWithUnit(const KRTreeUnitPtr& unit) {
        return std::make_shared<KRTreeIterator>(unit);
    }
    // The one sentinel without position, shared by every thread.
    static const KRTreeIter& End();

    virtual KRTreeNodePtr node() const;
    virtual KRTreeIter goUpst();
    virtual KRTreeIter goDown();
    virtual KRTreeIter goNext();
    virtual KRTreeIter goBack();
    virtual bool isEnd() const { return this == End().get(); }
    virtual bool isEqual(const KRTreeIterator& other) const;
    virtual size_t hash() const;
    virtual KRTreeIter copy() const;

    KRTreeUnitPtr unit() const { return unit_.lock(); }
    void setUnit(const KRTreeUnitPtr& unit) { unit_ = unit; }

protected:
    KRTreeIter self() { return shared_from_this(); }

private:
    std::weak_ptr<KRTreeUnit> unit_;
};

// Forwards everything to another iterator.
class KRTreeProxyIterator : public KRTreeIterator {
public:
    explicit KRTreeProxyIterator(KRTreeIter target) : target_(std::move(target)) {}
    virtual const KRTreeIter& target() const { return target_; }

    KRTreeNodePtr node() const override;
    KRTreeIter goUpst() override;
    KRTreeIter goDown() override;
    KRTreeIter goNext() override;
    KRTreeIter goBack() override;
    bool isEnd() const override;
    bool isEqual(const KRTreeIterator& other) const override;
    size_t hash() const override;
    // A bare proxy cannot be copied (null); subclasses copy themselves.
    KRTreeIter copy() const override { return nullptr; }

protected:
    KRTreeIter forward(const KRTreeIter& moved) { return moved->isEnd() ? End() : self(); }
    mutable KRTreeIter target_;
};

// An iterator of a named tree: the caller's node and the position's path.
class KRTreePathIterator : public KRTreeProxyIterator {
public:
    using KRTreeProxyIterator::KRTreeProxyIterator;
    KRTreeNodePtr node() const override;
    // Top level: the position's name; below: the parent's path and the name
    // joined with one "/".
    virtual std::string path() const;
    // The path of the top-level position above this one; "" for End.
    virtual std::string rootPath() const;
    KRTreeIter copy() const override;
};

// A path iterator that puts a fixed (or lazily computed) root in front of
// another iterator's path.
class KRTreeFullPathIterator : public KRTreePathIterator {
public:
    using RootBlock = std::function<std::string()>;
    KRTreeFullPathIterator(KRTreeIter target, std::string rootPath)
        : KRTreePathIterator(std::move(target)), rootPath_(std::move(rootPath)) {}
    KRTreeFullPathIterator(KRTreeIter target, RootBlock block)
        : KRTreePathIterator(std::move(target)), rootBlock_(std::move(block)) {}
    static KRTreeIter newWithTarget(KRTreeIter target, std::string rootPath) {
        return std::make_shared<KRTreeFullPathIterator>(std::move(target), std::move(rootPath));
    }

    KRTreeNodePtr node() const override { return target_->node(); }
    std::string rootPath() const override;
    std::string path() const override;
    KRTreeIter copy() const override;
    const RootBlock& rootBlock() const { return rootBlock_; }

private:
    mutable std::optional<std::string> rootPath_;
    RootBlock rootBlock_;
};

// The path of any iterator that has one (a path iterator), else "".
std::string KRTreePathOf(const KRTreeIterator& iter);

// ---------------------------------------------------------------- trees

class KRTree {
public:
    KRTree();
    virtual ~KRTree() = default;
    const KRTreeUnitPtr& rootUnit() const { return root_; }

    // The first top-level position, or End.
    virtual KRTreeIter root();
    // Adds under `parent` (End: the top level) before `position` (End, or a
    // unit not among the parent's children: at the end).
    KRTreeIter addNode(KRTreeNodePtr node, const KRTreeIter& parent, const KRTreeIter& position);
    virtual void replaceNodeAtIter(const KRTreeIter& iter, KRTreeNodePtr node);
    // The source branch leaves its place and takes the target's; the target's
    // branch leaves the tree. A branch replaced by itself stays.
    virtual void replaceBranchAtIter(const KRTreeIter& target, const KRTreeIter& source);
    virtual void removeNodeAtIter(const KRTreeIter& iter);
    virtual uint64_t childsCountFor(const KRTreeIter& iter);

private:
    KRTreeUnitPtr root_;
};

// A tree whose positions have names and paths; its iterators are path
// iterators. The top-level name may be a whole path; every other name is one
// path component.
class KRTreeWithPaths : public KRTree {
public:
    KRTreeIter root() override;
    KRTreeIter addNode(KRTreeNodePtr node, const std::string& name, const KRTreeIter& parent,
                       const KRTreeIter& position);
    // Finds or adds a chain of nested positions, one per name, keeping each
    // level sorted by plain byte order of the names; an existing position
    // with the same name is reused as it is. Returns the deepest one (the
    // parent itself for no names).
    KRTreeIter addNodes(const std::vector<KRTreeNodePtr>& nodes, const std::vector<std::string>& names,
                        const KRTreeIter& parent);
    uint64_t childsCountFor(const KRTreeIter& iter) override;
    void replaceNodeAtIter(const KRTreeIter& iter, KRTreeNodePtr node) override;
    void replaceBranchAtIter(const KRTreeIter& target, const KRTreeIter& source) override;
    void removeNodeAtIter(const KRTreeIter& iter) override;
    // The position with that path (given inside the root), or End. Names are
    // compared exactly.
    KRTreeIter iterForPath(const std::string& path);
    // Moves the branch to the new name among its siblings, in sorted place;
    // a sibling of that name is replaced with its branch.
    void renameNodeAtPath(const KRTreeIter& iter, const std::string& name);

    // Serialises additions made by several walkers over one lazily built
    // tree.
    std::mutex& lock() { return lock_; }

private:
    static KRTreeIter targetOf(const KRTreeIter& iter);
    KRTreeIter wrap(const KRTreeIter& plain) const;
    std::mutex lock_;
};

// ---------------------------------------------------------------- exceptions

class KRTreeNodeMissingException : public KRException {
public:
    KRTreeNodeMissingException(std::string name, const std::string& reason,
                               std::optional<KRUserInfo> userInfo)
        : KRException(std::move(name), "tree", reason, userInfo ? std::move(userInfo) : KRUserInfo{}) {}
    explicit KRTreeNodeMissingException(const std::string& reason)
        : KRTreeNodeMissingException("base", reason, KRUserInfo{}) {}
};

// Two trees disagree on whether a name is a folder.
class KRTreeNodeTypeMismatchException : public KRTreeNodeMissingException {
public:
    explicit KRTreeNodeTypeMismatchException(std::string path);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
