#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "StoreFixtures.h"
#include "TestSupport.h"
#include "common/pellvoir/Converter.h"
#include "common/pellvoir/Facade.h"
#include "shared/MS/ONE/ComplexTypes/PageMetaData.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionIds.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/utils/FSManager.h"

using namespace Korvanth;
namespace fs = std::filesystem;

namespace {

using Snapshot = std::map<std::string, std::vector<unsigned char>>;

String text(const fs::path& p) {
    return String(CharBuffer<Encoding::UTF8>(p.string()));
}

// Every item below `root` (relative path -> bytes; folders empty).
Snapshot snapshot(const fs::path& root) {
    Snapshot result;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        result[name] =
            entry.is_directory() ? std::vector<unsigned char>{} : TestSupport::readFile(entry.path());
    }
    return result;
}

// The names, less what lies inside attachment folders.
std::set<std::string> names(const Snapshot& s) {
    std::set<std::string> result;
    for (const auto& [name, bytes] : s)
        if (name.find("__files/") == std::string::npos) result.insert(name);
    return result;
}

const char* kSection =
    "onenote/apache-tika/test-tika-3970-dupetext.one";  // has files too large for the store
const char* kSmallSection = "onenote/apache-tika/testOneNote.one";
const char* kToc = "onenote/aspose-note-net/Loading-and-Saving/Open Notebook.onetoc2";

struct ConverterTest : ::testing::Test {
    TestSupport::TempDir dir;
    fs::path notebook = dir / "Notebook";
    std::shared_ptr<FSManager> fm = std::make_shared<FSManager>();

    ConverterTest() { fs::create_directories(notebook / "Group"); }

    void put(const char* fixture, const std::string& name) {
        TestSupport::copyInto(dir, TestSupport::fixture(fixture), "Notebook/" + name);
    }
    // A container notebook, made through the conversion from OneNote.
    void makeContainerNotebook() {
        put(kSection, "Notes.one");
        put(kToc, "T.onetoc2");
        put(kSmallSection, "Group/Inner.one");
        Pellvoir::FolderConverterFromOneNote(fm, fm).process(text(notebook));
    }
    Pellvoir::FolderConverterToOneNote toOneNote() { return {fm, fm}; }
    Pellvoir::FolderConverterFromOneNote fromOneNote() { return {fm, fm}; }
    // Nothing but the notebook is left beside it (no staging copies).
    void expectNothingBeside() {
        std::set<std::string> beside;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            beside.insert(entry.path().filename().string());
        EXPECT_EQ(beside, std::set<std::string>{"Notebook"});
    }
};

TEST_F(ConverterTest, NotebookFolderConvertsBothWays) {
    put(kSection, "Notes.one");
    put(kToc, "T.onetoc2");
    put(kSmallSection, "Group/Inner.one");
    TestSupport::writeFile(notebook / "picture.png", {1, 2, 3});
    TestSupport::writeFile(notebook / "B.PYLDOC", {4, 5, 6});
    TestSupport::writeFile(notebook / "C.ONE", {7, 8});

    fromOneNote().process(text(notebook));
    EXPECT_EQ(names(snapshot(notebook)),
              (std::set<std::string>{"B.PYLDOC", "C.ONE", "Group", "Group/Inner.pyldoc", "Notes.pyldoc",
                                     "Notes.pyldoc__files", "T.pyltoc", "picture.png"}));
    expectNothingBeside();

    // The attachment folder is the section's, never walked or converted.
    const auto files = snapshot(notebook / "Notes.pyldoc__files");
    ASSERT_FALSE(files.empty());
    TestSupport::writeFile(notebook / "Notes.pyldoc__files" / "Stray.pyldoc", {9});

    toOneNote().process(text(notebook));
    const auto after = snapshot(notebook);
    EXPECT_EQ(names(after), (std::set<std::string>{"B.PYLDOC", "C.ONE", "Group", "Group/Inner.one",
                                                   "Notes.one", "T.onetoc2", "picture.png"}));
    EXPECT_EQ(after.at("B.PYLDOC"), (std::vector<unsigned char>{4, 5, 6}));
    EXPECT_EQ(after.at("picture.png"), (std::vector<unsigned char>{1, 2, 3}));
    expectNothingBeside();
}

TEST_F(ConverterTest, TakenTargetNamesStopTheConversionBeforeAnythingChanges) {
    makeContainerNotebook();
    for (const std::string taken : {"Notes.one", "T.onetoc2", "Group/Inner.one"}) {
        TestSupport::writeFile(notebook / taken, {1});
        const auto before = snapshot(notebook);
        try {
            toOneNote().process(text(notebook));
            ADD_FAILURE() << "no conflict for " << taken;
        } catch (const Pellvoir::ConvertException& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Conflicted file name found: '" + fs::path(taken).filename().string() + "'.");
        }
        EXPECT_EQ(snapshot(notebook), before) << taken;
        expectNothingBeside();
        fs::remove(notebook / taken);
    }
}

TEST_F(ConverterTest, AProtectedSectionStopsTheConversionBeforeAnythingChanges) {
    put(kSmallSection, "A.one");
    put("onenote/interop-testsuites/Resources/Encryption.one", "Locked.one");
    const auto before = snapshot(notebook);
    EXPECT_THROW(fromOneNote().process(text(notebook)), Pellvoir::ProtectedSectionException);
    EXPECT_EQ(snapshot(notebook), before);
    expectNothingBeside();
}

// Failures while converting (a damaged file, a hook that stops the work)
// leave the folder exactly as it was: no file converted, none removed.
TEST_F(ConverterTest, AFailureHalfWayLeavesTheFolderAsItWas) {
    put(kSmallSection, "A.one");
    put(kSection, "Group/B.one");
    auto damaged = TestSupport::readFile(TestSupport::fixture(kSmallSection));
    damaged.resize(damaged.size() / 2);
    TestSupport::writeFile(notebook / "Group" / "C.one", damaged);
    const auto before = snapshot(notebook);
    EXPECT_ANY_THROW(fromOneNote().process(text(notebook)));
    EXPECT_EQ(snapshot(notebook), before);
    expectNothingBeside();

    fs::remove(notebook / "Group" / "C.one");
    const auto intact = snapshot(notebook);
    int steps = 0;
    auto converter = fromOneNote();
    converter.actionHook = [&steps](const Pellvoir::Converter::Task& task) {
        if (++steps == 2) throw std::runtime_error("stopped");
        task();
    };
    EXPECT_THROW(converter.process(text(notebook)), std::runtime_error);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(snapshot(notebook), intact);
    expectNothingBeside();
}

TEST_F(ConverterTest, ConvertedFilesGetNewIdentities) {
    put(kSmallSection, "A.one");
    MSONE::Facade original(text(notebook / "A.one"), nullptr);
    const UUID originalId = original.GetFileId();
    const auto originalSpaces = MSONESTORE::copy_osids(*MSONE::stream_inp(original));

    fromOneNote().process(text(notebook));
    Pellvoir::Facade first(fm, text(notebook / "A.pyldoc"), nullptr);
    const UUID firstId = first.GetFileId();
    const auto firstSpaces = MSONESTORE::copy_osids(*MSONE::stream_inp(first));
    toOneNote().process(text(notebook));
    fromOneNote().process(text(notebook));
    Pellvoir::Facade second(fm, text(notebook / "A.pyldoc"), nullptr);

    EXPECT_NE(firstId, originalId);
    EXPECT_NE(second.GetFileId(), firstId);
    ASSERT_EQ(firstSpaces.size(), originalSpaces.size());
    for (const auto& space : firstSpaces)
        EXPECT_EQ(std::count(originalSpaces.begin(), originalSpaces.end(), space), 0);
}

TEST(PellvoirSectionIds, ContextsStayAndPageMetadataFollowsItsPage) {
    auto stream = TestSupport::openStore(TestSupport::fixture(kSmallSection));
    auto ids = MSONE::ids_src_section(*stream);
    using MSONESTORE::RoleAndContext;
    EXPECT_EQ(ids(RoleAndContext::DefaultContext.Uuid()), RoleAndContext::DefaultContext.Uuid());
    EXPECT_EQ(ids(RoleAndContext::VersionHistoryContext.Uuid()),
              RoleAndContext::VersionHistoryContext.Uuid());
    const auto spaces = MSONESTORE::copy_osids(*stream);
    ASSERT_FALSE(spaces.empty());
    for (const auto& space : spaces) {
        const UUID fresh = ids(space.ID());
        EXPECT_NE(fresh, space.ID());
        EXPECT_EQ(ids(space.ID()), fresh);
        EXPECT_EQ(ids(MSONE::JcidPageMetaData::CreatePageMetaGuid(UUIDex(space.ID(), 0)).ID()),
                  MSONE::JcidPageMetaData::CreatePageMetaGuid(UUIDex(fresh, 0)).ID());
    }
}

}  // namespace
