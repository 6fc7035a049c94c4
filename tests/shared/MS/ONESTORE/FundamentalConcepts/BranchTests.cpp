#include <gtest/gtest.h>

#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

UUIDex id(uint32_t n) {
    return UUIDex(UUID::Parse("aaaaaaaa-2222-3333-4444-555555555555"), n);
}
const UUIDex kOtherContext = id(1000);

// Revisions of one list in memory: each names its role and context and
// optionally the rid of its base.
class Lists : public ::testing::Test {
protected:
    std::shared_ptr<RevisionManifest> add(uint32_t n, RoleAndContext value, uint32_t base = 0) {
        auto r = std::make_shared<RevisionManifestNew>(id(n));
        r->SetRoleAndContext(value);
        if (base) r->SetRidDependent(id(base));
        list.Insert(r, false);
        return r;
    }

    StreamOS stream;
    RevisionManifestList list{stream};
};

TEST_F(Lists, EmptyListHasNoRoot) {
    EXPECT_EQ(DefaultBranch().FindRoot(list), nullptr);
    EXPECT_EQ(list.GetLatestRevision(), nullptr);
    EXPECT_EQ(encryption_data(list), nullptr);
    EXPECT_TRUE(find_root_revisions(list).empty());
}

TEST_F(Lists, OneChainEndsAtItsLastRevision) {
    add(1, RoleAndContext::Default);
    add(2, RoleAndContext::Default, 1);
    auto c = add(3, RoleAndContext::Default, 2);
    EXPECT_EQ(DefaultBranch().FindRoot(list), c);
    EXPECT_EQ(GenericBranch(1, UUIDex()).FindRoot(list), c);
    EXPECT_EQ(VersionHistoryBranch(kOtherContext).FindRoot(list), nullptr);
    EXPECT_EQ(find_root_revisions(list), std::vector<std::shared_ptr<RevisionManifest>>{c});
}

TEST_F(Lists, LaterOfTwoHeadsWins) {
    add(1, RoleAndContext::Default);
    auto later = add(2, RoleAndContext::Default);
    EXPECT_EQ(DefaultBranch().FindRoot(list), later);
}

TEST_F(Lists, HeadThatHadTheValueComesBeforeNonHeads) {
    // 1 <- 2 with the default value now on 1 (not a head); head 2 had it
    // before being moved to another context.
    add(1, RoleAndContext::Default);
    auto head = add(2, RoleAndContext::Default, 1);
    head->OverrideRoleAndContext(RoleAndContext(kOtherContext, 1));
    EXPECT_EQ(DefaultBranch().FindRoot(list), head);
}

TEST_F(Lists, NonHeadCandidateNotBuiltUponIsChosen) {
    // Chain 1 <- 2 <- 3 where only 1 and 2 have the value and 3 (the head)
    // has another one: 2 is the newest candidate no other candidate builds on.
    add(1, RoleAndContext::Default);
    auto second = add(2, RoleAndContext::Default, 1);
    add(3, RoleAndContext(kOtherContext, 1), 2);
    EXPECT_EQ(DefaultBranch().FindRoot(list), second);
}

TEST_F(Lists, LatestRevisionTakesMissingRootsFromItsChain) {
    auto base = add(1, RoleAndContext::Default);
    base->AddRootReference(RootReference(id(50), 2));
    auto latest = add(2, RoleAndContext::Default, 1);
    latest->AddRootReference(RootReference(id(51), 1));
    EXPECT_EQ(list.GetLatestRevision(), latest);
    ASSERT_EQ(latest->GetRootObjectReferences().size(), 2u);
    EXPECT_EQ(latest->GetRootObjectReferences()[1].oid, id(50));
    list.GetLatestRevision();
    EXPECT_EQ(latest->GetRootObjectReferences().size(), 2u);
    EXPECT_EQ(list.GetLatestRevision(kOtherContext), nullptr);
}

TEST_F(Lists, InsertFindsTheBaseOfItsBranch) {
    auto head = add(1, RoleAndContext::Default);
    auto r = std::make_shared<RevisionManifestNew>(id(2));
    r->SetRoleAndContext(RoleAndContext::Default);
    list.Insert(r, true);
    EXPECT_EQ(r->GetRevDependent(), head);
    EXPECT_TRUE(list.HasChanges());
}

TEST_F(Lists, InsertRefusesWhatWouldBreakTheList) {
    add(1, RoleAndContext::Default);
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* message;
    };
    const Case cases[] = {
        {"same rid", [&] { add(1, RoleAndContext::Default); },
         "RevisionManifestList already contains this revision."},
        {"unknown base", [&] { add(2, RoleAndContext::Default, 9); }, "Couldn't find base revision"},
        {"override of unknown revision",
         [&] { list.Insert(RoleAndContextOverride(id(9), RoleAndContext::Default)); },
         "Unable to find revision to override role and context."},
    };
    for (const auto& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    EXPECT_EQ(list.GetRevisions().size(), 1u);
}

TEST_F(Lists, OverwriteOrdersBasesFirstAndRefusesBrokenChains) {
    auto a = add(1, RoleAndContext::Default);
    auto b = add(2, RoleAndContext::Default);
    // The replacement of 1 now builds on 2, which comes later in the list.
    auto a2 = std::make_shared<RevisionManifestNew>(id(1));
    a2->SetRoleAndContext(RoleAndContext::Default);
    a2->SetRidDependent(id(2));
    auto rewritten = list.Overwrite({{id(1), a2}, {id(2), b}});
    ASSERT_EQ(rewritten->GetRevisions().size(), 2u);
    EXPECT_EQ(rewritten->GetRevisions()[0], b);
    EXPECT_EQ(rewritten->GetRevisions()[1], a2);

    // Removing the base of a kept revision leaves it unplaceable.
    try {
        list.Overwrite({{id(1), a2}, {id(2), nullptr}});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to override revisions: cycle");
    }
    EXPECT_EQ(list.GetRevisions().size(), 2u);
    (void)a;
}

}  // namespace
