#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "TestSupport.h"
#include "common/addin/format/MWArchive.h"
#include "common/addin/format/MWImage.h"
#include "common/addin/format/MWStorageExplorer.h"
#include "common/addin/format/MWStorageNode.h"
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

// Notebooks are folders holding a table of contents of the explorer's own
// format; sections get the format's section icon; both name their format.
TEST(MWStorageExplorer, NodesMarkNotebooksAndSectionsOfTheFormat) {
    TestSupport::TempDir app;
    MWResources::setApplicationFolderForTesting(app.path().string());
    fs::create_directories(app / "AF_OneNote.bundle");
    std::ofstream(app / "AF_OneNote.bundle" / "ico_sec.png") << "x";

    auto tree = std::make_shared<KRTreeWithPaths>();
    auto root = tree->addNode(std::make_shared<MWStorageNode>(true, "root"), "/root", KRTreeIterator::End(),
                              KRTreeIterator::End());
    const struct {
        const char* parent;
        const char* name;
        bool dir;
    } entries[] = {{"", "NB", true},     {"NB", "Open Notebook.onetoc2", false},
                   {"", "Opened", true}, {"Opened", "T.onetoc2.icloud", false},
                   {"", "Plain", true},  {"Plain", "A.one", false},
                   {"", "Other", true},  {"Other", "T.pyltoc", false},
                   {"", "S.one", false}, {"", "S.pyldoc", false}};
    for (const auto& e : entries) {
        const auto parent = *e.parent ? tree->iterForPath(std::string("/root/") + e.parent) : root;
        tree->addNode(std::make_shared<MWStorageNode>(e.dir, e.name), e.name, parent, KRTreeIterator::End());
    }
    std::dynamic_pointer_cast<MWStorageNode>(tree->iterForPath("/root/Opened")->node())
        ->setStoreIsOpened(true);

    struct Marked {
        bool notebook;
        std::string icon;
        std::string handler;
    };
    std::map<std::string, Marked> marked;
    auto explorer = std::make_shared<MWOneNoteStorageExplorer>(tree->root());
    ASSERT_FALSE(explorer->goDown()->isEnd());
    do {
        const auto node = std::dynamic_pointer_cast<MWStorageNode>(explorer->node());
        ASSERT_TRUE(node);
        marked[*node->name()] = {node->isNotebook, node->icon, node->handler ? node->handler->name() : "-"};
    } while (!explorer->goNext()->isEnd());
    MWResources::setApplicationFolderForTesting("");

    const std::string sectionIcon = (app / "AF_OneNote.bundle" / "ico_sec.png").string();
    EXPECT_EQ(marked["NB"].notebook, true);
    EXPECT_EQ(marked["NB"].icon, "nb-grey");
    EXPECT_EQ(marked["NB"].handler, "OneNote");
    EXPECT_EQ(marked["Opened"].icon, "nb-grey-opened");
    // Sections alone, or another format's table of contents, make no notebook.
    for (const char* folder : {"Plain", "Other"}) {
        EXPECT_FALSE(marked[folder].notebook) << folder;
        EXPECT_EQ(marked[folder].handler, "-") << folder;
    }
    EXPECT_EQ(marked["S.one"].icon, sectionIcon);
    EXPECT_EQ(marked["S.one"].handler, "OneNote");
    EXPECT_FALSE(marked["S.one"].notebook);
    EXPECT_EQ(marked["S.pyldoc"].handler, "-");
}

TEST(MWStorageExplorer, PackageNodesGetTheirKindAndIcon) {
    TestSupport::TempDir app;
    MWResources::setApplicationFolderForTesting(app.path().string());
    auto tree = std::make_shared<KRTreeWithPaths>();
    auto root = tree->addNode(std::make_shared<MWStorageNode>(true, "root"), "/root", KRTreeIterator::End(),
                              KRTreeIterator::End());
    const struct {
        const char* name;
        bool dir;
        bool notebook;
    } entries[] = {{"a.onepkg", false, false}, {"b.zip", false, false}, {"c.pellpkg", false, false},
                   {"d.zip", true, false},     {"e.zip", false, true},  {"f.ONEPKG", false, false}};
    for (const auto& e : entries) {
        auto node = std::make_shared<MWStorageNode>(e.dir, e.name);
        node->isNotebook = e.notebook;
        tree->addNode(node, e.name, root, KRTreeIterator::End());
    }
    // Outermost first, as the browser stacks them.
    auto explorer = std::make_shared<MWOnePkgExplorer>(
        std::make_shared<MWZipExplorer>(std::make_shared<MWPellPkgExplorer>(tree->root())));
    std::map<std::string, std::string> kinds;
    ASSERT_FALSE(explorer->goDown()->isEnd());
    do {
        const auto node = std::dynamic_pointer_cast<MWStorageNode>(explorer->node());
        ASSERT_TRUE(node);
        kinds[*node->name()] = node->package ? node->package->name() : "-";
        EXPECT_EQ(node->icon, "") << "no package image here";
    } while (!explorer->goNext()->isEnd());
    EXPECT_EQ(kinds, (std::map<std::string, std::string>{{"a.onepkg", "OnePkg"},
                                                         {"b.zip", "Zip"},
                                                         {"c.pellpkg", "PellPkg"},
                                                         {"d.zip", "-"},
                                                         {"e.zip", "-"},
                                                         {"f.ONEPKG", "-"}}));

    // With the image in place the entries carry its file.
    fs::create_directories(app / "AA_Base.bundle");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    cairo_surface_write_to_png(surface, (app / "AA_Base.bundle" / "ico_arc@2x.png").c_str());
    cairo_surface_destroy(surface);
    auto again = std::make_shared<MWZipExplorer>(tree->root());
    ASSERT_FALSE(again->goDown()->isEnd());
    while (again->path() != "/root/b.zip") ASSERT_FALSE(again->goNext()->isEnd());
    EXPECT_EQ(std::dynamic_pointer_cast<MWStorageNode>(again->node())->icon,
              (app / "AA_Base.bundle" / "ico_arc@2x.png").string());
    MWResources::setApplicationFolderForTesting("");
}

}  // namespace
