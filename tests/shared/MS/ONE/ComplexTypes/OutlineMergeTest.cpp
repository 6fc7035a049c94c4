// Outline merge hooks (child lists rewritten by the merge, outline groups
// combined afterwards) and the container edits that the level and move
// operations build on.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "../support/NullMerger.h"
#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/OutlineElementNode.h"
#include "shared/MS/ONE/ComplexTypes/OutlineNode.h"

using namespace OMTest;

namespace {

// Hands out the nodes the test registered and records what it is told.
class MapMerger : public NullMerger {
public:
    std::map<UUIDex, FormatObject*> nodes;
    std::map<uint32_t, std::list<UUIDex>> mergedLists;
    std::vector<FormatObject*> mergedNodes;

    FormatObject* format_object_create(const UUIDex& id, FormatObject*) override {
        auto it = nodes.find(id);
        return it == nodes.end() ? nullptr : it->second;
    }
    void format_object_merge_children(FormatObject&, const uint32_t& propertyId,
                                      std::list<UUIDex>& ids) override {
        auto it = mergedLists.find(propertyId);
        if (it != mergedLists.end()) ids = it->second;
    }
    void format_object_merged(FormatObject* object) override { mergedNodes.push_back(object); }
};

template <class T>
T* made(Space& owner, MapMerger& merger, uint32_t n) {
    auto* node = new T();
    owner.space.RegisterFormatObject(node);
    node->SetObjectSpace(&owner.space);
    node->SetOid(testId(n));
    node->SetRefCount(1);
    node->MarkWrited();
    merger.nodes[node->GetOid()] = node;
    return node;
}

std::list<UUIDex> ids(std::initializer_list<uint32_t> numbers) {
    std::list<UUIDex> out;
    for (uint32_t n : numbers) out.push_back(testId(n));
    return out;
}

}  // namespace

TEST(OutlineMerge, BothSidesAddingAGroupLeaveOneGroup) {
    Space owner;
    MapMerger merger;
    auto* outline = made<JcidOutlineNode>(owner, merger, 1);
    auto* first = made<JcidOutlineGroup>(owner, merger, 2);
    auto* second = made<JcidOutlineGroup>(owner, merger, 3);
    made<JcidOutlineElementNode>(owner, merger, 4);
    auto* shared = made<JcidOutlineElementNode>(owner, merger, 10);
    auto* added = made<JcidOutlineElementNode>(owner, merger, 11);
    auto firstIds = ids({10});
    first->SetElementChildNodesIDs(firstIds);
    auto secondIds = ids({10, 11});
    second->SetElementChildNodesIDs(secondIds);
    // The merge leaves: group, group, element.
    merger.mergedLists[0x24001C20] = ids({2, 3, 4});

    EXPECT_TRUE(outline->merge_children(merger));
    EXPECT_EQ(*outline->GetElementChildNodesIDs(), ids({2, 4}));
    EXPECT_EQ(*first->GetElementChildNodesIDs(), ids({10, 11}));
    EXPECT_EQ(merger.mergedNodes, (std::vector<FormatObject*>{first}));
    EXPECT_TRUE(outline->_changed(ElementChildNodesContainer::kElementChildNodesIDsBit));
    // The dropped group gave up its reference; the child that gained a
    // reference from the first group counts it; the one both held does not.
    EXPECT_EQ(second->GetRefCount(), 0u);
    EXPECT_EQ(added->GetRefCount(), 2u);
    EXPECT_EQ(shared->GetRefCount(), 1u);
}

TEST(OutlineMerge, AtMostOneGroupKeepsTheMergedList) {
    Space owner;
    MapMerger merger;
    auto* outline = made<JcidOutlineNode>(owner, merger, 1);
    made<JcidOutlineGroup>(owner, merger, 2);
    made<JcidOutlineElementNode>(owner, merger, 4);
    merger.mergedLists[0x24001C20] = ids({4, 2});
    outline->merge_children(merger);
    EXPECT_EQ(*outline->GetElementChildNodesIDs(), ids({4, 2}));
    EXPECT_TRUE(merger.mergedNodes.empty());

    // A group merges its list the same way, without combining.
    auto* group = made<JcidOutlineGroup>(owner, merger, 5);
    merger.mergedLists[0x24001C20] = ids({4});
    group->merge_children(merger);
    EXPECT_EQ(*group->GetElementChildNodesIDs(), ids({4}));
}

TEST(OutlineMerge, ElementsMergeTheirThreeListsAndDropSurplusMarkers) {
    Space owner;
    MapMerger merger;
    auto* element = made<JcidOutlineElementNode>(owner, merger, 1);
    merger.mergedLists[0x24001C1F] = ids({20, 21});
    merger.mergedLists[0x24001C26] = ids({30, 31, 32});
    element->merge_children(merger);
    EXPECT_EQ(element->GetContentChildNodesIDs(), ids({20, 21}));
    EXPECT_EQ(element->GetListNodesIDs(), ids({30}));
}

// --- container edits ------------------------------------------------------------------------

namespace {

struct Outline {
    Space owner;
    JcidOutlineNode* outline = nullptr;
    Outline() { outline = owner.newOutline(); }
    JcidOutlineElementNode* row(ElementChildNodesContainer* in) {
        auto* e = in->CreateOutlineElement();
        e->CreateRichTextElement();
        return e;
    }
};

}  // namespace

TEST(OutlineEdits, UnlinkingKeepsTheNormalForm) {
    Outline o;
    auto* a = o.row(o.outline);
    auto* b = o.row(a);
    auto* c = o.row(a);
    a->RemoveChildElementNode_NoUndo(c);
    a->InsertOutlineElement(b);  // already the only child: nothing changes
    EXPECT_EQ(a->GetElementChildNodes()->size(), 1u);

    // Unlinking the last child of an element resets its level.
    a->SetOutlineElementChildLevel(3);
    a->RemoveChildElementNode_NoUndo(b);
    EXPECT_EQ(a->GetOutlineElementChildLevel(), 1);
    // Unlinking never changes counts.
    EXPECT_EQ(b->GetRefCount(), 1u);
}

TEST(OutlineEdits, GroupsDissolveIntoTheirNeighbours) {
    // A lone group emptied by unlinking its last row cuts itself.
    Outline p;
    auto* x = p.row(p.outline);
    auto* y = p.row(p.outline);
    x->IncreaseLevel();  // G(x) y
    auto* group = ElementChildNodesContainer::AsGroup(p.outline->GetElementChildNodes()->front());
    ASSERT_TRUE(group);
    p.outline->InsertOutlineElement(x);  // x leaves the group for the end
    EXPECT_TRUE(group->IsDeleted());
    EXPECT_EQ(group->GetRefCount(), 0u);
    EXPECT_EQ(p.outline->GetElementChildNodes()->size(), 2u);
    EXPECT_EQ(p.outline->GetElementChildNodes()->front(), y);

    // A group inserted into a container with rows hangs its rows from the
    // last of them and leaves no group behind.
    auto* q = p.outline->CreateOutlineElementFront();
    q->CreateRichTextElement();
    q->IncreaseLevel();  // first of three: into a group at the front
    auto* g2 = ElementChildNodesContainer::AsGroup(p.outline->GetElementChildNodes()->front());
    ASSERT_TRUE(g2);
    p.outline->InsertOutlineElement(g2);
    EXPECT_EQ(g2->GetRefCount(), 0u);
    EXPECT_EQ(q->GetElementParent(), static_cast<ElementChildNodesContainer*>(x));
}

TEST(OutlineEdits, InsertingAfterTakesOverTheAnchorsChildren) {
    Outline o;
    auto* e = o.row(o.outline);
    auto* c1 = o.row(e);
    auto* c2 = o.row(e);
    auto* n = o.outline->CreateOutlineElementAfter(e);
    EXPECT_TRUE(e->GetElementChildNodes()->empty());
    ASSERT_EQ(n->GetElementChildNodes()->size(), 2u);
    EXPECT_EQ(n->GetElementChildNodes()->front(), c1);
    EXPECT_EQ(c2->GetParent(), n);
    // Before the first child puts it at the front.
    auto* x = o.row(o.outline);
    o.outline->InsertOutlineElementBefore(x, e);
    EXPECT_EQ(o.outline->GetElementChildNodes()->front(), x);
    auto* rich = o.outline->CreateRichTextElementFront();
    ASSERT_TRUE(rich);
    EXPECT_EQ(o.outline->GetElementChildNodes()->size(), 4u);
}

TEST(OutlineEdits, ParentContentAndCopies) {
    Outline o;
    auto* a = o.row(o.outline);
    auto* b = o.row(a);
    EXPECT_EQ(a->findParentContentNode(), nullptr);
    EXPECT_EQ(b->findParentContentNode(), as_format_object(a->GetContentChildNodes()->front()));
    EXPECT_EQ(b->GetTopContentContainer(), o.outline);

    JcidOutlineElementNode copy;
    copy.CopyBody(a);
    EXPECT_TRUE(copy.GetElementChildNodes()->empty());
    EXPECT_TRUE(copy.GetContentChildNodes()->empty());
    EXPECT_FALSE(copy._notEmpty(JcidOutlineElementNode::kContentChildNodesIDsBit));
    EXPECT_EQ(copy.GetAuthorOriginal(), a->GetAuthorOriginal());
}

TEST(OutlineEdits, ImagesAndAttachmentsGetTheirSizesNamesAndContainers) {
    Outline o;
    auto* a = o.row(o.outline);
    std::vector<std::string> made;
    auto& makers = OutlineContentMakers::Installed();
    const OutlineContentMakers saved = makers;
    makers.pictureContainer = [&](JcidImageNode&, const UUID&, const String& ext) {
        made.push_back(std::string("picture") + std::string(ext.toUTF8()));
    };
    makers.webPictureContainer = [&](JcidImageNode&, const UUID&, const String& ext) {
        made.push_back(std::string("web") + std::string(ext.toUTF8()));
    };
    makers.embeddedFileContainer = [&](JcidEmbeddedFileNode&, const UUID&, const String& ext) {
        made.push_back(std::string("file") + std::string(ext.toUTF8()));
    };
    makers.pictureContainerOfFile = [&](JcidEmbeddedFileNode&, const UUID&, const String& ext) {
        made.push_back(std::string("icon") + std::string(ext.toUTF8()));
    };

    const UUID some = UUID::Parse("7c1e0a52-2b6d-4f0e-9a11-100000000001");
    JcidImageNode* image = a->AddImage(some, UUID::Empty(), String(L"dir/photo.png"), 4.0f, 3.0f);
    ASSERT_TRUE(image);
    EXPECT_FLOAT_EQ(image->GetPictureWidth(), 4.0f);
    EXPECT_FLOAT_EQ(image->GetLayoutMaxHeight(), 3.0f);
    EXPECT_EQ(made, (std::vector<std::string>{"picture.png"}));
    made.clear();
    a->AddImage(UUID::Empty(), UUID::Empty(), String(L"x.jpg"), 1, 1);
    EXPECT_TRUE(made.empty());

    JcidEmbeddedFileNode* file = a->AddFile(some, String(L"report.pdf"), some, String(L"icon.emf"), 2, 2);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetEmbeddedFileName(), String(L"report.pdf"));
    EXPECT_EQ(file->GetLayoutAlignmentSelf().GetValue(), 0u);
    // Each container takes the extension of its own file.
    EXPECT_EQ(made, (std::vector<std::string>{"icon.emf", "file.pdf"}));
    // Content is appended after what the element held.
    EXPECT_EQ(a->GetContentChildNodes()->size(), 4u);
    // The outline's shortcut makes a new row for it.
    JcidImageNode* pending = o.outline->AddImage(String(L"/tmp/new.png"), String(L"new.png"), 2, 2);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->GetImageUploadState(), 1u);
    EXPECT_EQ(o.outline->GetElementChildNodes()->size(), 2u);
    makers = saved;
}

TEST(OutlineMerge, NewerComparesWholeSecondsOfTheLastChange) {
    struct Case {
        int64_t seconds;
        uint64_t nanoseconds;
        int mine, theirs;
    };
    for (const Case& c : {Case{0, 500000000, 0, 0}, Case{1, 0, 1, 0}, Case{-3, 0, 0, 1}}) {
        SCOPED_TRACE(c.seconds);
        const DateTime base = DateTime::FromTime32(1000000);
        const DateTime later = base.AddSeconds(c.seconds, c.nanoseconds);
        JcidOutlineNode a, b;
        a.SetLastModifiedTime(later);
        b.SetLastModifiedTime(base);
        EXPECT_EQ(a.newer(&b), c.mine);
        EXPECT_EQ(b.newer(&a), c.theirs);
        JcidOutlineGroup ga, gb;
        ga.SetLastModifiedTime(later);
        gb.SetLastModifiedTime(base);
        EXPECT_EQ(ga.newer(&gb), c.mine);
        JcidOutlineElementNode ea, eb;
        ea.SetLastModifiedTime(later);
        eb.SetLastModifiedTime(base);
        EXPECT_EQ(ea.newer(&eb), c.mine);
    }
}

TEST(OutlineEdits, AGroupLeftEmptyCutsItself) {
    Outline o;
    auto* a = o.row(o.outline);
    auto* b = o.row(o.outline);
    a->IncreaseLevel();  // G(a) b
    auto* group = ElementChildNodesContainer::AsGroup(o.outline->GetElementChildNodes()->front());
    ASSERT_TRUE(group);
    // Cutting its only row empties the group, which leaves the outline.
    a->Remove();
    EXPECT_TRUE(group->IsDeleted());
    ASSERT_EQ(o.outline->GetElementChildNodes()->size(), 1u);
    EXPECT_EQ(o.outline->GetElementChildNodes()->front(), b);
    a->Restore();
    // Restoring the row brings its group back first.
    ASSERT_EQ(o.outline->GetElementChildNodes()->size(), 2u);
    EXPECT_EQ(o.outline->GetElementChildNodes()->front(), group);
    ASSERT_EQ(group->GetElementChildNodes()->size(), 1u);
    EXPECT_EQ(group->GetElementChildNodes()->front(), a);
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(group->GetRefCount(), 1u);
}
