// The store: its records of notebooks, the store folder, inbox notebooks and
// moving a notebook.

#include <gtest/gtest.h>

#include <filesystem>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/ImportedNotebookDataAccess.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

// A store whose application folder is a scratch folder.
struct StoreFixture {
    TestSupport::TempDir dir;
    std::shared_ptr<ImportedNotebookDataAccess> records;
    std::shared_ptr<MWStore> store;

    StoreFixture() {
        MWPathConst::setStoreFolderForTesting((dir / "app").string());
        fs::create_directories(MWPathConst::toVaultmere());
        records = std::make_shared<ImportedNotebookDataAccess>((dir / "records.sqlite").string());
        store = MWStore::create(nullptr, records);
    }
    ~StoreFixture() {
        store.reset();
        MWPathConst::setStoreFolderForTesting("");
    }
    fs::path vault() const { return MWPathConst::toVaultmere(); }
};

}  // namespace

TEST(Store, ThreadIsNamedAndInboxNamesAreReserved) {
    StoreFixture f;
    EXPECT_EQ(f.store->thread()->name(), "Pellary.store");
    EXPECT_EQ(f.store->storeFolder(), (f.dir / "app" / "Vaultmere").string());
    EXPECT_TRUE(MWStore::isInbox("INBOX"));
    EXPECT_TRUE(MWStore::isInbox("Inbox"));
    EXPECT_FALSE(MWStore::isInbox("Inbox "));
    EXPECT_EQ(MWStore::_getInboxNotebookNameForFormat(MWOneNote::Format()), "Inbox");
    EXPECT_EQ(MWStore::_getInboxNotebookNameForFormat(MWPellary::Format()), "Inbox frmt: Pellary");
}

TEST(Store, StrayFolderGetsARecordAndOrphanedRecordsGo) {
    StoreFixture f;
    copyFolder(TestSupport::fixture("onenote/interop-testsuites/SUT"), f.vault());
    // A record whose folder in the store is gone.
    f.records->createImportedNotebook(
        MWImportedNotebookDTO::forLocalPath((f.vault() / "Gone").string(), MWStorageTypeConst::None()));

    f.store->readFromCacheIntoNotebooks();
    const auto all = f.records->fetchImportedNotebooks();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].localPathFull(), (f.vault() / "SUT").string());
    EXPECT_EQ(all[0].storageType, "NON");
    ASSERT_EQ(f.store->notebooks().size(), 1u);
    EXPECT_EQ(dumpTree(*f.store->notebooks()[0]),
              "[S] InvalidData.one (8)\n[S] FileSyncWOPI_OneNoteWithODB.one (-)\n");
}

TEST(Store, NewNotebooksLiveInTheStoreFolder) {
    StoreFixture f;
    auto inbox = f.store->findOrCreateNotebookForSectionInFormat(MWOneNote::Format());
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->path(), (f.vault() / "Inbox").string());
    EXPECT_TRUE(fs::exists(f.vault() / "Inbox" / "Open Notebook.onetoc2"));
    EXPECT_EQ(inbox->KRColor(), MWStore::kDefaultNotebookColor);
    EXPECT_TRUE(f.records->fetchImportedNotebookWithLocalPath(inbox->path()).has_value());
    // Asked again: the open one.
    EXPECT_EQ(f.store->findOrCreateNotebookForSectionInFormat(MWOneNote::Format()), inbox);

    // A name is never a way out of the store folder.
    EXPECT_THROW(f.store->createNotebookInCacheWithName("../Outside"), KRException);
    EXPECT_THROW(f.store->createNotebookInCacheWithName(".."), KRException);
    EXPECT_FALSE(fs::exists(f.dir / "app" / "Outside"));
}

TEST(Store, ChangingLocationNeverLosesTheNotebook) {
    StoreFixture f;
    copyFolder(TestSupport::fixture("onenote/interop-testsuites/SUT"), f.vault());
    f.store->readFromCacheIntoNotebooks();
    auto notebook = f.store->notebooks().at(0);
    const fs::path source = notebook->path();
    const auto before = digestFolder(source);

    // An occupied destination is refused and nothing moves.
    const fs::path occupied = f.dir / "elsewhere" / "Taken";
    fs::create_directories(occupied);
    EXPECT_FALSE(
        f.store->changeLocationOfNotebook(notebook, MWStorageTypeConst::LocalFS(), occupied.string()));
    EXPECT_EQ(notebook->path(), source.string());
    EXPECT_EQ(digestFolder(source), before);
    EXPECT_EQ(f.records->fetchImportedNotebooks().at(0).localPathFull(), source.string());

    const fs::path target = f.dir / "elsewhere" / "SUT";
    EXPECT_TRUE(f.store->changeLocationOfNotebook(notebook, MWStorageTypeConst::LocalFS(),
                                                  "file://" + target.string()));
    EXPECT_EQ(notebook->path(), target.string());
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(digestFolder(target), before);
    const auto record = f.records->fetchImportedNotebooks().at(0);
    EXPECT_EQ(record.localPathFull(), target.string());
    EXPECT_EQ(record.storageType, MWStorageTypeConst::LocalFS());
    EXPECT_EQ(notebook->sections().at(0)->path(), (target / "InvalidData.one").string());
}

TEST(Store, ChangingLocationCopiesOnlyWhereTheLocalFolderMoves) {
    StoreFixture f;
    const std::string local = MWStorageTypeConst::LocalFS();
    fs::create_directories(f.dir / "user");
    const fs::path user = copyFolder(TestSupport::fixture("onenote/interop-testsuites/SUT"), f.dir / "user");
    auto record = MWImportedNotebookDTO::forLocalPath(user.string(), local);
    record.externalPathNormalized = user.string();
    auto notebook = f.store->openNotebookUsingDTO(record);
    ASSERT_TRUE(notebook);
    const auto before = digestFolder(user);

    // A folder of the user's on a local disk moves to another local place:
    // copied there, and the user's folder is left as it was.
    const fs::path moved = f.dir / "other" / "SUT";
    fs::create_directories(moved.parent_path());
    ASSERT_TRUE(f.store->changeLocationOfNotebook(notebook, local, moved.string()));
    EXPECT_EQ(notebook->path(), moved.string());
    EXPECT_EQ(digestFolder(moved), before);
    EXPECT_EQ(digestFolder(user), before);
    EXPECT_EQ(f.records->fetchImportedNotebookWithLocalPath(moved.string())->externalPathNormalized,
              moved.string());

    // Off to remote storage: the local copy goes to the store folder, named
    // after the remote folder; the local folder it came from stays.
    ASSERT_TRUE(
        f.store->changeLocationOfNotebook(notebook, MWStorageTypeConst::GDrive(), "/remote/Team SUT"));
    EXPECT_EQ(notebook->path(), (f.vault() / "Team SUT").string());
    EXPECT_EQ(notebook->externalPath(), "/remote/Team SUT");
    EXPECT_EQ(digestFolder(f.vault() / "Team SUT"), before);
    EXPECT_EQ(digestFolder(moved), before);
    auto stored = f.records->fetchImportedNotebookWithLocalPath((f.vault() / "Team SUT").string());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->storageType, MWStorageTypeConst::GDrive());

    // From the store to other remote storage: the local copy stays put.
    ASSERT_TRUE(
        f.store->changeLocationOfNotebook(notebook, MWStorageTypeConst::OneDrive_Personal(), "/od/SUT"));
    EXPECT_EQ(notebook->path(), (f.vault() / "Team SUT").string());
    EXPECT_EQ(notebook->storageType(), MWStorageTypeConst::OneDrive_Personal());
    EXPECT_EQ(f.records->fetchImportedNotebooks().size(), 1u);

    // The same place again: nothing to do.
    EXPECT_FALSE(
        f.store->changeLocationOfNotebook(notebook, MWStorageTypeConst::OneDrive_Personal(), "/od/SUT"));
}
