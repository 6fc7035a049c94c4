// Section groups and notebooks through the model protocol: what each
// property answers, setters that keep nothing, the display path, and the
// kind checks of the move and copy forms before anything is handed on.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "ModelTestSupport.h"
#include "ProtocolFakes.h"
#include "common/PellaryNS/Model/MWModel/MWHierarchyClipboard/MWHierarchyClipboard.h"
#include "common/PellaryNS/Model/MWModel/MWSectionGroupModel/MWSectionGroupModel.h"
#include "common/PellaryNS/Model/MWModel/MWStore/MWStore.h"
#include "common/PellaryNS/Model/MWModel/Services/MWSectionColor.h"

namespace fs = std::filesystem;
using namespace ModelTest;

namespace {

// Notebook "N" holding group "A" holding group "B", plus a section made by
// the model in N.
struct Tree {
    TestSupport::TempDir dir;
    std::shared_ptr<MWStore> store = MWStore::create();
    std::shared_ptr<MWNotebook> notebook;
    std::shared_ptr<SectionGroupModelBase> n, a, b;

    Tree() {
        fs::create_directories(dir / "N" / "A" / "B");
        notebook = store->openNotebookAtPath((dir / "N").string());
        n = MWSectionGroupModel::of(notebook);
        a = n->findSectionGroupByShortName("A");
        b = a ? a->findSectionGroupByShortName("B") : nullptr;
    }
};

// Records what the protocol hands on; the real operations come back after.
struct RecordedOperations {
    MWSectionGroupOperations saved = MWSectionGroupModel::operations();
    std::vector<std::string> calls;
    std::shared_ptr<MWSection> sectionResult;
    std::shared_ptr<MWSectionGroup> groupResult;

    RecordedOperations() {
        auto& ops = MWSectionGroupModel::operations();
        ops.transferSection = [this](MWSectionGroup&, MWSectionGroupOperations::Transfer kind,
                                     const std::shared_ptr<MWSection>& s, bool placed,
                                     const std::shared_ptr<MWSection>& after, bool progress,
                                     std::function<void(bool, std::shared_ptr<MWSection>)> done) {
            calls.push_back("section " + std::to_string(int(kind)) + " " + s->name() +
                            (placed ? " placed" : "") + " after=" + (after ? after->name() : "none") +
                            (progress ? " progress" : ""));
            done(true, sectionResult);
        };
        ops.transferSectionGroup = [this](MWSectionGroup&, MWSectionGroupOperations::Transfer kind,
                                          const std::shared_ptr<MWSectionGroup>& g, bool progress,
                                          std::function<void(bool, std::shared_ptr<MWSectionGroup>)> done) {
            calls.push_back("group " + std::to_string(int(kind)) + " " + g->name() +
                            (progress ? " progress" : ""));
            done(true, groupResult);
        };
    }
    ~RecordedOperations() { MWSectionGroupModel::operations() = saved; }
};

}  // namespace

TEST(SectionGroupModel, ObjectGuidIsKeptForTheObjectsLife) {
    auto group = std::make_shared<MWSectionGroup>(nullptr);
    MWSectionGroupModel one(group), two(group);
    EXPECT_FALSE(one.objectGuid().isZero());
    EXPECT_EQ(one.objectGuid(), one.objectGuid());
    EXPECT_EQ(one.objectGuid(), two.objectGuid());
    EXPECT_EQ(one.auxId(), one.objectGuid().osgstring());
    EXPECT_NE(MWSectionGroupModel(std::make_shared<MWSectionGroup>(nullptr)).objectGuid(), one.objectGuid());
    EXPECT_EQ(one.name(), "");
    EXPECT_EQ(one.iconName(), "");

    // A group with a file identity answers it.
    const KRUUID identity;
    group->setFileIdentityGuid(identity);
    EXPECT_EQ(one.objectGuid(), identity);
}

TEST(SectionGroupModel, SettersOfValuesTheModelDoesNotKeepChangeNothing) {
    Tree t;
    ASSERT_TRUE(t.b);
    const KRUUID guid = t.b->objectGuid();
    const std::string external = t.b->externalPath();
    t.b->setObjectGuid(KRUUID());
    t.b->setAuxId("00000000-0000-0000-0000-000000000001");
    t.b->setColorHex(std::string("#FF0000"));
    t.b->setDateCreated(std::chrono::system_clock::now());
    t.b->setExternalPath("/somewhere");
    EXPECT_EQ(t.b->objectGuid(), guid);
    EXPECT_EQ(t.b->auxId(), guid.osgstring());
    EXPECT_EQ(t.b->colorHex(), std::nullopt);
    EXPECT_EQ(t.b->color(), std::nullopt);
    EXPECT_EQ(t.b->dateCreated(), std::nullopt);
    EXPECT_EQ(t.b->externalPath(), external);

    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    t.b->setDateLastModified(when);
    EXPECT_EQ(t.b->dateLastModified(), when);
    t.b->setName("Renamed");
    EXPECT_EQ(t.b->name(), "Renamed");
    EXPECT_TRUE(fs::exists(t.dir / "N" / "A" / "B"));  // nothing renamed on disk
}

TEST(SectionGroupModel, PlaceInTheTreeAndPaths) {
    Tree t;
    ASSERT_TRUE(t.a && t.b);
    EXPECT_TRUE(t.n->isNotebook());
    EXPECT_FALSE(t.a->isNotebook());
    EXPECT_EQ(t.b->shortDisplayPathWithSeparator(" > "), "N > A > B");
    EXPECT_EQ(t.a->shortDisplayPathWithSeparator("/"), "N/A");
    EXPECT_EQ(t.n->shortDisplayPathWithSeparator("/"), "N");
    EXPECT_EQ(t.b->parentSectionGroup()->oneNoteObject(), t.a->oneNoteObject());
    EXPECT_EQ(t.a->parentSectionGroup()->oneNoteObject(), t.notebook);
    EXPECT_EQ(t.n->parentSectionGroup(), nullptr);
    EXPECT_EQ(t.b->parentNotebook()->oneNoteObject(), t.notebook);
    EXPECT_EQ(t.b->dataModel(), t.store);
    EXPECT_EQ(t.n->allSectionGroups().size(), 2u);

    t.notebook->setExternalPath("https://example.org/N");
    EXPECT_EQ(t.n->externalPath(), "https://example.org/N");
    EXPECT_EQ(t.b->externalPath(), "https://example.org/N/A/B");
    t.n->setExternalPath("https://example.org/Other");
    EXPECT_EQ(t.notebook->externalPath(), "https://example.org/Other");

    EXPECT_TRUE(t.b->canRename());
    t.notebook->setIsReadonly(true);
    EXPECT_FALSE(t.b->canRename());
    EXPECT_EQ(t.b->readonlyReason(), "\"N\" notebook is read-only");
    t.notebook->setIsReadonly(false);

    EXPECT_EQ(t.n->color(), std::nullopt);
    t.notebook->setKRColor(0xAA9595);
    EXPECT_EQ(t.n->color(), 0xAA9595u);
}

TEST(SectionGroupModel, SectionsMadeThroughTheProtocol) {
    Tree t;
    auto made = t.n->createSectionWithName("Plans");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Plans");
    EXPECT_TRUE(fs::exists(t.dir / "N" / "Plans.one"));
    const auto& palette = MWSectionColor::osColors();
    EXPECT_NE(std::find(palette.begin(), palette.end(), *made->color()), palette.end());
    EXPECT_EQ(t.n->findSectionByShortName("plans")->oneNoteObject(), made->oneNoteObject());
    EXPECT_EQ(t.n->sections().size(), 1u);

    auto silent = t.a->createSectionWithName("Later", false);
    ASSERT_TRUE(silent);
    EXPECT_TRUE(fs::exists(t.dir / "N" / "A" / "Later.one"));
    EXPECT_EQ(t.a->firstSection()->oneNoteObject(), silent->oneNoteObject());

    // Names: the rules first, then the siblings (any letter case).
    EXPECT_EQ(t.n->validateNameForNewSection("PLANS")->domain(),
              "Name is already in use. Please choose a different one.");
    EXPECT_TRUE(t.n->validateNameForNewSection("a/b").has_value());
    EXPECT_FALSE(t.n->validateNameForNewSection("Other").has_value());
    EXPECT_FALSE(t.n->validateNameForNewSectionGroup("Other").has_value());
    EXPECT_EQ(t.n->validateNameForNewSectionGroup("a")->domain(),
              "Name is already in use. Please choose a different one.");
    EXPECT_FALSE(t.a->validateRenameToName("A").has_value());  // its own name
    EXPECT_FALSE(t.n->validateRenameToName("anything").has_value());

    // Made for a path, not added until asked.
    auto loose = t.b->initSectionWithPath((t.dir / "N" / "A" / "B" / "Loose.one").string());
    EXPECT_TRUE(t.b->sections().empty());
    t.b->addSectionUnsafe(loose);
    ASSERT_EQ(t.b->sections().size(), 1u);
    t.b->addSectionUnsafe(std::make_shared<FakeSection>());  // another model's object is not taken
    EXPECT_EQ(t.b->sections().size(), 1u);
}

TEST(SectionGroupModel, MovesAndCopiesCheckTheirArgumentsFirst) {
    Tree t;
    auto section = t.n->createSectionWithName("Plans");
    RecordedOperations ops;
    ops.sectionResult = std::static_pointer_cast<MWSection>(section->oneNoteObject());
    ops.groupResult = std::static_pointer_cast<MWSectionGroup>(t.b->oneNoteObject());

    struct Outcome {
        bool called = false;
        bool done = true;
    };
    auto flag = [](Outcome& o) {
        return [&o](bool done) {
            o.called = true;
            o.done = done;
        };
    };
    // Not a section of this model: refused at once, nothing handed on.
    for (const auto& wrong : std::vector<std::shared_ptr<ModelObjectBase>>{
             std::make_shared<FakeSection>(), t.b, std::make_shared<FakePage>(nullptr), nullptr}) {
        Outcome o;
        t.a->moveSection(wrong, nullptr, flag(o));
        EXPECT_TRUE(o.called);
        EXPECT_FALSE(o.done);
        bool called = false;
        t.a->copySectionAndKeepBoth(wrong, true, [&](bool done, const SectionGroupModelBase::SectionPtr& s) {
            called = true;
            EXPECT_FALSE(done);
            EXPECT_EQ(s, nullptr);
        });
        EXPECT_TRUE(called);
    }
    Outcome g;
    t.a->moveSectionGroup(section, flag(g));
    EXPECT_TRUE(g.called);
    EXPECT_FALSE(g.done);
    EXPECT_TRUE(ops.calls.empty());

    // An after-object of another model places the section as none does.
    SectionGroupModelBase::SectionPtr moved;
    t.a->moveSectionAndKeepBoth(section, std::make_shared<FakeSection>(), true,
                                [&](bool, const SectionGroupModelBase::SectionPtr& s) { moved = s; });
    t.a->copySectionAndKeepBoth(section, false, nullptr);
    Outcome replaced;
    t.a->moveSectionAndReplace(section, section, false, flag(replaced));
    EXPECT_EQ(ops.calls,
              (std::vector<std::string>{"section 2 Plans placed after=none progress",
                                        "section 3 Plans after=none", "section 4 Plans placed after=Plans"}));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->oneNoteObject(), section->oneNoteObject());
    EXPECT_TRUE(replaced.done);

    // The plain copy of a group never hands the copy on; keep-both does.
    ops.calls.clear();
    SectionGroupModelBase::GroupPtr plain = t.n, kept;
    bool plainDone = false;
    t.n->copySectionGroup(t.b, [&](bool done, const SectionGroupModelBase::GroupPtr& copy) {
        plainDone = done;
        plain = copy;
    });
    t.n->copyAndKeepBoth(t.b, false, [&](bool, const SectionGroupModelBase::GroupPtr& copy) { kept = copy; });
    EXPECT_TRUE(plainDone);
    EXPECT_EQ(plain, nullptr);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->oneNoteObject(), t.b->oneNoteObject());
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"group 1 B progress", "group 3 B"}));

    // Into itself or below itself never.
    EXPECT_FALSE(t.b->canCopyOrMoveIntoSelf(t.a));
    EXPECT_FALSE(t.a->canCopyOrMoveIntoSelf(t.a));
    EXPECT_TRUE(t.a->canCopyOrMoveIntoSelf(t.b));
}

TEST(SectionGroupModel, GroupOnTheClipboard) {
    Tree t;
    MWHierarchyClipboard clipboard;
    clipboard.setSectionGroup(t.a);
    clipboard.setClipboardOperation(MWHierarchyClipboard::Cut);
    EXPECT_TRUE(clipboard.hasSectionGroup());
    EXPECT_FALSE(clipboard.hasSection());
    auto section = t.n->createSectionWithName("Plans");
    clipboard.setSection(section);
    EXPECT_FALSE(clipboard.hasSectionGroup());
    EXPECT_EQ(clipboard.section()->oneNoteObject(), section->oneNoteObject());
    EXPECT_EQ(clipboard.clipboardOperation(), MWHierarchyClipboard::Cut);
}

TEST(SectionGroupModel, ProtocolFormsReachTheGroupsOwnOperations) {
    Tree t;
    auto section = t.n->createSectionWithName("Plans");
    auto done = std::make_shared<std::promise<std::pair<bool, SectionGroupModelBase::SectionPtr>>>();
    auto result = done->get_future();
    t.a->copySectionAndKeepBoth(section, false,
                                [done](bool ok, const SectionGroupModelBase::SectionPtr& copy) {
                                    done->set_value({ok, copy});
                                });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [ok, copy] = result.get();
    EXPECT_TRUE(ok);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->path(), (t.dir / "N" / "A" / "Plans.one").string());
    EXPECT_TRUE(fs::exists(t.dir / "N" / "Plans.one"));
    EXPECT_EQ(t.a->sections().size(), 1u);

    auto group = t.n->createSectionGroupWithName("C");
    ASSERT_TRUE(group);
    EXPECT_TRUE(fs::is_directory(t.dir / "N" / "C"));
    EXPECT_EQ(t.n->validateNameForNewSectionGroup("c")->domain(),
              "Name is already in use. Please choose a different one.");
}
