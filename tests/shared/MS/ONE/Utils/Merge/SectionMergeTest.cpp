// The section merge on copies of real sections: edits of different pages
// on both sides and a page added on one arrive together; pages one side
// deleted while the other edited them; the first page's level; and a merge
// of every native fixture with an edited copy of itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "../../../ONESTORE/Utils/MergeSupport.h"
#include "StoreFixtures.h"
#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/RichTextOENode.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/Utils/Merge/SectionMerge.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"

namespace {

using namespace MergeSupport;
namespace ONE = Korvanth::MSONE;

const char* const kSection = "onenote/aspose-note-net/Pages/Aspose.one";

ObjectPtr ownMetadata(StreamOS& store, const UUIDex& page) {
    return find(0x30, current(store, page));
}

// Marks the first editable object of the page; its identifier.
UUIDex markPage(StreamOS& store, const UUIDex& page, uint32_t value) {
    const auto objects = editable(store, page);
    if (objects.empty()) return {};
    save(store, page, {marked(*current(store, page).at(objects.front()), value)});
    return objects.front();
}

// Whether some object of the page carries the marker.
bool pageHasMarker(StreamOS& store, const UUIDex& page, uint32_t value) {
    for (const auto& [oid, object] : current(store, page))
        if (markerOf(*object) == value) return true;
    return false;
}

// A copy of page `from` added to the store as a new page at the end of the
// last page series, as an editor adds a page.
UUIDex addPage(StreamOS& store, const UUIDex& from) {
    const UUIDex page = UUIDex::Generate();
    {
        TransactionLogger transaction(store);
        ObjectSpaceMergerCopy copy(read_rml(store, from), page);
        copy.read(store, store);
        copy.write(store);
    }
    auto own = ONE::create_as<ONE::JcidPageMetaData>(ownMetadata(store, page));
    EXPECT_TRUE(own);
    const ONE::ObjectMap alive = current(store, root_osid(store));
    ONE::BoundNode<ONE::JcidPageSeriesNode> series(ONE::find_page_series_last(alive), alive);
    EXPECT_TRUE(series);
    if (!own || !series) return page;
    ONE::JcidPageMetaData* meta = series.keep(series->CreatePageMeta(page));
    meta->CopyData(own.get());
    save(store, root_osid(store), {meta->GetObjectSpaceObject(), series->GetObjectSpaceObject()});
    return page;
}

// Deletes a page as an editor does: out of its page series, and its own
// metadata marked deleted.
void deletePage(StreamOS& store, const UUIDex& page) {
    const ONE::ObjectMap alive = current(store, root_osid(store));
    auto stored = ONE::find_page_series_oso(alive, page, nullptr);
    ASSERT_TRUE(stored);
    const UUIDex metaId = ONE::find_page_metadata_id(*stored, page, alive);
    ONE::BoundNode<ONE::JcidPageSeriesNode> series(ONE::create_as<ONE::JcidPageSeriesNode>(stored), alive);
    ASSERT_TRUE(series->DeleteChild(metaId));
    save(store, root_osid(store), {series->GetObjectSpaceObject()});
    auto own = ONE::create_as<ONE::JcidPageMetaData>(ownMetadata(store, page));
    ASSERT_TRUE(own);
    own->SetIsDeletedGraphSpaceContent(true);
    save(store, page, {own->GetObjectSpaceObject()});
}

// Sets a page's level in its own metadata and in the section's copy.
void setLevel(StreamOS& store, const UUIDex& page, uint16_t level) {
    auto own = ONE::create_as<ONE::JcidPageMetaData>(ownMetadata(store, page));
    ASSERT_TRUE(own);
    own->SetPageLevel(level);
    save(store, page, {own->GetObjectSpaceObject()});
    auto copy = ONE::find_page_metadata(current(store, root_osid(store)), page);
    ASSERT_TRUE(copy);
    copy->SetPageLevel(level);
    save(store, root_osid(store), {copy->GetObjectSpaceObject()});
}

// Changes the text that shows the page's title to another of the same
// length, leaving both cached copies of the title as they were, as a writer
// that does not keep them would. The new title and the edited object.
std::pair<String, UUIDex> retitle(StreamOS& store, const UUIDex& page, const String& title) {
    if (title.empty()) return {};
    for (const auto& [oid, object] : current(store, page)) {
        auto rich = ONE::create_as<ONE::JcidRichTextOENode>(object);
        if (!rich) continue;
        const String changed = String(title.substr(0, 1) == String(L"Q") ? L"R" : L"Q") + title.substr(1);
        // The text is kept as Unicode or as single-byte text.
        if (rich->GetRichEditTextUnicode() == title)
            rich->SetRichEditTextUnicode(changed);
        else if (rich->GetTextExtendedAscii() == title)
            rich->SetTextExtendedAscii(changed);
        else
            continue;
        save(store, page, {rich->GetObjectSpaceObject()});
        return {changed, oid};
    }
    return {};
}

struct Bytes {
    explicit Bytes(const Pair& pair)
        : src(TestSupport::readFile(pair.srcPath)), dst(TestSupport::readFile(pair.dstPath)) {}
    std::vector<unsigned char> src, dst;
};

}  // namespace

TEST(SectionMerge, EditsOfBothSidesAndAnAddedPageArrive) {
    Pair pair(TestSupport::fixture(kSection));
    const auto pages = ONE::pages_ids(*pair.dst);
    ASSERT_GE(pages.size(), 3u);
    const UUIDex edited1 = markPage(*pair.dst, pages[0], 11);
    const UUIDex edited2 = markPage(*pair.src, pages[1], 22);
    ASSERT_NE(edited1, UUIDex::Empty());
    ASSERT_NE(edited2, UUIDex::Empty());
    const UUIDex added = addPage(*pair.src, pages[2]);
    ASSERT_TRUE(ONE::validate(*pair.src));

    EXPECT_TRUE(ONE::merge(*pair.src, *pair.dst));
    pair.close();
    pair.open();
    EXPECT_TRUE(pageHasMarker(*pair.dst, pages[0], 11));
    EXPECT_TRUE(pageHasMarker(*pair.dst, pages[1], 22));
    const auto merged = ONE::pages_ids(*pair.dst);
    ASSERT_EQ(merged.size(), pages.size() + 1);
    EXPECT_EQ(merged.back(), added);
    EXPECT_TRUE(ONE::validate(*pair.dst));

    // The same pair again: nothing left to bring over.
    pair.close();
    const Bytes before(pair);
    pair.open();
    EXPECT_TRUE(ONE::merge(*pair.src, *pair.dst));
    pair.close();
    EXPECT_TRUE(TestSupport::readFile(pair.dstPath) == before.dst) << "the second merge wrote";
    EXPECT_TRUE(TestSupport::readFile(pair.srcPath) == before.src) << "src was written";
}

TEST(SectionMerge, PageDstDeletedAndSrcEditedComesBackInItsPlace) {
    Pair pair(TestSupport::fixture(kSection));
    const auto before = ONE::pages(*pair.dst);
    ASSERT_GE(before.size(), 3u);
    const UUIDex page = before[1].id;
    deletePage(*pair.dst, page);
    ASSERT_TRUE(ONE::validate(*pair.dst));
    ASSERT_NE(markPage(*pair.src, page, 33), UUIDex::Empty());

    EXPECT_TRUE(ONE::merge(*pair.src, *pair.dst));
    pair.close();
    pair.open();
    const auto after = ONE::pages(*pair.dst);
    ASSERT_EQ(after.size(), before.size());
    // The page comes back under a new identifier; everything else keeps
    // its identifier.
    std::vector<UUIDex> added;
    for (const auto& entry : after)
        if (std::none_of(before.begin(), before.end(), [&](const auto& old) { return old.id == entry.id; }))
            added.push_back(entry.id);
    ASSERT_EQ(added.size(), 1u);
    const UUIDex restored = added.front();
    const auto at =
        std::find_if(after.begin(), after.end(), [&](const auto& entry) { return entry.id == restored; });
    EXPECT_EQ(at->title, before[1].title);
    EXPECT_EQ(at - after.begin(), 1) << "not in its old place";
    EXPECT_TRUE(
        current(*pair.dst, root_osid(*pair.dst)).count(ONE::JcidPageMetaData::CreatePageMetaGuid(restored)));
    EXPECT_TRUE(pageHasMarker(*pair.dst, restored, 33));
    EXPECT_TRUE(ONE::validate(*pair.dst));
}

TEST(SectionMerge, PageSrcDeletedAndDstEditedStays) {
    Pair pair(TestSupport::fixture(kSection));
    const auto before = ONE::pages_ids(*pair.dst);
    ASSERT_GE(before.size(), 3u);
    const UUIDex page = before[1];
    deletePage(*pair.src, page);
    ASSERT_NE(markPage(*pair.dst, page, 44), UUIDex::Empty());

    EXPECT_TRUE(ONE::merge(*pair.src, *pair.dst));
    pair.close();
    pair.open();
    EXPECT_EQ(ONE::pages_ids(*pair.dst), before);
    EXPECT_TRUE(pageHasMarker(*pair.dst, page, 44));
    EXPECT_TRUE(ONE::validate(*pair.dst));
}

TEST(SectionMerge, RetitledPageCarriesItsTitleIntoTheSectionIndex) {
    Pair pair(TestSupport::fixture(kSection));
    const auto before = ONE::pages(*pair.src);
    ASSERT_FALSE(before.empty());
    const UUIDex page = before[0].id;
    const auto [title, titleText] = retitle(*pair.src, page, before[0].title);
    ASSERT_FALSE(title.empty()) << "no text of the page shows its cached title";
    // The destination edits the same page elsewhere: both sides changed it.
    const auto objects = editable(*pair.dst, page);
    const auto other =
        std::find_if(objects.begin(), objects.end(), [&](const UUIDex& oid) { return oid != titleText; });
    ASSERT_NE(other, objects.end());
    save(*pair.dst, page, {marked(*current(*pair.dst, page).at(*other), 44)});

    EXPECT_TRUE(ONE::merge(*pair.src, *pair.dst));
    pair.close();
    pair.open();
    EXPECT_TRUE(pageHasMarker(*pair.dst, page, 44));
    auto copy = ONE::find_page_metadata(current(*pair.dst, root_osid(*pair.dst)), page);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetCachedTitleString(), title);
    auto own = ONE::create_as<ONE::JcidPageMetaData>(ownMetadata(*pair.dst, page));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetCachedTitleString(), title);
    EXPECT_EQ(ONE::pages(*pair.dst)[0].title, title);
    EXPECT_TRUE(ONE::validate(*pair.dst));
}

TEST(SectionMerge, FacadeMergeWritesThroughTheWriteHookOnlyWhenItWrites) {
    struct Case {
        bool edit;
        int writes;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        Pair pair(TestSupport::fixture(kSection));
        const auto pages = ONE::pages_ids(*pair.src);
        ASSERT_FALSE(pages.empty());
        if (c.edit) {
            ASSERT_NE(markPage(*pair.src, pages[0], 66), UUIDex::Empty());
        }
        pair.close();
        int before = 0, after = 0;
        {
            ONE::Facade src(String(pair.srcPath.wstring()), nullptr);
            ONE::Facade dst(String(pair.dstPath.wstring()), nullptr);
            dst.setOnBeforWriteRevision([&] { ++before; });
            dst.setOnAfterWriteRevision([&] {
                // The hook runs once the result is in the file.
                EXPECT_EQ(before, after + 1);
                ++after;
            });
            EXPECT_TRUE(ONE::merge(src, dst));
        }
        EXPECT_EQ(before, c.writes) << c.edit;
        EXPECT_EQ(after, c.writes) << c.edit;
        pair.open();
        EXPECT_EQ(pageHasMarker(*pair.dst, pages[0], 66), c.edit);
    }
}

TEST(SectionMerge, FirstPageEndsAtLevelOne) {
    Pair pair(TestSupport::fixture(kSection));
    const auto pages = ONE::pages_ids(*pair.src);
    ASSERT_FALSE(pages.empty());
    setLevel(*pair.src, pages[0], 2);
    ASSERT_EQ(ONE::pages(*pair.src)[0].level, 2);

    EXPECT_TRUE(ONE::merge(*pair.src, *pair.dst));
    pair.close();
    pair.open();
    EXPECT_EQ(ONE::pages(*pair.dst)[0].level, 1);
    auto own = ONE::create_as<ONE::JcidPageMetaData>(ownMetadata(*pair.dst, pages[0]));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetPageLevel(), 1);
    EXPECT_TRUE(ONE::validate(*pair.dst));
}

// Edits a copy of the fixture (a page when there is an editable one, else
// the root object space), merges it into another copy and checks the
// result; false when the fixture has nothing to edit.
bool mergeEditedCopy(const fs::path& path) {
    bool validBefore = false;
    {
        auto original = TestSupport::openStore(path);
        if (!has_root(*original)) return false;
        validBefore = ONE::validate(*original);
    }
    Pair pair(path);
    UUIDex where;
    if (pair.src->is_section()) {
        for (const UUIDex& page : ONE::pages_ids(*pair.src)) {
            // A page without revisions cannot be edited.
            if (!read_rml_try(*pair.src, page)) continue;
            if (markPage(*pair.src, page, 55) != UUIDex::Empty()) {
                where = page;
                break;
            }
        }
    }
    if (where == UUIDex::Empty()) {
        if (!read_rml_try(*pair.src, pair.osid)) return false;
        const auto objects = editable(*pair.src, pair.osid);
        if (objects.empty()) return false;
        save(*pair.src, pair.osid, {marked(*current(*pair.src, pair.osid).at(objects.front()), 55)});
        where = pair.osid;
    }
    EXPECT_TRUE(ONE::merge(*pair.src, *pair.dst));
    pair.close();
    pair.open();
    EXPECT_TRUE(pageHasMarker(*pair.dst, where, 55));
    // Three sections whose metadata copies disagree before the merge come
    // out mended when the disagreeing page is the one edited.
    EXPECT_TRUE(ONE::validate(*pair.dst) || !validBefore);
    return true;
}

TEST(SectionMerge, EveryNativeFixtureMergesWithAnEditedCopyOfItself) {
    int merged = 0;
    for (const auto& path : TestSupport::nativeStores()) {
        if (path.filename() == "Encryption.one") continue;
        SCOPED_TRACE(path.generic_string());
        try {
            if (mergeEditedCopy(path)) ++merged;
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    EXPECT_GT(merged, 25);
}

TEST(SectionMerge, TracesOnlyReadBothFiles) {
    Pair pair(TestSupport::fixture(kSection));
    const auto pages = ONE::pages_ids(*pair.src);
    ASSERT_FALSE(pages.empty());
    ASSERT_NE(markPage(*pair.src, pages[0], 66), UUIDex::Empty());
    pair.close();
    const Bytes before(pair);
    pair.open();
    std::ostringstream steps;
    std::ostringstream base;
    ONE::trace_merge(*pair.src, *pair.dst, steps);
    ONE::trace_base(*pair.src, *pair.dst, base);
    pair.close();
    EXPECT_FALSE(steps.str().empty());
    EXPECT_NE(base.str().find("JcidPageMetaData"), std::string::npos);
    EXPECT_TRUE(TestSupport::readFile(pair.dstPath) == before.dst) << "dst was written";
    EXPECT_TRUE(TestSupport::readFile(pair.srcPath) == before.src) << "src was written";
}

TEST(SectionMerge, DeletedPageCheck) {
    ONE::JcidPageManifestNode empty;
    ONE::JcidPageManifestNode full;
    full.SetContentChildNodesIds({UUIDex::Generate()});
    ONE::JcidPageMetaData present;
    ONE::JcidPageMetaData deleted;
    deleted.SetIsDeletedGraphSpaceContent(true);
    EXPECT_THROW(ONE::_validate_page_deleted(nullptr, &full), std::runtime_error);
    EXPECT_NO_THROW(ONE::_validate_page_deleted(&present, &full));
    EXPECT_NO_THROW(ONE::_validate_page_deleted(&deleted, &empty));
    try {
        ONE::_validate_page_deleted(&present, &empty);
        ADD_FAILURE() << "a present page without content passed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Page isn't marked as deleted in metadata but page node doesn't exists");
    }
}
