// Three-way merge of note-tag lists: what the other side added or removed
// since the common version reaches the kept list; what the kept side did
// itself stays; creation and completion times do not make a tag another.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../support/TestNodes.h"
#include "shared/MS/ONE/ComplexTypes/NoteTags.h"
#include "shared/MS/ONE/Utils/Merge/NoteTagListMerge.h"

using namespace OMTest;

namespace {

struct Tags {
    std::vector<std::unique_ptr<NoteTagState>> owned;

    NoteTagState* make(uint16_t shape, bool completed = false, uint32_t createdSeconds = 0) {
        owned.push_back(std::make_unique<NoteTagState>());
        NoteTagState* state = owned.back().get();
        state->SetNoteTagShape(shape);
        ActionItemStatus status;
        status.SetCompleted(completed);
        state->SetActionItemStatus(status);
        state->SetNoteTagCreated(DateTime::FromTime32(createdSeconds));
        return state;
    }
};

std::vector<uint16_t> shapes(const std::list<NoteTagState*>& list) {
    std::vector<uint16_t> out;
    for (auto* state : list) out.push_back(state->GetOwnNoteTagShape());
    return out;
}

}  // namespace

TEST(NoteTagListMerge, OtherSideChangesReachTheKeptList) {
    Tags t;
    // src unchanged from cmn: dst keeps its own edits.
    {
        std::list<NoteTagState*> cmn{t.make(1)};
        std::list<NoteTagState*> src{t.make(1)};
        std::list<NoteTagState*> dst{t.make(2)};
        merge(cmn, src, dst);
        EXPECT_EQ(shapes(dst), (std::vector<uint16_t>{2}));
    }
    // Empty base: what src has and dst lacks is appended.
    {
        std::list<NoteTagState*> src{t.make(7), t.make(3)};
        std::list<NoteTagState*> dst{t.make(3)};
        NoteTagState* added = src.front();
        merge({}, src, dst);
        ASSERT_EQ(dst.size(), 2u);
        EXPECT_EQ(dst.back(), added);  // src's own state, not a copy
    }
    // src completed the tag: the old one goes, the completed one comes.
    {
        std::list<NoteTagState*> cmn{t.make(4)};
        std::list<NoteTagState*> src{t.make(4, true)};
        std::list<NoteTagState*> dst{t.make(4), t.make(9)};
        merge(cmn, src, dst);
        ASSERT_EQ(dst.size(), 2u);
        EXPECT_EQ(dst.front()->GetOwnNoteTagShape(), 9);
        EXPECT_TRUE(dst.back()->GetCompleted());
    }
    // Only the creation time differs: the same tag.
    {
        std::list<NoteTagState*> cmn{t.make(5, false, 100)};
        std::list<NoteTagState*> src{t.make(5, false, 200)};
        std::list<NoteTagState*> dst{t.make(5, false, 300)};
        NoteTagState* kept = dst.front();
        merge(cmn, src, dst);
        EXPECT_EQ(dst, (std::list<NoteTagState*>{kept}));
    }
    // A removal unlinks only the first of two equal tags.
    {
        std::list<NoteTagState*> cmn{t.make(6)};
        std::list<NoteTagState*> dst{t.make(6), t.make(6)};
        NoteTagState* second = dst.back();
        merge(cmn, {}, dst);
        EXPECT_EQ(dst, (std::list<NoteTagState*>{second}));
    }
}

TEST(NoteTagListMerge, TheDefinitionIsPartOfTheTag) {
    JcidNoteTagSharedDefinitionContainer star;
    star.SetOid(testId(60));
    star.SetNoteTagLabel(String(L"Star"));
    JcidNoteTagSharedDefinitionContainer edited;
    edited.SetOid(testId(60));
    edited.SetNoteTagLabel(String(L"Starred"));

    NoteTagState a;
    a.SetNoteTagShape(1);
    a.SetDefinition(&star);
    NoteTagState b;
    b.SetNoteTagShape(1);
    b.SetDefinition(&edited);
    // Keys read the definition's properties only once the reference is there.
    PropertyList ignore;
    a.GetProperties(ignore);
    b.GetProperties(ignore);
    EXPECT_NE(note_tag_key(a), note_tag_key(b));

    NoteTagState c;
    c.SetNoteTagShape(1);
    c.SetDefinition(&star);
    c.GetProperties(ignore);
    EXPECT_EQ(note_tag_key(a), note_tag_key(c));
}
