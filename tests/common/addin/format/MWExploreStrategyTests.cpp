#include <gtest/gtest.h>

#include "common/addin/format/MWArchive.h"
#include "common/addin/format/MWExploreStrategy.h"
#include "common/addin/format/MWStorageExplorer.h"
#include "shared/UtilsNS/Tree/KRTree.h"

namespace {

// A position with a fixed path, of a file or a folder.
class At : public KRTreePathIterator {
public:
    At(std::string path, bool isDir)
        : KRTreePathIterator(nullptr), path_(std::move(path)), node_(KRTreeNode::newWithIsDir(isDir)) {}
    static KRTreeIter make(std::string path, bool isDir = false) {
        return std::make_shared<At>(std::move(path), isDir);
    }
    std::string path() const override { return path_; }
    KRTreeNodePtr node() const override { return node_; }
    bool isEnd() const override { return false; }

private:
    std::string path_;
    KRTreeNodePtr node_;
};

// The wrapped strategy answers no everywhere, so every yes below is the
// strategy's own.
class Never : public KRTreeStrategy {
public:
    int32_t stageCount() const override { return 1; }
    bool shouldProcessIter(const KRTreeIter&, int32_t) const override { return false; }
};

TEST(MWExploreStrategy, KindsAnswerOnTheirOwnStage) {
    const auto never = std::make_shared<Never>();
    const MWOnePkgStrategy onePkg(never);
    const MWZipStrategy zip(never);
    const MWPellPkgStrategy pellPkg(never);
    const MWOneNoteStorageStrategy oneNote(never);
    const MWPellaryStorageStrategy pellary(never);
    EXPECT_EQ(onePkg.stageCount(), 6);
    EXPECT_EQ(onePkg.archive(), MWOnePkg::Archive());
    EXPECT_EQ(zip.archive(), MWZip::Archive());
    EXPECT_EQ(pellPkg.archive(), MWPellPkg::Archive());

    struct {
        const char* path;
        int32_t stage;
        bool onePkg, zip, pellPkg, oneNote, pellary;
    } cases[] = {
        {"/s/N.onepkg", 3, true, false, false, false, false},
        {"/s/N.onepkg", 4, false, false, false, false, false},
        {"/s/N.ONEPKG", 3, false, false, false, false, false},
        {"/s/N.zip", 3, false, true, false, false, false},
        {"/s/N.pellpkg", 3, false, false, true, false, false},
        {"/s/S.one", 4, false, false, false, true, false},
        {"/s/S.one", 3, false, false, false, false, false},
        {"/s/S.pyldoc", 4, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " stage " + std::to_string(c.stage));
        const auto iter = At::make(c.path);
        EXPECT_EQ(onePkg.shouldProcessIter(iter, c.stage), c.onePkg);
        EXPECT_EQ(zip.shouldProcessIter(iter, c.stage), c.zip);
        EXPECT_EQ(pellPkg.shouldProcessIter(iter, c.stage), c.pellPkg);
        EXPECT_EQ(oneNote.shouldProcessIter(iter, c.stage), c.oneNote);
        EXPECT_EQ(pellary.shouldProcessIter(iter, c.stage), c.pellary);
    }
}

TEST(MWExploreStrategy, FoldersAndUnknowns) {
    MWZipStrategy zip(std::make_shared<Never>());
    EXPECT_TRUE(zip.shouldGoDownWithIter(At::make("/s/folder.zip", true)));
    EXPECT_FALSE(zip.shouldGoDownWithIter(At::make("/s/N.zip")));
    EXPECT_FALSE(zip.shouldProcessIter(At::make("/s/readme.txt"), 5));
    zip.setEnableUnknowns(true);
    EXPECT_TRUE(zip.shouldProcessIter(At::make("/s/readme.txt"), 5));
    EXPECT_FALSE(zip.shouldProcessIter(KRTreeIterator::End(), 3));
}

TEST(MWExploreStrategy, NotebookWalkAsksTheBaseAndTheFormat) {
    const auto walk = MWPellary::Format()->strategy();
    EXPECT_TRUE(walk->shouldProcessIter(At::make("/nb/S.pyldoc"), 0));
    EXPECT_FALSE(walk->shouldProcessIter(At::make("/nb/S.one"), 0));
    EXPECT_TRUE(walk->shouldGoDownWithIter(At::make("/nb/Group", true)));
    EXPECT_FALSE(walk->shouldGoDownWithIter(At::make("/nb/S.pyldoc__files", true)));
}

// The browser's stack of explorers, outermost first, composes the rules of
// every kind it holds and no other.
TEST(MWExploreStrategy, ExplorerChainsComposeTheirRules) {
    const auto chain = std::make_shared<MWOnePkgExplorer>(std::make_shared<MWOneNoteStorageExplorer>(
        std::make_shared<MWZipExplorer>(std::make_shared<MWPellaryStorageExplorer>(At::make("/s", true)))));
    EXPECT_EQ(chain->archive(), MWOnePkg::Archive());
    const auto strategy = chain->stgategyWithStrategy(std::make_shared<Never>());
    ASSERT_TRUE(strategy);
    EXPECT_EQ(strategy->stageCount(), 6);
    EXPECT_TRUE(strategy->shouldProcessIter(At::make("/s/N.onepkg"), 3));
    EXPECT_TRUE(strategy->shouldProcessIter(At::make("/s/N.zip"), 3));
    EXPECT_FALSE(strategy->shouldProcessIter(At::make("/s/N.pellpkg"), 3));
    EXPECT_TRUE(strategy->shouldProcessIter(At::make("/s/S.one"), 4));
    EXPECT_TRUE(strategy->shouldProcessIter(At::make("/s/S.pyldoc"), 4));
    EXPECT_FALSE(strategy->shouldProcessIter(At::make("/s/S.txt"), 4));
}

}  // namespace
