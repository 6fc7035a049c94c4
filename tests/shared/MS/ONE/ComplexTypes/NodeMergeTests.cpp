// The merge hooks a frame node offers the object merge: which version wins
// when the class cannot tell, child lists rewritten by the merge, and the
// changed nodes of a tree reported to it.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "../support/NullMerger.h"
#include "../support/TestNodes.h"
#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/NodeFrame.h"

using namespace OMTest;

namespace {

// Answers what the tests set and records what it is told.
class StubMerger : public NullMerger {
public:
    std::set<UUIDex> movedBySource;
    std::map<uint32_t, std::list<UUIDex>> mergedLists;
    std::vector<FormatObject*> changedNodes;

    bool moved_by_src(const UUIDex& id) override { return movedBySource.count(id) != 0; }

    void format_object_merge_children(FormatObject&, const uint32_t& propertyId,
                                      std::list<UUIDex>& ids) override {
        auto it = mergedLists.find(propertyId);
        if (it != mergedLists.end()) ids = it->second;
    }
    void format_object_changed(FormatObject* object) override { changedNodes.push_back(object); }
};

}  // namespace

TEST(NodeMerge, FrameNodesCannotTellSoTheSourceWinsOnlyWhenItMovedTheNode) {
    // A section node carries no time to decide by, like every frame node.
    JcidSectionNode mine;
    JcidSectionNode theirs;
    mine.SetOid(testId(1));
    theirs.SetOid(testId(1));
    EXPECT_EQ(mine.newer(&theirs), 2);
    StubMerger merger;
    EXPECT_EQ(mine.merge(&theirs, merger), &mine);
    merger.movedBySource.insert(testId(1));
    EXPECT_EQ(mine.merge(&theirs, merger), &theirs);

    // Shared objects are never merged.
    JcidParagraphStyleObject style;
    JcidParagraphStyleObject other;
    EXPECT_EQ(style.MergeObject(&other, merger), nullptr);
}

TEST(NodeMerge, RewrittenChildListIsMarkedAndAnEmptiedOneIsNotWritten) {
    TestNode node(testId(1));
    node.MarkWrited();
    node.ids = {testId(2), testId(3)};
    node._setNotEmptyMask(TestNode::kIds);
    StubMerger merger;
    merger.mergedLists[TestNode::kProperty] = {testId(2), testId(3)};
    node.merge_list(merger, TestNode::kProperty, 1, node.ids);  // bit number of kIds
    EXPECT_FALSE(node._changed(TestNode::kIds));

    merger.mergedLists[TestNode::kProperty] = {};
    node.merge_list(merger, TestNode::kProperty, 1, node.ids);  // bit number of kIds
    EXPECT_TRUE(node._changed(TestNode::kIds));
    EXPECT_FALSE(node._notEmpty(TestNode::kIds));
}

TEST(NodeMerge, ChangedNodesOfATreeAreReportedParentsFirst) {
    auto* root = TestNode::Read(testId(1));
    auto* same = TestNode::Read(testId(2));
    auto* edited = TestNode::Read(testId(3));
    root->Link(same);
    root->Link(edited);
    auto* added = new TestNode(testId(4));
    edited->Add(added);
    StubMerger merger;
    merge_gather_changes(merger, root);
    EXPECT_EQ(merger.changedNodes, (std::vector<FormatObject*>{edited, added}));
    for (auto* node : {root, same, edited}) delete node;
    delete added;
}
