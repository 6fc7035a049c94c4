#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "common/addin/format/MWFormat.h"
#include "shared/UtilsNS/FileSystem/KRDirMonitoringFileManager.h"

namespace {

void touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

struct NameCase {
    const char* path;
    bool oneSection, oneTOC, pellSection, pellTOC;
};

TEST(MWFormat, NameRulesOfBothFormats) {
    const NameCase cases[] = {
        {"Notes.one", true, false, false, false},
        {"Notes.ONE", false, false, false, false},
        {"/a/b/Notes.one", true, false, false, false},
        {"Notes.one.icloud", false, false, false, false},
        {"Open Notebook.onetoc2", false, true, false, false},
        {"X.onetoc2.icloud", false, true, false, false},
        {"Notes.pyldoc", false, false, true, false},
        {"B.PYLDOC", false, false, false, false},
        {"T.pyltoc", false, false, false, true},
        {"T.pyltoc.icloud", false, false, false, true},
        {"Notes.pyldoc.icloud", false, false, false, false},
        {"one", false, false, false, false},
        {"", false, false, false, false},
    };
    const auto one = MWOneNote::Format()->traits();
    const auto pell = MWPellary::Format()->traits();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(one->isPathToSection(c.path), c.oneSection);
        EXPECT_EQ(one->isPathToTOC(c.path), c.oneTOC);
        EXPECT_EQ(one->isPathToFile(c.path), c.oneSection || c.oneTOC);
        EXPECT_EQ(pell->isPathToSection(c.path), c.pellSection);
        EXPECT_EQ(pell->isPathToTOC(c.path), c.pellTOC);
    }
}

TEST(MWFormat, FileNamesAndTheirNames) {
    const auto one = MWOneNote::Format()->traits();
    const auto pell = MWPellary::Format()->traits();
    EXPECT_EQ(one->fileNameForSection("Notes"), "Notes.one");
    EXPECT_EQ(one->fileNameForTOC("Open Notebook"), "Open Notebook.onetoc2");
    EXPECT_EQ(pell->fileNameForSection("Notes"), "Notes.pyldoc");
    EXPECT_EQ(pell->fileNameForTOC("T"), "T.pyltoc");
    EXPECT_EQ(one->sectionFromFileName("Notes.one"), "Notes");
    EXPECT_EQ(one->sectionFromFileName("Notes.one.one"), "Notes.one");
    EXPECT_EQ(one->tocFromFileName("T.onetoc2"), "T");
    EXPECT_EQ(pell->sectionFromFileName("S.pyldoc"), "S");
    // Too short to carry the extension: nothing rather than a cut past the start.
    EXPECT_EQ(one->sectionFromFileName("ab"), "");
}

TEST(MWFormat, GroupsAndAttachmentFolders) {
    const auto one = MWOneNote::Format()->traits();
    const auto pell = std::static_pointer_cast<MWPellaryTraits>(MWPellary::Format()->traits());
    struct {
        const char* path;
        bool oneGroup, pellGroup;
    } cases[] = {
        {"/nb/Group", true, true},
        {"/nb/OneNote_RecycleBin", false, false},
        {"/nb/S.pyldoc__files", true, false},
        {"/nb/S.pyldoc__files/inner", true, false},
        {"/nb/S.pyldoc__files/inner/deeper", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(one->isPathToGroup(c.path), c.oneGroup);
        EXPECT_EQ(pell->isPathToGroup(c.path), c.pellGroup);
    }
    EXPECT_EQ(pell->filesSuffix(), "__files");
    EXPECT_EQ(pell->filesSuffixEx(), ".pyldoc__files");
    EXPECT_EQ(pell->pathToAttachDirForSection("/nb/S.pyldoc"), "/nb/S.pyldoc__files");
    EXPECT_EQ(pell->pathToSectionForAttachDir("/nb/S.pyldoc__files"), "/nb/S.pyldoc");
    EXPECT_EQ(pell->pathToSectionForAttachDir("/nb/x"), "");
    EXPECT_TRUE(pell->isPathToAttach("/nb/S.pyldoc__files/x.png"));
    EXPECT_FALSE(pell->isPathToAttach("/nb/S.pyldoc__files/d/x.png"));
}

TEST(MWFormat, SharedInstancesAndManagerOrder) {
    EXPECT_EQ(MWOneNote::Format(), MWOneNote::Format());
    EXPECT_NE(MWOneNote::Format(), MWPellary::Format());
    EXPECT_EQ(MWOneNote::Format()->name(), "OneNote");
    EXPECT_EQ(MWPellary::Format()->name(), "Pellary");

    auto list = std::make_shared<std::vector<MWFormatPtr>>();
    MWFormatManager manager(list);
    ASSERT_EQ(list->size(), 2u);  // the caller's list itself is filled
    EXPECT_EQ((*list)[0], MWPellary::Format());
    EXPECT_EQ((*list)[1], MWOneNote::Format());
    MWFormatManager again(list);
    EXPECT_EQ(list->size(), 2u);

    EXPECT_EQ(manager.formatForFileAtPath("x.pyldoc"), MWPellary::Format());
    EXPECT_EQ(manager.formatForFileAtPath("x.one"), MWOneNote::Format());
    EXPECT_EQ(manager.formatForFileAtPath("x.txt"), MWOneNote::Format());
    EXPECT_TRUE(manager.isSectionAtPath("a.pyldoc"));
    EXPECT_TRUE(manager.isTOCAtPath("a.onetoc2"));
    EXPECT_FALSE(manager.isFileAtPath("a.txt"));
    EXPECT_EQ(MWPellary::formatForFileAtPath("S.pyldoc"), MWPellary::Format());
    EXPECT_EQ(MWPellary::formatForFileAtPath("S.one"), MWOneNote::Format());
}

TEST(MWFormat, NotebookFolders) {
    TestSupport::TempDir dir;
    touch(dir / "tocnb/Open Notebook.onetoc2");
    touch(dir / "secnb/A.one");
    touch(dir / "pellnb/T.pyltoc");
    touch(dir / "pellnb/S.pyldoc");
    std::filesystem::create_directories(dir / "empty");
    const auto p = [&](const char* name) { return (dir / name).string(); };
    const auto one = MWOneNote::Format();
    const std::vector<MWFormatPtr> onlyOne{one};

    EXPECT_TRUE(MWOneNote::isNotebookAtPath(p("tocnb"), onlyOne));
    EXPECT_FALSE(MWOneNote::isNotebookAtPath(p("secnb"), onlyOne));  // sections alone are no notebook here
    EXPECT_TRUE(one->traits()->isPathToNotebook(p("secnb")));        // but they are for the traits
    EXPECT_FALSE(one->traits()->isPathToNotebook(p("empty")));
    EXPECT_FALSE(one->traits()->isPathToNotebook(p("missing")));
    EXPECT_FALSE(MWOneNote::isNotebookAtPath(p("pellnb"), onlyOne));

    MWFormatManager manager(std::make_shared<std::vector<MWFormatPtr>>());
    EXPECT_TRUE(manager.isNotebookAtPath(p("pellnb")));
    EXPECT_EQ(manager.formatForNotebookAtPath(p("pellnb")), MWPellary::Format());
    EXPECT_EQ(manager.formatForNotebookAtPath(p("tocnb")), MWOneNote::Format());
    EXPECT_EQ(manager.formatForNotebookAtPath(p("empty")), MWOneNote::Format());
    EXPECT_EQ(MWPellary::formatForDirAtPath(p("pellnb")), MWPellary::Format());
    EXPECT_EQ(MWPellary::formatForDirAtPath(p("tocnb")), MWOneNote::Format());

    EXPECT_FALSE(MWOneNote::checkParentIsNotNotebook(p("tocnb/A.one")));
    EXPECT_TRUE(MWOneNote::checkParentIsNotNotebook(p("secnb/A.one")));
    touch(dir / "tocnb/Group/Sub/B.one");
    EXPECT_FALSE(MWOneNote::checkNoAncestorIsNotebook(p("tocnb/Group/Sub")));
    EXPECT_TRUE(MWOneNote::checkNoAncestorIsNotebook(p("secnb")));
    EXPECT_FALSE(MWOneNote::checkNoSubFolderIsNotebook(dir.path().string()));
    EXPECT_TRUE(MWOneNote::checkNoSubFolderIsNotebook(p("secnb")));
    touch(dir / "hidden/.cache/nb/X.onetoc2");
    EXPECT_TRUE(MWOneNote::checkNoSubFolderIsNotebook(p("hidden")));
}

TEST(MWFormat, WalkStrategies) {
    const auto one = std::static_pointer_cast<MWOneNoteStrategy>(MWOneNote::Format()->strategy());
    const auto pell = std::static_pointer_cast<MWPellaryStrategy>(MWPellary::Format()->strategy());
    EXPECT_EQ(one, MWOneNote::Format()->strategy());
    struct {
        bool isDir;
        const char* path;
        bool one, pell, pellSync;
    } cases[] = {
        {false, "/nb/S.one", true, false, false},
        {false, "/nb/S.pyldoc", false, true, true},
        {false, "/nb/readme.txt", false, false, false},
        {true, "/nb/Group", true, true, true},
        {true, "/nb/OneNote_RecycleBin", false, false, true},
        {true, "/nb/S.pyldoc__files", true, false, true},
        {false, "/nb/S.pyldoc__files/x.png", false, false, true},
        {true, "/nb/S.pyldoc__files/d", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(one->shouldProcessDir(c.isDir, c.path, false), c.one);
        EXPECT_EQ(pell->shouldProcessDir(c.isDir, c.path, false), c.pell);
        EXPECT_EQ(pell->shouldProcessDir(c.isDir, c.path, true), c.pellSync);
    }
}

TEST(MWFormat, RevisionCallbacksAreReadWhenCalled) {
    MWOneNoteTraits traits;
    EXPECT_FALSE(traits.onBeforWriteRevision());
    std::string seen;
    traits.setOnAfterWriteRevision([&](const std::string& path, const auto&) { seen = path; });
    traits.onAfterWriteRevision()("/nb/S.one", nullptr);
    EXPECT_EQ(seen, "/nb/S.one");
}

TEST(MWFormat, RevisionHooksOnlyInsideTheWatchedFolder) {
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir / "nb");
    const auto traits = std::make_shared<MWOneNoteTraits>();
    const auto watching = KRDirMonitoringFileManager::newWithMonitoredPath((dir / "nb").string());
    const auto inside = (dir / "nb" / "S.one").string();

    EXPECT_FALSE(traits->revisionHooksFor(inside, KRFileManager::Shared()));  // not a notebook's manager
    EXPECT_FALSE(traits->revisionHooksFor((dir / "nb2" / "S.one").string(), watching));  // a sibling folder
    EXPECT_FALSE(traits->revisionHooksFor((dir / "S.one").string(), watching));
    EXPECT_FALSE(traits->revisionHooksFor((dir / "nb").string(), watching));

    auto hooks = traits->revisionHooksFor(inside, watching);
    ASSERT_TRUE(hooks);
    hooks->before();  // no callback yet: nothing happens
    std::vector<std::string> calls;
    traits->setOnBeforWriteRevision(
        [&](const std::string& path, const std::shared_ptr<KRFileManager>& manager) {
            EXPECT_EQ(manager, watching);
            calls.push_back("before " + path);
        });
    traits->setOnAfterWriteRevision(
        [&](const std::string& path, const auto&) { calls.push_back("after " + path); });
    hooks->before();  // set after the hooks were made: still called
    hooks->after();
    EXPECT_EQ(calls, (std::vector<std::string>{"before " + inside, "after " + inside}));
}

TEST(MWFormat, OneNoteLinks) {
    struct {
        const char* url;
        const char* stripped;
    } cases[] = {
        {"onenote:https://h/x", "https://h/x"},
        {"onenote:///x/y", "x/y"},
        {"onenote://h/x", "h/x"},
        {"onenote:/x", "x"},
        {"https://h/x", "https://h/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(MWOneNoteLink::stripOneNoteURL(c.url), c.stripped) << c.url;
    EXPECT_TRUE(MWOneNoteLink::canOpenURL("onenote:https://h/x"));
    EXPECT_FALSE(MWOneNoteLink::canOpenURL("https://h/x"));
}

}  // namespace
