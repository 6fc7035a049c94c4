#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/FileManager.h"
#include "shared/UtilsNS/FileSystem/KRFSExplorer.h"
#include "shared/UtilsNS/KRException.h"
#include "shared/UtilsNS/Tree/KRTreeBuild.h"
#include "shared/UtilsNS/Tree/KRTreeWalker.h"

namespace fs = std::filesystem;

namespace {

// An explorer over a fixed table: folder path to child names in listing
// order; "name/" marks a folder. Counts listings per folder.
class TableExplorer : public KRTreeExplorer {
public:
    explicit TableExplorer(std::map<std::string, std::vector<std::string>> folders)
        : folders_(std::move(folders)) {}
    KRTreeDraftPtr draftAtPath(const std::string& path) override {
        if (!folders_.count(path)) return nullptr;
        return KRFileAttrs::directory();
    }
    Drafts childDraftsForNode(const KRTreeNodePtr&, const std::string& path) override {
        ++listings[path];
        if (path == failing) throw KRException("cannot list " + path);
        Drafts drafts;
        for (const auto& name : folders_[path]) {
            const bool isDir = name.back() == '/';
            auto attrs = std::make_shared<KRFileAttrs>();
            if (isDir) attrs->fileType = KRFileAttrs::Type::Directory;
            drafts.setObject(attrs, isDir ? name.substr(0, name.size() - 1) : name);
        }
        return drafts;
    }
    KRTreeNodePtr nodeFromDraft(const KRTreeDraftPtr& draft) override {
        auto attrs = std::dynamic_pointer_cast<KRFileAttrs>(draft);
        return KRTreeAttrNode::newWithIsDir(attrs->isDirectory(), attrs);
    }
    std::map<std::string, int> listings;
    std::string failing;

private:
    std::map<std::string, std::vector<std::string>> folders_;
};

std::vector<std::string> walkPaths(KRTreeWalker& walker) {
    std::vector<std::string> paths;
    while (KRTreeIter position = walker.nextObject()) paths.push_back(KRTreePathOf(*position));
    return paths;
}

std::shared_ptr<KRTreeBuildIterator> built(std::shared_ptr<KRTreeExplorer> explorer, const std::string& root,
                                           bool sorted = true) {
    auto iter = KRTreeBuildIterator::newWithExplorer(std::move(explorer), root);
    if (sorted) iter->setSort(KRTreeCompareLastComponents());
    return iter;
}

// One position of a synchronised walk: relative path and which members have
// a node there ("10": the first only).
std::vector<std::string> syncWalk(const KRTreeIter& sync) {
    std::vector<std::string> seen;
    KRTreeRecursiveWalker walker(sync, std::make_shared<KRTreeStrategy>());
    while (KRTreeIter position = walker.nextObject()) {
        const auto* node = dynamic_cast<const KRTreeSyncNode*>(position->node().get());
        std::string mask;
        for (const auto& member : *node->nodes()) mask += member ? '1' : '0';
        seen.push_back(KRTreePathOf(*position) + " " + mask);
    }
    return seen;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

}  // namespace

TEST(KRTreeBuildTest, ListsLazilyAndSortsWhenAsked) {
    auto explorer = std::make_shared<TableExplorer>(std::map<std::string, std::vector<std::string>>{
        {"/r", {"b", "a/", "C"}}, {"/r/a", {"x"}}, {"/r/e", {}}});
    auto sorted = built(explorer, "/r");
    KRTreeRecursiveWalker walker(sorted, std::make_shared<KRTreeStrategy>());
    EXPECT_EQ(walkPaths(walker), (std::vector<std::string>{"/r", "/r/C", "/r/a", "/r/a/x", "/r/b"}));
    EXPECT_EQ(explorer->listings["/r"], 1);
    // The whole hierarchy is in the tree after the walk.
    EXPECT_FALSE(sorted->tree()->iterForPath("/r/a/x")->isEnd());

    auto unsorted = built(explorer, "/r", false);
    KRTreeChildWalker children(unsorted, std::make_shared<KRTreeStrategy>());
    EXPECT_EQ(walkPaths(children), (std::vector<std::string>{"/r/b", "/r/a", "/r/C"}));

    // A walk that does not descend lists nothing below.
    auto shallow = built(explorer, "/r");
    KRTreeRecursiveWalker files(shallow, std::make_shared<KRTreeProxyStrategy>(nullptr));
    EXPECT_TRUE(walkPaths(files).empty());
    EXPECT_EQ(explorer->listings["/r/a"], 1);
}

TEST(KRTreeBuildTest, EmptyFoldersMissingRootsAndTheSlashRoot) {
    auto explorer = std::make_shared<TableExplorer>(
        std::map<std::string, std::vector<std::string>>{{"/", {"a"}}, {"/e", {}}});
    auto missing = built(explorer, "/nothing");
    EXPECT_TRUE(missing->isEnd());
    KRTreeRecursiveWalker none(missing, std::make_shared<KRTreeStrategy>());
    EXPECT_TRUE(walkPaths(none).empty());
    EXPECT_TRUE(missing->tree()->root()->isEnd());

    auto slash = built(explorer, "");
    KRTreeRecursiveWalker all(slash, std::make_shared<KRTreeStrategy>());
    EXPECT_EQ(walkPaths(all), (std::vector<std::string>{"/", "/a"}));

    auto empty = built(explorer, "/e");
    EXPECT_TRUE(empty->copy()->goDown()->isEnd());
    EXPECT_TRUE(empty->copy()->goDown()->isEnd());
    EXPECT_EQ(explorer->listings["/e"], 1);
}

TEST(KRTreeBuildTest, ListingErrorsReachTheWalkerEvenFromBackgroundJobs) {
    auto explorer = std::make_shared<TableExplorer>(std::map<std::string, std::vector<std::string>>{
        {"/r", {"a/", "b/"}}, {"/r/a", {"x"}}, {"/r/b", {"y"}}});
    explorer->failing = "/r/b";
    KRTreeLevelMultiWalker parallel(built(explorer, "/r"), std::make_shared<KRTreeStrategy>());
    EXPECT_THROW(walkPaths(parallel), KRException);
    KRTreeRecursiveWalker depth(built(explorer, "/r"), std::make_shared<KRTreeStrategy>());
    EXPECT_THROW(walkPaths(depth), KRException);

    explorer->failing.clear();
    std::map<std::string, std::vector<std::string>> wide{{"/r", {}}};
    for (int i = 0; i < 12; ++i) {
        const std::string name = "d" + std::to_string(i);
        wide["/r"].push_back(name + "/");
        wide["/r/" + name] = {"f1", "f2"};
    }
    auto wideExplorer = std::make_shared<TableExplorer>(wide);
    KRTreeLevelWalker level(built(wideExplorer, "/r"), std::make_shared<KRTreeStrategy>());
    KRTreeLevelMultiWalker multi(built(wideExplorer, "/r"), std::make_shared<KRTreeStrategy>());
    EXPECT_EQ(walkPaths(multi), walkPaths(level));
}

TEST(KRTreeSyncTest, MergesSortedTrees) {
    // Tree 0: a/ (x) and c; tree 1: b and c.
    auto one = std::make_shared<TableExplorer>(
        std::map<std::string, std::vector<std::string>>{{"/t0", {"a/", "c"}}, {"/t0/a", {"x"}}});
    auto two =
        std::make_shared<TableExplorer>(std::map<std::string, std::vector<std::string>>{{"/t1", {"b", "c"}}});
    const KRTreeIter sync = KRTreeSyncIterator::newWithIterators({built(one, "/t0"), built(two, "/t1")});
    EXPECT_EQ(syncWalk(sync), (std::vector<std::string>{"/ 11", "/a 10", "/a/x 10", "/b 01", "/c 11"}));

    // The same trees: every position has both; with a full-path wrapper the
    // paths are full.
    const KRTreeIter same = KRTreeFullPathIterator::newWithTarget(
        KRTreeSyncIterator::newWithIterators({built(one, "/t0"), built(one, "/t0")}), "/t0");
    EXPECT_EQ(syncWalk(same), (std::vector<std::string>{"/t0 11", "/t0/a 11", "/t0/a/x 11", "/t0/c 11"}));

    // One End member: the other tree alone.
    const KRTreeIter alone = KRTreeSyncIterator::newWithIterators({KRTreeIterator::End(), built(two, "/t1")});
    EXPECT_EQ(syncWalk(alone), (std::vector<std::string>{"/ 01", "/b 01", "/c 01"}));
    EXPECT_TRUE(KRTreeSyncIterator::newWithIterators({KRTreeIterator::End()})->isEnd());
}

TEST(KRTreeSyncTest, MovesAndCopies) {
    auto one = std::make_shared<TableExplorer>(
        std::map<std::string, std::vector<std::string>>{{"/t0", {"a/", "c"}}, {"/t0/a", {"x"}}});
    auto sync = std::static_pointer_cast<KRTreeSyncIterator>(
        KRTreeSyncIterator::newWithIterators({built(one, "/t0")}));
    EXPECT_TRUE(sync->goBack()->isEnd());
    EXPECT_TRUE(sync->goUpst()->isEnd());
    ASSERT_FALSE(sync->goDown()->isEnd());
    EXPECT_EQ(sync->path(), "/a");
    const KRTreeIter copied = sync->copy();
    ASSERT_FALSE(copied->goNext()->isEnd());
    EXPECT_EQ(KRTreePathOf(*copied), "/c");
    EXPECT_EQ(sync->path(), "/a");
    EXPECT_EQ(sync->pathForIter(0), "/a");
    ASSERT_FALSE(sync->goDown()->isEnd());
    EXPECT_EQ(sync->path(), "/a/x");
    EXPECT_TRUE(sync->goNext()->isEnd());
    ASSERT_FALSE(sync->goUpst()->isEnd());
    EXPECT_EQ(sync->path(), "/a");
}

TEST(KRTreeSyncTest, AFileAndAFolderOfOneNameMismatch) {
    auto asFile =
        std::make_shared<TableExplorer>(std::map<std::string, std::vector<std::string>>{{"/t0", {"n"}}});
    auto asDir = std::make_shared<TableExplorer>(
        std::map<std::string, std::vector<std::string>>{{"/t1", {"n/"}}, {"/t1/n", {}}});
    const KRTreeIter sync = KRTreeSyncIterator::newWithIterators({built(asFile, "/t0"), built(asDir, "/t1")});
    try {
        syncWalk(sync);
        FAIL() << "no mismatch";
    } catch (const KRTreeNodeTypeMismatchException& error) {
        EXPECT_EQ(error.path(), "/n");
    }
}

TEST(KRFSExplorerTest, DraftsOfARealFolder) {
    TestSupport::TempDir dir;
    fs::create_directory(dir / "sub");
    writeText(dir / "f.txt", "hello");
    writeText(dir / ".hidden", "x");
    fs::create_directory_symlink(dir.path(), dir / "loop");  // a link back up

    const auto explorer = KRFSExplorer::newWithFileManager(Platform::FileManager::shared());
    EXPECT_EQ(explorer->draftAtPath((dir / "none").string()), nullptr);
    const auto drafts = explorer->childDraftsForNode(nullptr, dir.path().string());
    EXPECT_EQ(drafts.allKeys(), (std::vector<std::string>{"f.txt", "loop", "sub"}));
    const auto file = std::dynamic_pointer_cast<KRFileAttrs>(*drafts.objectForKey("f.txt"));
    EXPECT_FALSE(file->isDirectory());
    EXPECT_EQ(file->size, 5u);
    EXPECT_TRUE(file->modificationDate && file->inode);
    const auto folder = std::dynamic_pointer_cast<KRFileAttrs>(*drafts.objectForKey("sub"));
    EXPECT_TRUE(folder->isDirectory());
    EXPECT_FALSE(folder->size || folder->modificationDate);
    const KRTreeNodePtr node = explorer->nodeFromDraft(*drafts.objectForKey("sub"));
    EXPECT_NE(node->isDir(), 0);
    EXPECT_EQ(std::static_pointer_cast<KRTreeAttrNode>(node)->attrs(), folder);

    // A whole walk ends although a link points back to the folder.
    auto iter = KRTreeBuildIterator::newWithExplorer(explorer, dir.path().string());
    KRTreeRecursiveWalker walker(iter, std::make_shared<KRTreeStrategy>());
    EXPECT_EQ(walkPaths(walker).size(), 4u);

    EXPECT_THROW(explorer->childDraftsForNode(nullptr, (dir / "f.txt").string()), KRException);
}

TEST(KRMetadataExplorerTest, IndexesItemsByFolder) {
    TestSupport::TempDir dir;
    fs::create_directories(dir / "d" / "e");
    const std::string d = (dir / "d").string();
    KRMetadataExplorer explorer({std::make_shared<KRMetadataItem>(d + "/f1", false),
                                 std::make_shared<KRMetadataItem>(d + "/f2", false),
                                 std::make_shared<KRMetadataItem>(d + "/e", true)});
    EXPECT_EQ(explorer.childDraftsForNode(nullptr, d).allKeys(), (std::vector<std::string>{"f1", "f2", "e"}));
    EXPECT_TRUE(explorer.childDraftsForNode(nullptr, d + "/e").empty());
    EXPECT_EQ(explorer.dirs().count(d + "/e"), 1u);
    EXPECT_NE(explorer.draftAtPath(d + "/f2"), nullptr);
    EXPECT_EQ(explorer.draftAtPath(d + "/f3"), nullptr);
}
