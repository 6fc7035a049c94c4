// Tables of contents written from the tree: made for a folder without one,
// kept single per folder, and left alone when nothing changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "shared/MS/ONE/ComplexTypes/TocContainers.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

const char* kSectionA = "onenote/interop-testsuites/Resources/OneWithFileData.one";
const char* kSectionB = "onenote/interop-testsuites/Resources/OneWithoutFileData.one";
const char* kSectionC = "onenote/interop-testsuites/Resources/TestingWithFileData/testing section2.one";

void copyFile(const char* fixture, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(TestSupport::fixture(fixture), to);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

// "name:ordering" per entry, by ordering id, read back through the facade.
std::string entriesOf(const fs::path& toc) {
    Korvanth::MSONE::Facade facade(UtilsNS::copyXX(toc.string()), nullptr);
    auto space = facade.GetTocData();
    if (!space || !space->PropertyContainerForTOC()) return "(unreadable)";
    std::vector<std::pair<uint32_t, std::string>> listed;
    if (auto* entries = space->PropertyContainerForTOC()->GetChildElements())
        for (auto* entry : *entries)
            listed.emplace_back(entry->GetNotebookElementOrderingId(),
                                entry->GetFolderChildFilename().utf8());
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [order, name] : listed) out += name + ":" + std::to_string(order) + "\n";
    return out;
}

std::vector<std::string> tocFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".onetoc2") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder "Book" of sections B.one, A.one and a group "Group" with C.one;
// no table of contents anywhere.
fs::path makeFolderWithoutToc(const TestSupport::TempDir& dir) {
    const fs::path book = dir / "Book";
    copyFile(kSectionB, book / "B.one");
    copyFile(kSectionA, book / "A.one");
    copyFile(kSectionC, book / "Group" / "C.one");
    return book;
}

}  // namespace

TEST(TocWriting, FolderWithoutTocGetsOneWithGroupsFirst) {
    TestSupport::TempDir dir;
    const fs::path book = makeFolderWithoutToc(dir);
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());

    EXPECT_EQ(tocFiles(book), std::vector<std::string>{"Open Notebook.onetoc2"});
    EXPECT_EQ(entriesOf(book / "Open Notebook.onetoc2"), "Group:1\nA.one:2\nB.one:3\n");
    EXPECT_EQ(entriesOf(book / "Group" / "Open Notebook.onetoc2"), "C.one:1\n");
    EXPECT_EQ(dumpTree(*notebook), "[G] Group\n  [S] C.one (1)\n[S] A.one (2)\n[S] B.one (3)\n");

    // The header links the files: the group's table of contents and the
    // notebook's carry the GUIDs the model holds.
    const auto header = MWReadFileHeader((book / "Open Notebook.onetoc2").string());
    EXPECT_TRUE(header.guidFile.sameGuid(notebook->fileIdentityGuid()));
    const auto group = notebook->sectionGroups().at(0);
    EXPECT_TRUE(MWReadFileHeader((book / "Group" / "Open Notebook.onetoc2").string())
                    .guidAncestor.sameGuid(header.guidFile));

    // Nothing changed: a further write adds no revision.
    auto tap = LogTap::attach();
    const auto before = digestFolder(book);
    notebook->write();
    EXPECT_EQ(tap->count("order has not changed"), 1u);
    EXPECT_EQ(tap->count("nothing to write"), 1u);
    tap->detach();
    EXPECT_EQ(digestFolder(book), before);

    // Opening it again reads the same tree and changes nothing.
    auto again = MWStore::create()->openNotebookAtPath(book.string());
    EXPECT_EQ(dumpTree(*again), dumpTree(*notebook));
    EXPECT_EQ(digestFolder(book), before);
}

TEST(TocWriting, ReorderRenumbersAndPrunesLeftEntries) {
    TestSupport::TempDir dir;
    const fs::path book = makeFolderWithoutToc(dir);
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    store->performAndWait([&] {
        auto sections = notebook->sections();
        std::reverse(sections.begin(), sections.end());
        notebook->_sections_set(sections);
        notebook->write();
    });
    EXPECT_EQ(entriesOf(book / "Open Notebook.onetoc2"), "Group:1\nB.one:2\nA.one:3\n");

    // A section that left the model loses its entry at the next full pass.
    store->performAndWait([&] {
        notebook->_sections_remove(notebook->sections().front());
        notebook->write();
    });
    EXPECT_EQ(entriesOf(book / "Open Notebook.onetoc2"), "Group:1\nA.one:2\n");
}

TEST(TocWriting, TwoTablesOfContentsEndAsOneUnderTheDefaultName) {
    TestSupport::TempDir dir;
    const fs::path book = makeFolderWithoutToc(dir);
    const fs::path older = book / "Open Notebook.onetoc2";
    const fs::path newer = book / "Copy of Notebook.onetoc2";
    copyFile("onenote/aspose-note-net/Text/Open Notebook.onetoc2", older);
    copyFile("onenote/interop-testsuites/Resources/Open Notebook.onetoc2", newer);
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(older, now - std::chrono::hours(2));
    fs::last_write_time(newer, now - std::chrono::hours(1));
    const auto newerGuid = MWReadFileHeader(newer.string()).guidFile;
    const auto olderBytes = TestSupport::readFile(older);

    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    // Reading chose the newer file and moved nothing.
    EXPECT_EQ(tocFiles(book),
              (std::vector<std::string>{"Copy of Notebook.onetoc2", "Open Notebook.onetoc2"}));
    EXPECT_TRUE(notebook->fileIdentityGuid().sameGuid(newerGuid));

    store->performAndWait([&] {
        notebook->setKRColor(0x00112233);
        notebook->write();
    });
    EXPECT_EQ(tocFiles(book), std::vector<std::string>{"Open Notebook.onetoc2"});
    EXPECT_TRUE(MWReadFileHeader(older.string()).guidFile.sameGuid(newerGuid));
    // The older file is kept aside, byte for byte.
    size_t asideWithOldBytes = 0;
    for (const auto& e : fs::directory_iterator(book))
        if (e.path().filename().string().find(".aside-") != std::string::npos &&
            TestSupport::readFile(e.path()) == olderBytes)
            ++asideWithOldBytes;
    EXPECT_EQ(asideWithOldBytes, 1u);
}

TEST(TocWriting, DamagedTocIsSetAsideNotDeleted) {
    TestSupport::TempDir dir;
    const fs::path book = makeFolderWithoutToc(dir);
    // Half-synced: a header's worth of zeros.
    const std::vector<unsigned char> damaged(1024, 0);
    TestSupport::writeFile(book / "Open Notebook.onetoc2", damaged);

    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    const auto aside = notebook->setAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(TestSupport::readFile(aside.front()), damaged);
    EXPECT_EQ(entriesOf(book / "Open Notebook.onetoc2"), "Group:1\nA.one:2\nB.one:3\n");
}

TEST(TocWriting, ReadOnlyFolderIsNeverWritten) {
    TestSupport::TempDir dir;
    const fs::path book = makeFolderWithoutToc(dir);
    fs::permissions(book, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    auto tap = LogTap::attach();
    auto notebook = MWStore::create()->openNotebookAtPath(book.string());
    fs::permissions(book, fs::perms::owner_write, fs::perm_options::add);
    tap->detach();
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    EXPECT_TRUE(tocFiles(book).empty());
    EXPECT_EQ(dumpTree(*notebook), "[G] Group\n  [S] C.one (-)\n[S] A.one (-)\n[S] B.one (-)\n");
}
