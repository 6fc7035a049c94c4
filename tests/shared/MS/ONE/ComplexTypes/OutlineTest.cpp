// Outlines, outline groups and outline elements built in memory: defaults,
// gathering, cutting and restoring, indenting, outdenting and moving rows,
// with the tree's normal form, indentation and reference counts checked
// after each edit.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/OutlineElementNode.h"
#include "shared/MS/ONE/ComplexTypes/OutlineNode.h"
#include "shared/MS/ONE/ComplexTypes/ValueTypes.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

using namespace OMTest;

namespace {

// An outline on a page object space that owns every node made below it,
// with a short label per element for describing the tree.
struct Tree {
    Space owner;
    JcidOutlineNode* outline = nullptr;
    std::map<FormatObject*, std::string> labels;

    Tree() { outline = owner.newOutline(); }

    JcidOutlineElementNode* add(ElementChildNodesContainer* in, const std::string& label) {
        JcidOutlineElementNode* e = in->CreateOutlineElement();
        e->CreateRichTextElement();
        labels[e] = label;
        return e;
    }
    std::vector<JcidOutlineElementNode*> rows(const std::string& text) {
        std::vector<JcidOutlineElementNode*> out;
        for (char c : text) out.push_back(add(outline, std::string(1, c)));
        return out;
    }

    // "a b/2(c G/1(d))": a label per element, "/level" on containers with
    // children, "G" for groups.
    std::string shape(ElementChildNodesContainer* c) {
        std::string out;
        for (IChildNodeOfOutline* child : *c->GetElementChildNodes()) {
            if (!out.empty()) out += ' ';
            auto* container = ElementChildNodesContainer::AsContainer(child);
            FormatObject* object = child->AsFormatObject();
            out += ElementChildNodesContainer::AsGroup(child) ? "G" : labels[object];
            if (container && !container->GetElementChildNodes()->empty()) {
                out += "/" + std::to_string(container->GetOutlineElementChildLevel()) + "(" +
                       shape(container) + ")";
            }
        }
        return out;
    }
    std::string shape() {
        return "L" + std::to_string(outline->GetOutlineElementChildLevel()) + ":" + shape(outline);
    }

    // Every element in display order with the level it is shown at.
    std::string depths() {
        std::list<JcidOutlineElementNode*> all;
        ElementChildNodesContainer::CopyAllChildren(outline, all);
        std::string out;
        for (auto* e : all) {
            out += labels[e] + std::to_string(e->GetElementParent()->GetIndentLevel()) + " ";
        }
        return out;
    }
};

}  // namespace

// --- defaults and gathering --------------------------------------------------------------

TEST(Outline, NewOutlineDefaultsAndIndentEncoding) {
    Tree t;
    JcidOutlineNode& o = *t.outline;
    EXPECT_EQ(o.GetOutlineElementChildLevel(), 1);
    EXPECT_FLOAT_EQ(o.GetLayoutMaxHeight(), 0.6f);
    EXPECT_EQ(o.GetLayoutAlignmentSelf().GetValue(), 0x00000009u);
    EXPECT_EQ(*o.GetRgOutlineIndentDistance(), (std::list<float>{0.5f, 0.0f, 0.75f, 0.75f}));

    t.rows("a");
    o.GatherChanges();
    ASSERT_TRUE(o.GetRgOutlineIndentDistanceData());
    EXPECT_EQ(o.GetRgOutlineIndentDistanceData()->GetData(),
              (std::vector<unsigned char>{4, 0, 0, 0, 0,    0,    0, 0x3F, 0,    0,
                                          0, 0, 0, 0, 0x40, 0x3F, 0, 0,    0x40, 0x3F}));
    EXPECT_TRUE(o._notEmpty(JcidOutlineNode::kIndentDataBit));

    // Unchanged distances leave the stored form alone; a changed or NaN one
    // re-encodes it.
    struct Case {
        const char* name;
        std::list<float> values;
        bool reencoded;
    };
    for (const Case& c : {Case{"same", {0.5f, 0.0f, 0.75f, 0.75f}, false},
                          Case{"changed", {0.5f, 1.0f}, true}, Case{"nan", {std::nanf("")}, true}}) {
        SCOPED_TRACE(c.name);
        o.AcceptChanges();
        std::list<float> values = c.values;
        o.SetRgOutlineIndentDistance(&values);
        o.GatherChanges_RgOutlineIndentDistance();
        EXPECT_EQ(o._changed(JcidOutlineNode::kIndentDataBit), c.reencoded);
        std::list<float> stored;
        OutlineIndentDistance::Read(o.GetRgOutlineIndentDistanceData(), stored);
        EXPECT_EQ(stored.size(), c.values.size());
    }
}

TEST(Outline, NewElementsAndGroupsHaveTheirDefaultsAndTheAuthor) {
    Tree t;
    auto rows = t.rows("a");
    JcidOutlineElementNode* a = rows[0];
    EXPECT_EQ(a->GetOutlineElementChildLevel(), 1);
    EXPECT_LE(a->GetCreationTimeStamp().Subtract(a->GetLastModifiedTime()).seconds(), 1);
    ASSERT_TRUE(a->GetAuthorOriginal());
    EXPECT_EQ(a->GetAuthorOriginal(), a->GetAuthorMostRecent());
    // Two references from the one element.
    EXPECT_EQ(a->GetAuthorOriginal()->GetRefCount(), 2u);
    EXPECT_EQ(a->GetParent(), t.outline);
    EXPECT_EQ(a->GetContentChildNodes()->size(), 1u);
}

TEST(Outline, GatheringAnEmptyElementCutsItButNeverUnreadOnes) {
    Tree t;
    auto rows = t.rows("ab");
    // b loses its content: empty and bound, it leaves at the next gather.
    rows[1]->SetContentChildNode(nullptr);
    rows[1]->GatherChanges();
    EXPECT_EQ(t.shape(), "L1:a");
    EXPECT_TRUE(rows[1]->IsDeleted());

    // An element whose lists were never read (bound lazily) is not empty,
    // even though its object lists are.
    struct Unread : JcidOutlineElementNode {
        void Unbind() { childrenBound = false; }
    };
    auto* lazy = new Unread();
    t.owner.space.RegisterFormatObject(lazy);
    lazy->SetObjectSpace(&t.owner.space);
    lazy->SetOid(testId(50));
    std::list<UUIDex> ids = {testId(51)};
    lazy->SetElementChildNodesIDs(ids);
    lazy->MarkWrited();  // as read: not new, and children not bound
    lazy->Unbind();
    t.outline->GetElementChildNodes()->push_back(lazy);
    lazy->SetParent(t.outline);
    EXPECT_FALSE(lazy->IsChildrenBound());
    lazy->GatherChanges();
    EXPECT_FALSE(lazy->IsDeleted());
    EXPECT_EQ(t.outline->GetElementChildNodes()->size(), 2u);

    // An element without a parent is kept.
    auto* loose = new JcidOutlineElementNode();
    t.owner.space.RegisterFormatObject(loose);
    loose->SetObjectSpace(&t.owner.space);
    loose->GatherChanges();
    EXPECT_FALSE(loose->IsDeleted());
}

TEST(Outline, RepeatedGathersDoNotRaiseTheAuthorCount) {
    Tree t;
    auto rows = t.rows("a");
    auto* author = rows[0]->GetAuthorMostRecent();
    ASSERT_TRUE(author);
    const uint32_t before = author->GetRefCount();
    for (int i = 0; i < 5; ++i) {
        rows[0]->SetIsTitleText(i % 2 == 0);
        rows[0]->GatherChanges();
    }
    EXPECT_EQ(author->GetRefCount(), before);
    EXPECT_EQ(rows[0]->GetAuthorMostRecentID(), author->GetOid());
}

TEST(Outline, SetContentChildNodeGivesUpTheReplacedContent) {
    Tree t;
    auto rows = t.rows("a");
    JcidOutlineElementNode* a = rows[0];
    FormatObject* old = as_format_object(a->GetContentChildNodes()->front());
    a->CreateTableElement();
    EXPECT_EQ(a->GetContentChildNodes()->size(), 2u);
    JcidRichTextOENode* fresh = a->CreateRichTextElement();
    a->SetContentChildNode(fresh);
    ASSERT_EQ(a->GetContentChildNodes()->size(), 1u);
    EXPECT_EQ(old->GetRefCount(), 0u);
    EXPECT_EQ(fresh->GetRefCount(), 1u);
}

TEST(Outline, NestingLevelWithoutParents) {
    Tree t;
    auto* loose = new JcidOutlineElementNode();
    t.owner.space.RegisterFormatObject(loose);
    loose->SetOutlineElementChildLevel(2);
    EXPECT_EQ(loose->GetNestingLevel(), 2);
    auto rows = t.rows("a");
    rows[0]->SetOutlineElementChildLevel(3);
    EXPECT_EQ(rows[0]->GetNestingLevel(), 4);
    t.outline->SetOutlineElementChildLevel(2);
    EXPECT_EQ(t.outline->GetNestingLevel(), 2);
}

// --- cutting and restoring ----------------------------------------------------------------

TEST(Outline, CuttingBeforeALoneGroupUnwrapsItAndRestoreWrapsItAgain) {
    Tree t;
    auto rows = t.rows("axy");
    rows[1]->IncreaseLevel();
    rows[2]->IncreaseLevel();
    rows[0]->SetOutlineElementChildLevel(2);
    ASSERT_EQ(t.shape(), "L1:a/2(x y)");
    rows[2]->DecreaseLevel();  // y out by one: x goes into a group at its depth
    ASSERT_EQ(t.shape(), "L1:a/1(G/1(x) y)");
    auto restoreY = rows[0]->DeleteChild(rows[2]->GetOid());
    // Only the group would remain: its rows are lifted into a at their depth.
    EXPECT_EQ(t.shape(), "L1:a/2(x)");
    restoreY();
    EXPECT_EQ(t.shape(), "L1:a/1(G/1(x) y)");

    // The first of two children, the second a group.
    JcidOutlineElementNode* z = rows[0]->CreateOutlineElementFront();
    t.labels[z] = "z";
    z->CreateRichTextElement();
    auto restoreY2 = rows[0]->DeleteChild(rows[2]->GetOid());
    ASSERT_EQ(t.shape(), "L1:a/1(z G/1(x))");
    const std::string shown = t.depths();
    std::map<FormatObject*, uint32_t> counts;
    for (FormatObject* n : tree_pre_order(*t.outline)) counts[n] = n->GetRefCount();

    auto restoreZ = rows[0]->DeleteChild(z->GetOid());
    EXPECT_EQ(t.shape(), "L1:a/2(x)");
    EXPECT_EQ(z->GetRefCount(), 0u);
    restoreZ();
    EXPECT_EQ(t.shape(), "L1:a/1(z G/1(x))");
    EXPECT_EQ(t.depths(), shown);
    // Every node of the restored tree has the count it had, the new group
    // included; the group that was lifted out is no longer referenced.
    for (FormatObject* n : tree_pre_order(*t.outline)) {
        if (counts.count(n)) {
            EXPECT_EQ(n->GetRefCount(), counts[n]) << t.labels[n];
        } else {
            EXPECT_EQ(n->GetRefCount(), 1u);
        }
    }
    for (const auto& [node, count] : counts) {
        if (ElementChildNodesContainer::AsGroup(dynamic_cast<IChildNodeOfOutline*>(node))) {
            EXPECT_EQ(node->GetRefCount(), 0u);
        }
    }
    (void)restoreY2;
}

TEST(Outline, CuttingTheOnlyChildResetsTheLevelAndRestoreSetsItBack) {
    Tree t;
    auto rows = t.rows("ab");
    rows[1]->IncreaseLevel();
    rows[1]->IncreaseLevel();
    ASSERT_EQ(t.shape(), "L1:a/2(b)");
    auto restore = rows[0]->DeleteChild(rows[1]->GetOid());
    EXPECT_EQ(rows[0]->GetOutlineElementChildLevel(), 1);
    EXPECT_EQ(t.shape(), "L1:a");
    restore();
    EXPECT_EQ(t.shape(), "L1:a/2(b)");
    EXPECT_EQ(rows[1]->GetRefCount(), 1u);
}

TEST(Outline, CuttingContentMovesTheChildrenUpAndBack) {
    Tree t;
    auto rows = t.rows("abc");
    rows[1]->IncreaseLevel();
    rows[2]->IncreaseLevel();
    ASSERT_EQ(t.shape(), "L1:a/1(b c)");
    const std::string depths = t.depths();
    FormatObject* content = as_format_object(rows[0]->GetContentChildNodes()->front());
    content->Remove();
    // a lost its content: b and c move out, a is cut.
    EXPECT_TRUE(rows[0]->IsDeleted());
    EXPECT_EQ(content->GetRefCount(), 0u);
    content->Restore();
    EXPECT_EQ(t.shape(), "L1:a/1(b c)");
    EXPECT_EQ(t.depths(), depths);
    EXPECT_EQ(rows[0]->GetContentChildNodes()->size(), 1u);
}

TEST(Outline, EmptyGroupsAndElementsAreCleanedBelowAnOutline) {
    Tree t;
    auto rows = t.rows("abc");
    rows[2]->IncreaseLevel();  // c under b
    rows[2]->SetContentChildNode(nullptr);
    ASSERT_EQ(t.shape(), "L1:a b/1(c)");
    rows[1]->SetContentChildNode(nullptr);
    t.outline->deleteEmptyChildrenNodes();
    EXPECT_EQ(t.shape(), "L1:a");
    EXPECT_EQ(rows[1]->GetRefCount(), 0u);
}

TEST(Outline, AnEmptiedOutlineLeavesItsParent) {
    Tree t;
    auto* page = new JcidPageNode();
    t.owner.space.RegisterFormatObject(page);
    page->SetObjectSpace(&t.owner.space);
    t.outline->SetParent(page);
    t.outline->GatherChanges();
    // The page holds no typed list of its own here; the outline still asks
    // to be cut and keeps the answer pending.
    EXPECT_TRUE(t.outline->IsDeleted());
}

// --- indent and outdent --------------------------------------------------------------------

TEST(OutlineLevels, IndentAndOutdent) {
    struct Step {
        char row;
        bool indent;
        std::string shape;
    };
    struct Case {
        const char* name;
        std::string rows;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"first of two goes into a group and comes back out",
         "ab",
         {{'a', true, "L1:G/1(a) b"}, {'a', false, "L1:a b"}}},
        {"second of three under the first, then deeper",
         "abc",
         {{'b', true, "L1:a/1(b) c"},
          {'b', true, "L1:a/2(b) c"},
          {'b', false, "L1:a/1(b) c"},
          {'b', false, "L1:a b c"}}},
        {"outdenting the middle child takes the third along",
         "abcd",
         {{'b', true, "L1:a/1(b) c d"},
          {'c', true, "L1:a/1(b c) d"},
          {'d', true, "L1:a/1(b c d)"},
          {'c', false, "L1:a/1(b) c/1(d)"}}},
        {"an element with children keeps them where they were",
         "abc",
         {{'b', true, "L1:a/1(b) c"},
          {'c', true, "L1:a/1(b c)"},
          {'c', true, "L1:a/1(b/1(c))"},
          {'b', false, "L1:a b/2(c)"}}},
        {"outdenting a row with children that is not last",
         "abcd",
         {{'b', true, "L1:a/1(b) c d"},
          {'c', true, "L1:a/1(b c) d"},
          {'c', true, "L1:a/1(b/1(c)) d"},
          {'d', true, "L1:a/1(b/1(c) d)"},
          {'b', false, "L1:a b/1(G/1(c) d)"}}},
        {"the only row raises the outline level",
         "a",
         {{'a', true, "L2:a"}, {'a', false, "L1:a"}, {'a', false, "L1:a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        auto rows = t.rows(c.rows);
        for (const auto& step : c.steps) {
            auto* e = rows[step.row - 'a'];
            step.indent ? e->IncreaseLevel() : e->DecreaseLevel();
            EXPECT_EQ(t.shape(), step.shape) << (step.indent ? "indent " : "outdent ") << step.row;
        }
    }
}

TEST(OutlineLevels, IndentingUnderADeepSiblingWrapsItsChildren) {
    Tree t;
    auto rows = t.rows("abc");
    rows[1]->IncreaseLevel();
    rows[1]->IncreaseLevel();
    rows[1]->IncreaseLevel();
    ASSERT_EQ(t.shape(), "L1:a/3(b) c");
    const uint32_t shownB = rows[1]->GetElementParent()->GetIndentLevel();
    rows[2]->IncreaseLevel();
    EXPECT_EQ(t.shape(), "L1:a/1(G/2(b) c)");
    EXPECT_EQ(rows[1]->GetElementParent()->GetIndentLevel(), static_cast<int>(shownB));
    EXPECT_EQ(rows[2]->GetElementParent()->GetIndentLevel(), 2);
}

TEST(OutlineLevels, LevelsStopAtWhatAByteHolds) {
    Tree t;
    auto rows = t.rows("a");
    for (int i = 0; i < 300; ++i) rows[0]->IncreaseLevel();
    EXPECT_EQ(t.outline->GetOutlineElementChildLevel(), 255);
}

TEST(OutlineLevels, MovesUpAndDown) {
    Tree t;
    auto rows = t.rows("abcd");
    rows[2]->IncreaseLevel();  // c under b
    ASSERT_EQ(t.shape(), "L1:a b/1(c) d");
    const std::string depths = t.depths();
    // d up: directly above the last row of b's subtree, at its own depth.
    EXPECT_TRUE(t.outline->MoveUp(rows[3], true));
    EXPECT_EQ(t.depths(), "a1 b1 d1 c2 ");
    // Down without its children: c stays where it is shown, d goes below it.
    EXPECT_TRUE(t.outline->MoveDown(rows[3], false));
    EXPECT_EQ(t.depths(), depths);
    // The first row cannot go up, the last cannot go down.
    EXPECT_FALSE(t.outline->MoveUp(rows[0], true));
    EXPECT_FALSE(t.outline->MoveDown(rows[3], true));
    // c is the last row inside b; going down it passes d, keeping its depth.
    EXPECT_TRUE(t.outline->MoveDown(rows[2], true));
    EXPECT_EQ(t.depths(), "a1 b1 d1 c2 ");
}

TEST(OutlineLevels, MoveChildrenBetweenLevelsKeepsIndentation) {
    Tree t;
    auto rows = t.rows("ab");
    JcidOutlineElementNode* x = t.add(rows[0], "x");
    JcidOutlineElementNode* y = t.add(rows[0], "y");
    rows[0]->SetOutlineElementChildLevel(2);
    ASSERT_EQ(t.shape(), "L1:a/2(x y) b");
    const int shown = x->GetElementParent()->GetIndentLevel();
    rows[1]->MoveOutlineElementsFrom(rows[0]);
    EXPECT_EQ(t.shape(), "L1:a b/2(x y)");
    EXPECT_EQ(x->GetElementParent()->GetIndentLevel(), shown);
    EXPECT_EQ(y->GetElementParent()->GetIndentLevel(), shown);
}

// --- authors ---------------------------------------------------------------------------------

TEST(Authors, DescriptorComparisonAndCopy) {
    struct Case {
        const wchar_t* name;
        const wchar_t* initials;
        bool equal;
    };
    JcidReadOnlyPersistablePropertyContainerForAuthor author;
    AuthorDescriptor d;
    d.SetAuthorName(String(L"Ada Lovelace"));
    d.SetAuthorInitials(String(L"AL"));
    author.CopyDataFromAuthorDescriptor(d);
    EXPECT_EQ(author.GetChangedMask() & 0x3, 0x3u);
    EXPECT_EQ(author.GetNotEmptyMask() & 0x3, 0x3u);
    for (const Case& c :
         {Case{L"Ada Lovelace", L"AL", true}, Case{L"Ada Lovelace", L"al", false},
          Case{L"ada lovelace", L"AL", false}, Case{L"Ada Lovelace ", L"AL", false}, Case{L"", L"", false}}) {
        AuthorDescriptor other;
        other.SetAuthorName(String(c.name));
        other.SetAuthorInitials(String(c.initials));
        EXPECT_EQ(author.EqualToAuthorDescriptor(other), c.equal);
    }
    EXPECT_TRUE(author.IsReadOnly());
    EXPECT_EQ(author.newer(&author), 2);

    // Empty strings: present in the file, nothing changed.
    JcidReadOnlyPersistablePropertyContainerForAuthor empty;
    empty.CopyDataFromAuthorDescriptor(AuthorDescriptor());
    EXPECT_EQ(empty.GetNotEmptyMask() & 0x3, 0x3u);
    EXPECT_EQ(empty.GetChangedMask() & 0x3, 0u);
    EXPECT_TRUE(empty.EqualToAuthorDescriptor(AuthorDescriptor()));
}

TEST(Outline, MergeCleanupOfListMarkers) {
    auto ids = [](int n) {
        std::list<UUIDex> out;
        for (int i = 0; i < n; ++i) out.push_back(testId(200 + i));
        return out;
    };
    struct Case {
        int contents, markers, left;
    };
    for (const Case& c : {Case{2, 3, 1}, Case{1, 1, 1}, Case{0, 2, 1}, Case{2, 2, 2}, Case{0, 0, 0}}) {
        std::list<UUIDex> markers = ids(c.markers);
        _cleanup_markers(ids(c.contents), markers);
        EXPECT_EQ(static_cast<int>(markers.size()), c.left);
    }
}

TEST(OutlineLevels, UnlinkingDownToALoneGroupLiftsItsRows) {
    Tree t;
    auto rows = t.rows("axyz");
    for (int i = 1; i <= 3; ++i) rows[i]->IncreaseLevel();
    ASSERT_EQ(t.shape(), "L1:a/1(x y z)");
    // x into a group in front of y and z.
    rows[1]->IncreaseLevel();
    ASSERT_EQ(t.shape(), "L1:a/1(G/1(x) y z)");
    rows[0]->RemoveChildElementNode_NoUndo(rows[2]);
    auto* group = ElementChildNodesContainer::AsGroup(rows[0]->GetElementChildNodes()->front());
    ASSERT_TRUE(group);
    group->SetOutlineElementChildLevel(2);
    rows[0]->RemoveChildElementNode_NoUndo(rows[3]);
    // Only the group was left: its row is lifted into a, 1 + 2 levels down.
    EXPECT_EQ(t.shape(), "L1:a/3(x)");
    EXPECT_EQ(group->GetRefCount(), 0u);
}

TEST(OutlineLevels, PuttingARowBeforeAGroupKeepsTheGroupsRowsInPlace) {
    Tree t;
    auto rows = t.rows("ab");
    rows[0]->IncreaseLevel();
    ASSERT_EQ(t.shape(), "L1:G/1(a) b");
    const std::string shown = t.depths();
    JcidOutlineElementNode* n = t.add(t.outline, "n");
    t.outline->InsertOutlineElementFront(n);
    // a follows n one level deeper, as it was shown; no group stays first.
    EXPECT_EQ(t.shape(), "L1:n/1(a) b");
    EXPECT_EQ(t.depths(), "n1 a2 b1 ");
    (void)shown;

    // An empty group in front is simply removed.
    Tree u;
    auto r = u.rows("pq");
    r[0]->IncreaseLevel();
    auto* group = ElementChildNodesContainer::AsGroup(u.outline->GetElementChildNodes()->front());
    ASSERT_TRUE(group);
    u.outline->InsertOutlineElement(r[0]);  // p leaves the group, which cuts itself
    EXPECT_EQ(u.shape(), "L1:q p");
    EXPECT_EQ(group->GetRefCount(), 0u);
}

TEST(OutlineLevels, MovingUpWithoutChildrenLeavesThemInPlace) {
    Tree t;
    auto rows = t.rows("abc");
    rows[2]->IncreaseLevel();  // a b/1(c)
    ASSERT_EQ(t.depths(), "a1 b1 c2 ");
    EXPECT_TRUE(t.outline->MoveUp(rows[1], false));
    // b goes above a; c stays shown where it was, now under a.
    EXPECT_EQ(t.depths(), "b1 a1 c2 ");
    EXPECT_EQ(t.shape(), "L1:b a/1(c)");
}
