// Note tags on images, ink drawings and attached files. No fixture tags such
// a node, so each node class is given the real packed tag list of the tagged
// paragraph in Tasks/Aspose.one, on that page: it decodes into states bound
// to the page's definition, writes back byte for byte, edits and undoes, and
// two versions merge their lists three ways; re-reading other properties
// keeps the tags.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "../support/NullMerger.h"
#include "../support/ReadObjectSpace.h"
#include "../support/TestSpace.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/EmbeddedFile.h"
#include "shared/MS/ONE/ComplexTypes/ImageNode.h"
#include "shared/MS/ONE/ComplexTypes/InkNode.h"
#include "shared/MS/ONE/ComplexTypes/NoteTags.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

using namespace OMTest;

namespace {

constexpr uint32_t kNoteTagStatesId = 0x40003489;

std::vector<unsigned char> bytesOf(const MSONESTORE::PropertyID& p) {
    return MSONESTORE::serialize(PropertyList{p});
}

std::optional<MSONESTORE::PropertyID> tagProperty(const PropertyList& list) {
    for (const auto& p : list)
        if (p.GetValue() == kNoteTagStatesId) return p;
    return std::nullopt;
}

class SpaceFactory : public IFormatObjectFactory {
public:
    explicit SpaceFactory(ObjectSpace& space) : space_(space) {}
    FormatObject* GetFormatObject(FormatObject*, UUIDex id, const TypeInfo&) override {
        for (FormatObject* node : space_.FormatObjects_const())
            if (node->GetOid() == id) return node;
        return nullptr;
    }
    FormatObject* GetFormatObject(FormatObject* parent, UUIDex id, TypeDetectorDelegate) override {
        return GetFormatObject(parent, id, typeid(void));
    }
    FormatObject* GetFormatObject(FormatObject*,
                                  std::function<bool(std::shared_ptr<MSONESTORE::ObjectSpaceObject>)>,
                                  std::function<bool(FormatObject&)>) override {
        return nullptr;
    }
    FormatObject* CreateFormatObject(const TypeInfo&) override { return nullptr; }
    std::shared_ptr<IObjectSpace> CreateObjectSpace(const TypeInfo&, MSONESTORE::StreamOS*) override {
        return nullptr;
    }
    FormatObject* GetRootObject(RootRole, const TypeInfo&) override { return nullptr; }

private:
    ObjectSpace& space_;
};

// The page of Tasks/Aspose.one with its one tag definition, and the stored
// tag list of its tagged paragraph.
struct TasksPage {
    ReadSpace read;
    JcidNoteTagSharedDefinitionContainer* definition = nullptr;
    std::optional<MSONESTORE::PropertyID> packed;

    TasksPage() {
        auto stream = openStore(TestSupport::fixture("onenote/aspose-note-net/Tasks/Aspose.one"), false);
        for (const auto& osid : MSONESTORE::copy_osids(*stream)) {
            ReadSpace candidate = readObjectSpace(*stream, osid);
            if (!candidate.space) continue;
            for (FormatObject* node : candidate.space->FormatObjects_const()) {
                if (auto* found = dynamic_cast<JcidNoteTagSharedDefinitionContainer*>(node))
                    definition = found;
            }
            if (definition == nullptr) continue;
            for (const auto& [oid, object] : MSONESTORE::objects_all(candidate.revision)) {
                MSONESTORE::ObjectSpaceObjectFetcher fetch(*object);
                if (auto p = tagProperty(object->GetProperties())) packed = p;
            }
            read = candidate;
            return;
        }
    }
};

// The real tag list as stored: two property sets, the first naming the
// page's definition.
const std::vector<unsigned char> kStoredTags = {
#include "ContentNoteTagsGolden.inc"
};

// A node of class Node as read from a stored object that carries the
// paragraph's tag list, on the page, bound.
template <class Node>
Node* readTagged(TasksPage& page) {
    auto* node = new Node();
    page.read.space->RegisterFormatObject(node);
    node->SetObjectSpace(page.read.space.get());
    auto stored = std::make_shared<MSONESTORE::ObjectSpaceObjectNewWithProps>(
        UUIDex(UUID::Create(), 1), node->GetJCID(), 1, PropertyList{*page.packed},
        std::map<std::string, std::vector<unsigned char>>{});
    node->ReadObjectSpaceObject(stored);
    SpaceFactory factory(*page.read.space);
    node->BindChildren(&factory);
    return node;
}

template <class Node>
void checkTaggedNode(TasksPage& page) {
    Node* node = readTagged<Node>(page);
    // A "To Do" tag shown through the page's definition, and a task flag
    // that carries its own shape and no definition.
    const auto& states = node->NoteTags().States();
    ASSERT_EQ(states.size(), 2u);
    NoteTagState* state = states.front();
    NoteTagState* flag = states.back();
    EXPECT_EQ(state->GetDefinition(), page.definition);
    EXPECT_EQ(state->GetDefinitionOid(), page.definition->GetOid());
    EXPECT_EQ(state->GetDefinition()->GetNoteTagLabel(), String(L"To Do"));
    EXPECT_EQ(state->GetNoteTagShape(), 3);
    EXPECT_EQ(flag->GetDefinition(), nullptr);
    EXPECT_EQ(flag->GetDefinitionOid(), UUIDex());
    EXPECT_EQ(flag->GetNoteTagShape(), 93);
    EXPECT_EQ(flag->GetActionItemType(), 103);
    for (NoteTagState* each : states) {
        EXPECT_EQ(each->GetParent(), node);
        EXPECT_FALSE(each->GetCompleted());
    }
    EXPECT_TRUE(node->HasOidReferences());
    std::list<FormatObject*> children;
    node->GetAllChildren(children);
    EXPECT_EQ(std::count(children.begin(), children.end(), page.definition), 1);

    // Read and unchanged: nothing to write, and the list goes back as stored.
    EXPECT_FALSE(node->HasChanges());
    PropertyList written;
    node->GetProperties(written);
    ASSERT_TRUE(tagProperty(written));
    EXPECT_EQ(bytesOf(*tagProperty(written)), kStoredTags);

    // Deleting the tag drops the definition's reference; the undo puts both back.
    const uint32_t references = page.definition->GetRefCount();
    auto restore = node->DeleteTag(state);
    ASSERT_TRUE(restore);
    EXPECT_EQ(node->NoteTags().States(), std::list<NoteTagState*>{flag});
    EXPECT_EQ(page.definition->GetRefCount(), references - 1);
    restore();
    EXPECT_EQ(node->NoteTags().States(), (std::list<NoteTagState*>{state, flag}));
    EXPECT_EQ(page.definition->GetRefCount(), references);
    EXPECT_FALSE(node->DeleteTag(nullptr));

    // Completing the tag rewrites the list and stamps the node; gathering
    // again without an edit changes nothing.
    node->AcceptChanges();
    const DateTime before = node->GetLastModifiedTime();
    state->SetCompleted(true);
    node->GatherChanges();
    EXPECT_NE(node->GetChangedMask(), 0u);
    EXPECT_NE(node->GetLastModifiedTime(), before);
    PropertyList after;
    node->GetProperties(after);
    ASSERT_TRUE(tagProperty(after));
    EXPECT_NE(bytesOf(*tagProperty(after)), kStoredTags);
    std::list<NoteTagState*> decoded;
    NoteTagState::ReadNoteTagStateList(tagProperty(after)->GetAsPropSetContainer(), decoded);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_TRUE(decoded.front()->GetCompleted());
    EXPECT_EQ(decoded.front()->GetDefinitionOid(), page.definition->GetOid());
    EXPECT_FALSE(decoded.back()->GetCompleted());
    for (NoteTagState* each : decoded) delete each;
    node->AcceptChanges();
    node->GatherChanges();
    EXPECT_EQ(node->GetChangedMask(), 0u);
}

// Answers the common version of a node from a map.
class CommonMerger : public NullMerger {
public:
    std::map<UUIDex, FormatObject*> common;
    FormatObject* format_object_create_cmn(const UUIDex& id, FormatObject*) override {
        auto it = common.find(id);
        return it == common.end() ? nullptr : it->second;
    }
};

TagDefinitionDescriptor shape(uint16_t value) {
    TagDefinitionDescriptor d;
    d.SetNoteTagShape(value);
    return d;
}

template <class Node>
Node* version(Space& s, int secondsLater) {
    auto* node = new Node();
    s.space.RegisterFormatObject(node);
    node->SetObjectSpace(&s.space);
    node->SetOid(testId(7));
    node->SetLastModifiedTime(DateTime::Min_1980_1_1().AddSeconds(1000 + secondsLater, 0));
    return node;
}

template <class Node>
void checkMerge() {
    {
        SCOPED_TRACE("the older version's new tag joins the newer one");
        Space s;
        CommonMerger merger;
        Node* mine = version<Node>(s, 10);
        Node* theirs = version<Node>(s, 0);
        mine->InsertTag(shape(2), 0);
        NoteTagState* added = theirs->InsertTag(shape(13), 0);
        ASSERT_EQ(mine->merge(theirs, merger), mine);
        ASSERT_EQ(mine->NoteTags().States().size(), 2u);
        EXPECT_EQ(mine->NoteTags().States().back(), added);
        EXPECT_EQ(added->GetParent(), mine);
    }
    {
        SCOPED_TRACE("the newer other version wins and receives this one's tag");
        Space s;
        CommonMerger merger;
        Node* mine = version<Node>(s, 0);
        Node* theirs = version<Node>(s, 10);
        NoteTagState* added = mine->InsertTag(shape(4), 0);
        ASSERT_EQ(mine->merge(theirs, merger), theirs);
        ASSERT_EQ(theirs->NoteTags().States().size(), 1u);
        EXPECT_EQ(theirs->NoteTags().States().front(), added);
    }
    {
        SCOPED_TRACE("a tag completed on the other side replaces the open one");
        Space s;
        CommonMerger merger;
        Node* base = version<Node>(s, 0);
        Node* mine = version<Node>(s, 10);
        Node* theirs = version<Node>(s, 5);
        merger.common[base->GetOid()] = base;
        base->InsertTag(shape(5), 0);
        mine->InsertTag(shape(5), 0);
        NoteTagState* done = theirs->InsertTag(shape(5), 0);
        done->SetCompleted(true);
        ASSERT_EQ(mine->merge(theirs, merger), mine);
        ASSERT_EQ(mine->NoteTags().States().size(), 1u);
        EXPECT_EQ(mine->NoteTags().States().front(), done);
    }
    {
        SCOPED_TRACE("equal lists: nothing changes");
        Space s;
        CommonMerger merger;
        Node* mine = version<Node>(s, 10);
        Node* theirs = version<Node>(s, 0);
        NoteTagState* kept = mine->InsertTag(shape(3), 0);
        theirs->InsertTag(shape(3), 0);
        mine->AcceptChanges();
        ASSERT_EQ(mine->merge(theirs, merger), mine);
        ASSERT_EQ(mine->NoteTags().States().size(), 1u);
        EXPECT_EQ(mine->NoteTags().States().front(), kept);
        EXPECT_EQ(mine->GetChangedMask(), 0u);
    }
}

}  // namespace

TEST(ContentNoteTags, RealTagListOnEveryTaggableNodeKind) {
    TasksPage page;
    ASSERT_TRUE(page.read.space);
    ASSERT_TRUE(page.definition);
    ASSERT_TRUE(page.packed);
    EXPECT_EQ(bytesOf(*page.packed), kStoredTags);
    {
        SCOPED_TRACE("image");
        checkTaggedNode<JcidImageNode>(page);
    }
    {
        SCOPED_TRACE("ink");
        checkTaggedNode<JcidInkNode>(page);
    }
    {
        SCOPED_TRACE("attachment");
        checkTaggedNode<JcidEmbeddedFileNode>(page);
    }
}

TEST(ContentNoteTags, TwoVersionsMergeTheirTagLists) {
    {
        SCOPED_TRACE("image");
        checkMerge<JcidImageNode>();
    }
    {
        SCOPED_TRACE("ink");
        checkMerge<JcidInkNode>();
    }
    {
        SCOPED_TRACE("attachment");
        checkMerge<JcidEmbeddedFileNode>();
    }
}

namespace {

// A node re-reads single properties when one of its reference lists is
// rewritten; tags added since, and the states bound before, must stay.
template <class Node>
void checkReread() {
    Space s;
    auto* node = version<Node>(s, 0);
    NoteTagState* added = node->InsertTag(shape(2), 0);
    MSONESTORE::PropertyID time(0x14001D7A);
    time.SetAsTime32(DateTime::Min_1980_1_1());
    PropertyList one{time};
    node->InitProperties(&one);
    EXPECT_EQ(node->NoteTags().States(), std::list<NoteTagState*>{added});
    node->GatherChanges();
    node->InitProperties(&one);
    EXPECT_EQ(node->NoteTags().States(), std::list<NoteTagState*>{added});
}

}  // namespace

TEST(ContentNoteTags, RereadingOtherPropertiesKeepsTheTags) {
    {
        SCOPED_TRACE("paragraph");
        checkReread<JcidRichTextOENode>();
    }
    {
        SCOPED_TRACE("image");
        checkReread<JcidImageNode>();
    }
    {
        SCOPED_TRACE("ink");
        checkReread<JcidInkNode>();
    }
    {
        SCOPED_TRACE("attachment");
        checkReread<JcidEmbeddedFileNode>();
    }
}
