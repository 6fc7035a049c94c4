// A notebook's reaction to its file manager's reports: which reports reach
// the delegate and as which call, on which thread; how a notebook leaves
// (Trash or let go); relocation; colour saving; path lists for messages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWConcurrentFileManagerDelegate.h"
#include "common/PellaryNS/Model/MWModel/MWOneNoteFileMonitor.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/PellaryNS/Model/MWModel/Services/MWShell.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

// Writes each call as "name(arg,arg)" with paths relative to a base folder.
class RecordingDelegate : public MWConcurrentFileManagerDelegate {
public:
    explicit RecordingDelegate(std::string base, std::shared_ptr<KRThread> storeThread = nullptr)
        : base_(std::move(base)), storeThread_(std::move(storeThread)) {}

    std::vector<std::string> calls;
    bool allOnStoreThread = true;

    void beforeCreateSectionGroupAt(const Manager&, const std::string& p, const Source& f) override {
        add("beforeCreateSectionGroupAt", {p, text(f)});
    }
    void afterCreateSectionGroupAt(const Manager&, const std::string& p, const Source& f) override {
        add("afterCreateSectionGroupAt", {p, text(f)});
    }
    void beforeRemoveSectionGroupAt(const Manager&, const std::string& p) override {
        add("beforeRemoveSectionGroupAt", {p});
    }
    void afterRemoveSectionGroupAt(const Manager&, const std::string& p) override {
        add("afterRemoveSectionGroupAt", {p});
    }
    void beforeAddSectionFrom(const Manager&, const Source& f, const std::string& t) override {
        add("beforeAddSectionFrom", {text(f), t});
    }
    void beforeAddSectionFrom(const Manager&, const Source& f, const std::string& t,
                              const std::string& a) override {
        add("beforeAddSectionFrom", {text(f), t, a});
    }
    void afterAddSectionFrom(const Manager&, const Source& f, const std::string& t) override {
        add("afterAddSectionFrom", {text(f), t});
    }
    void afterAddSectionFrom(const Manager&, const Source& f, const std::string& t,
                             const std::string& a) override {
        add("afterAddSectionFrom", {text(f), t, a});
    }
    void beforeRemoveSectionFrom(const Manager&, const std::string& p) override {
        add("beforeRemoveSectionFrom", {p});
    }
    void afterRemoveSectionFrom(const Manager&, const std::string& p) override {
        add("afterRemoveSectionFrom", {p});
    }
    void beforeUpdateSectionFrom(const Manager&, const Source& f, const std::string& t) override {
        add("beforeUpdateSectionFrom", {text(f), t});
    }
    void afterUpdateSectionFrom(const Manager&, const Source& f, const std::string& t) override {
        add("afterUpdateSectionFrom", {text(f), t});
    }
    void beforeRenameSection(const Manager&, const std::string& p, const std::string& n) override {
        add("beforeRenameSection", {p, "=" + n});
    }
    void afterRenameSection(const Manager&, const std::string& p, const std::string& n) override {
        add("afterRenameSection", {p, "=" + n});
    }
    void beforeAddTocFrom(const Manager&, const Source& f, const std::string& t) override {
        add("beforeAddTocFrom", {text(f), t});
    }
    void afterAddTocFrom(const Manager&, const Source& f, const std::string& t) override {
        add("afterAddTocFrom", {text(f), t});
    }
    void beforeRemoveTocFrom(const Manager&, const std::string& p) override {
        add("beforeRemoveTocFrom", {p});
    }
    void afterRemoveTocFrom(const Manager&, const std::string& p) override { add("afterRemoveTocFrom", {p}); }
    void beforeUpdateTocFrom(const Manager&, const Source& f, const std::string& t) override {
        add("beforeUpdateTocFrom", {text(f), t});
    }
    void afterUpdateTocFrom(const Manager&, const Source& f, const std::string& t) override {
        add("afterUpdateTocFrom", {text(f), t});
    }

private:
    static std::string text(const Source& s) { return s ? *s : std::string("-"); }
    std::string rel(const std::string& p) const {
        if (p.size() >= base_.size() && p.compare(0, base_.size(), base_) == 0)
            return "~" + p.substr(base_.size());
        return p;
    }
    void add(const std::string& name, const std::vector<std::string>& args) {
        if (storeThread_ && !storeThread_->isCurrent()) allOnStoreThread = false;
        std::string line = name + "(";
        for (size_t i = 0; i < args.size(); ++i)
            line += (i ? "," : "") + (args[i].rfind('=', 0) == 0 ? args[i].substr(1) : rel(args[i]));
        calls.push_back(line + ")");
    }
    std::string base_;
    std::shared_ptr<KRThread> storeThread_;
};

// A scratch application folder (so the store folder is known) with a
// notebook folder "Book" outside it and, when asked, one inside it.
struct Reports {
    TestSupport::TempDir dir;
    std::shared_ptr<MWStore> store;
    std::shared_ptr<MWNotebook> notebook;
    std::shared_ptr<RecordingDelegate> delegate;

    explicit Reports(bool inStoreFolder = false) {
        MWPathConst::setStoreFolderForTesting((dir / "app").string());
        const fs::path folder = inStoreFolder ? fs::path(MWPathConst::toVaultmere()) / "Book" : dir / "Book";
        fs::create_directories(folder / "Group");
        store = MWStore::create();
        notebook = store->openNotebookAtPath(folder.string());
        delegate = std::make_shared<RecordingDelegate>(folder.string(), store->thread());
        notebook->setDelegateFM(delegate);
    }
    ~Reports() {
        notebook.reset();
        store.reset();
        MWPathConst::setStoreFolderForTesting("");
    }
    std::string at(const std::string& relative) const { return notebook->path() + relative; }
    std::vector<std::string> take() {
        auto calls = delegate->calls;
        delegate->calls.clear();
        return calls;
    }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(NotebookReports, EachReportBecomesItsCall) {
    Reports r;
    const std::string s = r.at("/Notes.one");
    const std::string t = r.at("/Open Notebook.onetoc2");
    const std::string g = r.at("/Group");
    const std::string src = r.dir.path().string() + "/Elsewhere.one";
    struct Case {
        const char* what;
        int32_t action;
        std::string path;
        bool isDir;
        std::optional<std::string> extra;
        bool monitor;
        Calls expected;
    } cases[] = {
        {"copied in", 1, s, false, src, false, {"afterAddSectionFrom(" + src + ",~/Notes.one)"}},
        {"monitor: added, before-step first",
         1,
         s,
         false,
         std::nullopt,
         true,
         {"beforeAddSectionFrom(~/Notes.one,~/Notes.one)", "afterAddSectionFrom(~/Notes.one,~/Notes.one)"}},
        {"own new file", 1, s, false, std::nullopt, false, {}},
        {"copied onto itself is an addition",
         4,
         s,
         false,
         s,
         false,
         {"beforeAddSectionFrom(~/Notes.one,~/Notes.one)"}},
        {"replaced", 5, s, false, src, false, {"afterUpdateSectionFrom(" + src + ",~/Notes.one)"}},
        {"monitor: replaced outside the store folder",
         5,
         s,
         false,
         std::nullopt,
         true,
         {"beforeUpdateSectionFrom(~/Notes.one,~/Notes.one)",
          "afterUpdateSectionFrom(~/Notes.one,~/Notes.one)"}},
        {"removed", 2, s, false, std::nullopt, false, {"beforeRemoveSectionFrom(~/Notes.one)"}},
        {"renamed in its folder",
         7,
         s,
         false,
         r.at("/Ideas.one"),
         false,
         {"afterRenameSection(~/Notes.one,Ideas.one)"}},
        {"renamed into another folder", 7, s, false, r.at("/Group/Ideas.one"), false, {}},
        {"table of contents replaced",
         5,
         t,
         false,
         src,
         false,
         {"afterUpdateTocFrom(" + src + ",~/Open Notebook.onetoc2)"}},
        {"table of contents removed",
         3,
         t,
         false,
         std::nullopt,
         false,
         {"afterRemoveTocFrom(~/Open Notebook.onetoc2)"}},
        {"group created", 1, g, true, std::nullopt, false, {"afterCreateSectionGroupAt(~/Group,-)"}},
        {"group renamed: no reaction", 7, g, true, r.at("/Other"), false, {}},
        {"notebook folder created", 1, r.notebook->path(), true, std::nullopt, false, {}},
        {"notebook folder to be removed",
         2,
         r.notebook->path(),
         true,
         std::nullopt,
         false,
         {"beforeRemoveSectionGroupAt(~)"}},
        {"file list", 1, r.at("/FileList.xml"), false, src, false, {}},
        {"recycle bin", 1, r.at("/OneNote_RecycleBin"), true, std::nullopt, false, {}},
        {"section in the recycle bin",
         3,
         r.at("/OneNote_RecycleBin/Old.one"),
         false,
         std::nullopt,
         false,
         {}},
        {"other file", 1, r.at("/notes.txt"), false, src, false, {}},
        {"unknown code", 9, s, false, src, false, {}},
    };
    for (const auto& c : cases) {
        r.notebook->onFSAction(c.action, c.path, c.isDir, c.extra, c.monitor);
        EXPECT_EQ(r.take(), c.expected) << c.what;
    }
    r.notebook->notify();
    EXPECT_EQ(r.take(), Calls{});
}

TEST(NotebookReports, PositioningPathPlacesTheNextAddedSectionOnce) {
    Reports r;
    const std::string s = r.at("/Notes.one");
    const std::string src = r.dir.path().string() + "/Elsewhere.one";
    // Empty still asks for a placed addition (at the front).
    r.notebook->setPositioningSectionPath(std::string());
    r.notebook->onFSAction(0, s, false, src, false);
    r.notebook->onFSAction(1, s, false, src, false);
    r.notebook->onFSAction(1, s, false, src, false);
    EXPECT_EQ(r.take(), (Calls{"beforeAddSectionFrom(" + src + ",~/Notes.one,)",
                               "afterAddSectionFrom(" + src + ",~/Notes.one,)",
                               "afterAddSectionFrom(" + src + ",~/Notes.one)"}));
    EXPECT_FALSE(r.notebook->positioningSectionPath().has_value());
}

TEST(NotebookReports, MonitorSeesTheStoreFoldersOwnWritesAsNothing) {
    Reports r(true);
    const std::string s = r.at("/Notes.one");
    r.notebook->onFSAction(5, s, false, std::nullopt, true);
    EXPECT_EQ(r.take(), Calls{});
    r.notebook->onFSAction(5, s, false, s + ".new", false);
    EXPECT_EQ(r.take(), Calls{"afterUpdateSectionFrom(~/Notes.one.new,~/Notes.one)"});
}

TEST(NotebookReports, ManagerReportsReachTheDelegateOnTheStoreThread) {
    Reports r;
    const fs::path source = r.dir / "Elsewhere.one";
    fs::copy_file(TestSupport::fixture("onenote/apache-tika/testOneNote2016.one"), source);
    auto manager = r.notebook->fileManager();
    ASSERT_TRUE(manager->copyItemAtPath(source.string(), r.at("/Notes.one")));
    ASSERT_TRUE(manager->moveItemAtPath(r.at("/Notes.one"), r.at("/Ideas.one")));
    EXPECT_EQ(r.take(), (Calls{"beforeAddSectionFrom(" + source.string() + ",~/Notes.one)",
                               "afterAddSectionFrom(" + source.string() + ",~/Notes.one)",
                               "beforeRenameSection(~/Notes.one,Ideas.one)",
                               "afterRenameSection(~/Notes.one,Ideas.one)"}));
    EXPECT_TRUE(r.delegate->allOnStoreThread);
}

TEST(NotebookReports, RemovalThatDidNotHappenIsNotReportedAsDone) {
    Reports r(true);
    // A trash that cannot be made: the data folder is a file.
    const fs::path data = r.dir / "data-is-a-file";
    std::ofstream(data) << "x";
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const auto before = digestFolder(r.notebook->path());

    EXPECT_THROW(r.notebook->remove(), KRException);
    EXPECT_TRUE(fs::exists(r.notebook->path()));
    EXPECT_EQ(digestFolder(r.notebook->path()), before);
    // The model heard that the folder would go, never that it went.
    EXPECT_EQ(r.take(), Calls{"beforeRemoveSectionGroupAt(~)"});

    if (saved)
        setenv("XDG_DATA_HOME", restore.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(NotebookReports, NotebookInTheStoreFolderGoesToTheTrash) {
    Reports r(true);
    const fs::path data = r.dir / "data";
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string folder = r.notebook->path();

    r.notebook->remove();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(data / "Trash" / "files" / "Book" / "Group"));
    EXPECT_EQ(r.take(), (Calls{"beforeRemoveSectionGroupAt(~)", "afterRemoveSectionGroupAt(~)"}));

    if (saved)
        setenv("XDG_DATA_HOME", restore.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(NotebookReports, NotebookElsewhereStaysOnDiskWhenRemoved) {
    Reports r;
    const auto before = digestFolder(r.notebook->path());
    r.notebook->remove();
    EXPECT_EQ(digestFolder(r.notebook->path()), before);
    EXPECT_TRUE(fs::exists(r.at("/Group")));
    EXPECT_EQ(r.take(), (Calls{"beforeRemoveSectionGroupAt(~)", "afterRemoveSectionGroupAt(~)"}));
}

TEST(NotebookReports, RelocationGivesANewManagerThatReportsTheNewFolder) {
    Reports r;
    std::vector<std::shared_ptr<MWModelFileManager>> told;
    r.notebook->setOnFileManager([&](const std::shared_ptr<MWModelFileManager>& m) { told.push_back(m); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], r.notebook->fileManager());

    const fs::path moved = r.dir / "Moved";
    fs::rename(r.notebook->path(), moved);
    r.notebook->setPath(moved.string());
    ASSERT_EQ(told.size(), 2u);
    auto manager = r.notebook->fileManager();
    EXPECT_EQ(told[1], manager);
    EXPECT_EQ(manager->monitoredPath(), moved.string());
    r.notebook->setPath(moved.string());  // the same place: nothing new
    EXPECT_EQ(told.size(), 2u);

    auto recorder = std::make_shared<RecordingDelegate>(moved.string());
    r.notebook->setDelegateFM(recorder);
    std::error_code error;
    ASSERT_TRUE(manager->createDirectoryAtPath((moved / "New Group").string(), false, error));
    EXPECT_EQ(recorder->calls, (Calls{"beforeCreateSectionGroupAt(~/New Group,-)",
                                      "afterCreateSectionGroupAt(~/New Group,-)"}));
}

TEST(NotebookReports, MergedMoveDestinationIsRecordedAsTheApplicationsRemoval) {
    Reports r;
    // The list is kept in the caches folder: a scratch one.
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_CACHE_HOME", (r.dir / "cache").c_str(), 1);
    MWPathConst::setStoreFolderForTesting((r.dir / "app").string());
    const std::string requested = r.at("/Notes 1.one");
    r.notebook->onFileMerged(requested, r.at("/Notes.one"));
    EXPECT_EQ(MWShell::shared().fileRemoves().count(requested), 1u);
    EXPECT_EQ(MWShell::shared().fileRemoves().count(r.at("/Notes.one")), 0u);
    // The whole list is on disk for the next start.
    std::ifstream list(MWPathConst::toRemovesTranz());
    const std::string stored((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find(requested), std::string::npos);

    if (saved)
        setenv("XDG_CACHE_HOME", restore.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    MWPathConst::resetForTesting();
}

TEST(NotebookState, PlainStateOfANewNotebook) {
    Reports r;
    EXPECT_FALSE(r.notebook->isReadonly());
    EXPECT_EQ(r.notebook->readonlyReason(), "");
    EXPECT_TRUE(r.notebook->isSynchronized());
    EXPECT_EQ(r.notebook->externalPath(), r.notebook->path());
    EXPECT_EQ(r.notebook->order(), 0);
    auto loose = MWNotebook::newWithParentAndFileManager(nullptr, nullptr);
    EXPECT_EQ(loose->order(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(loose->externalPath(), "");

    EXPECT_EQ(r.notebook->getPathList({}), "");
    EXPECT_EQ(r.notebook->getPathList({r.at("/A.one"), r.at("/Group/B.one")}),
              "\n  ./A.one\n  ./Group/B.one");
    EXPECT_EQ(r.notebook->getPathList({r.at("/A.one"), r.at("/B.one"), r.at("/C.one"), r.at("/D.one")}),
              "\n  ./A.one\n  ./B.one\n  ./C.one\n  ...");
    EXPECT_EQ(r.notebook->getPathList({"/x"}), "\n  ./x");
}

TEST(NotebookState, ClosingChangesTheStateOnlyOfAWritableNotebook) {
    Reports r;
    int posted = 0;
    const int token = MWNotificationCenter::defaultCenter().addObserver(
        "NotebookReadonlyChanged",
        [&](const std::string&, const MWNotificationCenter::UserInfo&) { ++posted; });
    std::vector<std::shared_ptr<void>> objects;
    const int objectToken = MWNotificationCenter::defaultCenter().addObjectObserver(
        "NotebookReadonlyChanged", [&](const std::string&, const std::shared_ptr<void>& object,
                                       const MWNotificationCenter::UserInfo&) { objects.push_back(object); });
    r.notebook->setIsClosing(true);
    EXPECT_EQ(posted, 1);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], r.notebook);
    MWNotificationCenter::defaultCenter().removeObserver(objectToken);
    EXPECT_EQ(r.notebook->readonlyReason(), "\"Book\" notebook is syncing before close");
    r.notebook->setIsClosing(false);
    EXPECT_EQ(posted, 2);
    r.notebook->setIsReadonly(true);
    posted = 0;
    r.notebook->setIsClosing(true);
    r.notebook->setIsClosing(false);
    EXPECT_EQ(posted, 0);
    MWNotificationCenter::defaultCenter().removeObserver(token);
}

TEST(NotebookState, ColourIsSavedToTheTableOfContentsUnlessReadOnly) {
    Reports r;
    auto wait = [&](auto call) {
        auto done = std::make_shared<std::promise<bool>>();
        auto result = done->get_future();
        call([done](bool ok) { done->set_value(ok); });
        EXPECT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return result.get();
    };
    EXPECT_TRUE(wait([&](auto k) { r.notebook->setColorAndSave(0x00336699, k); }));
    {
        auto again = MWStore::create()->openNotebookAtPath(r.notebook->path());
        EXPECT_EQ(again->KRColor(), 0x00336699u);
    }
    EXPECT_TRUE(wait([&](auto k) { r.notebook->saveWithCompletionHandler(k); }));

    r.notebook->setIsReadonly(true);
    auto tap = LogTap::attach();
    const auto before = digestFolder(r.notebook->path());
    EXPECT_FALSE(wait([&](auto k) { r.notebook->setColorAndSave(0x00112233, k); }));
    EXPECT_EQ(tap->count("MWNotebook.setColorAndSave skipped: \"Book\" notebook is read-only"), 1u);
    EXPECT_EQ(r.notebook->KRColor(), 0x00336699u);
    EXPECT_EQ(digestFolder(r.notebook->path()), before);
    tap->detach();
}

TEST(NotebookReports, SectionCopiedInThroughTheManagerJoinsTheTreeAndLeavesWhenMovedOut) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "Source");
    fs::create_directories(dir / "Target");
    auto store = MWStore::create();
    auto source = store->openNotebookAtPath((dir / "Source").string());
    auto made = source->createSection(0);
    auto target = store->openNotebookAtPath((dir / "Target").string());
    target->setDelegateFM(
        std::make_shared<MWFileMonitorDelegate>(std::make_shared<MWOneNoteFileMonitor>(store)));

    auto manager = target->fileManager();
    const std::string arrived = (dir / "Target" / "Copied.one").string();
    ASSERT_TRUE(manager->copyItemAtPath(made->path(), arrived));
    ASSERT_EQ(target->sections().size(), 1u);
    EXPECT_EQ(target->sections()[0]->path(), arrived);
    EXPECT_TRUE(MWReadFileHeader(arrived).guidAncestor.sameGuid(target->fileIdentityGuid()));

    ASSERT_TRUE(manager->moveItemAtPath(arrived, (dir / "Away.one").string()));
    EXPECT_TRUE(target->sections().empty());
}

TEST(NotebookState, LegacySectionInsideAGroupLeavesTheNotebookWritable) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "Book" / "Old");
    fs::copy_file(TestSupport::fixture("onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one"),
                  dir / "Book" / "Old" / "Legacy.one");
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath((dir / "Book").string());
    ASSERT_EQ(notebook->sectionGroups().size(), 1u);
    ASSERT_EQ(notebook->sectionGroups()[0]->sections().size(), 1u);
    EXPECT_TRUE(notebook->sectionGroups()[0]->sections()[0]->is2007());
    EXPECT_FALSE(notebook->is2007());
    EXPECT_FALSE(notebook->isReadonly());
    EXPECT_EQ(notebook->readonlyReason(), "");

    // The same file directly in the notebook makes it read-only, and the
    // user's flag takes the first place in the reason.
    fs::create_directories(dir / "Second");
    fs::copy_file(TestSupport::fixture("onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one"),
                  dir / "Second" / "Legacy.one");
    auto second = store->openNotebookAtPath((dir / "Second").string());
    EXPECT_TRUE(second->isReadonly());
    EXPECT_EQ(second->readonlyReason(), "\"Second\" notebook is read-only (legacy format)");
    second->setIsReadonly(true);
    EXPECT_EQ(second->readonlyReason(), "\"Second\" notebook is read-only");
}
