#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/addin/format/MWFormat.h"
#include "common/pellvoir/Converter.h"
#include "common/pellvoir/Facade.h"
#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"
#include "shared/utils/FSManager.h"

namespace fs = std::filesystem;
using namespace Korvanth;

namespace {

// Each format opens its own files: the product container's traits a
// container facade reaching the attachments through the given manager.
TEST(MWFormatFacade, EachFormatOpensItsOwnFiles) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "Notebook");
    TestSupport::copyInto(dir, TestSupport::fixture("onenote/apache-tika/testOneNote.one"), "Notebook/A.one");
    auto fm = std::make_shared<FSManager>();

    Pellvoir::FolderConverterFromOneNote(fm, fm).process(
        String(CharBuffer<Encoding::UTF8>((dir / "Notebook").string())));
    TestSupport::copyInto(dir, TestSupport::fixture("onenote/apache-tika/testOneNote.one"), "Notebook/C.one");

    auto watching = KRDirMonitoringFileManager::newWithMonitoredPath((dir / "Notebook").string());
    auto container = MWPellary::Format()->traits()->facadeWithPath_FileManager_AndSecurityContext(
        (dir / "Notebook/A.pyldoc").string(), watching, nullptr);
    auto pellvoir = std::dynamic_pointer_cast<Pellvoir::Facade>(container);
    ASSERT_TRUE(pellvoir);
    EXPECT_TRUE(pellvoir->fileManager());
    MSONESTORE::OneFileType type = MSONESTORE::OneFileTypeUnknown;
    container->GetSectionInfo(&type, nullptr);
    EXPECT_EQ(type, MSONESTORE::OneFileTypeSection);

    auto onenote = MWOneNote::Format()->traits()->facadeWithPath_FileManager_AndSecurityContext(
        (dir / "Notebook/C.one").string(), nullptr, nullptr);
    ASSERT_TRUE(onenote);
    EXPECT_FALSE(std::dynamic_pointer_cast<Pellvoir::Facade>(onenote));
    onenote->GetSectionInfo(&type, nullptr);
    EXPECT_EQ(type, MSONESTORE::OneFileTypeSection);
}

}  // namespace
