// Real notebook folders open as notebook trees, and opening changes no file.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

struct NotebookCase {
    const char* folder;  // below the fixtures
    const char* tree;
    const char* readonlyReason;
};

}  // namespace

TEST(NotebookTree, FixtureNotebooksOpenUnchanged) {
    // Sections the table of contents lists come in its order; files it does
    // not list follow, by name; "OneNote_RecycleBin" is never a group. An
    // entry whose file GUID differs from the file's is passed over, and the
    // file is matched to an entry by its name instead.
    const NotebookCase cases[] = {
        {"onenote/aspose-note-net/Loading-and-Saving",
         "[S] Quick Notes.one (5)\n[S] OneNote.one (-)\n[S] OneNote2007.one (-)\n[S] missing-font.one (-)\n",
         "\"Loading-and-Saving\" notebook is read-only (legacy format)"},
        {"onenote/aspose-note-net/Text", "", ""},
        {"onenote/interop-testsuites/Resources",
         "[G] TestingWithFileData\n  [S] testing section2.one (2)\n[S] OneWithFileData.one (1)\n"
         "[S] OneWithoutFileData.one (2)\n[S] Encryption.one (3)\n[S] AlternativePackaging.one (-)\n"
         "[S] TestingWithFileData.one (-)\n",
         ""},
        {"onenote/interop-testsuites/Resources/TestingWithFileData", "[S] testing section2.one (2)\n", ""},
        {"onenote/interop-testsuites/SUT",
         "[S] InvalidData.one (8)\n[S] FileSyncWOPI_OneNoteWithODB.one (-)\n", ""},
        {"onenote/interop-testsuites/history/6b92f0cd",
         "[S] OneWithFileData.one (1)\n[S] InvalidData.one (8)\n", ""},
        {"onenote/interop-testsuites/history/cd1e1e01",
         "[S] OneWithFileData.one (1)\n[S] InvalidData.one (4)\n", ""},
        // Online packaging: read by name only, and never written.
        {"onenote/onenote.rs",
         "[G] New Section Group\n  [S] New Section 1.one (-)\n  [S] New Section 2.one (-)\n[G] non-legacy\n"
         "  [S] New Section 1 2.one (-)\n  [S] New Section 2.one (-)\n  [S] New Section 3.one (-)\n"
         "[S] New Section 1.one (-)\n[S] Schnelle Notizen.one (-)\n",
         "\"onenote.rs\" notebook is read-only (online packaging)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        TestSupport::TempDir dir;
        const fs::path folder = copyFolder(TestSupport::fixture(c.folder), dir.path());
        const auto before = digestFolder(folder);
        auto store = MWStore::create();
        auto notebook = store->openNotebookAtPath(folder.string());
        ASSERT_TRUE(notebook);
        EXPECT_EQ(dumpTree(*notebook), c.tree);
        EXPECT_EQ(notebook->readonlyReason(), c.readonlyReason);
        EXPECT_EQ(notebook->isReadonly(), *c.readonlyReason != 0);
        EXPECT_EQ(digestFolder(folder), before);
    }
}
