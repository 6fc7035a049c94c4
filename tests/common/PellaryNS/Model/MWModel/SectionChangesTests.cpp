// Changing the sections of a group: names, renames, deletes, order, moves and
// copies, and what is left when a step fails (nothing lost, files as they
// were).

#include <gtest/gtest.h>

#include <filesystem>

#include "OperationsTestSupport.h"
#include "common/PellaryNS/Export+Import/Export/MWFormatFileManager.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/UtilsNS/MWPathConst.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace ModelTest;
using namespace OpsTest;

namespace {

std::shared_ptr<MWSection> named(const std::shared_ptr<MWSectionGroup>& group, const std::string& name) {
    return group->findSectionByShortName(name);
}

const char* kRealSection = "onenote/interop-testsuites/Resources/OneWithFileData.one";

}  // namespace

TEST(SectionChanges, NamesAreCheckedAgainstTheRulesAndTheSiblings) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {"Alpha", "Beta"});
    const auto alpha = named(book, "Alpha");
    const struct {
        std::shared_ptr<MWSection> section;
        const char* name;
        const char* error;  // "" when accepted
    } cases[] = {
        {nullptr, "Gamma", ""},
        {nullptr, "beta", "Name is already in use. Please choose a different one."},
        {alpha, "BETA", "Name is already in use. Please choose a different one."},
        {alpha, "alpha", ""},  // its own name in other letters
        {nullptr, "a/b", "Section name cannot contain ?*\\/:<>|&#"},
        {nullptr, "", "Section name shouldn't be empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = book->validateSection(c.section, c.name);
        EXPECT_EQ(error ? error->domain() : std::string(), c.error);
    }
}

TEST(SectionChanges, RenameMovesTheFileAndKeepsItsIdentity) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {"Alpha", "Beta"});
    auto alpha = named(book, "Alpha");
    const KRUUID guid = alpha->fileIdentityGuid();

    alpha->setName("Renamed");
    EXPECT_EQ(await([&](auto done) { book->updateSection(alpha, done); }), true);
    EXPECT_FALSE(fs::exists(dir / "Book" / "Alpha.one"));
    EXPECT_EQ(alpha->path(), (dir / "Book" / "Renamed.one").string());
    EXPECT_TRUE(MWReadFileHeader(alpha->path()).guidFile.sameGuid(guid));
    EXPECT_EQ(tocEntries(dir / "Book" / "Open Notebook.onetoc2"),
              (std::vector<std::string>{"Renamed.one", "Beta.one"}));

    // Only the letter case changes: the same file takes the new name.
    alpha->setName("RENAMED");
    EXPECT_EQ(await([&](auto done) { book->updateSection(alpha, done); }), true);
    EXPECT_TRUE(fs::exists(dir / "Book" / "RENAMED.one"));
    EXPECT_FALSE(fs::exists(dir / "Book" / "Renamed.one"));

    // The name of a sibling is refused, and the section keeps its own.
    const auto before = digestFolder(dir / "Book");
    alpha->setName("beta");
    EXPECT_EQ(await([&](auto done) { book->updateSection(alpha, done); }), false);
    EXPECT_EQ(alpha->name(), "RENAMED");
    EXPECT_EQ(digestFolder(dir / "Book"), before);

    EXPECT_EQ(dumpTree(*MWStore::create()->openNotebookAtPath((dir / "Book").string())),
              "[S] RENAMED.one (1)\n[S] Beta.one (2)\n");
}

TEST(SectionChanges, FailedRenamePutsFileAndModelBack) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {"Alpha", "Beta"});
    auto alpha = named(book, "Alpha");
    const auto before = digestFolder(dir / "Book");
    MWAlerts::clear();
    {
        FailingTocWrites failing(dir / "Book");
        alpha->setName("Renamed");
        EXPECT_EQ(await([&](auto done) { book->updateSection(alpha, done); }), false);
    }
    EXPECT_EQ(alpha->name(), "Alpha");
    EXPECT_EQ(alpha->path(), (dir / "Book" / "Alpha.one").string());
    EXPECT_EQ(digestFolder(dir / "Book"), before);
    ASSERT_FALSE(MWAlerts::shown().empty());
    EXPECT_NE(MWAlerts::shown().back().message.find("refused by the test"), std::string::npos);
    // Nothing is left half done: the next rename works.
    alpha->setName("Renamed");
    EXPECT_EQ(await([&](auto done) { book->updateSection(alpha, done); }), true);
    EXPECT_TRUE(fs::exists(dir / "Book" / "Renamed.one"));
}

TEST(SectionChanges, DeleteGoesToTheTrashOrKeepsTheSection) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {"Alpha", "Beta", "Gamma"});

    {
        PrivateTrash trash(dir / "data");
        EXPECT_EQ(await([&](auto done) { book->deleteSection(named(book, "Alpha"), done); }), true);
        EXPECT_TRUE(fs::exists(dir / "data" / "Trash" / "files" / "Alpha.one"));
        EXPECT_TRUE(fs::exists(dir / "data" / "Trash" / "info" / "Alpha.one.trashinfo"));
    }
    EXPECT_EQ(names(book->sections()), (std::vector<std::string>{"Beta", "Gamma"}));
    EXPECT_EQ(tocEntries(dir / "Book" / "Open Notebook.onetoc2"),
              (std::vector<std::string>{"Beta.one", "Gamma.one"}));

    // A Trash that cannot be made: the failure is reported and nothing is
    // deleted, unless the user agrees to delete for good.
    fs::create_directories(dir / "blocked");
    TestSupport::writeFile(dir / "blocked" / "Trash", {'x'});  // a file where the folder should be
    PrivateTrash blocked(dir / "blocked");
    const auto before = digestFolder(dir / "Book");
    MWAlerts::clear();
    auto beta = named(book, "Beta");
    EXPECT_EQ(await([&](auto done) { book->deleteSection(beta, done); }), false);
    EXPECT_EQ(names(book->sections()), (std::vector<std::string>{"Beta", "Gamma"}));
    EXPECT_FALSE(beta->isPendingDelete());
    EXPECT_EQ(digestFolder(dir / "Book"), before);
    ASSERT_EQ(MWAlerts::shown().size(), 1u);
    EXPECT_NE(MWAlerts::shown()[0].message.find("was not deleted"), std::string::npos);

    std::vector<std::string> asked;
    MWSectionGroup::setConfirmHandler([&](const std::string& question) {
        asked.push_back(question);
        return true;
    });
    EXPECT_EQ(await([&](auto done) { book->deleteSection(beta, done); }), true);
    MWSectionGroup::setConfirmHandler(nullptr);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "Book" / "Beta.one"));
    EXPECT_EQ(names(book->sections()), (std::vector<std::string>{"Gamma"}));
}

TEST(SectionChanges, ReorderPutsTheSectionAfterAnother) {
    struct Case {
        const char* moving;
        const char* after;  // "" for the front
        std::vector<std::string> order;
        bool changed;
    };
    const Case cases[] = {
        {"A", "C", {"B", "C", "A", "D"}, true},  {"A", "D", {"B", "C", "D", "A"}, true},
        {"D", "", {"D", "A", "B", "C"}, true},   {"C", "A", {"A", "C", "B", "D"}, true},
        {"B", "A", {"A", "B", "C", "D"}, false},  // already there
        {"B", "B", {"A", "B", "C", "D"}, false},  // after itself
        {"A", "", {"A", "B", "C", "D"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.moving) + " after " + c.after);
        TestSupport::TempDir dir;
        auto store = MWStore::create();
        auto book = makeBook(store, dir / "Book", {"A", "B", "C", "D"});
        NotificationsController::clear();
        auto after = *c.after ? named(book, c.after) : nullptr;
        EXPECT_EQ(await([&](auto done) { book->moveSection(named(book, c.moving), after, false, done); }),
                  c.changed);
        store->performAndWait([] {});  // the notification follows the completion
        EXPECT_EQ(names(book->sections()), c.order);
        std::vector<std::string> files;
        for (const auto& n : c.order) files.push_back(n + ".one");
        EXPECT_EQ(tocEntries(dir / "Book" / "Open Notebook.onetoc2"), files);
        EXPECT_EQ(NotificationsController::shown().size(), c.changed ? 1u : 0u);
    }

    // By index: the second index is the final place.
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {"A", "B", "C", "D"});
    EXPECT_EQ(await([&](auto done) { book->reorderSectionFrom(0, 2, done); }), true);
    EXPECT_EQ(names(book->sections()), (std::vector<std::string>{"B", "C", "A", "D"}));
    MWAlerts::clear();
    EXPECT_EQ(await([&](auto done) { book->reorderSectionFrom(0, 9, done); }), false);
    EXPECT_EQ(names(book->sections()), (std::vector<std::string>{"B", "C", "A", "D"}));
    EXPECT_EQ(MWAlerts::shown().size(), 1u);

    // A table of contents that cannot take the new order keeps the old one
    // in the model too.
    {
        FailingTocWrites failing(dir / "Book");
        EXPECT_EQ(await([&](auto done) { book->moveSection(named(book, "D"), nullptr, false, done); }),
                  false);
    }
    EXPECT_EQ(names(book->sections()), (std::vector<std::string>{"B", "C", "A", "D"}));
    EXPECT_EQ(dumpTree(*MWStore::create()->openNotebookAtPath((dir / "Book").string())), dumpTree(*book));
}

TEST(SectionChanges, MoveToAnotherNotebookTakesTheFileAlong) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto source = makeBook(store, dir / "Source", {"A", "B"});
    auto target = makeBook(store, dir / "Target", {"X", "Y"});
    auto a = named(source, "A");
    const KRUUID guid = a->fileIdentityGuid();
    const std::string link = a->hyperlinkEntityGuidStr();
    NotificationsController::clear();

    EXPECT_EQ(await([&](auto done) { target->moveSection(a, named(target, "X"), false, done); }), true);
    // A moved section is the same section: links to it keep working.
    EXPECT_EQ(named(target, "A")->hyperlinkEntityGuidStr(), link);
    EXPECT_FALSE(fs::exists(dir / "Source" / "A.one"));
    EXPECT_EQ(names(source->sections()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(names(target->sections()), (std::vector<std::string>{"X", "A", "Y"}));
    EXPECT_EQ(tocEntries(dir / "Source" / "Open Notebook.onetoc2"), (std::vector<std::string>{"B.one"}));
    EXPECT_EQ(tocEntries(dir / "Target" / "Open Notebook.onetoc2"),
              (std::vector<std::string>{"X.one", "A.one", "Y.one"}));
    // Same file, now linked to the table of contents of its new group.
    const auto header = MWReadFileHeader((dir / "Target" / "A.one").string());
    EXPECT_TRUE(header.guidFile.sameGuid(guid));
    EXPECT_TRUE(header.guidAncestor.sameGuid(target->fileIdentityGuid()));
    store->performAndWait([] {});
    EXPECT_EQ(NotificationsController::shown(), (std::vector<std::string>{"Move operation successful"}));

    // Into a group of the same notebook, under a new name (keep both).
    auto group = target->createSectionGroupWithName("Group");
    group->createSectionWithName("A", 0);
    std::shared_ptr<MWSection> moved;
    EXPECT_EQ(await([&](auto done) {
                  group->moveSectionAndKeepBoth(named(target, "A"), false, [&, done](bool ok, auto section) {
                      moved = section;
                      done(ok);
                  });
              }),
              true);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->name(), "A copy");
    EXPECT_TRUE(fs::exists(dir / "Target" / "Group" / "A copy.one"));
    EXPECT_EQ(dumpTree(*MWStore::create()->openNotebookAtPath((dir / "Target").string())), dumpTree(*target));

    // A file of that name already there is never overwritten.
    MWAlerts::clear();
    const auto before = digestFolder(dir / "Target");
    EXPECT_EQ(await([&](auto done) {
                  group->moveSection(named(target, "X"), std::string("A"), nullptr, false, done);
              }),
              false);
    EXPECT_EQ(digestFolder(dir / "Target"), before);
    ASSERT_EQ(MWAlerts::shown().size(), 1u);
    EXPECT_EQ(MWAlerts::shown()[0].title, "Unable to move section.");
}

TEST(SectionChanges, FailedMoveLeavesBothNotebooksAsTheyWere) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto source = makeBook(store, dir / "Source", {"A", "B"});
    auto target = makeBook(store, dir / "Target", {"X"});
    const auto sourceBefore = digestFolder(dir / "Source");
    const auto targetBefore = digestFolder(dir / "Target");
    const std::string sourceTree = dumpTree(*source);
    const std::string targetTree = dumpTree(*target);
    for (const auto& failingFolder : {dir / "Target", dir / "Source"}) {
        SCOPED_TRACE(failingFolder.string());
        auto a = named(source, "A");
        FailingTocWrites failing(failingFolder);
        EXPECT_EQ(await([&](auto done) { target->moveSection(a, nullptr, false, done); }), false);
        EXPECT_EQ(dumpTree(*source), sourceTree);
        EXPECT_EQ(dumpTree(*target), targetTree);
        EXPECT_FALSE(a->isPendingDelete());
        EXPECT_EQ(digestFolder(dir / "Source"), sourceBefore);
        EXPECT_EQ(digestFolder(dir / "Target"), targetBefore);
    }
    // And the move still works afterwards.
    EXPECT_EQ(await([&](auto done) { target->moveSection(named(source, "A"), nullptr, false, done); }), true);
    EXPECT_EQ(names(target->sections()), (std::vector<std::string>{"A", "X"}));
}

TEST(SectionChanges, CopyHasNewIdentitiesAndLeavesTheSourceAlone) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    fs::create_directories(dir / "Source");
    fs::copy_file(TestSupport::fixture(kRealSection), dir / "Source" / "Real.one");
    fs::permissions(dir / "Source" / "Real.one", fs::perms::owner_write, fs::perm_options::add);
    auto source = store->openNotebookAtPath((dir / "Source").string());
    auto target = makeBook(store, dir / "Target", {"X"});
    auto real = named(source, "Real");
    ASSERT_TRUE(real);
    const auto sourceBefore = digestFolder(dir / "Source");

    std::shared_ptr<MWSection> copy;
    EXPECT_EQ(await([&](auto done) {
                  target->copySection(real, nullptr, false, [&, done](bool ok, auto section) {
                      copy = section;
                      done(ok);
                  });
              }),
              true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->path(), (dir / "Target" / "Real.one").string());
    EXPECT_EQ(names(target->sections()), (std::vector<std::string>{"Real", "X"}));
    EXPECT_EQ(digestFolder(dir / "Source"), sourceBefore);
    const auto was = MWReadFileHeader(real->path());
    const auto is = MWReadFileHeader(copy->path());
    EXPECT_FALSE(is.guidFile.sameGuid(was.guidFile));
    EXPECT_TRUE(is.guidFile.sameGuid(copy->fileIdentityGuid()));
    EXPECT_TRUE(is.guidAncestor.sameGuid(target->fileIdentityGuid()));
    // A whole, consistent section, readable as one.
    Korvanth::MSONE::Facade copied(UtilsNS::copyXX(copy->path()), nullptr);
    EXPECT_TRUE(copied.GetSectionData(nullptr));
    EXPECT_TRUE(Korvanth::MSONE::validate(*Korvanth::MSONE::stream_inp(copied)));
    EXPECT_FALSE(fs::exists(dir / "Target" / MWSectionGroup::kStageFolder) &&
                 !fs::is_empty(dir / "Target" / MWSectionGroup::kStageFolder));

    // Keep both: the second copy is "Real copy".
    std::shared_ptr<MWSection> second;
    EXPECT_EQ(await([&](auto done) {
                  target->copySectionAndKeepBoth(real, false, [&, done](bool ok, auto section) {
                      second = section;
                      done(ok);
                  });
              }),
              true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name(), "Real copy");

    // A failing table of contents: the copy does not stay behind.
    const auto targetBefore = digestWithoutStage(dir / "Target");
    {
        FailingTocWrites failing(dir / "Target");
        EXPECT_EQ(
            await([&](auto done) { target->copySection(real, std::string("Third"), nullptr, false, done); }),
            false);
    }
    EXPECT_EQ(digestWithoutStage(dir / "Target"), targetBefore);
    EXPECT_EQ(names(target->sections()), (std::vector<std::string>{"Real", "X", "Real copy"}));
}

TEST(SectionChanges, CloudFolderDeletesOnlyAfterAYes) {
    TestSupport::TempDir dir;
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", (dir / "home").c_str(), 1);
    MWPathConst::resetForTesting();
    PrivateTrash trash(dir / "data");
    {
        auto store = MWStore::create();
        const fs::path folder = dir / "home" / "Library" / "CloudStorage" / "Drive" / "Book";
        auto book = makeBook(store, folder, {"A", "B"});
        ASSERT_TRUE(MWPathConst::isCloudStorage(folder.string()));

        // No one to ask: the file stays, and so does the section.
        MWAlerts::clear();
        EXPECT_EQ(await([&](auto done) { book->deleteSection(named(book, "A"), done); }), false);
        EXPECT_TRUE(fs::exists(folder / "A.one"));
        EXPECT_EQ(names(book->sections()), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(MWAlerts::shown().size(), 1u);

        std::vector<std::string> asked;
        MWSectionGroup::setConfirmHandler([&](const std::string& question) {
            asked.push_back(question);
            return true;
        });
        EXPECT_EQ(await([&](auto done) { book->deleteSection(named(book, "A"), done); }), true);
        MWSectionGroup::setConfirmHandler(nullptr);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find("Delete it permanently?"), std::string::npos);
        EXPECT_FALSE(fs::exists(folder / "A.one"));
        EXPECT_FALSE(fs::exists(dir / "data" / "Trash" / "files" / "A.one"));
        EXPECT_EQ(names(book->sections()), (std::vector<std::string>{"B"}));
    }
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    MWPathConst::resetForTesting();
}

TEST(SectionChanges, RenameMadeOutsideIsTakenIn) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {"A", "B"});
    auto a = named(book, "A");
    fs::rename(dir / "Book" / "A.one", dir / "Book" / "Outside.one");
    a->setName("Outside");
    book->renameSectionInModel(a);
    EXPECT_EQ(a->path(), (dir / "Book" / "Outside.one").string());
    EXPECT_EQ(tocEntries(dir / "Book" / "Open Notebook.onetoc2"),
              (std::vector<std::string>{"Outside.one", "B.one"}));
    EXPECT_EQ(dumpTree(*MWStore::create()->openNotebookAtPath((dir / "Book").string())), dumpTree(*book));
}

TEST(SectionChanges, MoveIntoTheOtherFormatLosesNothingWhenItCannotFinish) {
    TestSupport::TempDir dir;
    // A notebook folder of the product container, seeded with one converted
    // real section.
    fs::create_directories(dir / "Native");
    std::error_code error;
    auto seed = MWFormatFileManager::newWithSource_AndTarget(KRFileManager::Shared(), MWOneNote::Format(),
                                                             KRFileManager::Shared(), MWPellary::Format());
    ASSERT_TRUE(seed->copyItemAtPath_toPath(TestSupport::fixture(kRealSection).string(),
                                            (dir / "Native" / "Seed.pyldoc").string(), error));
    auto store = MWStore::create();
    auto native = store->openNotebookAtPath((dir / "Native").string());
    ASSERT_EQ(native->format(), MWPellary::Format());
    auto source = makeBook(store, dir / "Source", {"A", "B"});
    const auto sourceBefore = digestFolder(dir / "Source");
    const auto nativeBefore = digestWithoutStage(dir / "Native");
    const std::string nativeTree = dumpTree(*native);

    // The file is converted on the way, but this model cannot enter it in
    // the container's table of contents: the move is undone whole.
    MWAlerts::clear();
    EXPECT_EQ(await([&](auto done) { native->moveSection(named(source, "A"), nullptr, false, done); }),
              false);
    EXPECT_EQ(digestFolder(dir / "Source"), sourceBefore);
    EXPECT_EQ(digestWithoutStage(dir / "Native"), nativeBefore);
    EXPECT_EQ(names(source->sections()), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(named(source, "A")->isPendingDelete());
    EXPECT_EQ(dumpTree(*native), nativeTree);
    ASSERT_EQ(MWAlerts::shown().size(), 1u);
    EXPECT_EQ(MWAlerts::shown()[0].title, "Unable to move section.");

    // Copies between the formats are refused with the format alert.
    MWAlerts::clear();
    EXPECT_EQ(await([&](auto done) {
                  native->copySection(named(source, "B"), std::nullopt, nullptr, false, done);
              }),
              false);
    EXPECT_EQ(MWAlerts::shown().size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "Source" / "B.one"));
}
