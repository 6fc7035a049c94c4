// Writing a page's entry in a section's index as a new revision, through the
// facade's write callbacks; a page the index does not list writes nothing;
// the trace names every object by its class.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;
namespace fs = std::filesystem;

const char* kSection = "onenote/aspose-note-net/Pages/Aspose.one";

String pathOf(const fs::path& path) {
    return String(path.wstring());
}

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SectionPageIndexWrite, PageEntryIsWrittenOnTopOfTheCurrentRevision) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    const auto before = pages(*TestSupport::openStore(copy));
    ASSERT_GE(before.size(), 2u);
    const UUIDex page = before[1].id;
    UUIDex previous;
    std::shared_ptr<JcidPageMetaData> source;
    {
        Facade reader(pathOf(copy), nullptr);
        previous =
            MSONESTORE::DefaultBranch().FindRoot(*reader.GetRevisionManifestList(UUIDex::Empty()))->GetRid();
        source = reader.GetPageMetaOnly(page);
    }
    ASSERT_NE(source, nullptr);
    source->SetCachedTitleString(L"Renamed");
    source->SetPageLevel(2);

    int calls = 0;
    Facade facade(pathOf(copy), nullptr);
    facade.setOnAfterWriteRevision([&] { ++calls; });
    section_write_page_update(facade, page, *source);
    EXPECT_EQ(calls, 1);

    auto store = TestSupport::openStore(copy);
    EXPECT_TRUE(MSONESTORE::validate(*store));
    const auto after = pages(*store);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[1].title, String(L"Renamed"));
    EXPECT_EQ(after[1].level, 2);
    EXPECT_EQ(after[0].title, before[0].title);
    auto current = MSONESTORE::DefaultBranch().FindRoot(*MSONESTORE::read_rml(*store, UUIDex::Empty()));
    EXPECT_EQ(current->GetRidDependent(), previous);

    const auto objects = MSONESTORE::objects_all(current);
    auto meta = find_page_metadata(objects, page);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->GetCachedTitleString(), String(L"Renamed"));
}

TEST(SectionPageIndexWrite, UnlistedPageWritesNothing) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    const std::string bytes = bytesOf(copy);
    JcidPageMetaData source;
    const UUIDex stranger(UUID::Create(), 1);
    Facade facade(pathOf(copy), nullptr);
    try {
        section_write_page_update(facade, stranger, source);
        FAIL() << "an unlisted page was written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Page is not listed in the section: " + stranger.toString().utf8());
    }
    EXPECT_EQ(bytesOf(copy), bytes);
}

TEST(SectionPageIndexWrite, NewSectionIdentityLeavesThePagesAlone) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    auto sectionGuid = [&] {
        auto store = TestSupport::openStore(copy);
        auto current = MSONESTORE::DefaultBranch().FindRoot(*MSONESTORE::read_rml(*store, UUIDex::Empty()));
        auto section = find_section_node(MSONESTORE::objects_all(current), MSONESTORE::roots(current));
        return section ? section->GetNotebookManagementEntityGuid() : UUID();
    };
    const UUID before = sectionGuid();
    ASSERT_NE(before, UUID());
    const auto listed = pages(*TestSupport::openStore(copy));
    int calls = 0;
    {
        Facade facade(pathOf(copy), nullptr);
        facade.setOnBeforWriteRevision([&] { ++calls; });
        section_node_rebuild_nmeg(facade);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_NE(sectionGuid(), before);
    EXPECT_NE(sectionGuid(), UUID());
    auto store = TestSupport::openStore(copy);
    EXPECT_TRUE(MSONESTORE::validate(*store));
    EXPECT_EQ(pages_ids(*store).size(), listed.size());
}

TEST(SectionPageIndexWrite, LookupsThroughTheIndex) {
    auto store = TestSupport::openStore(TestSupport::fixture(kSection));
    const auto objects = MSONESTORE::objects_alive(*store);
    const auto listed = pages(*store);
    auto last = find_page_series_last(objects);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetChildGraphSpaceElementNodes().back(), listed.back().id);
    for (const auto& page : listed) {
        std::shared_ptr<MSONESTORE::ObjectSpaceObject> viaIndex;
        auto series = find_page_series_oso(objects, page.id, &viaIndex);
        ASSERT_NE(series, nullptr);
        ASSERT_NE(viaIndex, nullptr);
        EXPECT_EQ(find_page_metadata_oso(objects, *series, page.id), viaIndex);
        EXPECT_EQ(find_page_metadata_oso(objects, page.id), viaIndex);
        auto first = find_first_page_metadata(objects, series->GetOID());
        ASSERT_NE(first, nullptr);
    }
    EXPECT_EQ(find_page_series_oso(objects, UUIDex(UUID::Create(), 1), nullptr), nullptr);
    // A metadata object under the page's own derived identifier wins over
    // what the index names.
    const UUIDex page = listed.front().id;
    MSONESTORE::ObjectsMap direct{
        {JcidPageMetaData::CreatePageMetaGuid(page), find_page_metadata_oso(objects, listed.back().id)}};
    EXPECT_EQ(find_page_metadata_oso(objects, direct, page), direct.begin()->second);
}

TEST(SectionPageIndexWrite, TraceNamesObjectsByClass) {
    Facade facade(pathOf(TestSupport::fixture(kSection)), nullptr);
    std::ostringstream out;
    trace(facade, out);
    EXPECT_NE(out.str().find("JcidSectionNode"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("JcidPageSeriesNode"), std::string::npos);
    EXPECT_NE(out.str().find("JcidPageNode"), std::string::npos);
}

}  // namespace
