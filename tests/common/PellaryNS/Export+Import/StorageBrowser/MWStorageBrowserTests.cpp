// The storage browser's logic, headless: browses over a storage tree of our
// own, with a shell, sync service and notebook model that record what they
// are asked, and a scheduler the test drains (delays are recorded, never
// waited for).

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "common/PellaryNS/Export+Import/StorageBrowser/MWOpenedNotebooksExplorer.h"
#include "common/PellaryNS/Export+Import/StorageBrowser/MWStorageManager.h"

namespace {

class ManualScheduler : public MWBrowserScheduler {
public:
    void main(Task task) override { tasks.push_back(std::move(task)); }
    void mainAfter(double seconds, Task task) override {
        delays.push_back(seconds);
        tasks.push_back(std::move(task));
    }
    void background(Task task) override { tasks.push_back(std::move(task)); }
    void backgroundAfter(double seconds, Task task) override { mainAfter(seconds, std::move(task)); }
    void drain() {
        while (!tasks.empty()) {
            Task task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
    std::deque<Task> tasks;
    std::vector<double> delays;
};

class RecordingShell : public MWBrowserShell {
public:
    bool hasNavigationStack() const override { return hasStack; }
    std::vector<MWViewControllerPtr> navigationStack() const override { return stack; }
    void push(const MWViewControllerPtr& page, bool animated) override {
        stack.push_back(page);
        pushes.push_back(animated);
    }
    void setOnly(const MWViewControllerPtr& page, bool) override { stack = {page}; }
    void popTo(const MWViewControllerPtr& page, bool) override {
        while (!stack.empty() && stack.back() != page) stack.pop_back();
    }
    void pop(bool) override {
        if (!stack.empty()) stack.pop_back();
    }
    void showVCs(const std::vector<MWViewControllerPtr>& pages) override { shown = pages; }
    void showWarning(const std::string& title, const std::string& message) override {
        warnings.push_back(title.empty() ? message : title + ": " + message);
    }
    void closeDialog(const MWViewControllerPtr& page) override { closed.push_back(page); }

    template <class T = MWVCExploreStorage>
    std::shared_ptr<T> top() const {
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<T>(stack.back());
    }

    bool hasStack = true;
    std::vector<MWViewControllerPtr> stack, shown, closed;
    std::vector<bool> pushes;
    std::vector<std::string> warnings;
};

struct Sync : MWSyncService {
    std::map<std::string, std::string> getNotebooksForStorage(const std::shared_ptr<MWStorage>&) override {
        return opened;
    }
    void startSyncAt(const std::string& path, const std::string& sid, bool isFolder, const std::string& name,
                     const MWFormatPtr& handler) override {
        starts.push_back(path + "|" + sid + "|" + (isFolder ? "folder" : "file") + "|" + name + "|" +
                         (handler ? handler->name() : "-"));
    }
    std::map<std::string, std::string> opened;
    std::vector<std::string> starts;
};

struct Model : MWNotebookModel {
    bool checkOpenSystemReserved(const std::string& name) override { return name != "Inbox"; }
    bool findNotebookWithShortName(const std::string& name) override { return open.count(name) > 0; }
    std::set<std::string> open;
};

struct Delegate : MWFolderSelectorDelegate {
    void didSelectStorageFolder(const std::string& path) override { selected.push_back(path); }
    void didErrorOccurred(const std::string& description) override { errors.push_back(description); }
    std::vector<std::string> selected, errors;
};

// What a storage lists: folders at stage 1, notebooks at stage 2; the rest
// is left to the format and package explorers above it. A folder named
// "Broken" cannot be listed.
class SessionStrategy : public MWExploreStrategy {
public:
    using MWExploreStrategy::MWExploreStrategy;
    bool shouldProcessIter(const KRTreeIter& iter, int32_t stage) const override {
        const auto node = std::dynamic_pointer_cast<MWStorageNode>(iter->node());
        if (stage == 1 && node && node->isDir()) return true;
        if (stage == 2 && node && node->isNotebook) return true;
        return MWExploreStrategy::shouldProcessIter(iter, stage);
    }
};

class SessionExplorer : public MWStorageExplorer {
public:
    using MWStorageExplorer::MWStorageExplorer;
    KRTreeStrategyPtr stgategyWithStrategy(KRTreeStrategyPtr strategy) const override {
        return std::make_shared<SessionStrategy>(std::move(strategy));
    }
    KRTreeIter goDown() override {
        if (path().size() >= 6 && path().substr(path().size() - 6) == "Broken")
            throw KRException("The folder cannot be listed.");
        return MWStorageExplorer::goDown();
    }
    KRTreeIter copy() const override {
        if (isEnd()) return End();
        return std::make_shared<SessionExplorer>(target()->copy());
    }
};

struct Entry {
    std::string path;  // below the root
    bool dir = false;
    bool notebook = false;
    bool shared = false;
};

class Session : public KRSyncStorageSession {
public:
    Session(MWStoragePtr storage, const std::vector<Entry>& entries) : storage_(std::move(storage)) {
        auto root = tree_->addNode(std::make_shared<MWStorageNode>(true, "root"), "/root",
                                   KRTreeIterator::End(), KRTreeIterator::End());
        for (const Entry& e : entries) {
            const size_t slash = e.path.rfind('/');
            const std::string name = e.path.substr(slash == std::string::npos ? 0 : slash + 1);
            auto node = std::make_shared<MWStorageNode>(e.dir, name);
            node->isNotebook = e.notebook;
            node->isShared = e.shared;
            node->time = "12:00";
            node->icon = e.dir ? "folder" : "file";
            if (e.notebook) node->handler = MWOneNote::Format();
            const KRTreeIter parent =
                slash == std::string::npos ? root : tree_->iterForPath("/root/" + e.path.substr(0, slash));
            tree_->addNode(node, name, parent, KRTreeIterator::End());
        }
    }
    std::shared_ptr<MWStorage> storage() const override { return storage_; }
    std::string rootPath() const override { return "/root"; }
    KRTreeIter explorerForMode(int mode) override {
        modes.push_back(mode);
        return std::make_shared<SessionExplorer>(tree_->root());
    }
    std::vector<int> modes;

private:
    MWStoragePtr storage_;
    std::shared_ptr<KRTreeWithPaths> tree_ = std::make_shared<KRTreeWithPaths>();
};

const std::vector<Entry> kEntries = {
    {"Empty", true},
    {"Folder", true},
    {"Folder/Inner", true},
    {"Folder/Inner/Deep.one"},
    {"Folder/Work", false, true},
    {"Broken", true},
    {"Inbox", false, true},
    {"Notes", false, true, true},
    {"Open", false, true},
    {"P.onepkg"},
    {"S.one"},
    {"x.txt"},
};

class StorageBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.shell = shell;
        env.syncService = sync;
        env.model = model;
        env.scheduler = scheduler;
        manager = MWStorageManager::newWithStorages(storages, env);
    }
    // Lets every storage browse the same tree.
    void browse(const MWStoragePtr& storage, bool toExport, std::shared_ptr<Delegate> with = nullptr) {
        session = std::make_shared<Session>(storage, kEntries);
        storage->setSessionMaker([this](const MWStoragePtr&, const MWStorage::SessionHandler& handler) {
            handler(session, std::nullopt);
        });
        if (with)
            manager->showFileBrowserForStorageFolderSelection(storage, "Work", with);
        else
            manager->showFileBrowserForStorage(storage, toExport, "Work");
        scheduler->drain();
    }
    std::vector<std::string> rows(const std::shared_ptr<MWVCExploreStorage>& page) {
        std::vector<std::string> names;
        for (size_t i = 0; i < page->numberOfRows(); ++i) names.push_back(page->cellForRow(i).text);
        return names;
    }
    long rowOf(const std::shared_ptr<MWVCExploreStorage>& page, const std::string& name) {
        const auto names = rows(page);
        return std::find(names.begin(), names.end(), name) - names.begin();
    }
    void click(const std::shared_ptr<MWVCExploreStorage>& page, const std::string& name) {
        page->onClick(rowOf(page, name));
        scheduler->drain();
    }

    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::shared_ptr<Sync> sync = std::make_shared<Sync>();
    std::shared_ptr<Model> model = std::make_shared<Model>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<std::vector<MWStoragePtr>> storages = std::make_shared<std::vector<MWStoragePtr>>();
    MWBrowserEnvironment env;
    std::shared_ptr<MWStorageManager> manager;
    std::shared_ptr<Session> session;
};

TEST_F(StorageBrowserTest, RegistriesAndTheExplorerChain) {
    std::vector<std::string> sids;
    for (const auto& storage : *storages) {
        sids.push_back(storage->sid());
        EXPECT_EQ(storage->delegate().lock(), manager);
    }
    EXPECT_EQ(sids, (std::vector<std::string>{"AC", "DB", "BX", "SD", "SP", "OB", "SO", "WD", "FS"}));
    EXPECT_EQ(manager->dict().at("SD"), MWSkyDrive::Storage());

    auto archives = std::make_shared<std::vector<std::shared_ptr<MWArchive>>>();
    const auto archiveManager = MWArchiveManager::newWithArchives(archives);
    ASSERT_EQ(archives->size(), 3u);
    EXPECT_EQ((*archives)[0], MWZip::Archive());
    EXPECT_EQ((*archives)[1], MWOnePkg::Archive());
    EXPECT_EQ((*archives)[2], MWPellPkg::Archive());
    EXPECT_EQ(archiveManager->archiveForPackageAtPath("/a/N.onepkg"), MWOnePkg::Archive());
    EXPECT_EQ(archiveManager->archiveForPackageAtPath("/a/N.zip"), MWZip::Archive());
    EXPECT_EQ(archiveManager->archiveForPackageAtPath("/a/N.pellpkg"), MWPellPkg::Archive());
    EXPECT_EQ(archiveManager->archiveForPackageAtPath("/a/N.txt"), nullptr);

    // Outermost first.
    Session s(MWFileSystem::Storage(), {});
    KRTreeIter iter = MWStorageManager::explorerChain(s.explorerForMode(1), {});
    std::vector<std::string> kinds;
    while (auto* explorer = dynamic_cast<MWStorageExplorer*>(iter.get())) {
        if (dynamic_cast<MWOnePkgExplorer*>(explorer))
            kinds.push_back("onepkg");
        else if (dynamic_cast<MWZipExplorer*>(explorer))
            kinds.push_back("zip");
        else if (dynamic_cast<MWPellPkgExplorer*>(explorer))
            kinds.push_back("pellpkg");
        else if (dynamic_cast<MWPellaryStorageExplorer*>(explorer))
            kinds.push_back("pellary");
        else if (dynamic_cast<MWOneNoteStorageExplorer*>(explorer))
            kinds.push_back("onenote");
        else if (dynamic_cast<MWOpenedNotebooksExplorer*>(explorer))
            kinds.push_back("opened");
        else if (dynamic_cast<SessionExplorer*>(explorer))
            kinds.push_back("session");
        iter = explorer->target();
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"onepkg", "onenote", "zip", "pellpkg", "pellary", "opened",
                                               "session"}));
}

TEST_F(StorageBrowserTest, OpeningListsNotebooksPackagesAndSectionsAndMarksOpenOnes) {
    sync->opened = {{"/root/Open", "Open"}};
    browse(MWFileSystem::Storage(), false);
    EXPECT_EQ(session->modes, std::vector<int>{1});
    ASSERT_EQ(shell->stack.size(), 1u);  // the placeholder gave way to the first listing
    const auto page = shell->top();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isStub);
    EXPECT_EQ(page->title, "Local Files");
    // Folders, notebooks, packages, sections: one stage after the other.
    EXPECT_EQ(rows(page), (std::vector<std::string>{"Empty", "Folder", "Broken", "Inbox", "Notes", "Open",
                                                    "P.onepkg", "S.one"}));
    EXPECT_EQ(page->messageText, "Select Notebook to Open");
    EXPECT_TRUE(page->selectHidden);
    EXPECT_FALSE(page->titleHidden);
    EXPECT_TRUE(page->logoHidden);
    EXPECT_FALSE(page->waiting);
    for (size_t i = 0; i < page->numberOfRows(); ++i) {
        const auto node = std::dynamic_pointer_cast<MWStorageNode>(page->iters()[i]->node());
        EXPECT_EQ(node->storeIsOpened(), *node->name() == "Open") << *node->name();
        // The shared marker belongs to OneDrive only.
        EXPECT_TRUE(page->cellForRow(i).sharedLabelHidden);
    }
    EXPECT_EQ(page->cellForRow(0).dateText, "12:00");
    EXPECT_EQ(page->cellForRow(0).image, "folder");
    EXPECT_EQ(std::count(scheduler->delays.begin(), scheduler->delays.end(), 0.1), 1);
}

TEST_F(StorageBrowserTest, FoldersOpenAsNewPagesAndErrorsAsEmptyListPages) {
    browse(MWFileSystem::Storage(), false);
    const auto first = shell->top();
    click(first, "Folder");
    ASSERT_EQ(shell->stack.size(), 2u);
    const auto folder = shell->top();
    EXPECT_EQ(folder->title, "Folder");
    EXPECT_EQ(rows(folder), (std::vector<std::string>{"Inner", "Work"}));
    EXPECT_EQ(folder->messageText, first->messageText);
    EXPECT_TRUE(shell->pushes.back());

    // A click while a request runs does nothing.
    folder->waiting = true;
    folder->onClick(0);
    EXPECT_TRUE(scheduler->tasks.empty());
    folder->waiting = false;
    folder->onClick(-1);
    EXPECT_TRUE(scheduler->tasks.empty());

    // Clicking on the first page again pops what is above it.
    click(folder, "Inner");
    ASSERT_EQ(shell->stack.size(), 3u);
    click(first, "Folder");
    ASSERT_EQ(shell->stack.size(), 2u);
    EXPECT_EQ(shell->top()->title, "Folder");
    // A failure is shown on an empty-list page on top.
    click(first, "Empty");
    ASSERT_EQ(shell->stack.size(), 3u);
    const auto empty = shell->top<MWVCEmptyList>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message, "No notebooks available");
    EXPECT_FALSE(empty->messageHidden);
    EXPECT_TRUE(empty->retryEnabled && empty->returnEnabled);
    EXPECT_FALSE(empty->returnHidden);

    // Retry asks again (the first page's first entry, "Empty"); the
    // failure comes back to the same empty-list page.
    empty->messageHidden = false;
    empty->retry();
    EXPECT_TRUE(empty->messageHidden);
    EXPECT_FALSE(empty->retryEnabled);
    EXPECT_TRUE(empty->waiting);
    scheduler->drain();
    EXPECT_EQ(shell->top<MWVCEmptyList>(), empty);
    EXPECT_EQ(empty->message, "No notebooks available");
    EXPECT_FALSE(empty->messageHidden);
    EXPECT_FALSE(empty->waiting);

    // A folder that cannot be listed.
    click(first, "Broken");
    EXPECT_EQ(shell->top<MWVCEmptyList>(), empty);
    EXPECT_EQ(empty->message, "Unable to import notebooks.\nThe folder cannot be listed.");
    EXPECT_EQ(shell->stack.size(), 3u);
}

TEST_F(StorageBrowserTest, NotebooksOpenThroughTheSyncServiceUnlessReservedOrOpen) {
    model->open = {"Notes"};
    browse(MWFileSystem::Storage(), false);
    const auto page = shell->top();
    click(page, "Inbox");
    click(page, "Notes");
    EXPECT_TRUE(sync->starts.empty());
    EXPECT_EQ(shell->warnings,
              std::vector<std::string>{"Notebook with this name is already opened in the app."});
    EXPECT_TRUE(shell->closed.empty());

    click(page, "Open");
    click(page, "S.one");
    // The OneNote explorer names the format that opens the section.
    EXPECT_EQ(sync->starts, (std::vector<std::string>{"/root/Open|FS|folder|Open|OneNote",
                                                      "/root/S.one|FS|file|S.one|OneNote"}));
    EXPECT_EQ(shell->closed.size(), 2u);
    EXPECT_EQ(shell->stack.size(), 1u);
    EXPECT_FALSE(page->waiting);
}

TEST_F(StorageBrowserTest, ChoosingAFolderReportsItsPathUnlessTheNotebookIsThere) {
    auto delegate = std::make_shared<Delegate>();
    browse(MWFileSystem::Storage(), true, delegate);
    EXPECT_EQ(session->modes, std::vector<int>{0});
    const auto root = shell->top();
    EXPECT_EQ(root->messageText, "Select Current Folder as a Location");
    EXPECT_FALSE(root->selectHidden);
    // Unknown entries are shown, each once.
    EXPECT_EQ(rows(root), (std::vector<std::string>{"Empty", "Folder", "Broken", "Inbox", "Notes", "Open",
                                                    "P.onepkg", "S.one", "x.txt"}));
    click(root, "x.txt");  // a file does nothing
    EXPECT_EQ(shell->stack.size(), 1u);

    click(root, "Folder");
    const auto folder = shell->top();
    folder->onSelect();
    scheduler->drain();
    EXPECT_EQ(shell->warnings, std::vector<std::string>{"This notebook already exists"});
    EXPECT_TRUE(delegate->selected.empty());
    EXPECT_TRUE(shell->closed.empty());

    click(folder, "Inner");
    shell->top()->onSelect();
    scheduler->drain();
    root->onSelect();
    scheduler->drain();
    EXPECT_EQ(delegate->selected, (std::vector<std::string>{"/root/Folder/Inner", "/root"}));
    EXPECT_EQ(shell->closed.size(), 2u);
}

TEST_F(StorageBrowserTest, StorageKindsDecideTitleMarkersAndPlacement) {
    shell->stack = {std::make_shared<MWViewController>()};
    browse(MWSkyDrive::Storage(), false);
    ASSERT_EQ(shell->stack.size(), 1u);  // replaced the stack
    auto page = shell->top();
    EXPECT_TRUE(page->titleHidden);
    EXPECT_FALSE(page->logoHidden);
    EXPECT_EQ(page->logo, "logo-onedrive");
    EXPECT_FALSE(page->cellForRow(rowOf(page, "Notes")).sharedLabelHidden);
    EXPECT_TRUE(page->cellForRow(rowOf(page, "Open")).sharedLabelHidden);

    for (const auto& storage : {MWSharePoint::Storage(), MWWebDAV::Storage()}) {
        const auto below = std::make_shared<MWViewController>();
        shell->stack = {below};
        browse(storage, false);
        ASSERT_EQ(shell->stack.size(), 2u) << storage->name();
        EXPECT_EQ(shell->stack.front(), below);
        EXPECT_FALSE(shell->top()->titleHidden);
    }

    // Without a navigation stack the first page is handed over.
    shell->hasStack = false;
    shell->stack.clear();
    browse(MWDropBox::Storage(), false);
    ASSERT_EQ(shell->shown.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWVCExploreStorage>(shell->shown[0])->isStub);
}

TEST_F(StorageBrowserTest, FailuresReachTheUserAndTheDelegate) {
    auto delegate = std::make_shared<Delegate>();
    MWBox::Storage()->setSessionMaker([](const MWStoragePtr&, const MWStorage::SessionHandler& handler) {
        handler(nullptr, KRError::newWithString("Sign-in failed."));
    });
    manager->showFileBrowserForStorageFolderSelection(MWBox::Storage(), "Work", delegate);
    scheduler->drain();
    EXPECT_EQ(scheduler->delays, std::vector<double>{1.0});
    EXPECT_EQ(shell->warnings, std::vector<std::string>{"Sign-in failed."});
    EXPECT_EQ(delegate->errors, std::vector<std::string>{"Sign-in failed."});
    EXPECT_TRUE(shell->stack.empty());
}

TEST_F(StorageBrowserTest, StoragesAskToOpenNotebooksByPath) {
    model->open = {"Taken"};
    manager->onStorageOpenNotebookAtPath(MWWebDAV::Storage(), "/dav/Taken");
    scheduler->drain();
    EXPECT_EQ(shell->warnings,
              std::vector<std::string>{
                  "Couldn't Open Notebook: Notebook with this name is already opened in the app."});
    manager->onStorageOpenNotebookAtPath(MWWebDAV::Storage(), "/dav/My%20Notes");
    EXPECT_EQ(sync->starts, std::vector<std::string>{"/dav/My%20Notes|WD|folder|My Notes|OneNote"});

    auto page = std::make_shared<MWVCEmptyList>();
    manager->onStorageShowVCs(MWWebDAV::Storage(), {page});
    EXPECT_EQ(shell->shown, std::vector<MWViewControllerPtr>{page});
}

}  // namespace
