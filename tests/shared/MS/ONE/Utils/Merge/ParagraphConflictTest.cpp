// One paragraph of a real section edited differently in two copies: after
// the merge the destination's text stays in place, the source's text stands
// in a conflict copy right after the paragraph's element, and merging again
// writes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../../support/ReadObjectSpace.h"
#include "ObjectMergeSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/ComplexTypes/OutlineElementNode.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

using namespace ObjectMergeSupport;
using MergeSupport::ObjectPtr;
namespace fs = std::filesystem;

namespace {

constexpr unsigned short kRichTextIndex = 0x0E;
constexpr uint32_t kText = 0x1C001C22;
constexpr uint32_t kContent = 0x24001C1F;
constexpr uint32_t kElements = 0x24001C20;
constexpr uint32_t kConflictForRender = 0x08001D96;
constexpr uint32_t kIsTitleText = 0x08001CB4;

std::vector<char> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<STORE::PropertyID> find(STORE::ObjectSpaceObject& object, uint32_t id) {
    for (const auto& p : MergeSupport::propertiesOf(object))
        if (p.GetValue() == id) return p;
    return std::nullopt;
}

std::list<UUIDex> idsOf(STORE::ObjectSpaceObject& object, uint32_t id) {
    auto p = find(object, id);
    const auto* ids = p ? p->GetAsExtendedGuidsList() : nullptr;
    return ids ? std::list<UUIDex>(ids->begin(), ids->end()) : std::list<UUIDex>();
}

// The stored object whose list `id` names `child`.
UUIDex holderOf(const STORE::ObjectsMap& objects, uint32_t id, const UUIDex& child) {
    for (const auto& [oid, object] : objects) {
        const auto ids = idsOf(*object, id);
        if (std::find(ids.begin(), ids.end(), child) != ids.end()) return oid;
    }
    return UUIDex::Empty();
}

// A body paragraph with text, its element and the element's container.
struct Target {
    UUIDex page, paragraph, element, container;
    String text;
};

Target findTarget(const fs::path& path) {
    auto store = TestSupport::openStore(path);
    Target target;
    std::vector<UUIDex> pages;
    STORE::read_children(*store, [&](const UUIDex& osid) { pages.push_back(osid); });
    for (const UUIDex& page : pages) {
        const auto objects = MergeSupport::current(*store, page);
        for (const auto& [oid, object] : objects) {
            if (object->GetJCID().GetIndex() != kRichTextIndex) continue;
            auto text = find(*object, kText);
            auto title = find(*object, kIsTitleText);
            if (!text || text->GetAsUnicodeString().size() < 3 || (title && title->GetBoolValue())) continue;
            const UUIDex element = holderOf(objects, kContent, oid);
            if (element == UUIDex::Empty()) continue;
            const UUIDex container = holderOf(objects, kElements, element);
            if (container == UUIDex::Empty()) continue;
            return {page, oid, element, container, text->GetAsUnicodeString()};
        }
    }
    return target;
}

// The paragraph with every character of its text replaced by `c` (same
// length, so its runs stay valid), saved as an editor saves.
void editText(const fs::path& path, const Target& t, wchar_t c) {
    auto store = TestSupport::openStore(path, true);
    auto object = MergeSupport::current(*store, t.page).at(t.paragraph);
    STORE::PropertyList properties;
    for (const auto& p : MergeSupport::propertiesOf(*object))
        if (p.GetValue() != kText) properties.push_back(p);
    STORE::PropertyID text(kText);
    text.SetAsUnicodeString(String(std::wstring(t.text.size(), c)));
    properties.push_back(text);
    MergeSupport::save(*store, t.page, {MergeSupport::rebuilt(*object, properties)});
}

String textOf(STORE::ObjectSpaceObject& object) {
    auto p = find(object, kText);
    return p ? p->GetAsUnicodeString() : String();
}

}  // namespace

TEST(ParagraphConflict, BothEditsSurviveWithTheCopyRightAfterTheElement) {
    Copies copies;
    const Target t = findTarget(copies.dst);
    ASSERT_NE(t.paragraph, UUIDex::Empty());
    editText(copies.dst, t, L'd');
    editText(copies.src, t, L's');
    const String mine(std::wstring(t.text.size(), L'd'));
    const String theirs(std::wstring(t.text.size(), L's'));

    ASSERT_TRUE(mergeSections(copies.src, copies.dst));
    {
        auto store = TestSupport::openStore(copies.dst);
        EXPECT_TRUE(STORE::validate(*store));
        const auto objects = MergeSupport::current(*store, t.page);
        EXPECT_EQ(textOf(*objects.at(t.paragraph)), mine);
        const auto rows = idsOf(*objects.at(t.container), kElements);
        auto at = std::find(rows.begin(), rows.end(), t.element);
        ASSERT_NE(at, rows.end());
        ASSERT_NE(++at, rows.end());
        ASSERT_TRUE(objects.count(*at));
        auto& copy = *objects.at(*at);
        EXPECT_TRUE(find(copy, kConflictForRender) && find(copy, kConflictForRender)->GetBoolValue());
        const auto content = idsOf(copy, kContent);
        ASSERT_EQ(content.size(), 1u);
        ASSERT_TRUE(objects.count(content.front()));
        EXPECT_EQ(textOf(*objects.at(content.front())), theirs);
        // The conflict copy is the only new row.
        EXPECT_EQ(rows.size(),
                  idsOf(*MergeSupport::current(*TestSupport::openStore(copies.src), t.page).at(t.container),
                        kElements)
                          .size() +
                      1);
    }

    // The object model reads the copy as a paragraph in a row of its own,
    // marked as a conflict.
    {
        auto store = OMTest::openStore(copies.dst, false);
        OMTest::ReadSpace read = OMTest::readObjectSpace(*store, t.page);
        ASSERT_TRUE(read.space && read.space->ContentRoot());
        int copiesFound = 0;
        for (ONE::FormatObject* node : ONE::tree_pre_order(*read.space->ContentRoot())) {
            auto* paragraph = dynamic_cast<ONE::JcidRichTextOENode*>(node);
            if (!paragraph || ONE::text(*paragraph) != theirs) continue;
            auto* row = dynamic_cast<ONE::JcidOutlineElementNode*>(paragraph->GetParent());
            ASSERT_TRUE(row);
            EXPECT_TRUE(row->GetIsConflictObjectForRender());
            ++copiesFound;
        }
        EXPECT_EQ(copiesFound, 1);
    }

    // The pair is merged: doing it again changes nothing.
    const auto merged = bytesOf(copies.dst);
    ASSERT_TRUE(mergeSections(copies.src, copies.dst));
    EXPECT_EQ(bytesOf(copies.dst), merged);
}
