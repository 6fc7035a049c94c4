// Notebooks opened by the store hear their file manager through the store's
// file-operation monitor: the model's own operations change the tree once,
// and changes made behind the model's back still reach it, also after the
// notebook moved to another place.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "OperationsTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWConcurrentFileManagerDelegate.h"
#include "common/PellaryNS/Model/MWModel/MWSection/MWSection.h"
#include "common/PellaryNS/Model/MWModel/Services/ImportedNotebookDataAccess.h"
#include "shared/UtilsNS/FileSystem/KRFSMonitor.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace fs = std::filesystem;
using namespace ModelTest;
using namespace OpsTest;

namespace {

// Counts the data model's events by name.
struct EventCount {
    std::mutex lock;
    std::map<std::string, int> counts;

    explicit EventCount(MWStore& store) {
        store.dataModel()->setDelegate([this](const std::string& event, const auto&) {
            std::lock_guard<std::mutex> guard(lock);
            ++counts[event];
        });
    }
    int take(const std::string& event) {
        std::lock_guard<std::mutex> guard(lock);
        const int n = counts[event];
        counts.erase(event);
        return n;
    }
};

// Copies a file the way a person or another program would: the model is
// not told.
void copyBehindTheBack(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace

TEST(MonitoredNotebook, OwnOperationsChangeTheTreeOnce) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto source = makeBook(store, dir / "Source", {"A", "B"});
    auto target = makeBook(store, dir / "Target", {"X"});
    ASSERT_TRUE(source->delegateFM());
    ASSERT_TRUE(target->delegateFM());
    EventCount events(*store);
    const fs::path targetToc = dir / "Target" / "Open Notebook.onetoc2";

    // A move into another notebook: the file manager reports the arrival
    // and the source's removal, and the operation takes both in itself.
    ASSERT_EQ(await([&](auto done) { target->moveSection(source->findSectionByShortName("A"), done); }),
              true);
    EXPECT_EQ(names(target->sections()), (std::vector<std::string>{"X", "A"}));
    EXPECT_EQ(names(source->sections()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(tocEntries(targetToc), (std::vector<std::string>{"X.one", "A.one"}));
    EXPECT_EQ(events.take("onSectionAddingComplete"), 1);
    EXPECT_EQ(events.take("onSectionRemoved"), 1);

    // A copy, a rename and a delete.
    ASSERT_TRUE(await([&](auto done) {
                    target->copySection(source->findSectionByShortName("B"), target->lastSection(), false,
                                        [done](bool ok, const auto&) { done(ok); });
                }).value_or(false));
    EXPECT_EQ(events.take("onSectionAddingComplete"), 1);
    auto a = target->findSectionByShortName("A");
    a->setName("Renamed");
    ASSERT_EQ(await([&](auto done) { target->updateSection(a, done); }), true);
    EXPECT_EQ(a->path(), (dir / "Target" / "Renamed.one").string());
    {
        PrivateTrash trash(dir / "data");
        ASSERT_EQ(await([&](auto done) { target->deleteSection(a, done); }), true);
    }
    EXPECT_FALSE(fs::exists(dir / "Target" / "Renamed.one"));
    EXPECT_EQ(names(target->sections()), (std::vector<std::string>{"X", "B"}));
    EXPECT_EQ(tocEntries(targetToc), (std::vector<std::string>{"X.one", "B.one"}));
    EXPECT_EQ(events.take("onSectionRemoved"), 1);

    // Groups: one created, moved into the other notebook, copied back.
    auto group = source->createSectionGroupWithName("Group");
    ASSERT_TRUE(group);
    group->createSectionWithName("Inner", 0);
    events.take("onSectionGroupAdded");
    ASSERT_EQ(await([&](auto done) { target->moveSectionGroup(group, false, done); }), true);
    EXPECT_TRUE(source->sectionGroups().empty());
    ASSERT_EQ(target->sectionGroups().size(), 1u);
    ASSERT_EQ(target->sectionGroups()[0]->sections().size(), 1u);
    EXPECT_EQ(events.take("onSectionGroupAdded"), 1);
    ASSERT_EQ(await([&](auto done) { source->copySectionGroup(target->sectionGroups()[0], false, done); }),
              true);
    ASSERT_EQ(source->sectionGroups().size(), 1u);
    EXPECT_EQ(names(source->sectionGroups()[0]->sections()), (std::vector<std::string>{"Inner"}));
    EXPECT_EQ(events.take("onSectionGroupAdded"), 1);
    EXPECT_EQ(dumpTree(*MWStore::create()->openNotebookAtPath((dir / "Target").string())), dumpTree(*target));
}

TEST(MonitoredNotebook, ChangesBehindTheModelsBackStillArrive) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto source = makeBook(store, dir / "Source", {"A"});
    auto target = makeBook(store, dir / "Target", {"X"});
    auto manager = target->fileManager();

    // Another user of the notebook's file manager (a sync, say), on a
    // thread of its own.
    const std::string arrived = (dir / "Target" / "Arrived.one").string();
    ASSERT_TRUE(manager->copyItemAtPath(source->findSectionByShortName("A")->path(), arrived));
    EXPECT_EQ(names(target->sections()), (std::vector<std::string>{"X", "Arrived"}));
    const std::string renamed = (dir / "Target" / "Later.one").string();
    ASSERT_TRUE(manager->moveItemAtPath(arrived, renamed));
    EXPECT_EQ(names(target->sections()), (std::vector<std::string>{"X", "Later"}));
    ASSERT_TRUE(manager->removeItemAtPath(renamed));
    EXPECT_EQ(names(target->sections()), (std::vector<std::string>{"X"}));
    EXPECT_EQ(tocEntries(dir / "Target" / "Open Notebook.onetoc2"), (std::vector<std::string>{"X.one"}));
}

TEST(MonitoredNotebook, MovedNotebookIsStillMonitored) {
    // The process's folder monitor, checking only when asked.
    KRFSMonitorOptions options;
    options.events = false;
    auto monitor = KRFSMonitor::newWithPaths({}, 3600, options);
    ASSERT_TRUE(monitor->thread());
    const auto settle = [&](const std::shared_ptr<MWStore>& store) {
        monitor->waitUntilIdle();
        monitor->forceCheck();
        monitor->waitUntilIdle();
        // What the monitor's reports queued there has run.
        store->performAndWait([] {});
    };

    TestSupport::TempDir dir;
    MWPathConst::setStoreFolderForTesting((dir / "app").string());
    fs::create_directories(MWPathConst::toVaultmere());
    auto records = std::make_shared<ImportedNotebookDataAccess>((dir / "records.sqlite").string());
    auto store = MWStore::create(nullptr, records);
    auto source = makeBook(store, dir / "Source", {"A"});
    const std::string local = MWStorageTypeConst::LocalFS();
    fs::create_directories(dir / "user" / "Book");
    auto record = MWImportedNotebookDTO::forLocalPath((dir / "user" / "Book").string(), local);
    record.externalPathNormalized = (dir / "user" / "Book").string();
    auto notebook = store->openNotebookUsingDTO(record);
    ASSERT_TRUE(notebook);
    notebook->createSectionWithName("X", 0);
    settle(store);

    // Seen where the notebook is now.
    copyBehindTheBack(source->findSectionByShortName("A")->path(), dir / "user" / "Book" / "Before.one");
    settle(store);
    EXPECT_EQ(names(notebook->sections()), (std::vector<std::string>{"X", "Before"}));

    const fs::path moved = dir / "other" / "Book";
    fs::create_directories(moved.parent_path());
    ASSERT_TRUE(store->changeLocationOfNotebook(notebook, local, moved.string()));
    ASSERT_EQ(notebook->path(), moved.string());
    settle(store);

    // And where it went.
    copyBehindTheBack(source->findSectionByShortName("A")->path(), moved / "After.one");
    settle(store);
    EXPECT_EQ(names(notebook->sections()), (std::vector<std::string>{"X", "Before", "After"}));
    auto after = notebook->findSectionByShortName("After");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->path(), (moved / "After.one").string());

    notebook.reset();
    source.reset();
    store.reset();
    MWPathConst::setStoreFolderForTesting("");
}

TEST(MonitoredNotebook, ConflictedCopyOfAnUnlockedProtectedSectionMergesWithItsKey) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "Book");
    copyBehindTheBack(TestSupport::fixture("onenote/aspose-note-net/Pages/Aspose.one"),
                      dir / "Book" / "Pages.one");
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath((dir / "Book").string());
    auto section = notebook->findSectionByShortName("Pages");
    ASSERT_TRUE(section);
    section->readCPP();
    ASSERT_TRUE(section->setPassword(std::string("pw")));
    ASSERT_FALSE(section->isLocked());
    auto manager = notebook->fileManager();
    const fs::path copy = dir / "Book" / "Pages 1.one";

    // Without the key the merge cannot read the section: the copy stays.
    MWModelFileManager::setSecurityContextForPath(nullptr);
    copyBehindTheBack(section->path(), copy);
    EXPECT_TRUE(manager->moveItemAtPath(copy.string(), copy.string()));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(manager->mergedFiles().empty());
    ASSERT_TRUE(manager->removeItemAtPath(copy.string()));

    // The store gives merges the key of the unlocked section.
    auto again = MWStore::create();
    copyBehindTheBack(section->path(), copy);
    EXPECT_TRUE(manager->moveItemAtPath(copy.string(), copy.string()));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(manager->mergedFiles().count(copy.string()), 1u);
    EXPECT_EQ(names(notebook->sections()), (std::vector<std::string>{"Pages"}));
    section->lock();
}
