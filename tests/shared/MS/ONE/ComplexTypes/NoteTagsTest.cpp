// Note tags: the definition descriptor and node, the two packed status
// values, the per-node state with its stored form, and the list codecs.

#include <gtest/gtest.h>

#include "../support/TestSpace.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/NoteTags.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

using namespace OMTest;
using MSONESTORE::PropertyID;
using MSONESTORE::PropertySet;
using MSONESTORE::PrtArrayOfPropertyValues;

namespace {

PropertyList stateProperties(uint16_t shape, const UUIDex& definition = UUIDex()) {
    PropertyID p(0x10003464u);
    p.SetAsUInt16(shape);
    PropertyList list{p};
    if (!(definition == UUIDex())) {
        PropertyID id(0x20003488u);
        id.SetAsExtendedGuid(definition);
        list.push_back(id);
    }
    return list;
}

std::set<uint32_t> ids(const PropertyList& list) {
    std::set<uint32_t> out;
    for (const auto& p : list) out.insert(p.GetValue());
    return out;
}

}  // namespace

TEST(NoteTagValues, DescriptorMasksAndPackedStatuses) {
    TagDefinitionDescriptor descriptor;
    descriptor.SetNoteTagLabel(String());
    EXPECT_EQ(descriptor.GetSetMask(), NoteTagLabelField);
    EXPECT_EQ(descriptor.GetChangedMask(), 0u);
    descriptor.SetNoteTagLabel(String(L"To Do"));
    EXPECT_EQ(descriptor.GetChangedMask(), NoteTagLabelField);
    descriptor.MarkActionItemType();
    EXPECT_TRUE(descriptor.actionItemTypeSetted());
    EXPECT_TRUE(
        TagDefinitionDescriptorFieldSetted(descriptor.GetSetMask(), NoteTagLabelField | ActionItemTypeField));
    EXPECT_FALSE(TagDefinitionDescriptorFieldSetted(descriptor.GetSetMask(), NoteTagShapeField));

    const std::vector<uint8_t> all = {0xFF, 0xFF, 0xFF, 0xFF};
    NoteTagPropertyStatus status;
    status.Read(&all);
    EXPECT_EQ(status.GetValue(), 0x0FCFu);
    EXPECT_EQ(status.GetStoredValue(), 0xFFFFFFFFu);  // written back as it came
    const std::vector<uint8_t> flagsOnly = {0xCF, 0x0F, 0, 0};
    NoteTagPropertyStatus same;
    same.Read(&flagsOnly);
    EXPECT_EQ(status, same);
    EXPECT_FALSE(status < same);

    ActionItemStatus action;
    action.Read({0xFF, 0xFF});
    EXPECT_EQ(action.GetValue(), 0x1F);
    EXPECT_TRUE(action.GetCompleted());
    ActionItemStatus none;
    none.Read({});
    EXPECT_EQ(none.GetValue(), 0);
    EXPECT_NE(action, none);
}

TEST(NoteTagDefinition, ComparesTheSameSetOfFields) {
    JcidNoteTagSharedDefinitionContainer definition;
    definition.SetNoteTagShape(3);
    TagDefinitionDescriptor shape;
    shape.SetNoteTagShape(3);
    EXPECT_TRUE(definition.EqualToDescriptor(shape));
    // A label the definition lacks is a difference, not a wildcard.
    TagDefinitionDescriptor labelled = shape;
    labelled.SetNoteTagLabel(String(L"Important"));
    EXPECT_FALSE(definition.EqualToDescriptor(labelled));
    shape.SetNoteTagShape(4);
    EXPECT_FALSE(definition.EqualToDescriptor(shape));

    JcidNoteTagSharedDefinitionContainer made;
    made.CopyDataFromDescriptor(labelled);
    EXPECT_TRUE(made.EqualToDescriptor(labelled));
    EXPECT_TRUE(made.noteTagLabelSetted());
    EXPECT_FALSE(made.noteTagTextColorSetted());
    TagDefinitionDescriptor back;
    made.CopyDataToDescriptor(back);
    EXPECT_EQ(back.GetSetMask(), labelled.GetSetMask());
    EXPECT_EQ(back.GetNoteTagLabel(), String(L"Important"));
}

TEST(NoteTagState, ReadsAndWritesOnlyWhatItHolds) {
    NoteTagState state;
    state.Read(stateProperties(5));
    PropertyList written;
    state.GetProperties(written);
    EXPECT_EQ(ids(written), (std::set<uint32_t>{0x10003464u}));

    // Never bound: the definition it was read with is kept and written.
    NoteTagState unbound;
    unbound.Read(stateProperties(5, testId(40)));
    written.clear();
    unbound.GetProperties(written);
    EXPECT_EQ(ids(written), (std::set<uint32_t>{0x10003464u, 0x20003488u}));
    EXPECT_EQ(unbound.GetDefinitionOid(), testId(40));

    // Bound: the shape is the definition's, the comparison uses its own.
    JcidNoteTagSharedDefinitionContainer definition;
    definition.SetOid(testId(41));
    definition.SetNoteTagShape(3);
    NoteTagState bound;
    bound.Read(stateProperties(0));
    bound.SetDefinition(&definition);
    EXPECT_EQ(bound.GetNoteTagShape(), 3);
    NoteTagState own;
    own.Read(stateProperties(0));
    // Bound to another definition (or to none) is another tag.
    EXPECT_FALSE(own.Compare(&bound));
    own.SetDefinition(&definition);
    EXPECT_TRUE(own.Compare(&bound));
    // Equal shapes shown, different own shapes: they differ.
    NoteTagState ownShape;
    ownShape.Read(stateProperties(3));
    ownShape.SetDefinition(&definition);
    EXPECT_EQ(ownShape.GetNoteTagShape(), bound.GetNoteTagShape());
    EXPECT_FALSE(ownShape.Compare(&bound));
    written.clear();
    bound.GetProperties(written);
    EXPECT_EQ(bound.GetDefinitionOid(), testId(41));
    EXPECT_TRUE(ids(written).count(0x20003488u));

    NoteTagState schema = own;
    schema.SetActionItemSchemaVersion(9);
    EXPECT_TRUE(schema.Compare(&own));
    schema.SetActionItemType(2);
    EXPECT_FALSE(schema.Compare(&own));
}

TEST(NoteTagState, CompletionRoundTrip) {
    NoteTagState state;
    state.SetCompleted(true);
    EXPECT_TRUE(state.GetCompleted());
    state.SetCompleted(false);
    EXPECT_FALSE(state.GetCompleted());
    EXPECT_EQ(state.GetNoteTagCompleted(), DateTime::Min_1980_1_1());
    EXPECT_EQ(state.GetChangedMask() & (NoteTagState::kCompleted | NoteTagState::kActionItemStatus),
              NoteTagState::kCompleted | NoteTagState::kActionItemStatus);

    // Without a parent there is nothing to remove from or restore to.
    state.Remove();
    state.Restore();
    EXPECT_EQ(state.GetParent(), nullptr);
}

TEST(NoteTagState, ListCodecs) {
    EXPECT_EQ(NoteTagState::WriteNoteTagStateList(nullptr), nullptr);
    std::list<NoteTagState*> none;
    EXPECT_EQ(NoteTagState::WriteNoteTagStateList(&none), nullptr);
    EXPECT_TRUE(NoteTagState::CompareNoteTagStateList(nullptr, &none));
    EXPECT_TRUE(NoteTagState::CompareNoteTagStateList(nullptr, nullptr));

    NoteTagState a;
    a.Read(stateProperties(1, testId(50)));
    NoteTagState b;
    b.Read(stateProperties(2));
    std::list<NoteTagState*> two{&a, &b};
    auto array = NoteTagState::WriteNoteTagStateList(&two);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetProperties().size(), 2u);
    EXPECT_EQ(array->GetProperties().front().GetValue(), 0x44000811u);
    EXPECT_TRUE(NoteTagState::CompareNoteTagStateList(array.get(), &two));
    EXPECT_FALSE(NoteTagState::CompareNoteTagStateList(array.get(), &none));
    std::list<NoteTagState*> swapped{&b, &a};
    EXPECT_FALSE(NoteTagState::CompareNoteTagStateList(array.get(), &swapped));

    // Through the stored bytes and back.
    PropertyID property(0x40003489u);
    property.SetAsPropSetContainer(new PrtArrayOfPropertyValues(*array));
    std::list<NoteTagState*> read;
    NoteTagState::ReadNoteTagStateList(property.GetAsPropSetContainer(), read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read.front()->Compare(&a));
    EXPECT_EQ(read.back()->GetOwnNoteTagShape(), 2);
    for (auto* state : read) delete state;

    // An element without a property set is skipped with a log line.
    LogCapture log;
    PrtArrayOfPropertyValues broken;
    broken.GetPropertiesMutable().push_back(PropertyID(0x44000811u));
    NoteTagState::ReadNoteTagStateList(&broken, read);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(log.count("Found broken property. p.Data == null"), 1u);
}
