// The store's notebooks at chosen locations, the user-guide import, the
// reserved inbox name and the lookups by external table-of-contents path.

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/ImportedNotebookDataAccess.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "platform/MainQueue.h"
#include "shared/UtilsNS/MWPathConst.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

const char* kBook = "onenote/interop-testsuites/Resources/TestingWithFileData";
const char* kBookWithGroup = "onenote/interop-testsuites/Resources";

struct StoreFixture {
    TestSupport::TempDir dir;
    std::shared_ptr<Platform::ManualMainQueue> queue = std::make_shared<Platform::ManualMainQueue>();
    std::shared_ptr<ImportedNotebookDataAccess> records;
    std::shared_ptr<MWStore> store;

    StoreFixture() {
        MWPathConst::setStoreFolderForTesting((dir / "app").string());
        fs::create_directories(MWPathConst::toVaultmere());
        records = std::make_shared<ImportedNotebookDataAccess>((dir / "records.sqlite").string());
        store = MWStore::create(nullptr, records);
        Platform::MainQueue::install(queue);
        MWAlerts::clear();
    }
    ~StoreFixture() {
        store.reset();
        Platform::MainQueue::install(nullptr);
        MWPathConst::setStoreFolderForTesting("");
    }
    fs::path vault() const { return MWPathConst::toVaultmere(); }
    std::vector<MWAlerts::Alert> alerts() {
        queue->drain();
        auto shown = MWAlerts::shown();
        MWAlerts::clear();
        return shown;
    }
};

// The files of a fixture folder (not its sub-folders) as zip entries below
// `prefix`.
void zipFolder(const fs::path& archive, const fs::path& folder, const std::string& prefix) {
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = TestSupport::readFile(entry.path());
        const std::string name = prefix + entry.path().filename().string();
        zip_fileinfo info{};
        ASSERT_EQ(
            zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6),
            ZIP_OK);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

fs::path copyAs(const fs::path& source, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy(source, target, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(target))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    return target;
}

}  // namespace

TEST(StoreLocations, InboxNameIsReservedForOpening) {
    StoreFixture f;
    EXPECT_TRUE(MWStore::checkOpenSystemReserved("Notes"));
    EXPECT_TRUE(MWStore::checkOpenSystemReserved("Inbox "));
    EXPECT_TRUE(f.alerts().empty());
    EXPECT_FALSE(MWStore::checkOpenSystemReserved("inbox"));
    const auto shown = f.alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Couldn't Open Notebook");
    EXPECT_EQ(
        shown[0].message,
        "The notebook name \u201cInbox\u201d is reserved for system use and cannot be opened as a regular "
        "notebook.\nPlease choose a different notebook to open.");
}

TEST(StoreLocations, NewNotebookAtAChosenLocation) {
    StoreFixture f;
    const fs::path chosen = f.dir / "Documents" / "My Book";
    fs::create_directories(chosen.parent_path());
    ASSERT_TRUE(MWStorageTypeConst::isInternalVolumeAtPath(chosen.parent_path().string(),
                                                           MWStorageTypeConst::LocalFS()));

    // A file address with escapes; "no colour" becomes the default one.
    const std::string address = "file://" + (f.dir / "Documents").string() + "/My%20Book";
    auto made =
        f.store->createNewNotebookWithExternalPath(address, MWStorageTypeConst::LocalFS(), 0xFFFFFFFF);
    ASSERT_TRUE(made.has_value());
    EXPECT_FALSE(made->isErrorOccurred);
    ASSERT_TRUE(made->result);
    auto notebook = made->result;
    EXPECT_EQ(notebook->path(), chosen.string());
    EXPECT_EQ(notebook->externalPath(), chosen.string());
    EXPECT_EQ(notebook->KRColor(), MWStore::kDefaultNotebookColor);
    EXPECT_TRUE(fs::is_regular_file(chosen / "Open Notebook.onetoc2"));
    const auto record = f.records->fetchImportedNotebookWithLocalPath(chosen.string());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->externalPathNormalized, chosen.string());
    EXPECT_EQ(record->storageType, MWStorageTypeConst::LocalFS());
    EXPECT_TRUE(f.alerts().empty());

    // The same name again, and names that are no folder name: refused with
    // an alert, nothing made.
    const struct {
        std::string path;
        std::string message;
    } refused[] = {
        {(f.dir / "Elsewhere" / "My Book").string(), "Notebook with this name is already opened in the app."},
        {(f.dir / "Elsewhere" / "..").string(), "Please try another name."},
        {(f.dir / "Elsewhere" / "50%").string(), "Please try another name."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(
            f.store->createNewNotebookWithExternalPath(c.path, MWStorageTypeConst::LocalFS(), 0).has_value());
        const auto shown = f.alerts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Couldn't Create Notebook");
        EXPECT_EQ(shown[0].message, c.message);
    }
    EXPECT_FALSE(fs::exists(f.dir / "Elsewhere"));
    EXPECT_EQ(f.store->notebooks().size(), 1u);

    // A notebook on remote storage keeps its local copy in the store folder,
    // named after the remote folder.
    auto remote = f.store->createNewNotebookWithExternalPath(
        "/Team/Shared Notes", MWStorageTypeConst::OneDrive_Personal(), 0x123456);
    ASSERT_TRUE(remote.has_value() && remote->result);
    EXPECT_EQ(remote->result->path(), (f.vault() / "Shared Notes").string());
    EXPECT_EQ(remote->result->externalPath(), "/Team/Shared Notes");
    EXPECT_EQ(remote->result->KRColor(), 0x123456u);
}

TEST(StoreLocations, LocalPathForExternalLocations) {
    StoreFixture f;
    const std::string local = MWStorageTypeConst::LocalFS();
    const fs::path docs = f.dir / "Documents";
    fs::create_directories(docs);
    // A single section opened from a local folder goes to the inbox.
    EXPECT_EQ(f.store->notebookLocalPathForExternalPath((docs / "Loose.one").string(), local),
              (f.vault() / "Inbox").string());
    EXPECT_EQ(f.store->notebookLocalPathForExternalPath((docs / "Book").string(), local),
              (docs / "Book").string());
    EXPECT_EQ(f.store->notebookLocalPathForExternalPath("/remote/Book", MWStorageTypeConst::GDrive()),
              (f.vault() / "Book").string());
}

TEST(StoreLocations, UserGuideImportsUnderAFreeName) {
    StoreFixture f;
    // The archive's one top folder is named like the archive: its contents
    // move up one level.
    const fs::path archive = f.dir / "Guide.zip";
    zipFolder(archive, TestSupport::fixture(kBook), "Guide/");
    auto tap = LogTap::attach();
    f.store->importUserGuideFromPath(archive.string());
    f.store->importUserGuideFromPath(archive.string());
    tap->detach();
    const auto list = f.store->notebooks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name(), "Guide");
    EXPECT_EQ(list[1]->name(), "Guide copy");
    EXPECT_EQ(dumpTree(*list[0]), "[S] testing section2.one (2)\n");
    EXPECT_TRUE(fs::is_regular_file(f.vault() / "Guide copy" / "testing section2.one"));
    EXPECT_EQ(tap->count("Successfully imported quick start guide: Guide copy"), 1u);
    const auto record = f.records->fetchImportedNotebookWithLocalPath((f.vault() / "Guide").string());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->storageType, "NON");
    EXPECT_EQ(record->externalPathNormalized, archive.string());

    // Entries at the top of the archive land in the notebook folder as they
    // are.
    const fs::path flat = f.dir / "Flat.zip";
    zipFolder(flat, TestSupport::fixture(kBook), "");
    f.store->importUserGuideFromPath(flat.string());
    EXPECT_TRUE(fs::is_regular_file(f.vault() / "Flat" / "testing section2.one"));
}

TEST(StoreLocations, UnreadableUserGuideLeavesNothingBehind) {
    StoreFixture f;
    const fs::path archive = f.dir / "Broken.zip";
    {
        std::ofstream out(archive, std::ios::binary);
        out << "not a zip archive";
    }
    auto tap = LogTap::attach();
    f.store->importUserGuideFromPath(archive.string());
    f.store->importUserGuideFromPath("");
    tap->detach();
    EXPECT_EQ(tap->count("Failed to extract quick start guide from " + archive.string()), 1u);
    EXPECT_TRUE(f.store->notebooks().empty());
    EXPECT_FALSE(fs::exists(f.vault() / "Broken"));
    EXPECT_TRUE(f.records->fetchImportedNotebooks().empty());
}

TEST(StoreLocations, LookupsByExternalTocPath) {
    StoreFixture f;
    const fs::path ext = f.dir / "ext";
    auto first = f.store->openNotebookAtPath(copyAs(TestSupport::fixture(kBook), ext / "Notes").string());
    auto second =
        f.store->openNotebookAtPath(copyAs(TestSupport::fixture(kBookWithGroup), ext / "Notes 2").string());
    const std::string toc = "/Open Notebook.onetoc2";

    EXPECT_EQ(f.store->findNotebookWithExternalTocPath((ext / "Notes 2").string() + toc), second);
    EXPECT_EQ(f.store->findNotebookWithExternalTocPath((ext / "Notes").string() + toc), first);
    EXPECT_EQ(f.store->findNotebookWithExternalTocPath((ext / "Other").string() + toc), nullptr);

    // "Notes" is no folder above "Notes 2": the group of the second one is
    // found.
    auto group = f.store->findSectionGroupWithExternalTocPath(
        (ext / "Notes 2" / "TestingWithFileData").string() + toc);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->path(), (ext / "Notes 2" / "TestingWithFileData").string());

    // The first notebook that holds the folder decides, even when a later
    // one would match.
    second->setExternalPath((ext / "Notes" / "Inner").string());
    EXPECT_EQ(f.store->findSectionGroupWithExternalTocPath(
                  (ext / "Notes" / "Inner" / "TestingWithFileData").string() + toc),
              nullptr);
}
