// The group's services for section files that arrive or are copied: linking
// a file to its group, a copy with new identifiers, and the diagnostic dump
// of a table of contents.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

const char* kSection = "onenote/interop-testsuites/Resources/OneWithFileData.one";
const char* kNotebook = "onenote/interop-testsuites/Resources/TestingWithFileData";

void copyFile(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

std::shared_ptr<Korvanth::MSONESTORE::StreamOS> openSection(const fs::path& section) {
    auto facade = Korvanth::MSONE::Facade::Create(UtilsNS::copyXX(section.string()));
    return Korvanth::MSONE::stream_inp(*facade);
}

}  // namespace

TEST(SectionFileServices, ArrivingFileIsLinkedToItsGroupOnce) {
    TestSupport::TempDir dir;
    const fs::path book = copyFolder(TestSupport::fixture(kNotebook), dir.path());
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    const fs::path arrived = book / "Arrived.one";
    copyFile(TestSupport::fixture(kSection), arrived);
    const auto original = MWReadFileHeader(arrived.string());
    ASSERT_FALSE(original.guidAncestor.sameGuid(notebook->fileIdentityGuid()));

    store->performAndWait([&] { notebook->_updateGuidAncestorForOneFileAtPath(arrived.string()); });
    const auto linked = MWReadFileHeader(arrived.string());
    EXPECT_TRUE(linked.guidAncestor.sameGuid(notebook->fileIdentityGuid()));
    EXPECT_TRUE(linked.guidFile.sameGuid(original.guidFile));

    // Already linked, or not there at all: no file changes.
    const auto before = digestFolder(book);
    store->performAndWait([&] {
        notebook->_updateGuidAncestorForOneFileAtPath(arrived.string());
        notebook->_updateGuidAncestorForOneFileAtPath((book / "Missing.one").string());
    });
    EXPECT_EQ(digestFolder(book), before);
}

TEST(SectionFileServices, ReadOnlyNotebookLinksNothing) {
    TestSupport::TempDir dir;
    const fs::path book = copyFolder(TestSupport::fixture(kNotebook), dir.path());
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    notebook->setIsReadonly(true);
    const fs::path arrived = book / "Arrived.one";
    copyFile(TestSupport::fixture(kSection), arrived);
    const auto before = digestFolder(book);
    store->performAndWait([&] { notebook->_updateGuidAncestorForOneFileAtPath(arrived.string()); });
    EXPECT_EQ(digestFolder(book), before);
}

TEST(SectionFileServices, CopyWithNewIdentifiersKeepsThePagesAndLeavesTheSource) {
    TestSupport::TempDir dir;
    const fs::path book = copyFolder(TestSupport::fixture(kNotebook), dir.path());
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    const fs::path source = dir / "Source.one";
    copyFile(TestSupport::fixture(kSection), source);
    const auto sourceDigest = TestSupport::readFile(source);
    const fs::path copy = book / "Copy.one";

    store->performAndWait([&] {
        notebook->_rebuildIdsInSectionAtPath(source.string(), copy.string(), notebook->fileManager(), {});
    });
    ASSERT_TRUE(fs::is_regular_file(copy));
    const auto header = MWReadFileHeader(copy.string());
    EXPECT_TRUE(header.isSection);
    EXPECT_FALSE(header.guidFile.sameGuid(MWReadFileHeader(source.string()).guidFile));
    {
        auto copied = openSection(copy);
        auto original = openSection(source);
        EXPECT_EQ(Korvanth::MSONE::pages(*copied).size(), Korvanth::MSONE::pages(*original).size());
        EXPECT_FALSE(Korvanth::MSONE::pages(*copied).empty());
        EXPECT_TRUE(Korvanth::MSONE::validate(*copied));
    }
    // Nothing is left beside the copy, and the source did not change.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(book))
        if (entry.path().filename().string().rfind("Copy.one", 0) == 0) ++files;
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(TestSupport::readFile(source), sourceDigest);

    // An existing destination is refused and stays as it was.
    const auto kept = digestFolder(book);
    EXPECT_ANY_THROW(store->performAndWait([&] {
        notebook->_rebuildIdsInSectionAtPath(source.string(), copy.string(), notebook->fileManager(), {});
    }));
    EXPECT_EQ(digestFolder(book), kept);
}

TEST(SectionFileServices, DumpListsEntriesAndSectionsWithoutWriting) {
    TestSupport::TempDir dir;
    const fs::path book = copyFolder(TestSupport::fixture(kNotebook), dir.path());
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    const auto before = digestFolder(book);
    auto tap = LogTap::attach();
    store->performAndWait([&] { notebook->_printTocWithMessage("check"); });
    tap->detach();
    // The fixture's table of contents still names a section whose file is
    // gone; the model holds the one file there is.
    const std::vector<std::string> expected = {
        "------------------check----------------------------",
        "FileIdentityGuid: D0600034-A03F-4C49-AAA5-E67B0D241614",
        "NotebookColor: 12297429",
        "-----Children-(2)---------------------------",
        "   FolderChildFilename: testing Section.one",
        "   FileIdentityGuid: AC4E63D1-506C-47D5-A6D6-3385C2C011F2",
        "   SectionColor: 4294967295",
        "   NotebookElementOrderingId: 1",
        "----------------------",
        "   FolderChildFilename: New Section 1.one",
        "   FileIdentityGuid: 41BF30D4-7D5B-48EF-BF73-7EA3950CF081",
        "   SectionColor: 4294967295",
        "   NotebookElementOrderingId: 2",
        "----------------------",
        "----Sections in model-(1)----------------------------------",
        "   Name: [testing section2]",
        "   FileIdentityGuid: 41BF30D4-7D5B-48EF-BF73-7EA3950CF081",
        // The section file itself carries 0x00D2BB9B.
        "   SectionColor: 13810587",
        "   NotebookElementOrderingId: 2",
        "----------------------",
        "----------------------------------------------------------",
    };
    auto lines = tap->lines();
    auto first = std::find(lines.begin(), lines.end(), expected.front());
    EXPECT_EQ(std::vector<std::string>(first, lines.end()), expected);
    EXPECT_EQ(digestFolder(book), before);
}
