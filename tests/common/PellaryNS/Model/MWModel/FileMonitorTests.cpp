// Changes made to notebook folders behind the model's back reach the tree
// through the file-operation monitor.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWOneNoteFileMonitor.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

void copyFile(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace

TEST(FileMonitor, DeliveredTocAnnouncesStubsThatTheirFilesFill) {
    TestSupport::TempDir dir;
    // The source notebook: two sections the model made.
    fs::create_directories(dir / "Source");
    auto store = MWStore::create();
    auto source = store->openNotebookAtPath((dir / "Source").string());
    auto one = source->createSection(0);
    source->createSection(0);
    const fs::path sourceToc = dir / "Source" / "Open Notebook.onetoc2";

    // The receiving notebook, empty so far.
    fs::create_directories(dir / "Target");
    auto target = store->openNotebookAtPath((dir / "Target").string());
    fs::remove(dir / "Target" / "Open Notebook.onetoc2");
    MWOneNoteFileMonitor monitor(store);

    // A sync delivers the table of contents with the header of one section
    // beside it.
    const fs::path delivery = dir / "incoming" / "Open Notebook.onetoc2";
    copyFile(sourceToc, delivery);
    copyFile(one->path(), fs::path(delivery.string() + "__headers") / "New Section 1.one");
    const fs::path toc = dir / "Target" / "Open Notebook.onetoc2";
    store->performAndWait([&] {
        monitor.beforeAddTocFrom(delivery.string(), toc.string());
        copyFile(delivery, toc);
        monitor.afterAddTocFrom(delivery.string(), toc.string());
    });
    EXPECT_EQ(target->_guidFromXMLFor("New Section 1.one").osgstring(), one->fileIdentityGuid().osgstring());
    EXPECT_FALSE(target->_checkXMLExistance("New Section 2.one"));
    // The copied table of contents no longer claims the source's identity.
    EXPECT_FALSE(MWReadFileHeader(toc.string()).guidFile.sameGuid(source->fileIdentityGuid()));

    // Only the section the list names became a stub, once.
    ASSERT_EQ(target->stubSections().size(), 1u);
    EXPECT_EQ(target->stubSections()[0]->fileName(), "New Section 1.one");
    EXPECT_FALSE(target->stubSections()[0]->hasFile());
    store->performAndWait([&] { target->fillStubSections(); });
    EXPECT_EQ(target->stubSections().size(), 1u);

    // The file arrives: the stub becomes the section and joins the group.
    const fs::path arrived = dir / "Target" / "New Section 1.one";
    copyFile(one->path(), arrived);
    store->performAndWait([&] { monitor.afterAddSectionFrom(one->path(), arrived.string()); });
    EXPECT_TRUE(target->stubSections().empty());
    ASSERT_EQ(target->sections().size(), 1u);
    EXPECT_TRUE(target->sections()[0]->hasFile());
    EXPECT_TRUE(MWReadFileHeader(arrived.string()).guidAncestor.sameGuid(target->fileIdentityGuid()));

    // Removed behind the model's back: the section and its entry go.
    fs::remove(arrived);
    store->performAndWait([&] { monitor.afterRemoveSectionFrom(arrived.string()); });
    EXPECT_TRUE(target->sections().empty());
}

namespace {

const char* kSectionA = "onenote/interop-testsuites/Resources/OneWithFileData.one";
const char* kSectionB = "onenote/interop-testsuites/Resources/OneWithoutFileData.one";

// What the data model and the cache were told, in order.
struct Recorder : HierarchyCache {
    std::vector<std::string> calls;
    std::mutex lock;
    void note(const std::string& what) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(what);
    }
    void removeSection(const std::string& path) override {
        note("removeSection " + fs::path(path).filename().string());
    }
    void removeSectionGroup(const std::string& path) override {
        note("removeSectionGroup " + fs::path(path).filename().string());
    }
    void cacheSectionWithChildren(const std::shared_ptr<MWSection>& section) override {
        note("cacheSection " + section->fileName());
    }
    size_t count(const std::string& what) {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), what));
    }
};

struct MonitorFixture {
    TestSupport::TempDir dir;
    std::shared_ptr<MWStore> store = MWStore::create();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<MWNotebook> notebook;
    std::shared_ptr<MWOneNoteFileMonitor> monitor;

    MonitorFixture() {
        fs::create_directories(dir / "Book");
        copyFile(TestSupport::fixture(kSectionA), dir / "Book" / "A.one");
        notebook = store->openNotebookAtPath((dir / "Book").string());
        monitor = store->fileMonitor();
        store->dataModel()->setCacheManager(recorder);
        store->dataModel()->setDelegate(
            [this](const std::string& event, const std::shared_ptr<MWModelObjectBase>& o) {
                recorder->note(event + " " + o->name());
            });
    }
    MWOneNoteFileMonitor::Manager manager() const { return notebook->fileManager(); }
};

}  // namespace

TEST(FileMonitor, CopiedFolderTreeHasAllGroupsBeforeAnySection) {
    MonitorFixture f;
    // Two levels of folders with a section at each.
    const fs::path source = f.dir / "elsewhere" / "Group";
    copyFile(TestSupport::fixture(kSectionA), source / "Top.one");
    copyFile(TestSupport::fixture(kSectionB), source / "Inner" / "Deep.one");
    const fs::path target = f.dir / "Book" / "Group";

    f.store->performAndWait(
        [&] { f.monitor->beforeCreateSectionGroupAt(f.manager(), target.string(), source.string()); });
    EXPECT_EQ(dumpTree(*f.notebook), "[G] Group\n  [G] Inner\n[S] A.one (1)\n");
    fs::copy(source, target, fs::copy_options::recursive);
    f.store->performAndWait(
        [&] { f.monitor->afterCreateSectionGroupAt(f.manager(), target.string(), source.string()); });
    EXPECT_EQ(dumpTree(*f.notebook),
              "[G] Group\n  [G] Inner\n    [S] Deep.one (1)\n  [S] Top.one (2)\n[S] A.one (1)\n");

    std::vector<std::string> events;
    for (const auto& call : f.recorder->calls)
        if (call.rfind("onSectionGroupAdded", 0) == 0 || call.rfind("onSectionAdded", 0) == 0)
            events.push_back(call);
    EXPECT_EQ(events, (std::vector<std::string>{"onSectionGroupAdded Group", "onSectionGroupAdded Inner",
                                                "onSectionAdded Deep", "onSectionAdded Top"}));

    // The group's folder goes: the cache forgets it and the model drops it.
    f.store->performAndWait([&] {
        f.monitor->beforeRemoveSectionGroupAt(f.manager(), target.string());
        fs::remove_all(target);
        f.monitor->afterRemoveSectionGroupAt(f.manager(), target.string());
    });
    EXPECT_EQ(f.recorder->count("removeSectionGroup Group"), 1u);
    EXPECT_EQ(f.recorder->count("onSectionGroupRemoved Group"), 1u);
    EXPECT_EQ(dumpTree(*f.notebook), "[S] A.one (1)\n");
}

TEST(FileMonitor, RemovedNotebookFolderLeavesTheDataModel) {
    MonitorFixture f;
    const std::string folder = (f.dir / "Book").string();
    f.store->performAndWait([&] { f.monitor->beforeRemoveSectionGroupAt(f.manager(), folder); });
    EXPECT_EQ(f.recorder->count("removeSectionGroup Book"), 1u);
    EXPECT_EQ(f.store->notebooks().size(), 1u);
    f.store->performAndWait([&] { f.monitor->afterRemoveSectionGroupAt(f.manager(), folder); });
    EXPECT_TRUE(f.store->notebooks().empty());
}

TEST(FileMonitor, ReplacedSectionIsReadAgainOnlyWhenItsFileChanged) {
    MonitorFixture f;
    const std::string path = (f.dir / "Book" / "A.one").string();
    auto section = f.notebook->findSectionByPath(path);
    ASSERT_TRUE(section);
    std::vector<std::string> hooked;
    f.store->setOnBeforeSectionUpdate(
        [&](const std::string& p, const std::shared_ptr<MWModelFileManager>&) { hooked.push_back(p); });

    // In place, same revision: the section keeps its file and cache record.
    f.store->performAndWait([&] { f.monitor->beforeUpdateSectionFrom(f.manager(), path, path); });
    EXPECT_TRUE(section->hasFile());
    EXPECT_FALSE(section->isPendingReload());
    EXPECT_EQ(f.recorder->count("removeSection A.one"), 0u);

    // From elsewhere: always re-read, dropped from the cache meanwhile.
    const fs::path incoming = f.dir / "incoming" / "A.one";
    copyFile(TestSupport::fixture(kSectionB), incoming);
    f.store->performAndWait(
        [&] { f.monitor->beforeUpdateSectionFrom(f.manager(), incoming.string(), path); });
    EXPECT_FALSE(section->hasFile());
    EXPECT_TRUE(section->isPendingReload());
    EXPECT_EQ(f.recorder->count("removeSection A.one"), 1u);
    fs::copy_file(incoming, path, fs::copy_options::overwrite_existing);
    f.store->performAndWait([&] { f.monitor->afterUpdateSectionFrom(f.manager(), incoming.string(), path); });
    EXPECT_TRUE(section->hasFile());
    EXPECT_FALSE(section->isPendingReload());
    EXPECT_TRUE(section->fileIdentityGuid().sameGuid(MWReadFileHeader(path).guidFile));
    EXPECT_EQ(f.recorder->count("cacheSection A.one"), 1u);
    EXPECT_EQ(hooked, (std::vector<std::string>{path, path}));

    // A file the model does not know: only a log line.
    auto tap = LogTap::attach();
    const std::string stranger = (f.dir / "Book" / "Stranger.one").string();
    f.store->performAndWait([&] { f.monitor->beforeUpdateSectionFrom(f.manager(), std::nullopt, stranger); });
    tap->detach();
    EXPECT_EQ(tap->count("MWOneNoteFileMonitor: beforeUpdateSection for unregistered section file [" +
                         stranger + "] (from [(null)]) \u2014 skipping"),
              1u);
}

TEST(FileMonitor, ConflictVersionsBecomeNumberedCopies) {
    TestSupport::TempDir dir;
    const fs::path file = dir / "A.one";
    copyFile(TestSupport::fixture(kSectionA), file);
    copyFile(TestSupport::fixture(kSectionA), dir / "A 1.one");
    int resolved = 0;
    auto version = [&](const std::string& contents) {
        return MWOneNoteFileMonitor::ConflictVersion{[contents](const std::string& to) {
                                                         std::ofstream out(to, std::ios::binary);
                                                         out << contents;
                                                     },
                                                     [&resolved] { ++resolved; }};
    };
    MWOneNoteFileMonitor::_keepConflictVersions(file.string(), {version("first"), version("second")});
    EXPECT_EQ(resolved, 2);
    auto text = [](const fs::path& p) {
        const auto bytes = TestSupport::readFile(p);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text(dir / "A 2.one"), "first");
    EXPECT_EQ(text(dir / "A 3.one"), "second");
    EXPECT_EQ((fs::status(dir / "A 2.one").permissions() & fs::perms::all), static_cast<fs::perms>(0644));

    // A version that cannot be copied fails the operation, stays unresolved
    // and leaves no file.
    const auto before = digestFolder(dir.path());
    MWOneNoteFileMonitor::ConflictVersion broken{[](const std::string&) { throw std::runtime_error("gone"); },
                                                 [&resolved] { ++resolved; }};
    EXPECT_THROW(MWOneNoteFileMonitor::_keepConflictVersions(file.string(), {broken}), KRException);
    EXPECT_EQ(resolved, 2);
    EXPECT_EQ(digestFolder(dir.path()), before);
}

TEST(FileMonitor, ConflictVersionsAreKeptBeforeAReplacement) {
    MonitorFixture f;
    const std::string path = (f.dir / "Book" / "A.one").string();
    MWOneNoteFileMonitor::setConflictVersionSource([&](const std::string& p) {
        std::vector<MWOneNoteFileMonitor::ConflictVersion> versions;
        if (p == path)
            versions.push_back(
                {[](const std::string& to) { fs::copy_file(TestSupport::fixture(kSectionB), to); }, [] {}});
        return versions;
    });
    f.store->performAndWait([&] { f.monitor->beforeUpdateSectionFrom(f.manager(), path, path); });
    MWOneNoteFileMonitor::setConflictVersionSource(nullptr);
    EXPECT_TRUE(fs::is_regular_file(f.dir / "Book" / "A 1.one"));
}

TEST(FileMonitor, RenamedSectionFileFollowsInTheModel) {
    MonitorFixture f;
    const fs::path from = f.dir / "Book" / "A.one";
    const fs::path to = f.dir / "Book" / "Renamed.one";
    auto section = f.notebook->findSectionByPath(from.string());
    ASSERT_TRUE(section);
    fs::rename(from, to);
    f.store->performAndWait(
        [&] { f.monitor->afterRenameSection(f.manager(), from.string(), "Renamed.one"); });
    EXPECT_EQ(section->name(), "Renamed");
    EXPECT_EQ(section->path(), to.string());
    EXPECT_EQ(dumpTree(*f.notebook), "[S] Renamed.one (1)\n");
    EXPECT_TRUE(MWReadFileHeader(to.string()).guidFile.sameGuid(section->fileIdentityGuid()));
}

TEST(FileMonitor, OwnTocKeepsItsGuidAndOwnRemovalsAreIgnored) {
    MonitorFixture f;
    const fs::path toc = f.dir / "Book" / "Open Notebook.onetoc2";
    const KRUUID guid = f.notebook->fileIdentityGuid();
    f.store->performAndWait([&] { f.monitor->afterAddTocFrom(std::nullopt, toc.string()); });
    EXPECT_TRUE(MWReadFileHeader(toc.string()).guidFile.sameGuid(guid));

    // The model removing a section itself: its report changes nothing more.
    auto section = f.notebook->sections().at(0);
    section->setIsPendingDelete(true);
    f.store->performAndWait([&] { f.monitor->afterRemoveSectionFrom(section->path()); });
    EXPECT_EQ(f.notebook->sections().size(), 1u);
    EXPECT_EQ(f.recorder->count("onSectionRemoved A"), 0u);
}
