// Two versions of one paragraph merged: which one survives, and how their
// note-tag lists combine with the common version's.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "../support/NullMerger.h"
#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/FormatObjectMerger.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"

using namespace OMTest;

namespace {

// Answers parents, objects and merged containers from maps.
class MapMerger : public NullMerger {
public:
    std::map<UUIDex, FormatObject*> parents;
    std::map<UUIDex, FormatObject*> objects;
    std::map<UUIDex, FormatObject*> common;
    std::set<UUIDex> mergedIds;

    FormatObject* format_object_parent(const UUIDex& id) override { return find(parents, id); }
    FormatObject* format_object_create(const UUIDex& id, FormatObject*) override { return find(objects, id); }
    FormatObject* format_object_create_cmn(const UUIDex& id, FormatObject*) override {
        return find(common, id);
    }
    bool format_object_merged(const UUIDex& id) override { return mergedIds.count(id) != 0; }

private:
    static FormatObject* find(const std::map<UUIDex, FormatObject*>& map, const UUIDex& id) {
        auto it = map.find(id);
        return it == map.end() ? nullptr : it->second;
    }
};

// Two versions of one paragraph (same id) in one outline element of an
// outline, as the merge sees them.
struct Versions {
    PageObjectSpace space{testId(900), nullptr, nullptr};
    JcidOutlineNode* outline = new JcidOutlineNode();
    JcidOutlineElementNode* element = new JcidOutlineElementNode();
    JcidRichTextOENode* mine = new JcidRichTextOENode();
    JcidRichTextOENode* theirs = new JcidRichTextOENode();
    MapMerger merger;

    Versions(const String& a, const String& b) {
        for (FormatObject* node : std::initializer_list<FormatObject*>{outline, element, mine, theirs}) {
            node->SetObjectSpace(&space);
            space.RegisterFormatObject(node);
        }
        outline->SetOid(testId(1));
        element->SetOid(testId(2));
        mine->SetOid(testId(3));
        theirs->SetOid(testId(3));
        outline->GetElementChildNodesIDs()->push_back(element->GetOid());
        merger.parents[mine->GetOid()] = element;
        merger.parents[element->GetOid()] = outline;
        merger.mergedIds.insert(outline->GetOid());
        mine->SetRichEditTextUnicode(a);
        theirs->SetRichEditTextUnicode(b);
    }
};

TagDefinitionDescriptor shape(uint16_t value) {
    TagDefinitionDescriptor d;
    d.SetNoteTagShape(value);
    return d;
}

}  // namespace

TEST(RichTextMerge, WhichVersionSurvives) {
    struct Case {
        const char* what;
        const wchar_t* mine;
        const wchar_t* theirs;
        bool mineWins;
        bool conflictCopy;
    };
    const std::vector<Case> cases = {
        {"equal", L"same", L"same", true, false},
        {"mine empty", L"", L"text", false, false},
        {"theirs empty", L"text", L"", true, false},
        {"unrelated edits", L"apple", L"pear", true, true},
        {"theirs extends mine", L"Hello", L"Hello world", false, false},
        {"mine extends theirs", L"Hello world", L"Hello", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Versions v{String(c.mine), String(c.theirs)};
        FormatObject* winner = v.mine->merge(v.theirs, v.merger);
        EXPECT_EQ(winner, c.mineWins ? static_cast<FormatObject*>(v.mine) : v.theirs);
        // Only edits no rule can order leave a conflict copy: a new row
        // right after the paragraph's own.
        const auto* rows = v.outline->GetElementChildNodesIDs();
        ASSERT_EQ(rows->size(), c.conflictCopy ? 2u : 1u);
        EXPECT_EQ(rows->front(), v.element->GetOid());
    }

    // A title date keeps this version.
    Versions date{String(L"1 May"), String(L"1 May 2026")};
    date.mine->SetIsTitleDate(true);
    EXPECT_EQ(date.mine->merge(date.theirs, date.merger), date.mine);
    EXPECT_EQ(date.outline->GetElementChildNodesIDs()->size(), 1u);

    // Without a merged container the merge has no say.
    Versions early{String(L"a"), String(L"b")};
    early.merger.mergedIds.clear();
    EXPECT_EQ(early.mine->merge(early.theirs, early.merger), nullptr);
}

TEST(RichTextMerge, TagsAddedOnTheOtherSideJoinTheSurvivor) {
    Versions v{String(L"same"), String(L"same")};
    NoteTagState* added = v.theirs->InsertTag(shape(13), 0);
    v.mine->InsertTag(shape(2), 0);
    FormatObject* winner = v.mine->merge(v.theirs, v.merger);
    ASSERT_EQ(winner, v.mine);
    ASSERT_EQ(v.mine->GetNoteTagStates()->size(), 2u);
    EXPECT_EQ(v.mine->GetNoteTagStates()->back(), added);
    EXPECT_EQ(added->GetParent(), v.mine);

    // With a common version that had the tag, completing it on the other
    // side replaces the old one.
    Versions w{String(L"same"), String(L"same")};
    auto* base = new JcidRichTextOENode();
    base->SetObjectSpace(&w.space);
    w.space.RegisterFormatObject(base);
    base->SetOid(testId(3));
    w.merger.common[base->GetOid()] = base;
    base->InsertTag(shape(5), 0);
    w.mine->InsertTag(shape(5), 0);
    NoteTagState* done = w.theirs->InsertTag(shape(5), 0);
    done->SetCompleted(true);
    ASSERT_EQ(w.mine->merge(w.theirs, w.merger), w.mine);
    ASSERT_EQ(w.mine->GetNoteTagStates()->size(), 1u);
    EXPECT_EQ(w.mine->GetNoteTagStates()->front(), done);
}
