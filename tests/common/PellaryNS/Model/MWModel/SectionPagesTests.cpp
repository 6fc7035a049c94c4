// Sections and their pages on copies of real section files: the page list
// with levels and titles, writing, creating, deleting and re-levelling pages,
// page geometry, and what a failed write leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "ModelTestSupport.h"
#include "StoreFixtures.h"
#include "common/PellaryNS/Model/MWModel/MWPage/MWPage.h"
#include "common/PellaryNS/Model/MWModel/MWPath.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"
#include "common/PellaryNS/Model/MWModel/Services/MWModelServices.h"
#include "common/addin/format/MWFormat.h"
#include "platform/MainQueue.h"
#include "shared/MS/ONE/ComplexTypes/PageManifestNode.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/ComplexTypes/PageNode.h"
#include "shared/MS/ONE/ComplexTypes/SectionNode.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectChanges.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Generated/GeneratedAccessors.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"
#include "shared/UtilsNS/NS/KRString.h"

namespace fs = std::filesystem;
using namespace ModelTest;
using Korvanth::MSONESTORE::RoleAndContext;

namespace {

const char* kFourPages = "onenote/aspose-note-net/Loading-and-Saving/OneNote.one";
const char* kSubpages = "onenote/aspose-note-net/Pages/Aspose.one";

// One section file copied alone into a notebook folder and opened.
struct OpenedSection {
    std::shared_ptr<MWStore> store;
    std::shared_ptr<MWNotebook> notebook;
    std::shared_ptr<MWSection> section;
    fs::path file;
};

OpenedSection openCopy(const fs::path& fixture, const fs::path& dir) {
    const fs::path book = dir / "Book";
    fs::create_directories(book);
    OpenedSection opened;
    opened.file = book / fixture.filename();
    fs::copy_file(fixture, opened.file);
    fs::permissions(opened.file, fs::perms::owner_write, fs::perm_options::add);
    opened.store = MWStore::create();
    opened.notebook = opened.store->openNotebookAtPath(book.string());
    for (const auto& section : opened.notebook->sections())
        if (section->fileName() == fixture.filename().string()) opened.section = section;
    return opened;
}

std::string listing(const MWSection& section) {
    std::string text;
    for (const auto& page : section.pages())
        text += std::to_string(page->level()) + " " + page->name() + "\n";
    return text;
}

std::vector<uint64_t> levels(const MWSection& section) {
    std::vector<uint64_t> result;
    for (const auto& page : section.pages()) result.push_back(page->level());
    return result;
}

// A fresh model of the file, read from scratch.
std::string listingOfFile(const fs::path& file) {
    auto store = MWStore::create();
    auto notebook = store->openNotebookAtPath(file.parent_path().string());
    for (const auto& section : notebook->sections())
        if (section->fileName() == file.filename().string()) return listing(*section);
    return "(no section)";
}

bool validates(const fs::path& file) {
    return Korvanth::MSONESTORE::validate(*TestSupport::openStore(file));
}

// The revisions of one object space, with the store they were read from
// (closed when the value goes).
struct Revisions {
    std::shared_ptr<Korvanth::MSONESTORE::StreamOS> store;
    std::shared_ptr<Korvanth::MSONESTORE::RevisionManifestList> list;
};

Revisions revisionsOf(const fs::path& file, const KRUUIDex& osid) {
    Revisions result;
    result.store = TestSupport::openStore(file);
    result.list = Korvanth::MSONESTORE::read_rml(*result.store, osid.copyXX());
    return result;
}

size_t revisionCount(const fs::path& file, const KRUUIDex& osid) {
    return revisionsOf(file, osid).list->GetRevisions().size();
}

// Makes every revision write through the OneNote format fail while it
// lives.
class RefuseWrites {
public:
    RefuseWrites() : traits_(MWOneNote::Format()->traits()) {
        before_ = traits_->onBeforWriteRevision();
        traits_->setOnBeforWriteRevision(
            [](const std::string&, const auto&) { throw std::runtime_error("the disk refused"); });
    }
    ~RefuseWrites() { traits_->setOnBeforWriteRevision(before_); }

private:
    std::shared_ptr<MWOneNoteTraits> traits_;
    MWOneNoteTraits::RevisionCallback before_;
};

}  // namespace

// ---------------------------------------------------------------- reading

TEST(SectionPages, NativeSectionsListEveryPageWithItsLevelAndTitle) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"onenote/apache-tika/testOneNote1.one",
         "1 OneNote: one place for all of your notes\n1 OneNote Basics\n"},
        {"onenote/apache-tika/testOneNote2.one", "1 Section1HeaderTitle\n1 OneNote Basics\n"},
        {"onenote/apache-tika/testOneNote3.one", "1 Section2HeaderTitle \n"},
        {"onenote/apache-tika/test-tika-4303-Chinese-notes.one", "1 中文标题\n"},
        {"onenote/apache-tika/testOneNoteNonAscii.one", "1 Tika Test\n"},
        {kFourPages,
         "1 OneNote keeps track of stuff at Work, Home, or School\n1 OneNote Basics\n1 Top Uses\n1 What's "
         "New?\n"},
        {kSubpages, "1 My Page One\n1 SOME Text here\n3 Sub Page\n1 New Page \n"},
        {"onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one", "1 Aravind\\\n1 \n"},
        {"onenote/interop-testsuites/Resources/OneWithoutFileData.one",
         "1 The OneNote file without file data\n"},
        {"onenote/interop-testsuites/Resources/OneWithFileData.one", "1 \n"},
        {"onenote/interop-testsuites/history/00a147de/OneWithFileData.one",
         "1 This is a testing section\n1 www.contoso.com\n"},
        {"onenote/strelka/test.one", "1 document\n"},
        // Protected without a password: locked, no pages.
        {"onenote/interop-testsuites/Resources/Encryption.one", ""},
    };
    for (const auto& [fixture, expected] : cases) {
        SCOPED_TRACE(fixture);
        TestSupport::TempDir dir;
        auto opened = openCopy(TestSupport::fixture(fixture), dir.path());
        ASSERT_TRUE(opened.section);
        EXPECT_EQ(listing(*opened.section), expected);
    }
}

TEST(SectionPages, EveryNativeSectionListsAsItsIndexSaysAndReadingChangesNothing) {
    for (const auto& file : TestSupport::fixturesWithExtension({".one"})) {
        if (file.generic_string().find("/fuzzed/") != std::string::npos) continue;
        if (MWReadFileHeader(file.string()).isPackaged) continue;
        SCOPED_TRACE(TestSupport::fixtureName(file));
        TestSupport::TempDir dir;
        auto opened = openCopy(file, dir.path());
        ASSERT_TRUE(opened.section);
        const auto digest = digestFolder(opened.file.parent_path());
        std::vector<Korvanth::MSONE::aPage> indexed;
        try {
            indexed = Korvanth::MSONE::pages(*TestSupport::openStore(file));
        } catch (const std::exception&) {
            EXPECT_TRUE(opened.section->pages().empty());
            continue;
        }
        const auto pages = opened.section->pages();
        ASSERT_EQ(pages.size(), indexed.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i]->pageID().copyXX(), indexed[i].id);
            EXPECT_EQ(pages[i]->name(), indexed[i].title.utf8());
            EXPECT_GE(pages[i]->level(), 1u);
        }
        // A second read of an unchanged file does nothing and writes nothing.
        opened.section->readCPP();
        EXPECT_EQ(opened.section->pages(), pages);
        EXPECT_EQ(digestFolder(opened.file.parent_path()), digest);
    }
}

TEST(SectionPages, StoredLevelsOfOneSeriesReadAsTheListKeepsThem) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture("onenote/strelka/test.one"), dir.path());
    auto& section = *opened.section;
    // Three pages under the first: one series of four pages.
    for (int i = 0; i < 3; ++i)
        section.createPageWithName("Sub " + std::to_string(i), MWSection::kAppendIndex, 2, nullptr);
    ASSERT_EQ(levels(section), (std::vector<uint64_t>{1, 2, 2, 2}));
    // Store the levels 0, 0, 1, 3 in the section's index.
    {
        Korvanth::MSONE::Facade facade(UtilsNS::copyXX(opened.file.string()), nullptr);
        auto stream = facade.fileStream(
            static_cast<Korvanth::FileOpenMode>(Korvanth::FileOpenModeRead | Korvanth::FileOpenModeWrite),
            Korvanth::MSONESTORE::FileReadModeAll);
        auto space = facade.GetSectionData(nullptr);
        ASSERT_TRUE(space);
        auto* series = dynamic_cast<Korvanth::MSONE::JcidPageSeriesNode*>(
            space->SectionNode()->GetPageSeries()->front());
        ASSERT_EQ(series->GetPagesMetaData()->size(), 4u);
        const uint16_t stored[] = {0, 0, 1, 3};
        int i = 0;
        for (auto* meta : *series->GetPagesMetaData()) meta->SetPageLevel(stored[i++]);
        auto manifest =
            std::make_shared<Korvanth::MSONESTORE::RevisionManifestNew>(Korvanth::UUIDex::Generate());
        manifest->SetRoleAndContext(RoleAndContext::Default);
        manifest->SetRidDependent(facade.GetPageLatestRevisionID(space->GetOSID()));
        Korvanth::MSONE::gather_changes_for_os(*manifest, *space);
        facade.WriteRevision(space->GetOSID(), manifest, Korvanth::FileOpenModeNone);
    }
    section.readCPP();
    EXPECT_EQ(levels(section), (std::vector<uint64_t>{1, 2, 2, 3}));
    EXPECT_TRUE(validates(opened.file));
}

// ---------------------------------------------------------------- writing

TEST(SectionPages, WritingAnUnchangedSectionAddsNoRevision) {
    for (const char* fixture : {kFourPages, kSubpages, "onenote/strelka/test.one"}) {
        SCOPED_TRACE(fixture);
        TestSupport::TempDir dir;
        auto opened = openCopy(TestSupport::fixture(fixture), dir.path());
        const auto before = MWReadFileHeader(opened.file.string());
        opened.section->write();
        opened.section->write();
        const auto after = MWReadFileHeader(opened.file.string());
        EXPECT_EQ(after.nFileVersionGeneration, before.nFileVersionGeneration);
        EXPECT_TRUE(after.guidFileVersion.sameGuid(before.guidFileVersion));
    }
}

TEST(SectionPages, NewPageStartsWithItsVersionHistoryThenItsContent) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    MWSection::PagePtr created;
    opened.section->createPageWithName("Fresh page", [&](const MWSection::PagePtr& page) { created = page; });
    ASSERT_TRUE(created);
    EXPECT_EQ(opened.section->pages().back(), created);
    EXPECT_EQ(created->level(), 1u);

    const auto revisions = revisionsOf(opened.file, created->pageID());
    const auto& list = revisions.list;
    ASSERT_EQ(list->GetRevisions().size(), 2u);
    const auto& history = list->GetRevisions()[0];
    EXPECT_EQ(history->GetRoleAndContext(), RoleAndContext::VersionHistory);
    const KRUUIDex context(history->GetRoleAndContext().context);
    EXPECT_EQ(context.osgstring(), "7111497F-1B6B-4209-9491-C98B04CF4C5A");
    EXPECT_EQ(context.index(), 1u);
    const auto& content = list->GetRevisions()[1];
    EXPECT_EQ(content->GetRoleAndContext(), RoleAndContext::Default);
    std::vector<int> roles;
    for (const auto& root : content->GetRootObjectReferences()) roles.push_back(root.role);
    EXPECT_EQ(roles, (std::vector<int>{2, 1, 4}));

    EXPECT_TRUE(validates(opened.file));
    EXPECT_EQ(
        listingOfFile(opened.file),
        "1 OneNote keeps track of stuff at Work, Home, or School\n1 OneNote Basics\n1 Top Uses\n1 What's "
        "New?\n1 Fresh page\n");
}

TEST(SectionPages, CreateEditDeleteRoundTripsLeaveValidSections) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kSubpages), dir.path());
    auto& section = *opened.section;
    // Between "SOME Text here" (1) and "Sub Page" (3): the deeper level.
    section.createPageAt(2, {}, nullptr);
    EXPECT_EQ(levels(section), (std::vector<uint64_t>{1, 1, 3, 3, 1}));
    EXPECT_TRUE(validates(opened.file));

    // Edit the title of the new page through its content.
    auto page = section.pages()[2];
    auto space = page->getPageData();
    ASSERT_TRUE(space);
    auto* node = space->PageManifestNode()->GetPageNode();
    ASSERT_TRUE(node && node->GetTitle());
    page->setName("Renamed");
    section.write();
    EXPECT_TRUE(validates(opened.file));
    EXPECT_EQ(listingOfFile(opened.file),
              "1 My Page One\n1 SOME Text here\n3 Renamed\n3 Sub Page\n1 New Page \n");

    // Deleting a page with its subpages.
    section._deletePage(section.pages()[1]);
    opened.store->performAndWait([] {});
    EXPECT_EQ(listing(section), "1 My Page One\n1 New Page \n");
    EXPECT_TRUE(validates(opened.file));
    EXPECT_EQ(listingOfFile(opened.file), "1 My Page One\n1 New Page \n");
}

// ---------------------------------------------------------------- levels

TEST(SectionPages, TargetLevelsComeFromTheNeighbours) {
    auto section = std::make_shared<MWSection>(nullptr);
    for (uint64_t level : {1, 2, 2, 1}) {
        auto page = section->initPageWithAuxId(KRUUIDex().toString());
        page->setLevel(level);
        section->addPageUnsafe(page);
    }
    const std::vector<uint64_t> expected = {1, 2, 2, 2, 1, 1};
    for (uint64_t index = 0; index < expected.size(); ++index)
        EXPECT_EQ(section->_getTargetIdentLevel(index), expected[index]) << "index " << index;
}

TEST(SectionPages, LevelChangesKeepTheListSound) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture("onenote/strelka/test.one"), dir.path());
    auto& section = *opened.section;
    section.createPageWithName("Two", MWSection::kAppendIndex, 2, nullptr);
    section.createPageWithName("Three", MWSection::kAppendIndex, 3, nullptr);
    ASSERT_EQ(levels(section), (std::vector<uint64_t>{1, 2, 3}));
    auto pages = section.pages();

    // Out of range, and the first page below the top: ignored.
    section.setLevelWithoutWrite(0, pages[1]);
    section.setLevelWithoutWrite(4, pages[1]);
    section.setLevelWithoutWrite(2, pages[0]);
    EXPECT_EQ(levels(section), (std::vector<uint64_t>{1, 2, 3}));

    // Deleting exactly the first page leaves the next one at the top.
    bool done = false;
    bool result = false;
    section.deletePages({pages[0]}, [&](bool ok) {
        done = true;
        result = ok;
    });
    opened.store->performAndWait([] {});
    EXPECT_TRUE(done);
    EXPECT_TRUE(result);
    EXPECT_EQ(levels(section), (std::vector<uint64_t>{1, 3}));
    EXPECT_TRUE(validates(opened.file));
    EXPECT_EQ(listingOfFile(opened.file), "1 Two\n3 Three\n");
}

TEST(SectionPages, DeletingADeepPageDeletesItAndWhatHangsBelowIt) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kSubpages), dir.path());
    auto& section = *opened.section;
    section._deletePage(section.pages()[2]);  // "Sub Page", level 3
    opened.store->performAndWait([] {});
    EXPECT_EQ(listing(section), "1 My Page One\n1 SOME Text here\n1 New Page \n");
    EXPECT_EQ(listingOfFile(opened.file), listing(section));
    EXPECT_TRUE(validates(opened.file));
}

// ---------------------------------------------------------------- geometry

TEST(PageGeometry, HalfInchesAndPixels) {
    EXPECT_FLOAT_EQ(MWPage::halfInchToPixel(1.0f), 24.0f);
    EXPECT_FLOAT_EQ(MWPage::pixelToHalfInch(24.0f), 1.0f);
    EXPECT_FLOAT_EQ(MWPage::pixelToHalfInch(MWPage::halfInchToPixel(0.75f)), 0.75f);
}

TEST(PageGeometry, OnlyRealChangesAreSaved) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    auto page = opened.section->pages()[1];
    page->loadPageProperties();
    const size_t start = revisionCount(opened.file, page->pageID());

    page->savePageProperties();
    EXPECT_EQ(revisionCount(opened.file, page->pageID()), start);

    const float left = page->marginLeft;
    page->marginLeft = left + 1e-7f;
    page->savePageProperties();
    EXPECT_EQ(revisionCount(opened.file, page->pageID()), start);

    // Only the stored spacing decides; the pixel value alone is display.
    page->ruleHorizontalSpace += 5;
    page->savePageProperties();
    EXPECT_EQ(revisionCount(opened.file, page->pageID()), start);

    page->marginLeft = left + 1e-6f * std::max(1.0f, std::abs(left)) * 16;
    page->savePageProperties();
    EXPECT_EQ(revisionCount(opened.file, page->pageID()), start + 1);
    EXPECT_TRUE(validates(opened.file));

    auto reread = MWPage::initWithParent(opened.section, page->pageID());
    reread->loadPageProperties();
    EXPECT_FLOAT_EQ(reread->marginLeft, page->marginLeft);
}

// A page's own metadata changed together with its content (here its level,
// set on the page alone): the section's copy follows, so a later read of the
// section does not take the old value back.
TEST(PageGeometry, MetadataSavedWithContentReachesTheSectionsCopy) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    auto page = opened.section->pages()[1];
    const uint64_t level = page->level() == 1 ? 2 : 1;
    page->loadPageProperties();
    page->setLevel(level);
    page->marginLeft += 1;
    page->savePageProperties();
    EXPECT_TRUE(validates(opened.file));
    EXPECT_EQ(listingOfFile(opened.file), listing(*opened.section));
}

// ---------------------------------------------------------------- failures

TEST(SectionFailures, AFailedCreateLeavesNoPhantomPageAndIsReported) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    const auto before = listing(*opened.section);
    const auto digest = digestFolder(opened.file.parent_path());
    MWAlerts::clear();
    bool called = false;
    {
        RefuseWrites refuse;
        opened.section->createPageWithName("Never", [&](const MWSection::PagePtr&) { called = true; });
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(listing(*opened.section), before);
    EXPECT_EQ(digestFolder(opened.file.parent_path()), digest);
    Platform::MainQueue::post([] {});
    EXPECT_FALSE(MWAlerts::shown().empty());
}

TEST(SectionFailures, AFailedPageWriteKeepsTheEditsForTheNextSave) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    auto page = opened.section->pages()[1];
    auto space = page->getPageData();
    ASSERT_TRUE(space);
    auto* node = space->PageManifestNode()->GetPageNode();
    node->SetPageMarginLeft(node->GetPageMarginLeft() + 10);
    const size_t start = revisionCount(opened.file, page->pageID());
    {
        RefuseWrites refuse;
        EXPECT_FALSE(page->updateContent(space));
    }
    EXPECT_EQ(revisionCount(opened.file, page->pageID()), start);
    // Nothing was lost: the same object space saves the edit now.
    EXPECT_TRUE(page->updateContent(space));
    EXPECT_EQ(revisionCount(opened.file, page->pageID()), start + 1);
    EXPECT_TRUE(validates(opened.file));
}

TEST(SectionFailures, AWriteOverAnUnreadableSectionIsReported) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    // Cut the file short behind the model's back.
    fs::resize_file(opened.file, 1024);
    EXPECT_THROW(opened.section->write(), std::exception);
}

TEST(SectionFailures, CompressAlwaysCompletesAndRepairKeepsTheOriginal) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    bool compressed = false;
    opened.section->compressWithCompletion([&] { compressed = true; });
    EXPECT_TRUE(compressed);

    auto repair = [](MWSection& section) {
        auto promise = std::make_shared<std::promise<bool>>();
        auto result = promise->get_future();
        section.repairWithCompletion([promise](bool ok) { promise->set_value(ok); });
        EXPECT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return result.get();
    };
    const auto original = digestFolder(opened.file.parent_path()).at(opened.file.filename().string());
    EXPECT_TRUE(repair(*opened.section));
    const fs::path backup = opened.file.string() + ".before-repair";
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(digestFolder(opened.file.parent_path()).at(backup.filename().string()), original);
    EXPECT_TRUE(validates(opened.file));
    EXPECT_EQ(
        listingOfFile(opened.file),
        "1 OneNote keeps track of stuff at Work, Home, or School\n1 OneNote Basics\n1 Top Uses\n1 What's "
        "New?\n");

    fs::remove(opened.file);
    EXPECT_FALSE(repair(*opened.section));
}

// ---------------------------------------------------------------- protection state

TEST(SectionPages, ALockedSectionHasNoPagesAndNoWorkFolders) {
    TestSupport::TempDir dir;
    auto opened =
        openCopy(TestSupport::fixture("onenote/interop-testsuites/Resources/Encryption.one"), dir.path());
    auto& section = *opened.section;
    EXPECT_TRUE(section.isEncrypted());
    EXPECT_TRUE(section.isLocked());
    EXPECT_TRUE(section.pages().empty());
    EXPECT_EQ(section.fileRevision(), 0u);
    EXPECT_EQ(section.readonlyReason(), "Section is locked");

    // Work folders made meanwhile go when the section is found locked again.
    const std::vector<std::string> folders = {
        MWPath::toSectionAttachmentTemp(section), MWPath::toSectionPictureTemp(section),
        MWPath::toSectionAttachmentCache(section), MWPath::toSectionPictureCache(section),
        MWPath::toSectionPDFCache(section)};
    for (const auto& folder : folders) ASSERT_TRUE(fs::is_directory(folder));
    section.setSecurityContext(nullptr);
    section.readCPP();
    EXPECT_TRUE(section.isLocked());
    for (const auto& folder : folders) EXPECT_FALSE(fs::exists(folder)) << folder;

    // Every way of creating a page is refused, and nothing is written.
    const auto digest = digestFolder(opened.file.parent_path());
    bool called = false;
    section.createPageWithName("No", [&](const MWSection::PagePtr&) { called = true; });
    section.createPageWithName("No", 0, 1, [&](const MWSection::PagePtr&) { called = true; });
    section.createPageAt(0, {}, [&](const MWSection::PagePtr&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(section.pages().empty());
    EXPECT_EQ(digestFolder(opened.file.parent_path()), digest);
}

// ---------------------------------------------------------------- protocol

TEST(SectionProtocol, IdentityFallsBackAndStaysStable) {
    auto first = std::make_shared<MWSection>(nullptr);
    auto second = std::make_shared<MWSection>(nullptr);
    EXPECT_TRUE(first->objectGuid().sameGuid(first->objectGuid()));
    EXPECT_FALSE(first->objectGuid().sameGuid(second->objectGuid()));
    EXPECT_EQ(first->auxId(), "");

    const KRUUID file;
    first->setAuxId(file.osgstring());
    EXPECT_TRUE(first->objectGuid().sameGuid(file));
    const KRUUID link;
    first->setObjectGuid(link);
    EXPECT_TRUE(first->objectGuid().sameGuid(link));
    EXPECT_EQ(first->hyperlinkEntityGuidStr(), link.osgstring());

    EXPECT_FALSE(first->shouldSkipPageReload());
    first->setShouldSkipPageReload(true);
    EXPECT_TRUE(first->shouldSkipPageReload());
    EXPECT_EQ(first->userInfo().count("SkipPageReload"), 1u);
    first->setShouldSkipPageReload(false);
    EXPECT_FALSE(first->shouldSkipPageReload());

    EXPECT_EQ(first->readonlyReason(), "");
    first->setHasFile(false);
    EXPECT_EQ(first->readonlyReason(), "Section is not available");
    EXPECT_EQ(first->fileSize(), 0u);
    EXPECT_EQ(first->lastModificationDate(), 0u);
}

TEST(PageProtocol, IdentityNamesAndNeighbours) {
    auto section = std::make_shared<MWSection>(nullptr);
    section->setName("Notes");
    std::vector<MWSection::PagePtr> pages;
    for (uint64_t level : {1, 2, 1}) {
        auto page = section->initPageWithAuxId(KRUUIDex().toString());
        page->setLevel(level);
        section->addPageUnsafe(page);
        pages.push_back(page);
    }
    auto& page = *pages[1];
    EXPECT_EQ(page.description().substr(page.description().size() - 11), ",  level: 2");
    EXPECT_EQ(page.displayName(), "Untitled Page");
    EXPECT_TRUE(page.objectGuid().sameGuid(page.objectGuid()));
    EXPECT_FALSE(page.objectGuid().sameGuid(pages[0]->objectGuid()));
    const KRUUID set;
    page.setObjectGuid(set);
    EXPECT_TRUE(page.objectGuid().sameGuid(set));
    EXPECT_EQ(page.hyperlinkEntityGuidStr(), set.osgstring());
    page.setName("Inner");
    EXPECT_EQ(page.shortDisplayPathWithSeparator("/"), "Notes/Inner");

    EXPECT_TRUE(pages[0]->hasSubpages());
    EXPECT_FALSE(pages[1]->hasSubpages());
    EXPECT_FALSE(pages[2]->hasSubpages());
    EXPECT_EQ(section->pageBefore(*pages[0]), nullptr);
    EXPECT_EQ(section->pageAfter(*pages[2]), nullptr);
    EXPECT_EQ(section->topLevelPageBefore(*pages[0]), nullptr);
    EXPECT_EQ(section->topLevelPageBefore(*pages[1]), pages[0]);
    EXPECT_EQ(section->topLevelPageAfter(*pages[1]), pages[2]);
    EXPECT_EQ(MWPage::page_indexInCollection(page, section->pages()), 1u);
    auto stranger = MWPage::initWithParent(std::make_shared<MWSection>(nullptr), page.pageID());
    EXPECT_EQ(MWPage::page_indexInCollection(*stranger, section->pages()), MWPage::kNotFound);
}

TEST(SectionPages, ChangingTheLevelsOfTwoPagesWritesOnce) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    auto& section = *opened.section;
    const size_t start = revisionCount(opened.file, KRUUIDex(KRUUID::Empty(), 0));
    auto pages = section.pages();
    bool done = false;
    section.increasePagesLevel({pages[1], pages[2]}, [&] { done = true; });
    opened.store->performAndWait([] {});
    EXPECT_TRUE(done);
    EXPECT_EQ(levels(section), (std::vector<uint64_t>{1, 2, 2, 1}));
    EXPECT_EQ(revisionCount(opened.file, KRUUIDex(KRUUID::Empty(), 0)), start + 1);
    EXPECT_EQ(
        listingOfFile(opened.file),
        "1 OneNote keeps track of stuff at Work, Home, or School\n2 OneNote Basics\n2 Top Uses\n1 What's "
        "New?\n");
    EXPECT_TRUE(validates(opened.file));
}

TEST(PageGeometry, TitleStyleChangesOnlyWhenItDiffers) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    MWSection::PagePtr page;
    opened.section->createPageWithName("Styled", [&](const MWSection::PagePtr& created) { page = created; });
    ASSERT_TRUE(page);
    // A new page has its title with date and time.
    const int kind = page->getTitleStyle().type;
    EXPECT_NE(kind, 0);
    const size_t start = revisionCount(opened.file, page->pageID());
    page->setTitleStyle(PageTitleStyle{kind});
    EXPECT_EQ(revisionCount(opened.file, page->pageID()), start);

    page->setTitleStyle(PageTitleStyle{0});
    EXPECT_EQ(page->getTitleStyle().type, 0);
    EXPECT_EQ(revisionCount(opened.file, page->pageID()), start + 1);
    EXPECT_TRUE(validates(opened.file));
}

TEST(SectionPages, AFirstPageGivesANewSectionItsFile) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    const fs::path file = opened.file.parent_path() / "Fresh.one";
    auto section = MWSection::newWithParentAndPath(opened.notebook, file.string());
    section->setHasFile(false);
    bool ok = false;
    section->createFirstPageSilentWithUserInfo({}, &ok);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(section->hasFile());
    EXPECT_TRUE(validates(file));
    const auto header = MWReadFileHeader(file.string());
    EXPECT_TRUE(header.guidFile.sameGuid(section->fileIdentityGuid()));
    EXPECT_TRUE(header.guidAncestor.sameGuid(opened.notebook->fileIdentityGuid()));
    const auto root = revisionsOf(file, KRUUIDex(KRUUID::Empty(), 0));
    std::vector<int> roles;
    for (const auto& ref : root.list->GetRevisions().front()->GetRootObjectReferences())
        roles.push_back(ref.role);
    std::sort(roles.begin(), roles.end());
    EXPECT_EQ(roles, (std::vector<int>{1, 2}));
    EXPECT_EQ(listingOfFile(opened.file.parent_path() / "Fresh.one").substr(0, 2), "1 ");
}

TEST(SectionPages, ReadsFromManyThreadsMeetOnTheStoreThread) {
    TestSupport::TempDir dir;
    auto opened = openCopy(TestSupport::fixture(kFourPages), dir.path());
    // Another model adds a page behind this one's back.
    {
        auto other = MWStore::create()->openNotebookAtPath(opened.file.parent_path().string());
        other->sections().front()->createPageWithName("From elsewhere", nullptr);
    }
    const auto before = opened.section->pages();
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) readers.emplace_back([&] { opened.section->readCPP(); });
    for (auto& reader : readers) reader.join();
    const auto after = opened.section->pages();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after.back()->name(), "From elsewhere");
    // The pages that stayed keep their objects.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]);
}
