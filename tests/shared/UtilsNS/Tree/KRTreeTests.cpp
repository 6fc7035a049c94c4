#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/UtilsNS/Tree/KRTree.h"
#include "shared/UtilsNS/Tree/KRTreeWalker.h"

namespace {

KRTreeNodePtr file() {
    return KRTreeNode::newWithIsDir(false);
}
KRTreeNodePtr dir() {
    return KRTreeNode::newWithIsDir(true);
}

// Names of the children of `parent` (End: the top level) in tree order.
std::vector<std::string> childNames(KRTreeWithPaths& tree, const KRTreeIter& parent) {
    std::vector<std::string> names;
    KRTreeIter child = parent->isEnd() ? tree.root() : parent->copy();
    if (child->isEnd()) return names;
    if (!parent->isEnd() && child->goDown()->isEnd()) return names;
    do {
        names.push_back(std::string(KRTreePathOf(*child)).substr(KRTreePathOf(*child).rfind('/') + 1));
    } while (!child->goNext()->isEnd());
    return names;
}

// "/r" holding a (folder with x) and b, built through addNodes.
struct SmallTree {
    SmallTree() {
        root = tree.addNode(dir(), "/r", KRTreeIterator::End(), KRTreeIterator::End());
        a = tree.addNodes({dir()}, {"a"}, root);
        x = tree.addNodes({file()}, {"x"}, a);
        b = tree.addNodes({file()}, {"b"}, root);
    }
    KRTreeWithPaths tree;
    KRTreeIter root, a, x, b;
};

std::vector<std::string> walk(KRTreeWalker& walker) {
    std::vector<std::string> paths;
    for (const KRTreeIter& position : walker) paths.push_back(KRTreePathOf(*position));
    return paths;
}

}  // namespace

TEST(KRTreeTest, MovesReturnEndAndLeaveTheIteratorInPlace) {
    KRTreeWithPaths empty;
    EXPECT_TRUE(empty.root()->isEnd());

    SmallTree t;
    EXPECT_TRUE(t.root->copy()->goUpst()->isEnd());
    EXPECT_TRUE(t.x->copy()->goDown()->isEnd());
    const KRTreeIter last = t.b->copy();
    EXPECT_TRUE(last->goNext()->isEnd());
    EXPECT_EQ(KRTreePathOf(*last), "/r/b");
    const KRTreeIter up = t.x->copy();
    EXPECT_EQ(up->goUpst(), up);
    EXPECT_EQ(KRTreePathOf(*up), "/r/a");
    EXPECT_EQ(std::static_pointer_cast<KRTreePathIterator>(t.x)->rootPath(), "/r");
}

TEST(KRTreeTest, EqualityHashAndEnd) {
    SmallTree t;
    const KRTreeIter again = t.tree.iterForPath("/r/a");
    EXPECT_TRUE(again->isEqual(*t.a));
    EXPECT_EQ(again->hash(), t.a->hash());
    EXPECT_FALSE(t.a->isEqual(*t.b));
    EXPECT_FALSE(t.a->isEqual(*KRTreeIterator::End()));
    EXPECT_TRUE(KRTreeIterator::End()->isEqual(*KRTreeIterator::End()));
    EXPECT_EQ(KRTreeIterator::End()->copy(), KRTreeIterator::End());
}

TEST(KRTreeTest, AddNodesKeepsSiblingsSortedAndReusesExistingNames) {
    KRTreeWithPaths tree;
    const KRTreeIter root = tree.addNode(dir(), "/r", KRTreeIterator::End(), KRTreeIterator::End());
    const KRTreeNodePtr originalA = file();
    tree.addNodes({originalA}, {"a"}, root);
    tree.addNodes({file()}, {"c"}, root);
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> after;
        std::string result;
    };
    const std::vector<Case> cases = {
        {{"b"}, {"a", "b", "c"}, "/r/b"},
        {{"B"}, {"B", "a", "b", "c"}, "/r/B"},  // upper case sorts first
        {{"a"}, {"B", "a", "b", "c"}, "/r/a"},  // found, not added
        {{"x", "y"}, {"B", "a", "b", "c", "x"}, "/r/x/y"},
        {{}, {"B", "a", "b", "c", "x"}, "/r"},
    };
    for (const auto& c : cases) {
        std::vector<KRTreeNodePtr> nodes;
        for (size_t i = 0; i < c.names.size(); ++i) nodes.push_back(i + 1 == c.names.size() ? file() : dir());
        const KRTreeIter result = tree.addNodes(nodes, c.names, root);
        EXPECT_EQ(KRTreePathOf(*result), c.result);
        EXPECT_EQ(childNames(tree, root), c.after);
    }
    EXPECT_EQ(tree.iterForPath("/r/a")->node(), originalA);
}

TEST(KRTreeTest, AddingBeforeAPositionOutsideTheParentAppends) {
    SmallTree t;
    t.tree.addNode(file(), "z", t.root, t.x);  // x is not a child of the root
    EXPECT_EQ(childNames(t.tree, t.root), (std::vector<std::string>{"a", "b", "z"}));
}

TEST(KRTreeTest, IterForPathSkipsEmptyComponentsAndComparesExactly) {
    KRTreeWithPaths tree;
    const KRTreeIter root = tree.addNode(dir(), "/r", KRTreeIterator::End(), KRTreeIterator::End());
    const KRTreeIter f = tree.addNodes({dir(), file()}, {"sub", "f"}, root);
    EXPECT_TRUE(tree.iterForPath("/r/sub//f/")->isEqual(*f));
    EXPECT_TRUE(tree.iterForPath("/r")->isEqual(*root));
    EXPECT_TRUE(tree.iterForPath("/r/SUB/f")->isEnd());
    EXPECT_TRUE(tree.iterForPath("/")->isEnd());
}

TEST(KRTreeTest, RenameMovesTheBranchToItsSortedPlace) {
    KRTreeWithPaths tree;
    const KRTreeIter root = tree.addNode(dir(), "/r", KRTreeIterator::End(), KRTreeIterator::End());
    const KRTreeIter a = tree.addNodes({dir()}, {"a"}, root);
    tree.addNodes({file()}, {"inner"}, a);
    tree.addNodes({file()}, {"c"}, root);
    tree.renameNodeAtPath(a, "d");
    EXPECT_EQ(childNames(tree, root), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(KRTreePathOf(*a), "/r/d");
    EXPECT_FALSE(tree.iterForPath("/r/d/inner")->isEnd());

    tree.renameNodeAtPath(a, "c");  // onto an existing sibling: it is replaced
    EXPECT_EQ(childNames(tree, root), (std::vector<std::string>{"c"}));
    EXPECT_FALSE(tree.iterForPath("/r/c/inner")->isEnd());
}

TEST(KRTreeTest, ReplaceNodeKeepsNameAndChildren) {
    SmallTree t;
    const KRTreeNodePtr replacement = dir();
    t.tree.replaceNodeAtIter(t.a, replacement);
    EXPECT_EQ(t.a->node(), replacement);
    EXPECT_EQ(KRTreePathOf(*t.a), "/r/a");
    EXPECT_EQ(t.tree.childsCountFor(t.a), 1u);
    // A root named by a whole path keeps that name.
    t.tree.replaceNodeAtIter(t.root, dir());
    EXPECT_EQ(KRTreePathOf(*t.tree.root()), "/r");
}

TEST(KRTreeTest, ATopLevelBranchMovedBelowKeepsItsLastComponent) {
    SmallTree t;
    KRTreeWithPaths other;
    const KRTreeIter moved = other.addNode(dir(), "/x/y", KRTreeIterator::End(), KRTreeIterator::End());
    other.addNodes({file()}, {"f"}, moved);
    t.tree.replaceBranchAtIter(t.a, moved);
    EXPECT_EQ(childNames(t.tree, t.root), (std::vector<std::string>{"y", "b"}));
    EXPECT_FALSE(t.tree.iterForPath("/r/y/f")->isEnd());
    EXPECT_TRUE(other.root()->isEnd());
    // A branch replaced by itself stays.
    t.tree.replaceBranchAtIter(t.b, t.b);
    EXPECT_EQ(childNames(t.tree, t.root), (std::vector<std::string>{"y", "b"}));
}

TEST(KRTreeTest, IteratorsOnARemovedBranchGoNowhere) {
    SmallTree t;
    t.tree.removeNodeAtIter(t.a);
    // Still held by `t.a`: not in its parent's list any more.
    EXPECT_TRUE(t.a->copy()->goNext()->isEnd());
    EXPECT_TRUE(t.a->copy()->goBack()->isEnd());
    const KRTreeIter inside = t.x;
    t.a = nullptr;
    t.x = nullptr;
    // The branch is released once nothing holds its top unit.
    EXPECT_EQ(inside->node(), nullptr);
    for (auto move : {&KRTreeIterator::goUpst, &KRTreeIterator::goDown, &KRTreeIterator::goNext,
                      &KRTreeIterator::goBack}) {
        EXPECT_TRUE(((*inside).*move)()->isEnd());
    }
}

TEST(KRTreeTest, FullPathIteratorPutsItsRootInFront) {
    SmallTree t;
    const KRTreeIter full = KRTreeFullPathIterator::newWithTarget(t.x->copy(), "/base");
    EXPECT_EQ(KRTreePathOf(*full), "/base/r/a/x");
    int calls = 0;
    auto lazy = std::make_shared<KRTreeFullPathIterator>(t.b->copy(), [&] {
        ++calls;
        return std::string("/lazy");
    });
    EXPECT_EQ(lazy->path(), "/lazy/r/b");
    EXPECT_EQ(KRTreePathOf(*lazy->copy()), "/lazy/r/b");
    EXPECT_EQ(calls, 1);
}

TEST(KRTreeTest, TypeMismatchException) {
    const KRTreeNodeTypeMismatchException error("/a");
    EXPECT_EQ(error.reason(), "Node type mismatch at path '/a'.");
    EXPECT_EQ(error.name(), "mismatch");
    EXPECT_EQ(error.module(), "tree");
    EXPECT_EQ(error.path(), "/a");
    EXPECT_EQ(KRTreeNodeMissingException("gone").name(), "base");
}

// ---------------------------------------------------------------- walkers

TEST(KRTreeWalkerTest, OrdersOfTheWalkers) {
    SmallTree t;
    auto plain = std::make_shared<KRTreeStrategy>();
    KRTreeRecursiveWalker depth(t.root, plain);
    EXPECT_EQ(walk(depth), (std::vector<std::string>{"/r", "/r/a", "/r/a/x", "/r/b"}));
    EXPECT_EQ(depth.nextObject(), nullptr);
    depth.reset();
    EXPECT_EQ(walk(depth).size(), 4u);

    KRTreeRecursiveWalker dirsFirst(t.root, std::make_shared<KRTreeDirsFirstStrategy>());
    EXPECT_EQ(walk(dirsFirst), (std::vector<std::string>{"/r", "/r/a", "/r/a/x", "/r/b"}));
    KRTreeRecursiveWalker filesOnly(t.root, std::make_shared<KRTreeFileOnlyStrategy>());
    EXPECT_EQ(walk(filesOnly), (std::vector<std::string>{"/r/a/x", "/r/b"}));
    KRTreeRecursiveWalker dirsOnly(t.root, std::make_shared<KRTreeDirOnlyStrategy>());
    EXPECT_EQ(walk(dirsOnly), (std::vector<std::string>{"/r", "/r/a"}));

    KRTreeLevelWalker level(t.root, plain);
    EXPECT_EQ(walk(level), (std::vector<std::string>{"/r", "/r/a", "/r/b", "/r/a/x"}));
    KRTreeLevelMultiWalker parallel(t.root, plain);
    EXPECT_EQ(walk(parallel), (std::vector<std::string>{"/r", "/r/a", "/r/b", "/r/a/x"}));

    KRTreeChildWalker children(t.root, plain);
    EXPECT_EQ(walk(children), (std::vector<std::string>{"/r/a", "/r/b"}));
    EXPECT_EQ(walk(children), (std::vector<std::string>{"/r/a", "/r/b"}));  // resets itself
    KRTreeChildWalker ofFile(t.b, plain);
    EXPECT_TRUE(walk(ofFile).empty());
}

TEST(KRTreeWalkerTest, DirsFirstMakesTwoPasses) {
    // Folders of the whole tree first, then its files.
    KRTreeWithPaths tree;
    const KRTreeIter root = tree.addNode(dir(), "/r", KRTreeIterator::End(), KRTreeIterator::End());
    tree.addNodes({file()}, {"0"}, root);
    tree.addNodes({dir(), file()}, {"a", "x"}, root);
    tree.addNodes({dir()}, {"b"}, root);
    KRTreeRecursiveWalker walker(root, std::make_shared<KRTreeDirsFirstStrategy>());
    EXPECT_EQ(walk(walker), (std::vector<std::string>{"/r", "/r/a", "/r/b", "/r/0", "/r/a/x"}));
}

TEST(KRTreeWalkerTest, StartPositionSiblings) {
    SmallTree t;
    auto plain = std::make_shared<KRTreeStrategy>();
    KRTreeRecursiveWalker depthFromA(t.a, plain);
    EXPECT_EQ(walk(depthFromA), (std::vector<std::string>{"/r/a", "/r/a/x"}));
    KRTreeRecursiveWalker depthFromFile(t.tree.iterForPath("/r/a/x"), plain);
    EXPECT_EQ(walk(depthFromFile), (std::vector<std::string>{"/r/a/x"}));
    // A file with later siblings: only the file itself.
    KRTreeWithPaths flat;
    const KRTreeIter first = flat.addNode(file(), "/f1", KRTreeIterator::End(), KRTreeIterator::End());
    flat.addNode(file(), "/f2", KRTreeIterator::End(), KRTreeIterator::End());
    KRTreeRecursiveWalker depthFromF1(first, plain);
    EXPECT_EQ(walk(depthFromF1), (std::vector<std::string>{"/f1"}));
    KRTreeLevelWalker levelFromF1(first, plain);
    EXPECT_EQ(walk(levelFromF1), (std::vector<std::string>{"/f1", "/f2"}));
}

TEST(KRTreeWalkerTest, StrategiesThatFilter) {
    KRTreeWithPaths tree;
    const KRTreeIter root = tree.addNode(dir(), "/r", KRTreeIterator::End(), KRTreeIterator::End());
    tree.addNodes({file()}, {"s.one"}, root);
    tree.addNodes({file()}, {"s.ONE"}, root);
    tree.addNodes({dir(), dir()}, {"x.one", "deep"}, root);
    KRTreeRecursiveWalker ext(root, std::make_shared<KRTreeFileExtOnlyStrategy>(".one"));
    EXPECT_EQ(walk(ext), (std::vector<std::string>{"/r/s.one"}));

    KRTreeRecursiveWalker none(root, std::make_shared<KRTreeProxyStrategy>(nullptr));
    EXPECT_TRUE(walk(none).empty());
    KRTreeRecursiveWalker proxied(
        root, std::make_shared<KRTreeProxyStrategy>(std::make_shared<KRTreeFileOnlyStrategy>()));
    EXPECT_EQ(walk(proxied).size(), 2u);

    // The replace strategy descends wherever its own tree has children, even
    // into positions whose nodes are files.
    auto shape = std::make_shared<KRTreeWithPaths>();
    const KRTreeIter shapeRoot = shape->addNode(file(), "/r", KRTreeIterator::End(), KRTreeIterator::End());
    shape->addNodes({file(), file()}, {"a", "b"}, shapeRoot);
    KRTreeRecursiveWalker replace(shapeRoot, std::make_shared<KRTreeReplaceStrategy>(shape));
    EXPECT_EQ(walk(replace), (std::vector<std::string>{"/r", "/r/a", "/r/a/b"}));

    KRTreeRecursiveWalker fromEnd(KRTreeIterator::End(), std::make_shared<KRTreeStrategy>());
    EXPECT_EQ(fromEnd.nextObject(), nullptr);
}
