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
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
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

TEST(SectionPageIndexWrite, TraceNamesObjectsByClass) {
    Facade facade(pathOf(TestSupport::fixture(kSection)), nullptr);
    std::ostringstream out;
    trace(facade, out);
    EXPECT_NE(out.str().find("JcidSectionNode"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("JcidPageSeriesNode"), std::string::npos);
    EXPECT_NE(out.str().find("JcidPageNode"), std::string::npos);
}

}  // namespace
