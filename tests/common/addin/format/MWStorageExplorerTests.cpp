#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "common/addin/format/MWArchive.h"
#include "common/addin/format/MWStorageExplorer.h"
#include "shared/UtilsNS/FileSystem/KRFSExplorer.h"
#include "shared/UtilsNS/KRFileManager.h"
#include "shared/UtilsNS/Tree/KRTreeBuild.h"

namespace fs = std::filesystem;

namespace {

KRTreeIter treeOf(const fs::path& root) {
    auto iter = KRTreeBuildIterator::newWithExplorer(
        KRFSExplorer::newWithFileManager(KRFileManager::Shared()), root.string());
    iter->setSort(KRTreeCompareLastComponents());
    return iter;
}

// Names met by stepping through the children of the root.
std::vector<std::string> children(const KRTreeIter& explorer) {
    std::vector<std::string> names;
    if (explorer->goDown()->isEnd()) return names;
    do names.push_back(fs::path(static_cast<KRTreePathIterator&>(*explorer).path()).filename().string());
    while (!explorer->goNext()->isEnd());
    return names;
}

TEST(MWStorageExplorer, ProductExplorerStepsOverAttachmentFolders) {
    TestSupport::TempDir dir;
    for (const char* file : {"A.pyldoc", "A.pyldoc__files/x.png", "B/C.pyldoc", "OneNote_RecycleBin/D.pyldoc",
                             "T.pyltoc", "Z.pyldoc__files/y.png"}) {
        fs::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << "x";
    }
    EXPECT_EQ(children(std::make_shared<MWPellaryStorageExplorer>(treeOf(dir.path()))),
              (std::vector<std::string>{"A.pyldoc", "B", "T.pyltoc"}));
    // The OneNote explorer hides nothing but passes positions on.
    EXPECT_EQ(children(std::make_shared<MWOneNoteStorageExplorer>(treeOf(dir.path()))),
              (std::vector<std::string>{"A.pyldoc", "A.pyldoc__files", "B", "OneNote_RecycleBin", "T.pyltoc",
                                        "Z.pyldoc__files"}));

    // Reaching the end leaves the position where it was.
    auto explorer = std::make_shared<MWPellaryStorageExplorer>(treeOf(dir.path()));
    explorer->goDown();
    while (!explorer->goNext()->isEnd()) {
    }
    EXPECT_EQ(fs::path(explorer->path()).filename(), "T.pyltoc");
    auto copy = explorer->copy();
    EXPECT_EQ(static_cast<KRTreePathIterator&>(*copy).path(), explorer->path());
}

}  // namespace
