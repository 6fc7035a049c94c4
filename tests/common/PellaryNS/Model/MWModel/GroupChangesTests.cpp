// Changing section groups as wholes: creating, renaming, deleting, moving,
// copying and replacing group folders, the checks that refuse, and what is
// left when a step fails (nothing lost, files as they were).

#include <gtest/gtest.h>

#include <filesystem>

#include "OperationsTestSupport.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionRepair.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace ModelTest;
using namespace OpsTest;

namespace {

// The interop notebook: a group "TestingWithFileData" with one section, and
// sections of its own.
const char* kBook = "onenote/interop-testsuites/Resources";

std::shared_ptr<MWNotebook> openCopy(const std::shared_ptr<MWStore>& store, const TestSupport::TempDir& dir,
                                     fs::path* folder = nullptr) {
    const fs::path copy = copyFolder(TestSupport::fixture(kBook), dir.path());
    if (folder) *folder = copy;
    return store->openNotebookAtPath(copy.string());
}

std::vector<std::string> groupNames(const MWSectionGroup& group) {
    std::vector<std::string> out;
    for (const auto& g : group.sectionGroups()) out.push_back(g->name());
    return out;
}

std::string reopened(const fs::path& folder) {
    return dumpTree(*MWStore::create()->openNotebookAtPath(folder.string()));
}

}  // namespace

TEST(GroupChanges, NewGroupsAreNumberedFoldersWithTheirOwnTableOfContents) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {"A"});
    auto first = book->createSectionGroupSilently();
    EXPECT_EQ(first->name(), "New Section Group 1");
    book->createSectionGroupWithName("new section group 2");
    EXPECT_EQ(book->createSectionGroupSilently()->name(), "New Section Group 3");
    EXPECT_TRUE(fs::is_regular_file(dir / "Book" / "New Section Group 1" / "Open Notebook.onetoc2"));
    EXPECT_TRUE(MWReadFileHeader((dir / "Book" / "New Section Group 1" / "Open Notebook.onetoc2").string())
                    .guidAncestor.sameGuid(book->fileIdentityGuid()));
    // Groups first, in the model's order of names, then the sections.
    auto entries = groupNames(*book);
    entries.push_back("A.one");
    EXPECT_EQ(tocEntries(dir / "Book" / "Open Notebook.onetoc2"), entries);
    EXPECT_EQ(entries.size(), 4u);

    const struct {
        std::shared_ptr<MWSectionGroup> group;
        const char* name;
        const char* error;
    } cases[] = {
        {nullptr, "Fresh", ""},
        {nullptr, "NEW SECTION GROUP 1", "Name is already in use. Please choose a different one."},
        {first, "new section group 1", ""},
        {first, "New Section Group 3", "Name is already in use. Please choose a different one."},
        {nullptr, "x:y", "Section group name cannot contain ?*\\/:<>|&#"},
        {nullptr, ".hidden", "Section group name cannot begin/end with dot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = book->validateSectionGroup(c.group, c.name);
        EXPECT_EQ(error ? error->domain() : std::string(), c.error);
    }
    EXPECT_THROW(book->createSectionGroupWithName("New Section Group 1"), KRException);
    EXPECT_THROW(book->createSectionGroupWithName("../outside"), KRException);
    EXPECT_FALSE(fs::exists(dir / "outside"));

    // A group whose table of contents cannot be written is not left behind.
    const auto before = digestFolder(dir / "Book");
    {
        FailingTocWrites failing(dir / "Book");
        EXPECT_THROW(book->createSectionGroupWithName("Doomed"), KRException);
    }
    EXPECT_FALSE(fs::exists(dir / "Book" / "Doomed"));
    EXPECT_FALSE(book->findSectionGroupByShortName("Doomed"));
    EXPECT_EQ(digestWithoutStage(dir / "Book"), before);
}

TEST(GroupChanges, RenameMovesTheFolderOrPutsEverythingBack) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    fs::path folder;
    auto book = openCopy(store, dir, &folder);
    auto group = book->findSectionGroupByShortName("TestingWithFileData");
    ASSERT_TRUE(group);
    const std::string tree = dumpTree(*book);

    // The parent's table of contents refuses: folder, paths and name stay.
    const auto before = digestFolder(folder);
    {
        FailingTocWrites failing(folder);
        EXPECT_EQ(await([&](auto done) { group->renameSectionGroupTo("Renamed", done); }), false);
    }
    EXPECT_EQ(group->name(), "TestingWithFileData");
    EXPECT_EQ(group->sections()[0]->path(),
              (folder / "TestingWithFileData" / "testing section2.one").string());
    EXPECT_EQ(digestFolder(folder), before);
    EXPECT_EQ(dumpTree(*book), tree);

    EXPECT_EQ(await([&](auto done) { group->renameSectionGroupTo("Renamed", done); }), true);
    EXPECT_FALSE(fs::exists(folder / "TestingWithFileData"));
    EXPECT_EQ(group->path(), (folder / "Renamed").string());
    EXPECT_EQ(group->sections()[0]->path(), (folder / "Renamed" / "testing section2.one").string());
    EXPECT_TRUE(fs::exists(group->sections()[0]->path()));
    EXPECT_EQ(reopened(folder), dumpTree(*book));

    // Refused names change nothing.
    book->createSectionGroupWithName("Other");
    EXPECT_EQ(await([&](auto done) { group->renameSectionGroupTo("other", done); }), false);
    EXPECT_EQ(await([&](auto done) { group->renameSectionGroupTo("a/b", done); }), false);
    EXPECT_EQ(group->name(), "Renamed");
}

TEST(GroupChanges, DeleteGoesToTheTrashOrKeepsTheGroup) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {"A"});
    auto keep = book->createSectionGroupWithName("Keep");
    auto gone = book->createSectionGroupWithName("Gone");
    gone->createSectionWithName("Inside", 0);

    fs::create_directories(dir / "blocked");
    TestSupport::writeFile(dir / "blocked" / "Trash", {'x'});
    {
        PrivateTrash blocked(dir / "blocked");
        const auto before = digestFolder(dir / "Book");
        MWAlerts::clear();
        EXPECT_EQ(await([&](auto done) { book->deleteSectionGroup(gone, done); }), false);
        EXPECT_EQ(groupNames(*book), (std::vector<std::string>{"Gone", "Keep"}));
        EXPECT_EQ(digestFolder(dir / "Book"), before);
        EXPECT_FALSE(gone->sections()[0]->isPendingDelete());
        EXPECT_EQ(MWAlerts::shown().size(), 1u);
    }
    PrivateTrash trash(dir / "data");
    EXPECT_EQ(await([&](auto done) { book->deleteSectionGroup(gone, done); }), true);
    EXPECT_TRUE(fs::exists(dir / "data" / "Trash" / "files" / "Gone" / "Inside.one"));
    EXPECT_EQ(groupNames(*book), (std::vector<std::string>{"Keep"}));
    EXPECT_EQ(tocEntries(dir / "Book" / "Open Notebook.onetoc2"),
              (std::vector<std::string>{"Keep", "A.one"}));
    EXPECT_EQ(await([&](auto done) { book->deleteSectionGroup(nullptr, done); }), false);
    // Only a group's own children: a grandchild is not the notebook's to delete.
    auto deep = keep->createSectionGroupWithName("Deep");
    EXPECT_EQ(await([&](auto done) { book->deleteSectionGroup(deep, done); }), false);
    EXPECT_TRUE(fs::exists(dir / "Book" / "Keep" / "Deep"));
}

TEST(GroupChanges, MoveTakesTheFolderIntoItsNewParent) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    fs::path folder;
    auto book = openCopy(store, dir, &folder);
    auto group = book->findSectionGroupByShortName("TestingWithFileData");
    auto holder = book->createSectionGroupWithName("Holder");

    // Refusals: into itself, into its own child, and nothing to do.
    auto inner = group->createSectionGroupWithName("Inner");
    EXPECT_EQ(await([&](auto done) { group->moveSectionGroup(group, false, done); }), false);
    EXPECT_EQ(await([&](auto done) { inner->moveSectionGroup(group, false, done); }), false);
    EXPECT_EQ(await([&](auto done) { book->moveSectionGroup(group, false, done); }), true);
    EXPECT_TRUE(fs::exists(folder / "TestingWithFileData" / "Inner"));

    const KRUUID guid = group->fileIdentityGuid();
    EXPECT_EQ(await([&](auto done) { holder->moveSectionGroup(group, false, done); }), true);
    EXPECT_FALSE(fs::exists(folder / "TestingWithFileData"));
    EXPECT_TRUE(fs::exists(folder / "Holder" / "TestingWithFileData" / "testing section2.one"));
    EXPECT_EQ(groupNames(*book), (std::vector<std::string>{"Holder"}));
    auto moved = holder->findSectionGroupByShortName("TestingWithFileData");
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->fileIdentityGuid().sameGuid(guid));
    EXPECT_TRUE(
        MWReadFileHeader((folder / "Holder" / "TestingWithFileData" / "Open Notebook.onetoc2").string())
            .guidAncestor.sameGuid(holder->fileIdentityGuid()));
    EXPECT_EQ(reopened(folder), dumpTree(*book));

    // Into another notebook, and back under a keep-both name.
    auto other = makeBook(store, dir / "Other", {"O"});
    EXPECT_EQ(await([&](auto done) { other->moveSectionGroup(moved, false, done); }), true);
    EXPECT_TRUE(fs::exists(dir / "Other" / "TestingWithFileData" / "Inner"));
    EXPECT_TRUE(holder->sectionGroups().empty());
    auto there = other->findSectionGroupByShortName("TestingWithFileData");
    std::shared_ptr<MWSectionGroup> kept;
    EXPECT_EQ(await([&](auto done) {
                  other->moveSectionGroupAndKeepBoth(there, false, [&, done](bool ok, auto g) {
                      kept = g;
                      done(ok);
                  });
              }),
              true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name(), "TestingWithFileData copy");
    EXPECT_EQ(reopened(dir / "Other"), dumpTree(*other));
}

TEST(GroupChanges, FailedMoveLeavesBothSidesAsTheyWere) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    fs::path folder;
    auto book = openCopy(store, dir, &folder);
    auto other = makeBook(store, dir / "Other", {"O"});
    const auto bookBefore = digestFolder(folder);
    const auto otherBefore = digestFolder(dir / "Other");
    const std::string bookTree = dumpTree(*book);
    const std::string otherTree = dumpTree(*other);
    for (const auto& failing : {dir / "Other", folder}) {
        SCOPED_TRACE(failing.string());
        auto group = book->findSectionGroupByShortName("TestingWithFileData");
        ASSERT_TRUE(group);
        MWAlerts::clear();
        {
            FailingTocWrites refuse(failing);
            EXPECT_EQ(await([&](auto done) { other->moveSectionGroup(group, false, done); }), false);
        }
        EXPECT_EQ(dumpTree(*book), bookTree);
        EXPECT_EQ(dumpTree(*other), otherTree);
        EXPECT_EQ(digestFolder(folder), bookBefore);
        EXPECT_EQ(digestWithoutStage(dir / "Other"), otherBefore);
        ASSERT_EQ(MWAlerts::shown().size(), 1u);
        EXPECT_EQ(MWAlerts::shown()[0].title, "Unable to move section group.");
    }
}

TEST(GroupChanges, CopyGivesEveryFileNewIdentitiesAndKeepsTheOrder) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto source = makeBook(store, dir / "Source", {});
    auto group = source->createSectionGroupWithName("Group");
    for (const char* name : {"Zeta", "Alpha", "Mid"}) group->createSectionWithName(name, 0);
    auto child = group->createSectionGroupWithName("Child");
    child->createSectionWithName("Deep", 0);
    auto target = makeBook(store, dir / "Target", {"T"});
    const auto sourceBefore = digestFolder(dir / "Source");

    EXPECT_EQ(await([&](auto done) { target->copySectionGroup(group, false, done); }), true);
    EXPECT_EQ(digestFolder(dir / "Source"), sourceBefore);
    auto copy = target->findSectionGroupByShortName("Group");
    ASSERT_TRUE(copy);
    EXPECT_EQ(names(copy->sections()), (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
    EXPECT_FALSE(copy->fileIdentityGuid().sameGuid(group->fileIdentityGuid()));
    const auto copiedToc = MWReadFileHeader((dir / "Target" / "Group" / "Open Notebook.onetoc2").string());
    EXPECT_TRUE(copiedToc.guidAncestor.sameGuid(target->fileIdentityGuid()));
    for (const auto& section : copy->sections()) {
        SCOPED_TRACE(section->name());
        EXPECT_FALSE(group->findSectionByShortName(section->name())
                         ->fileIdentityGuid()
                         .sameGuid(section->fileIdentityGuid()));
        EXPECT_TRUE(MWReadFileHeader(section->path()).guidAncestor.sameGuid(copiedToc.guidFile));
    }
    auto deep = copy->findSectionGroupByShortName("Child");
    ASSERT_TRUE(deep);
    ASSERT_EQ(deep->sections().size(), 1u);
    EXPECT_TRUE(
        MWReadFileHeader(deep->sections()[0]->path())
            .guidAncestor.sameGuid(
                MWReadFileHeader((dir / "Target" / "Group" / "Child" / "Open Notebook.onetoc2").string())
                    .guidFile));
    EXPECT_FALSE(fs::exists(dir / "Target" / MWSectionGroup::kStageFolder));
    EXPECT_EQ(reopened(dir / "Target"), dumpTree(*target));

    // Keep both, and a copy that cannot be entered leaves nothing behind.
    std::shared_ptr<MWSectionGroup> second;
    EXPECT_EQ(await([&](auto done) {
                  target->copySectionGroupAndKeepBoth(group, false, [&, done](bool ok, auto g) {
                      second = g;
                      done(ok);
                  });
              }),
              true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name(), "Group copy");
    const auto targetBefore = digestFolder(dir / "Target");
    {
        FailingTocWrites failing(dir / "Target");
        EXPECT_EQ(
            await([&](auto done) { target->copySectionGroup(group, std::string("Third"), false, done); }),
            false);
    }
    EXPECT_EQ(digestWithoutStage(dir / "Target"), targetBefore);
    EXPECT_FALSE(fs::exists(dir / "Target" / "Third"));
    EXPECT_EQ(groupNames(*target), (std::vector<std::string>{"Group", "Group copy"}));
}

TEST(GroupChanges, ReplaceChecksBeforeTheNamesakeGoes) {
    TestSupport::TempDir dir;
    PrivateTrash trash(dir / "data");
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {});
    auto parent = book->createSectionGroupWithName("Parent");
    auto child = parent->createSectionGroupWithName("Parent");
    child->createSectionWithName("Inside", 0);

    // Replacing into its own parent (or above) is refused, and the group of
    // that name stays where it is.
    MWAlerts::clear();
    const auto before = digestFolder(dir / "Book");
    EXPECT_EQ(await([&](auto done) { book->moveSectionGroupAndReplace(child, false, done); }), false);
    EXPECT_EQ(await([&](auto done) { parent->copySectionGroupAndReplace(child, false, done); }), false);
    EXPECT_EQ(digestFolder(dir / "Book"), before);
    EXPECT_EQ(groupNames(*book), (std::vector<std::string>{"Parent"}));
    ASSERT_EQ(MWAlerts::shown().size(), 2u);
    EXPECT_EQ(MWAlerts::shown()[0].message,
              "Operation not permitted: You cannot replace the parent. Choose another destination.");

    // Elsewhere the namesake goes to the Trash and the group takes its place.
    auto other = makeBook(store, dir / "Other", {});
    other->createSectionGroupWithName("Parent")->createSectionWithName("Old", 0);
    EXPECT_EQ(await([&](auto done) { other->copySectionGroupAndReplace(child, false, done); }), true);
    EXPECT_TRUE(fs::exists(dir / "data" / "Trash" / "files" / "Parent" / "Old.one"));
    EXPECT_TRUE(fs::exists(dir / "Other" / "Parent" / "Inside.one"));
    EXPECT_FALSE(fs::exists(dir / "Other" / "Parent" / "Old.one"));
    EXPECT_EQ(reopened(dir / "Other"), dumpTree(*other));
}

TEST(GroupChanges, LeftoversOfAnInterruptedCopyAreClearedAtOpen) {
    TestSupport::TempDir dir;
    fs::path folder;
    {
        auto store = MWStore::create();
        openCopy(store, dir, &folder);
    }
    const std::string tree = reopened(folder);
    const auto before = digestFolder(folder);
    const fs::path leftover = folder / MWSectionGroup::kStageFolder / "CopyingSgSRC-1" / "Half" / "A.one";
    fs::create_directories(leftover.parent_path());
    TestSupport::writeFile(leftover, {'h', 'a', 'l', 'f'});
    EXPECT_EQ(reopened(folder), tree);  // never read as a group
    EXPECT_FALSE(fs::exists(folder / MWSectionGroup::kStageFolder));
    EXPECT_EQ(digestFolder(folder), before);
}

TEST(GroupChanges, RealGroupCopiesIntoAnotherNotebook) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    fs::path folder;
    auto book = openCopy(store, dir, &folder);
    auto group = book->findSectionGroupByShortName("TestingWithFileData");
    auto other = makeBook(store, dir / "Other", {"O"});
    const auto before = digestFolder(folder);
    EXPECT_EQ(await([&](auto done) { other->copySectionGroup(group, false, done); }), true);
    EXPECT_EQ(digestFolder(folder), before);
    auto copy = other->findSectionGroupByShortName("TestingWithFileData");
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->sections().size(), 1u);
    const auto section = copy->sections()[0];
    EXPECT_EQ(section->fileName(), "testing section2.one");
    EXPECT_FALSE(section->fileIdentityGuid().sameGuid(group->sections()[0]->fileIdentityGuid()));
    Korvanth::MSONE::Facade facade(UtilsNS::copyXX(section->path()), nullptr);
    EXPECT_TRUE(facade.GetSectionData(nullptr));
    EXPECT_TRUE(Korvanth::MSONE::validate(*Korvanth::MSONE::stream_inp(facade)));
    EXPECT_EQ(reopened(dir / "Other"), dumpTree(*other));
}

TEST(GroupChanges, GroupWithALockedSectionIsNotCopied) {
    TestSupport::TempDir dir;
    auto store = MWStore::create();
    auto book = makeBook(store, dir / "Book", {});
    auto group = book->createSectionGroupWithName("Safe");
    fs::copy_file(TestSupport::fixture("onenote/aspose-note-net/Pages/Aspose.one"),
                  dir / "Book" / "Safe" / "Pages.one");
    fs::permissions(dir / "Book" / "Safe" / "Pages.one", fs::perms::owner_write, fs::perm_options::add);
    store->performAndWait([&] { group->addSectionAtPath((dir / "Book" / "Safe" / "Pages.one").string()); });
    auto section = group->findSectionByShortName("Pages");
    ASSERT_TRUE(section);
    section->readCPP();
    ASSERT_TRUE(section->setPassword(std::string("pw")));
    section->lock();
    ASSERT_TRUE(section->isLocked());

    // Locked: the copy is refused before anything is written, with its
    // reason, and so is a copy that would replace a namesake.
    auto other = makeBook(store, dir / "Other", {"Kept"});
    MWAlerts::clear();
    const auto before = digestFolder(dir / "Other");
    EXPECT_EQ(await([&](auto done) { other->copySectionGroup(group, false, done); }), false);
    EXPECT_EQ(await([&](auto done) { other->copySectionGroupAndReplace(group, false, done); }), false);
    EXPECT_EQ(digestFolder(dir / "Other"), before);
    EXPECT_TRUE(other->sectionGroups().empty());
    ASSERT_EQ(MWAlerts::shown().size(), 2u);
    EXPECT_EQ(MWAlerts::shown()[0].message,
              "Operation not permitted: cannot copy locked section. Unlock all protected sections in section "
              "group you copy and try again.");

    // Unlocked, it is copied; the copy is still protected by the same
    // password.
    ASSERT_TRUE(section->unlock("pw"));
    EXPECT_EQ(await([&](auto done) { other->copySectionGroup(group, false, done); }), true);
    ASSERT_EQ(other->sectionGroups().size(), 1u);
    ASSERT_EQ(other->sectionGroups()[0]->sections().size(), 1u);
    auto copy = MWStore::create()->openNotebookAtPath((dir / "Other").string());
    auto copied = copy->sectionGroups().at(0)->sections().at(0);
    copied->readCPP();
    EXPECT_TRUE(copied->isLocked());
    EXPECT_TRUE(copied->unlock("pw"));
    EXPECT_EQ(copied->pages().size(), section->pages().size());

    // A locked group still moves: its files go as they are.
    section->lock();
    const auto file = TestSupport::readFile(dir / "Book" / "Safe" / "Pages.one");
    auto third = makeBook(store, dir / "Third", {});
    EXPECT_EQ(await([&](auto done) { third->moveSectionGroup(group, false, done); }), true);
    EXPECT_EQ(TestSupport::readFile(dir / "Third" / "Safe" / "Pages.one"), file);
}
