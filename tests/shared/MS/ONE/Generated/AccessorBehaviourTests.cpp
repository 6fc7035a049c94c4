// Where the accessor classes depart from the plain pattern, and the faults of
// the pattern that they mend.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"

using namespace Korvanth;
using namespace Korvanth::MSONE;
using namespace Korvanth::MSONESTORE;

namespace {

std::shared_ptr<ObjectSpaceObject> objectOf(uint32_t jcid, const PropertyList& props) {
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        UUIDex(UUID::Create(), 1), JCID::CreateWithValue(jcid), 1, props,
        std::map<std::string, std::vector<unsigned char>>{});
}

template <class T>
std::unique_ptr<T> readAs(const PropertyList& props) {
    auto object = std::make_unique<T>();
    object->ReadObjectSpaceObject(objectOf(T::kJCID, props));
    return object;
}

PropertyList written(FormatObject& o) {
    PropertyList out;
    o.GetProperties(out);
    return out;
}

std::vector<uint32_t> idsOf(const PropertyList& list) {
    std::vector<uint32_t> ids;
    for (const auto& p : list) ids.push_back(p.GetValue());
    return ids;
}

std::optional<MSONESTORE::PropertyID> find(const PropertyList& list, uint32_t id) {
    for (const auto& p : list)
        if (p.GetValue() == id) return p;
    return std::nullopt;
}

MSONESTORE::PropertyID idList(uint32_t id, std::list<UUIDex> ids) {
    PropertyID p(id);
    p.SetAsExtendedGuidsList(&ids);
    return p;
}

MSONESTORE::PropertyID u32(uint32_t id, uint32_t v) {
    PropertyID p(id);
    p.SetAsUInt32(v);
    return p;
}

MSONESTORE::PropertyID f32(uint32_t id, float v) {
    PropertyID p(id);
    p.SetAsFloat(v);
    return p;
}

MSONESTORE::PropertyID byte(uint32_t id, uint8_t v) {
    PropertyID p(id);
    p.SetAsByte(v);
    return p;
}

}  // namespace

// A single reference stored as a list of 0 or 2+ identifiers reads as nil but
// is written back as stored, not as a list of one nil identifier.
TEST(AccessorFaults, SingleReferenceListsAreKeptUnlessSet) {
    const UUIDex a(UUID::Create(), 1), b(UUID::Create(), 2);
    for (const auto& stored : {std::list<UUIDex>{a, b}, std::list<UUIDex>{}}) {
        auto input = idList(0x24001D5F, stored);
        auto page = readAs<JcidPageNodeGenerated>({input});
        EXPECT_TRUE(page->HasProperty(0x24001D5F));
        auto out = written(*page);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(*out.front().GetAsExtendedGuidsList(), std::vector<UUIDex>(stored.begin(), stored.end()));

        auto proxy = readAs<JcidVersionProxyGenerated>({idList(0x3400347B, stored)});
        EXPECT_TRUE(proxy->GetVersionHistoryContextID().IsNULL());
        EXPECT_EQ(*written(*proxy).front().GetAsExtendedGuidsList(),
                  std::vector<UUIDex>(stored.begin(), stored.end()));
        proxy->SetVersionHistoryContextID(a);
        EXPECT_EQ(*written(*proxy).front().GetAsExtendedGuidsList(), std::vector<UUIDex>{a});

        auto manifest = readAs<JcidPageManifestNodeGenerated>({idList(0x3400347B, stored)});
        manifest->SetVersionHistoryContextID(b);
        manifest->SetVersionHistoryContextID(UUIDex());  // set back to nil: still a set value
        EXPECT_EQ(*written(*manifest).front().GetAsExtendedGuidsList(), std::vector<UUIDex>{UUIDex()});
    }
}

TEST(AccessorFaults, GettingTheParagraphStyleChangesNothing) {
    JcidRichTextOENodeGenerated node;
    EXPECT_EQ(node.GetParagraphStyle(), nullptr);  // no style, no registered default
    EXPECT_EQ(node.GetNotEmptyMask(), 0u);

    JcidParagraphStyleObjectGenerated style;
    style.SetParagraphSpaceAfter(6.0f);
    style.AcceptChanges();
    node.SetParagraphSpaceBefore(12.0f);
    node.SetParagraphStyle(&style);
    // Taking a style takes its spacing.
    EXPECT_EQ(node.GetParagraphSpaceAfter(), 6.0f);
    EXPECT_EQ(node.GetParagraphSpaceBefore(), 0.0f);
    const uint64_t styleMask = style.GetNotEmptyMask();
    EXPECT_EQ(node.GetParagraphStyle(), &style);
    node.SetParagraphSpaceBefore(3.0f);
    EXPECT_EQ(node.GetParagraphStyle(), &style);
    EXPECT_EQ(style.GetParagraphSpaceBefore(), 0.0f);
    EXPECT_EQ(style.GetNotEmptyMask(), styleMask);
    EXPECT_EQ(style.GetChangedMask(), 0u);
}

TEST(AccessorFaults, ChangedCollapseFlagIsWritten) {
    auto element = readAs<JcidOutlineElementNodeGenerated>({byte(0x0C001C11, 2)});
    EXPECT_TRUE(element->GetAreOutlineElementChildrenCollapsed());
    EXPECT_FALSE(element->HasChanges());
    EXPECT_EQ(find(written(*element), 0x0C001C11)->GetAsByte(), 2);  // unchanged: as read

    element->SetAreOutlineElementChildrenCollapsed(false);
    EXPECT_TRUE(element->HasChanges());
    EXPECT_EQ(find(written(*element), 0x0C001C11)->GetAsByte(), 0);
    element->AcceptChanges();
    element->SetAreOutlineElementChildrenCollapsed(true);
    EXPECT_EQ(find(written(*element), 0x0C001C11)->GetAsByte(), 1);

    // A new element that was never collapsed writes nothing for it.
    JcidOutlineElementNodeGenerated fresh;
    EXPECT_FALSE(find(written(fresh), 0x0C001C11));
}

TEST(AccessorFaults, NoteTagArraysAreSharedSafelyAndNullContainersSkipped) {
    PropertyID inner(0x1C003468);
    inner.SetAsUnicodeString(String(L"tag"));
    PropertyID element(0x44000000u);
    element.SetAsPropertySet(new PropertySet(PropertyList{inner}));
    auto* array = new PrtArrayOfPropertyValues();
    array->GetPropertiesMutable().push_back(element);
    PropertyID tags(0x40003489);
    tags.SetAsPropSetContainer(array);

    auto copy = std::make_unique<JcidImageNodeGenerated>();
    PropertyList firstWrite;
    {
        auto image = readAs<JcidImageNodeGenerated>({tags});
        copy->CopyData(image.get());
        firstWrite = written(*image);
    }  // the source is gone; the copy and the written property keep theirs
    auto secondWrite = written(*copy);
    ASSERT_EQ(secondWrite.size(), 1u);
    EXPECT_EQ(serialize(secondWrite), serialize(firstWrite));
    EXPECT_EQ(serialize(secondWrite), serialize(PropertyList{tags}));
    firstWrite.clear();
    tags = PropertyID();
    EXPECT_EQ(written(*copy).size(), 1u);

    // Marked byte containers and arrays that do not exist are not written.
    JcidInkNodeGenerated ink;
    ink.MarkInkNodeUnkn3();
    ink._setNotEmptyMask(uint64_t{1} << 17);
    EXPECT_TRUE(written(ink).empty());
    JcidInkStrokeGenerated stroke;
    stroke.MarkPointsExtendedData();
    EXPECT_TRUE(written(stroke).empty());
}

TEST(AccessorFaults, TimesBeyond2038And2048KeepTheirValue) {
    JcidPageNodeGenerated page;
    const auto late32 = DateTime::FromTime32(0xF0000000u);  // year 2107
    page.SetLastModifiedTime(late32);
    auto p = find(written(page), 0x14001D7A);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetAsUInt32(), 0xF0000000u);
    EXPECT_EQ(p->GetAsTime32(), late32);

    JcidRevisionMetaDataGenerated revision;
    const auto lateFile = DateTime::FromFileTime(0x01F0000000000000ull);  // past 2048
    revision.SetLastModifiedTimeStamp(lateFile);
    auto q = find(written(revision), 0x18001D77);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->GetAsFileTime(), lateFile);
    EXPECT_EQ(q->GetAsFileTime().ToFileTime(), 0x01F0000000000000ull);
}

TEST(AccessorFaults, SectionPageSeriesAndTableOfContentsOfferUnmark) {
    JcidSectionNodeGenerated section;
    section.SetNotebookManagementEntityGuid(UUID::Create());
    section.UnmarkNotebookManagementEntityGuid();
    EXPECT_TRUE(written(section).empty());
    JcidPageSeriesNodeGenerated series;
    series.MarkLastModifiedTime();
    series.UnmarkLastModifiedTime();
    EXPECT_TRUE(written(series).empty());
    JcidPersistablePropertyContainerForTOCGenerated toc;
    toc.SetNotebookColor(5);
    toc.UnmarkNotebookColor();
    EXPECT_TRUE(written(toc).empty());
    JcidPersistablePropertyContainerForTOCSectionGenerated entry;
    entry.SetFolderChildFilename(String(L"a.one"));
    entry.UnmarkFolderChildFilename();
    EXPECT_EQ(entry.GetNotEmptyMask(), 0u);
}

TEST(AccessorDepartures, WriteOrderFollowsMembersWhereTheyDifferFromBits) {
    JcidPageSeriesNodeGenerated series;
    series.SetNotebookManagementEntityGuid(UUID::Create());
    series.SetLastModifiedTime(DateTime::FromTime32(100));
    EXPECT_EQ(idsOf(written(series)), (std::vector<uint32_t>{0x14001D7A, 0x1C001C30}));

    PropertyID extended(0x1C001D61);
    PrtFourBytesOfLengthFollowedByData data(0x1C001D61);
    data.SetData({1, 2});
    data.SetCB(2);
    extended.SetAsDataContainer(&data);
    PropertyID points(0x1C00340B);
    PrtFourBytesOfLengthFollowedByData pointBytes(0x1C00340B);
    pointBytes.SetData({2, 4});
    pointBytes.SetCB(2);
    points.SetAsDataContainer(&pointBytes);
    auto stroke = readAs<JcidInkStrokeGenerated>({extended, u32(0x1000341B, 1033), points});
    EXPECT_EQ(idsOf(written(*stroke)), (std::vector<uint32_t>{0x1000341B, 0x1C00340B, 0x1C001D61}));
    EXPECT_EQ(stroke->GetPoints()->GetValues(), (std::vector<int64_t>{2}));
}

TEST(AccessorDepartures, NegativeLayoutLimitsOfImagesAreDropped) {
    auto image = readAs<JcidImageNodeGenerated>({f32(0x14001C1B, -1.0f), f32(0x14001C1C, 0.0f)});
    EXPECT_EQ(image->GetLayoutMaxWidth(), 0.0f);
    EXPECT_EQ(idsOf(written(*image)), (std::vector<uint32_t>{0x14001C1C}));
    image->SetLayoutMaxHeight(10.0f);
    image->AcceptChanges();
    image->SetLayoutMaxHeight(-5.0f);
    EXPECT_EQ(image->GetLayoutMaxHeight(), 10.0f);
    EXPECT_EQ(image->GetChangedMask(), 0u);
    image->SetLayoutMaxHeight(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(image->GetLayoutMaxHeight()));
    EXPECT_TRUE(image->_changed(uint64_t{1} << 4));

    // Embedded files keep negative values.
    auto file = readAs<JcidEmbeddedFileNodeGenerated>({f32(0x14001C1B, -1.0f)});
    EXPECT_EQ(file->GetLayoutMaxWidth(), -1.0f);
    EXPECT_EQ(find(written(*file), 0x14001C1B)->GetAsFloat(), -1.0f);
}

TEST(AccessorDepartures, SettersAndMarks) {
    JcidTableNodeGenerated table;
    table.SetRowCount(0);  // the current value: not-empty only
    EXPECT_EQ(table.GetNotEmptyMask(), uint64_t{1} << 3);
    EXPECT_EQ(table.GetChangedMask(), 0u);
    table.MarkColumnCount();  // written with its default
    EXPECT_EQ(find(written(table), 0x14001D58)->GetAsUInt32(), 0u);
    table.MarkTableColumnWidths();  // the object-level list alone writes nothing
    EXPECT_FALSE(find(written(table), 0x1C001D66));

    // Lists compare by identity.
    JcidPageNodeGenerated page;
    page.SetElementChildNodes(page.GetElementChildNodes());
    EXPECT_EQ(page.GetChangedMask(), 0u);
    std::list<IChildNodeOfPage*> other;
    page.SetElementChildNodes(&other);
    EXPECT_TRUE(page._changed(uint64_t{1} << 1));

    // The outline group reports a change of its child identifiers; the outline does not.
    std::list<UUIDex> ids{UUIDex(UUID::Create(), 4)};
    JcidOutlineGroupGenerated group;
    group.SetElementChildNodesIDs(ids);
    EXPECT_TRUE(group._changed(uint64_t{1} << 2));
    JcidOutlineNodeGenerated outline;
    outline.SetElementChildNodesIDs(ids);
    EXPECT_EQ(outline.GetChangedMask(), 0u);
    EXPECT_TRUE(outline._notEmpty(uint64_t{1} << 2));

    // Is-set and unmark of the paragraph style.
    PropertyID boldFalse(0x08001C04);
    auto style = readAs<JcidParagraphStyleObjectGenerated>({boldFalse});
    EXPECT_TRUE(style->IsBoldSet());
    EXPECT_FALSE(style->GetBold());
    style->MarkHighlight();
    style->UnmarkHighlight();
    EXPECT_FALSE(style->IsHighlightSet());
    style->UnmarkBold();
    EXPECT_TRUE(written(*style).empty());
}

TEST(AccessorDepartures, CopyDataTakesTheSourceMasks) {
    JcidPageNodeGenerated source;
    source.SetPageWidth(8.5f);
    source.AcceptChanges();
    JcidPageNodeGenerated copy;
    copy.SetAuthor(String(L"someone"));
    copy.CopyData(&source);
    EXPECT_EQ(copy.GetNotEmptyMask(), source.GetNotEmptyMask());
    EXPECT_EQ(copy.GetChangedMask(), 0u);
    EXPECT_EQ(copy.GetPageWidth(), 8.5f);

    JcidPageNodeGenerated empty, target;
    target.CopyData(&empty);
    EXPECT_EQ(target.GetNotEmptyMask(), 0u);
}

TEST(AccessorDepartures, ReadingRules) {
    // The later of two equal identifiers wins.
    auto twice = readAs<JcidTitleNodeGenerated>({u32(0x14001CF1, 1), u32(0x14001CF1, 2)});
    EXPECT_EQ(twice->GetLayoutCollisionPriority(), 2u);

    // The section metadata's link GUID shares the section's identifier.
    PropertyID guid(0x1C001C30);
    const UUID g = UUID::Create();
    guid.SetAsGuid(g);
    auto meta = readAs<JcidSectionMetaDataGenerated>({guid});
    EXPECT_EQ(meta->GetHyperlinkEntityGuid(), g);
    EXPECT_EQ(find(written(*meta), 0x1C001C30)->GetAsGuid(), g);

    // A bool read as false is written back as false.
    PropertyID history(0x08001E1E);
    auto toc = readAs<JcidPersistablePropertyContainerForTOCGenerated>({history});
    auto out = find(written(*toc), 0x08001E1E);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->GetBoolValue());

    // The version-history content writes its children only once they are marked.
    auto content =
        readAs<JcidVersionHistoryContentGenerated>({idList(0x24001C20, {UUIDex(UUID::Create(), 1)})});
    EXPECT_TRUE(written(*content).empty());
    content->MarkElementChildNodes();
    content->_setNotEmptyMask(uint64_t{1} << 1);
    EXPECT_EQ(written(*content).size(), 1u);

    // In-memory rows never reach the property set.
    auto pageMeta = readAs<JcidPageMetaDataGenerated>({});
    pageMeta->SetHasConflictPages(true);
    EXPECT_TRUE(pageMeta->HasChanges());
    EXPECT_TRUE(written(*pageMeta).empty());

    // A page series identifier list without data is neither read nor written.
    PropertyID bare(0x2C001D63);
    auto series = readAs<JcidPageSeriesNodeGenerated>({bare});
    EXPECT_TRUE(written(*series).empty());

    // A number-list format equal to the default is still written back.
    PropertyID format(0x1C001C1A);
    PrtFourBytesOfLengthFollowedByData none(0x1C001C1A);
    none.SetData({0, 0});
    none.SetCB(2);
    format.SetAsDataContainer(&none);
    auto list = readAs<JcidNumberListNodeGenerated>({format});
    EXPECT_EQ(serialize(written(*list)), serialize(PropertyList{format}));
}

namespace {

class NamedEntry : public JcidPersistablePropertyContainerForTOCSectionGenerated {
public:
    std::vector<String> seen;
    void SetFolderChildFilename(String value) override {
        seen.push_back(value);
        JcidPersistablePropertyContainerForTOCSectionGenerated::SetFolderChildFilename(value);
    }
};

}  // namespace

TEST(AccessorDepartures, TableOfContentsNamesGoThroughTheVirtualSetter) {
    PropertyID name(0x1C001D6B);
    name.SetAsUnicodeString(String(L"Section.one"));
    NamedEntry entry;
    entry.ReadObjectSpaceObject(objectOf(NamedEntry::kJCID, {name}));
    EXPECT_EQ(entry.seen, (std::vector<String>{String(L"Section.one")}));
    NamedEntry copy;
    copy.CopyData(&entry);
    EXPECT_EQ(copy.seen.size(), 1u);
}
