// The frame the node classes share: identifier lists kept in step with object
// lists, cutting and restoring children, the cycle-safe hierarchy walk, and
// the changes a merge is told about.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../support/TestNodes.h"
#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Limits.h"

using namespace OMTest;

TEST(RefreshList, AppendedChildRebuildsTheIdentifierListOnce) {
    Space s;
    auto* parent = s.own(TestNode::Read(testId(1)));
    auto* first = s.own(TestNode::Read(testId(2)));
    parent->Link(first);
    EXPECT_FALSE(parent->HasChanges());

    auto* second = s.own(new TestNode(testId(3)));
    parent->Add(second);
    EXPECT_TRUE(parent->HasChanges());
    EXPECT_EQ(parent->ids, (std::list<UUIDex>{testId(2), testId(3)}));
    EXPECT_TRUE(parent->_notEmpty(TestNode::kIds));
    EXPECT_TRUE(parent->_changed(TestNode::kIds));

    parent->AcceptChanges();
    EXPECT_FALSE(parent->HasChanges());
    EXPECT_EQ(parent->ids.size(), 2u);
}

TEST(RefreshList, UnchangedOrderOnlyClearsTheObjectBit) {
    Space s;
    auto* parent = s.own(TestNode::Read(testId(1)));
    auto* child = s.own(TestNode::Read(testId(2)));
    parent->Link(child);
    parent->_setChangedMask(TestNode::kObjects);
    EXPECT_FALSE(parent->HasChanges());
    EXPECT_FALSE(parent->_changed(TestNode::kIds));
}

TEST(DeleteRestorable, PutsTheElementBackWhereItWas) {
    std::list<int> list{1, 2, 3};
    auto putBack = delete_restorable(list, 2);
    EXPECT_EQ(list, (std::list<int>{1, 3}));
    putBack();
    EXPECT_EQ(list, (std::list<int>{1, 2, 3}));
    EXPECT_FALSE(static_cast<bool>(delete_restorable(list, 7)));
}

TEST(CutAndRestore, SecondOfThreeComesBackSecondWithItsCountAndANewIdentifier) {
    Space s;
    auto* parent = s.own(TestNode::Read(testId(1)));
    TestNode* children[3];
    for (int i = 0; i < 3; ++i) {
        children[i] = s.own(TestNode::Read(testId(10 + i)));
        parent->Link(children[i]);
    }
    auto* grandchild = s.own(TestNode::Read(testId(20)));
    children[1]->Link(grandchild);

    int index = -1;
    auto restore = _deleteChildSoft(*parent, parent->kids, TestNode::kObjects, parent->ids, TestNode::kIds,
                                    testId(11), &index);
    ASSERT_TRUE(static_cast<bool>(restore));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(parent->kids.size(), 2u);
    EXPECT_EQ(children[1]->GetRefCount(), 0u);
    ASSERT_EQ(s.space.DeletedObjects().size(), 2u);  // the child and, at count 0, its own child
    EXPECT_EQ(s.space.DeletedObjects().front(), children[1]);

    restore();
    ASSERT_EQ(parent->kids.size(), 3u);
    EXPECT_EQ(*std::next(parent->kids.begin()), children[1]);
    EXPECT_EQ(children[1]->GetRefCount(), 1u);
    EXPECT_NE(children[1]->GetOid(), testId(11));
    EXPECT_NE(grandchild->GetOid(), testId(20));
    EXPECT_TRUE(children[1]->IsNew());
    EXPECT_TRUE(s.space.DeletedObjects().empty());
    EXPECT_TRUE(parent->_notEmpty(TestNode::kObjects));

    // The next gather writes the parent's list with the new identifier.
    EXPECT_TRUE(parent->HasChanges());
    EXPECT_EQ(*std::next(parent->ids.begin()), children[1]->GetOid());
}

TEST(CutAndRestore, ChildNeverBoundLeavesOnlyItsIdentifier) {
    Space s;
    auto* parent = s.own(TestNode::Read(testId(1)));
    auto* child = s.own(TestNode::Read(testId(2)));
    parent->kids.push_back(child);  // object side present, but its bit is not set
    parent->ids = {testId(2), testId(3)};
    parent->_setNotEmptyMask(TestNode::kIds);

    auto restore = parent->DeleteChild(testId(2));
    ASSERT_TRUE(static_cast<bool>(restore));
    EXPECT_EQ(parent->ids, (std::list<UUIDex>{testId(3)}));
    EXPECT_EQ(parent->kids.size(), 1u);
    EXPECT_EQ(child->GetRefCount(), 1u);
    restore();
    EXPECT_EQ(parent->ids, (std::list<UUIDex>{testId(2), testId(3)}));
}

TEST(CutAndRestore, UnknownChildGivesAnEmptyAction) {
    Space s;
    auto* parent = s.own(TestNode::Read(testId(1)));
    EXPECT_FALSE(static_cast<bool>(parent->DeleteChild(testId(5))));
}

TEST(CutAndRestore, RemoveThenRestoreThroughTheParentChain) {
    Space s;
    auto* root = s.own(TestNode::Read(testId(1)));
    auto* middle = s.own(TestNode::Read(testId(2)));
    auto* leaf = s.own(TestNode::Read(testId(3)));
    root->Link(middle);
    middle->Link(leaf);
    leaf->Remove();
    middle->Remove();
    EXPECT_TRUE(leaf->IsDeleted());
    EXPECT_TRUE(root->kids.empty());
    leaf->Restore();  // restores the middle node first
    EXPECT_FALSE(middle->IsDeleted());
    EXPECT_FALSE(leaf->IsDeleted());
    EXPECT_EQ(root->kids.size(), 1u);
    EXPECT_EQ(middle->kids.size(), 1u);
}

TEST(CreateChild, TakesTheNextIdentifierAndCountOne) {
    Space s;
    auto* parent = s.own(TestNode::Read(testId(1)));
    auto* first = s.own(new TestNode());
    first->InitAsChild(parent);
    auto* second = s.own(new TestNode());
    second->InitAsChild(parent);
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_FALSE(first->IsRefCountChanged());
    EXPECT_EQ(second->GetOid().ID(), first->GetOid().ID());
    EXPECT_EQ(second->GetOid().N(), first->GetOid().N() + 1);
    EXPECT_TRUE(first->IsNew());
}

// A factory over test nodes by identifier.
class NodesFactory : public FormatObjectFactory4FormatObjectsMap {
public:
    explicit NodesFactory(const std::map<UUIDex, FormatObject*>& nodes)
        : FormatObjectFactory4FormatObjectsMap(nodes) {}
};

TEST(BuildHierarchy, ReferenceCycleEndsAndMarksTheObjectSpaceDamaged) {
    Space s;
    LogCapture log;
    // 1 -> 2 -> 3 -> 1, read unbound from a file.
    std::map<UUIDex, FormatObject*> nodes;
    TestNode* chain[3];
    for (int i = 0; i < 3; ++i) {
        chain[i] = s.own(TestNode::Read(testId(i + 1)));
        nodes[chain[i]->GetOid()] = chain[i];
    }
    for (int i = 0; i < 3; ++i) {
        chain[i]->ids = {testId((i + 1) % 3 + 1)};
        chain[i]->_setNotEmptyMask(TestNode::kIds);
        chain[i]->Unbind();
    }
    NodesFactory factory(nodes);
    auto report = build_hierarchy(*chain[0], &factory);
    EXPECT_TRUE(report.damaged());
    EXPECT_EQ(report.visited, 3u);
    EXPECT_TRUE(s.space.IsDamaged());
    EXPECT_EQ(log.count("Damaged object space: reference cycle"), 1u);

    // Later walks over the damaged tree end as well.
    EXPECT_EQ(tree_post_order(*chain[0]).size(), 3u);
    s.space.SendDeletedToTreeRoot(chain[1]);
    EXPECT_EQ(s.space.DeletedObjects().size(), 3u);
}

TEST(BuildHierarchy, SharedChildIsNotACycle) {
    Space s;
    auto* root = s.own(TestNode::Read(testId(1)));
    auto* left = s.own(TestNode::Read(testId(2)));
    auto* right = s.own(TestNode::Read(testId(3)));
    auto* shared = s.own(TestNode::Read(testId(4), 2));
    root->Link(left);
    root->Link(right);
    left->Link(shared);
    right->Link(shared);
    auto report = build_hierarchy(*root, nullptr);
    EXPECT_FALSE(report.damaged());
    EXPECT_EQ(report.visited, 4u);
    EXPECT_FALSE(s.space.IsDamaged());
}

TEST(BuildHierarchy, ChainDeeperThanTheLimitIsCut) {
    Space s;
    std::vector<TestNode*> chain;
    for (size_t i = 0; i < Limits::MAX_TREE_DEPTH + 10; ++i) {
        chain.push_back(s.own(TestNode::Read(testId(static_cast<uint32_t>(i + 1)))));
        if (i > 0) chain[i - 1]->Link(chain[i]);
    }
    auto report = build_hierarchy(*chain.front(), nullptr);
    EXPECT_TRUE(report.damaged());
    EXPECT_EQ(report.visited, Limits::MAX_TREE_DEPTH);
    EXPECT_TRUE(s.space.IsDamaged());
}

TEST(TreeOrder, ChildrenBeforeParentsAndEachOnce) {
    Space s;
    auto* root = s.own(TestNode::Read(testId(1)));
    auto* a = s.own(TestNode::Read(testId(2)));
    auto* b = s.own(TestNode::Read(testId(3)));
    auto* shared = s.own(TestNode::Read(testId(4)));
    root->Link(a);
    root->Link(b);
    a->Link(shared);
    b->Link(shared);
    EXPECT_EQ(tree_post_order(*root), (std::vector<FormatObject*>{shared, a, b, root}));
    EXPECT_EQ(tree_pre_order(*root), (std::vector<FormatObject*>{root, a, shared, b}));
}
