// Creating sections in a group: names, ordering, the file and its links.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace ModelTest;

TEST(SectionCreation, OrderingIdsStepByTwentyAndStopAtTheTop) {
    EXPECT_EQ(MWSectionGroup::nextOrderingIdAfter(0), 20u);
    EXPECT_EQ(MWSectionGroup::nextOrderingIdAfter(20), 40u);
    EXPECT_EQ(MWSectionGroup::nextOrderingIdAfter(0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(MWSectionGroup::nextOrderingIdAfter(0xFFFFFFF0), 0xFFFFFFFFu);
    EXPECT_EQ(MWSectionGroup::nextOrderingIdAfter(0xFFFFFFEB), 0xFFFFFFFFu);
}

TEST(SectionCreation, NewSectionsAreRealFilesLinkedToTheirGroup) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "Book");
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath((dir / "Book").string());

    auto first = notebook->createSection(0x00336699);
    auto second = notebook->createSection(0);
    EXPECT_EQ(first->fileName(), "New Section 1.one");
    EXPECT_EQ(second->fileName(), "New Section 2.one");

    // The file reads as a section, and its header names the group's table
    // of contents as its ancestor.
    const auto tocHeader = MWReadFileHeader((dir / "Book" / "Open Notebook.onetoc2").string());
    const auto header = MWReadFileHeader(first->path());
    EXPECT_TRUE(header.isSection);
    EXPECT_TRUE(header.guidFile.sameGuid(first->fileIdentityGuid()));
    EXPECT_TRUE(header.guidAncestor.sameGuid(tocHeader.guidFile));
    Korvanth::MSONE::Facade facade(UtilsNS::copyXX(first->path()), nullptr);
    auto space = facade.GetSectionData(nullptr);
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->SectionNode());

    // Both have entries in the table of contents, in order.
    Korvanth::MSONE::Facade toc(UtilsNS::copyXX((dir / "Book" / "Open Notebook.onetoc2").string()), nullptr);
    auto tocSpace = toc.GetTocData();
    ASSERT_TRUE(tocSpace);
    std::vector<std::string> names;
    for (auto* entry : *tocSpace->PropertyContainerForTOC()->GetChildElements())
        names.push_back(entry->GetFolderChildFilename().utf8());
    EXPECT_EQ(names, (std::vector<std::string>{"New Section 1.one", "New Section 2.one"}));
    EXPECT_EQ(dumpTree(*notebook), "[S] New Section 1.one (1)\n[S] New Section 2.one (2)\n");

    // Reopened, the folder gives the same tree.
    EXPECT_EQ(dumpTree(*MWStore::create()->openNotebookAtPath((dir / "Book").string())), dumpTree(*notebook));

    EXPECT_THROW(notebook->createSectionWithName("a/b", 0), KRException);
    EXPECT_THROW(notebook->createSectionWithName("New Section 1", 0), KRException);
    EXPECT_EQ(notebook->sections().size(), 2u);
}

TEST(SectionCreation, ReadOnlyNotebookRefuses) {
    TestSupport::TempDir dir;
    const fs::path book =
        copyFolder(TestSupport::fixture("onenote/aspose-note-net/Loading-and-Saving"), dir.path());
    auto notebook = MWStore::create()->openNotebookAtPath(book.string());
    const auto before = digestFolder(book);
    EXPECT_THROW(notebook->createSectionWithName("Fresh", 0), KRException);
    EXPECT_EQ(digestFolder(book), before);
}
