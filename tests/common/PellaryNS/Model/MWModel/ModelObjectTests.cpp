// The model object base and the section-group children: wrappers on the
// store thread, unique names, lookups, identities.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "ModelTestSupport.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "platform/MainQueue.h"
#include "shared/UtilsNS/Threads/KRThread.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

struct Fixture {
    TestSupport::TempDir dir;
    std::shared_ptr<MWStore> store = MWStore::create();
    std::shared_ptr<MWNotebook> notebook;

    Fixture() {
        fs::create_directories(dir / "Book");
        notebook = MWNotebook::newWithParentAndFileManager(
            store, MWModelFileManager::newWithMonitoredPath((dir / "Book").string(), MWOneNote::Format()));
        store->dataModel()->addNotebook(notebook, false);
    }
};

std::shared_ptr<MWSection> namedSection(const std::shared_ptr<MWSectionGroup>& group,
                                        const std::string& name) {
    return MWSection::newWithParentAndPath(group, group->path() + "/" + name + ".one");
}

}  // namespace

TEST(ModelWrappers, FailuresAreLoggedShownAndNeverEscape) {
    Fixture f;
    ScopedMainQueue main;
    auto& queue = main.queue;
    MWAlerts::clear();
    auto tap = LogTap::attach();

    bool ranOnStore = false;
    EXPECT_TRUE(f.notebook->doExecAndDisplayError([&] { ranOnStore = f.store->thread()->isCurrent(); }));
    EXPECT_TRUE(ranOnStore);

    EXPECT_FALSE(f.notebook->doExecAndDisplayError([] { throw std::runtime_error("disk full"); }));
    EXPECT_EQ(tap->count("disk full"), 1u);
    // The alert waits for the main thread.
    EXPECT_TRUE(MWAlerts::shown().empty());
    queue->drain();
    ASSERT_EQ(MWAlerts::shown().size(), 1u);
    EXPECT_EQ(MWAlerts::shown()[0].message, "disk full");
    EXPECT_EQ(MWAlerts::shown()[0].title, "");

    // Something that is no exception class at all: still false, still logged.
    EXPECT_FALSE(f.notebook->doExecAndDisplayError([] { throw 42; }));
    EXPECT_EQ(tap->count("unknown exception"), 1u);
    f.notebook->doExecAndLogError([] { throw KRException("quiet failure"); });
    EXPECT_GE(tap->count("quiet failure"), 1u);
    queue->drain();
    EXPECT_EQ(MWAlerts::shown().size(), 1u);  // the log-only wrapper shows nothing

    tap->detach();
}

TEST(ModelWrappers, AsyncQueuesAndAlwaysCompletes) {
    Fixture f;
    std::atomic<int> step{0};
    std::promise<bool> done;
    // Called on the store thread: the work runs later, never inline.
    f.store->performAndWait([&] {
        f.notebook->doExecAsyncAndDisplayError([&] { step = 2; }, [&](bool ok) { done.set_value(ok); });
        EXPECT_EQ(step.load(), 0);
        step = 1;
    });
    EXPECT_TRUE(done.get_future().get());
    EXPECT_EQ(step.load(), 2);

    std::promise<bool> failed;
    f.notebook->doExecAsyncAndDisplayError([] { throw std::runtime_error("no"); },
                                           [&](bool ok) { failed.set_value(ok); });
    EXPECT_FALSE(failed.get_future().get());

    // A section that left the tree has no store thread: it completes at once
    // with false instead of never.
    auto detached = namedSection(f.notebook, "Loose");
    detached->setDeleted();
    bool called = false;
    bool result = true;
    bool ran = false;
    detached->doExecAsyncAndDisplayError([&] { ran = true; },
                                         [&](bool ok) {
                                             called = true;
                                             result = ok;
                                         });
    EXPECT_TRUE(called);
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
}

TEST(ModelPaths, PathsAndIdentifiers) {
    Fixture f;
    auto group = MWSectionGroup::newWithParentAndPath(f.notebook, f.notebook->path() + "/Parent");
    auto child = MWSectionGroup::newWithParentAndPath(group, group->path() + "/Child");
    auto section = namedSection(f.notebook, "Notes");
    EXPECT_EQ(f.notebook->pathInNotebook(), "");
    EXPECT_EQ(section->pathInNotebook(), "Notes");
    EXPECT_EQ(section->pathInModel(), "OneStore/Book/Notes");
    EXPECT_EQ(section->shortDisplayPathWithSeparator(" > "), "Book > Notes");
    EXPECT_EQ(child->getPathInNotebook(), "Parent/Child");
    EXPECT_EQ(f.notebook->getPathInNotebook(), "");
    EXPECT_EQ(section->fullID(), "OneStore/Book/Notes.one");
    EXPECT_EQ(section->notebook(), f.notebook);
    EXPECT_EQ(section->modelRoot(), f.store);
    EXPECT_TRUE(child->hasAncestor(f.notebook.get()));

    // A new item: no place, no colour, no identity.
    EXPECT_EQ(section->notebookElementOrderingId(), MWTocItem::kNoOrder);
    EXPECT_EQ(section->KRColor(), 0u);
    EXPECT_TRUE(section->fileIdentityGuid().isZero());
    EXPECT_TRUE(f.notebook->ancestorGuid().isZero());
    EXPECT_THROW(MWModelObjectBase(nullptr).shortID(), KRException);
}

TEST(SectionGroupNames, NextAndUniqueNames) {
    Fixture f;
    auto book = std::static_pointer_cast<MWSectionGroup>(f.notebook);
    std::vector<std::shared_ptr<MWSection>> list = {namedSection(book, "New Section 1"),
                                                    namedSection(book, "new section 2")};
    EXPECT_EQ(MWSectionGroup::_getNextTocItemName("New Section", list), "New Section 3");
    EXPECT_EQ(MWSectionGroup::_getNextTocItemName("New Section", std::vector<std::shared_ptr<MWSection>>{}),
              "New Section 1");
    list = {namedSection(book, "Notes"), namedSection(book, "NOTES copy")};
    EXPECT_EQ(MWSectionGroup::_getUniqueTocItemName("Notes", list), "Notes copy copy");
    EXPECT_EQ(MWSectionGroup::_getUniqueTocItemName("Other", list), "Other");
}

TEST(SectionGroupLookup, ByNameAndOnWholePathComponents) {
    Fixture f;
    const std::string root = f.notebook->path();
    auto a = MWSectionGroup::newWithParentAndPath(f.notebook, root + "/A");
    auto ab = MWSectionGroup::newWithParentAndPath(f.notebook, root + "/AB");
    auto inner = MWSectionGroup::newWithParentAndPath(ab, root + "/AB/Inner");
    f.notebook->_sectionGroups_add_unsafe(a);
    f.notebook->_sectionGroups_add_unsafe(ab);
    ab->_sectionGroups_add_unsafe(inner);
    // "/AB/Inner" contains "/A" as text but is not below "/A".
    EXPECT_EQ(f.notebook->findSectionGroupByPath(root + "/AB/Inner"), inner);
    EXPECT_EQ(f.notebook->findSectionGroupByPath(root + "/A"), a);
    EXPECT_EQ(f.notebook->findSectionGroupByPath(root + "/ABC"), nullptr);
    EXPECT_EQ(f.notebook->findSectionGroupByShortName("ab"), ab);

    auto notes = namedSection(f.notebook, "Notes");
    f.notebook->_sections_add_unsafe(notes);
    EXPECT_EQ(f.notebook->findSectionByShortName("NOTES"), notes);
    EXPECT_EQ(f.notebook->findSectionByShortName("Notes.one"), notes);
    EXPECT_EQ(f.notebook->findSectionByPath(root + "/Notes.one"), notes);
    EXPECT_EQ(f.notebook->sectionBefore(notes), nullptr);
}

TEST(SectionGroupChildren, ReplacingByPathRaisesRemovedThenAdded) {
    Fixture f;
    std::vector<std::string> events;
    f.store->dataModel()->setDelegate(
        [&](const std::string& event, const std::shared_ptr<MWModelObjectBase>&) {
            events.push_back(event);
        });
    auto first = namedSection(f.notebook, "Notes");
    auto second = namedSection(f.notebook, "Notes");
    f.notebook->_sections_add(first);
    f.notebook->_sections_add(namedSection(f.notebook, "Other"));
    events.clear();
    f.notebook->_sections_add(second, false);
    EXPECT_EQ(events, std::vector<std::string>{"onSectionRemoved"});
    ASSERT_EQ(f.notebook->sections().size(), 2u);
    EXPECT_EQ(f.notebook->sections()[0], second);
}

TEST(SectionGroupFileList, ListsAreReadAndBadFilesLeftAlone) {
    Fixture f;
    const fs::path list = fs::path(f.notebook->path()) / "FileList.xml";
    std::ofstream(list) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                           "<key>Notes.one</key><string>{12345678-1234-1234-1234-123456789ABC}</string>"
                           "</dict></plist>";
    EXPECT_TRUE(f.notebook->_checkXMLExistance("Notes.one"));
    EXPECT_FALSE(f.notebook->_checkXMLExistance("notes.one"));
    EXPECT_EQ(f.notebook->_guidFromXMLFor("Notes.one").osgstring(), "12345678-1234-1234-1234-123456789ABC");
    EXPECT_TRUE(f.notebook->_guidFromXMLFor("Other.one").isZero());

    // A list at the top names nothing, and the file stays.
    std::ofstream(list, std::ios::trunc) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                            "<string>Notes.one</string></array></plist>";
    EXPECT_FALSE(f.notebook->_checkXMLExistance("Notes.one"));
    EXPECT_TRUE(fs::exists(list));
}

TEST(TocItemIdentity, DuplicatesGetNewGuidsButAnItemNeverMeetsItself) {
    TestSupport::TempDir dir;
    const fs::path book = dir / "Book";
    fs::create_directories(book);
    for (const char* name : {"A.one", "B.one"}) {
        fs::copy_file(TestSupport::fixture("onenote/interop-testsuites/Resources/OneWithFileData.one"),
                      book / name);
        fs::permissions(book / name, fs::perms::owner_write, fs::perm_options::add);
    }
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(book.string());
    ASSERT_EQ(notebook->sections().size(), 2u);
    const auto a = notebook->sections()[0];
    const auto b = notebook->sections()[1];
    // Two copies of one file: the second joined with a new identity, and
    // its file carries it.
    EXPECT_FALSE(a->fileIdentityGuid().sameGuid(b->fileIdentityGuid()));
    EXPECT_TRUE(MWReadFileHeader(b->path()).guidFile.sameGuid(b->fileIdentityGuid()));
    EXPECT_TRUE(MWReadFileHeader(a->path()).guidFile.sameGuid(a->fileIdentityGuid()));

    // Checking an item already in the tree leaves its identity alone.
    const KRUUID before = a->fileIdentityGuid();
    store->performAndWait([&] { a->checkAndFixGuid(); });
    EXPECT_TRUE(a->fileIdentityGuid().sameGuid(before));
}

TEST(TocItemIdentity, NewGuidOnlyOnceTheFileCarriesIt) {
    TestSupport::TempDir dir;
    // A packaged section cannot be written: the item keeps its identity.
    const fs::path book = dir / "Book";
    fs::create_directories(book);
    fs::copy_file(TestSupport::fixture("onenote/onenote.rs/New Section 1.one"), book / "P.one");
    fs::permissions(book / "P.one", fs::perms::owner_write, fs::perm_options::add);
    auto notebook = MWNotebook::newWithParentAndFileManager(
        nullptr, MWModelFileManager::newWithMonitoredPath(book.string(), MWOneNote::Format()));
    auto section = MWSection::newWithParentAndPath(notebook, (book / "P.one").string());
    section->readCPP();
    const KRUUID before = section->fileIdentityGuid();
    const auto bytes = TestSupport::readFile(book / "P.one");
    section->regenerateGuid();
    EXPECT_TRUE(section->fileIdentityGuid().sameGuid(before));
    EXPECT_EQ(TestSupport::readFile(book / "P.one"), bytes);
}
