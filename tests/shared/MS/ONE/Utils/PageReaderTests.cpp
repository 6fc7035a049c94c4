// The two-phase page reader: the page's roots first, its nodes bound as
// they are reached, the file held only while a read is open, and the
// nodes made meanwhile owned by the page's object space afterwards.

#include <gtest/gtest.h>

#include <chrono>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/PageReader.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONE;
namespace fs = std::filesystem;

const char* kSection = "onenote/aspose-note-net/Pages/Aspose.one";
const char* kToc = "onenote/interop-testsuites/Resources/Open Notebook.onetoc2";

String pathOf(const fs::path& path) {
    return String(path.wstring());
}

struct ShortLockWait {
    std::chrono::milliseconds saved = MSONESTORE::StreamOS::lockWait();
    ShortLockWait() { MSONESTORE::StreamOS::setLockWait(std::chrono::milliseconds(50)); }
    ~ShortLockWait() { MSONESTORE::StreamOS::setLockWait(saved); }
};

TEST(PageReader, RootsFirstNodesWhenReachedAndTheFileOnlyWhileReading) {
    TestSupport::TempDir dir;
    const fs::path copy = TestSupport::copyInto(dir, TestSupport::fixture(kSection));
    auto facade = Facade::Create(pathOf(copy));
    const UUIDex osid = pages_ids(*TestSupport::openStore(copy)).front();
    const UUID fileId = Facade(pathOf(copy), nullptr).GetFileId();

    PageReader reader(facade, osid);
    std::shared_ptr<PageObjectSpace> space;
    reader.beginRead(space);
    ASSERT_NE(space, nullptr);
    ASSERT_NE(reader.stream(), nullptr);
    EXPECT_EQ(reader.stream()->header()->guidFile, fileId);
    EXPECT_EQ(space->latestRevisionID(), Facade(pathOf(copy), nullptr).GetPageLatestRevisionID(osid));
    ASSERT_NE(space->PageManifestNode(), nullptr);
    EXPECT_EQ(space->PageManifestNode()->GetPageNode(), nullptr) << "nothing is bound before it is reached";

    reader.bindChildren(space->PageManifestNode().get());
    JcidPageNode* page = space->PageManifestNode()->GetPageNode();
    ASSERT_NE(page, nullptr);
    reader.buildHierarchyRecursive(page);
    EXPECT_FALSE(page->GetElementChildNodes()->empty());

    {
        // While the read is open the file is held: a writer is told so.
        ShortLockWait wait;
        Facade writer(pathOf(copy), nullptr);
        EXPECT_THROW(writer.fileStream(FileOpenModeRead | FileOpenModeWrite, MSONESTORE::FileReadModeAll),
                     MSONESTORE::StoreBusyError);
    }
    // A second beginRead while reading changes nothing.
    std::shared_ptr<PageObjectSpace> untouched;
    reader.beginRead(untouched);
    EXPECT_EQ(untouched, nullptr);

    reader.endRead();
    EXPECT_EQ(reader.stream(), nullptr);
    EXPECT_TRUE(space->Contains(page)) << "the nodes made during the read belong to the object space";
    Facade writer(pathOf(copy), nullptr);
    EXPECT_NO_THROW(writer.fileStream(FileOpenModeRead | FileOpenModeWrite, MSONESTORE::FileReadModeAll));
}

TEST(PageReader, CancelledMissingAndWrongFiles) {
    const fs::path section = TestSupport::fixture(kSection);
    auto facade = Facade::Create(pathOf(section));
    const UUIDex osid = pages_ids(*TestSupport::openStore(section)).front();

    PageReader cancelled(facade, osid);
    cancelled.cancel();
    std::shared_ptr<PageObjectSpace> space;
    cancelled.beginRead(space);
    EXPECT_EQ(space, nullptr);
    EXPECT_TRUE(cancelled.reading());
    EXPECT_EQ(cancelled.stream(), nullptr);
    cancelled.endRead();
    EXPECT_FALSE(cancelled.reading());
    // After a reset the same reader reads.
    cancelled.reset(facade, osid);
    cancelled.beginRead(space);
    EXPECT_NE(space, nullptr);

    PageReader missing(facade, UUIDex(UUID::Create(), 1));
    std::shared_ptr<PageObjectSpace> none;
    missing.beginRead(none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(missing.stream(), nullptr);
    missing.endRead();

    PageReader notASection(Facade::Create(pathOf(TestSupport::fixture(kToc))), osid);
    try {
        notASection.beginRead(none);
        FAIL() << "a table of contents was read as a section";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Bad file format. Should be 'one' file type. ");
    }
    EXPECT_FALSE(notASection.reading());

    PageReader idle(facade, osid);
    idle.endRead();  // nothing open: nothing happens
    EXPECT_FALSE(idle.reading());
}

}  // namespace
