// JCID names, the property converter with the structured values it carries,
// generic objects and the current-author defaults.

#include <gtest/gtest.h>

#include "shared/MS/ONE/ComplexTypes/ValueTypes.h"
#include "shared/MS/ONE/FundamentalConcepts/GenericFormatObject.h"
#include "shared/MS/ONE/FundamentalConcepts/PropertyConverter.h"
#include "shared/MS/ONE/FundamentalConcepts/PropertySetName.h"
#include "shared/MS/ONE/Generated/AccessorCatalogue.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/MS/ONE/Generated/LocalizationAndSettingsManager.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

using namespace Korvanth;
using namespace Korvanth::MSONE;
using namespace Korvanth::MSONESTORE;

namespace {

MSONESTORE::PropertyID withBytes(uint32_t id, std::vector<unsigned char> bytes) {
    PropertyID p(id);
    PrtFourBytesOfLengthFollowedByData block(id);
    block.SetCB(static_cast<uint32_t>(bytes.size()));
    block.SetData(std::move(bytes));
    p.SetAsDataContainer(&block);
    return p;
}

}  // namespace

TEST(PropertySetName, NamesEveryKnownJcidAndNothingElse) {
    const struct {
        int jcid;
        const char* name;
    } cases[] = {
        {0x00020001, "JcidPersistablePropertyContainerForTOC(SG/Section)"},
        {0x0000C016, "JcidPictureContainer13_2"},
        {0x00008016, "JcidPictureContainer13_3"},
        {0x0006000E, "JcidRichTextOENode"},
        {0x0008003A, "JcidPictureContainer14_1"},
        {0x0012004D, "JcidParagraphStyleObject"},
        {0x00060001, ""},
        {0, ""},
        {-1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PropertySetName(c.jcid), c.name) << std::hex << c.jcid;
    // Every accessor class but the two file-data containers is named after its class.
    for (const auto& cls : AccessorCatalogue()) {
        std::string name = cls.name;
        name.resize(name.size() - std::string("Generated").size());
        if (cls.jcid == 0x00020001) continue;
        EXPECT_EQ(PropertySetName(static_cast<int>(cls.jcid)), name);
    }
}

TEST(PropertyConverter, StructuredValuesRoundTrip) {
    PropertyID status(0x14003467);
    NoteTagPropertyStatus in;
    in.SetFlag(0, true);
    in.SetFlag(6, true);
    in.SetFlag(11, true);
    PropertyConverter(status).SetAsNoteTagPropertyStatus(in);
    NoteTagPropertyStatus out;
    PropertyConverter(status).GetAsNoteTagPropertyStatus(out);
    EXPECT_EQ(out, in);
    EXPECT_EQ(status.GetAsUInt32(), (1u << 0) | (1u << 6) | (1u << 11));

    // Layout alignment: fields from the packed word, spare bits kept.
    PropertyID align(0x14001C84);
    align.SetAsUInt32(0x80090005u | 0x00000100u);
    LayoutAlignment a;
    PropertyConverter(align).GetAsLayoutAlignment(a);
    EXPECT_EQ(a.horizontal, 5);
    EXPECT_EQ(a.vertical, 1);
    EXPECT_TRUE(a.verticalMargin);
    EXPECT_TRUE(a.notDefined);
    EXPECT_FALSE(a.horizontalMargin);
    PropertyID back(0x14001C84);
    PropertyConverter(back).SetAsLayoutAlignment(a);
    EXPECT_EQ(back.GetAsUInt32(), align.GetAsUInt32());

    // Number-list format with and without a restart header.
    auto numbered = withBytes(0x1C001C1A, {4, 0, 0xFD, 0xFF, 3, 1, 'a', 0, '.', 0});
    NumberListFormat f;
    PropertyConverter(numbered).GetAsNumberListFormat(f);
    EXPECT_TRUE(f.GetRestart());
    EXPECT_EQ(f.GetRestartFirst(), 3);
    EXPECT_EQ(f.GetText(), String(L"a."));
    f.SetText(String(L"i)"));
    PropertyID rewritten(0x1C001C1A);
    PropertyConverter(rewritten).SetAsNumberListFormat(f);
    EXPECT_EQ(rewritten.GetAsDataContainer()->GetData(),
              (std::vector<unsigned char>{4, 0, 0xFD, 0xFF, 3, 1, 'i', 0, ')', 0}));
    NumberListFormat unchanged;
    PropertyConverter(withBytes(0x1C001C1A, {5, 0, 'x', 0})).GetAsNumberListFormat(unchanged);
    EXPECT_EQ(unchanged, NumberListFormat());  // wrong length: left as it was

    // Ink points: the count first, then each value, 7 bits a byte.
    PropertyID points(0x1C00340B);
    InkPoints p;
    p.SetValues({0, 1, -1, 64, -300});
    PropertyConverter(points).SetAsInkPoints(p);
    const auto container = points.GetAsDataContainer();
    const auto& bytes = container->GetData();
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
              (std::vector<unsigned char>{10, 0, 2, 3}));
    InkPoints q;
    PropertyConverter(points).GetAsInkPoints(q);
    EXPECT_EQ(q.GetValues(), p.GetValues());
    InkPoints truncated;
    truncated.Read({0x7E, 0x82});  // counts 63 values, holds one broken byte
    EXPECT_TRUE(truncated.GetValues().empty());
}

TEST(PropertyConverter, ArraysAreCopiedNotOwnedTwice) {
    PropertyID none(0x40003489);
    std::shared_ptr<PrtArrayOfPropertyValues> array;
    PropertyConverter(none).GetAsPrtArrayOfPropertyValues(array);
    EXPECT_EQ(array, nullptr);  // nothing to read: stays null
    auto existing = std::make_shared<PrtArrayOfPropertyValues>();
    auto before = existing;
    PropertyConverter(none).GetAsPrtArrayOfPropertyValues(existing);
    EXPECT_EQ(existing, before);

    PropertyID element(0x44000000u);
    element.SetAsPropertySet(new PropertySet());
    auto* held = new PrtArrayOfPropertyValues();
    held->GetPropertiesMutable().push_back(element);
    PropertyID tags(0x40003489);
    tags.SetAsPropSetContainer(held);
    PropertyConverter(tags).GetAsPrtArrayOfPropertyValues(array);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetProperties().size(), 1u);
    PropertyID out(0x40003489);
    PropertyConverter(out).SetAsPrtArrayOfPropertyValues(array);
    EXPECT_NE(out.GetAsPropSetContainer(), array.get());
    EXPECT_EQ(serialize(PropertyList{out}), serialize(PropertyList{tags}));
}

TEST(GenericFormatObject, KeepsEveryPropertyInReadOrder) {
    PropertyID a(0x14001C01);
    a.SetAsUInt32(1);
    PropertyID b(0x08001C04);
    b.SetBoolValue(true);
    PropertyID c(0x1C001C22);
    c.SetAsUnicodeString(String(L"c"));
    auto oso = std::make_shared<ObjectSpaceObjectNewWithProps>(
        UUIDex(UUID::Create(), 7), JCID::CreateWithValue(0x00060001), 2, PropertyList{a, b, c},
        std::map<std::string, std::vector<unsigned char>>{{"Extension", {'.', 0}}});
    GenericFormatObject generic;
    generic.ReadObjectSpaceObject(oso);
    EXPECT_FALSE(generic.IsNew());
    EXPECT_EQ(generic.GetJCID().GetValue(), 0x00060001u);
    PropertyList out;
    generic.GetProperties(out);
    EXPECT_EQ(out, (PropertyList{a, b, c}));
    auto stored = generic.GetObjectSpaceObject();
    EXPECT_EQ(stored->GetAdditionalProperties().at("Extension"), (std::vector<unsigned char>{'.', 0}));
    EXPECT_EQ(generic.newer(&generic), 2);
    EXPECT_EQ(GenericFormatObject().GetJCID().GetValue(), JCID().GetValue());
}

TEST(ChildNodeInterfaces, LeadBackToTheirFormatObject) {
    JcidImageNodeGenerated image;
    IChildNodeOfPage* asPage = &image;
    IContentChildNodeOfOutline* asContent = &image;
    EXPECT_EQ(static_cast<FormatObject*>(*asPage), &image);
    EXPECT_EQ(static_cast<FormatObject*>(*asContent), &image);
    EXPECT_EQ(as_format_object(static_cast<IChildNodeOfPage*>(nullptr)), nullptr);
    JcidOutlineGroupGenerated group;
    EXPECT_EQ(group.AsChildOfOutline(), static_cast<IChildNodeOfOutline*>(&group));
    JcidOutlineNodeGenerated outline;
    EXPECT_EQ(outline.AsChildOfOutline(), nullptr);
}

TEST(LocalizationAndSettingsManager, DefaultsAndOneTimeSettings) {
    const auto& settings = LocalizationAndSettingsManager::Get();
    EXPECT_EQ(LocalizationAndSettingsManager::_instance, &settings);
    EXPECT_EQ(settings.authorName, String(L"Pellary for Mac"));
    EXPECT_EQ(settings.authorInitials, String(L"PY"));
    EXPECT_EQ(settings.defaultFontName, String(L"Calibri"));
    EXPECT_EQ(settings.defaultFontSize, 22);
    EXPECT_EQ(settings.defaultFontColor, 0u);
    EXPECT_EQ(settings.defaultLineSpacing, 0.0f);
    EXPECT_EQ(settings.defaultOutlineWidth, 14.375f);

    // Settings applied before the engine starts stay; afterwards they are refused.
    LocalizationAndSettingsManager user = settings;
    user.authorName = String(L"Ada");
    ASSERT_TRUE(LocalizationAndSettingsManager::Apply(user));
    EXPECT_EQ(LocalizationAndSettingsManager::Get().authorName, String(L"Ada"));
    LocalizationAndSettingsManager::Seal();
    user.authorName = String(L"Someone else");
    EXPECT_FALSE(LocalizationAndSettingsManager::Apply(user));
    EXPECT_EQ(LocalizationAndSettingsManager::Get().authorName, String(L"Ada"));
}
