// The store merge on copies of real files: what arrives where, what is never
// written, and how failures leave both files.

#include <gtest/gtest.h>

#include <sstream>

#include "MergeSupport.h"
#include "NewStore.h"
#include "StoreOpsSupport.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace {

using namespace MergeSupport;
using TestSupport::openStore;
using TestSupport::readFile;
using TestSupport::TempDir;

const char* const k2010 = "onenote/interop-testsuites/Resources/OneWithoutFileData.one";
const char* const k2007 = "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one";
const char* const kToc = "onenote/interop-testsuites/Resources/Open Notebook.onetoc2";
const char* const kOther = "onenote/apache-tika/testOneNote2016.one";

// Both files' bytes, to show that a step wrote nothing.
struct Bytes {
    explicit Bytes(const Pair& pair) : src(readFile(pair.srcPath)), dst(readFile(pair.dstPath)) {}
    std::vector<unsigned char> src;
    std::vector<unsigned char> dst;
};

void expectUnchanged(const Pair& pair, const Bytes& before) {
    EXPECT_TRUE(readFile(pair.srcPath) == before.src) << "src was written";
    EXPECT_TRUE(readFile(pair.dstPath) == before.dst) << "dst was written";
}

uint32_t markerIn(StreamOS& store, const UUIDex& osid, const UUIDex& oid) {
    const auto objects = current(store, osid);
    const auto it = objects.find(oid);
    return it == objects.end() ? 0 : markerOf(*it->second);
}

void mark(StreamOS& store, const UUIDex& osid, const UUIDex& oid, uint32_t value) {
    save(store, osid, {marked(*current(store, osid).at(oid), value)});
}

// ------------------------------------------------------------ real stores

class MergeRealStores : public ::testing::TestWithParam<const char*> {};

TEST_P(MergeRealStores, StoreMergedWithItselfWritesNothing) {
    Pair pair(GetParam());
    const Bytes before(pair);
    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst));
    EXPECT_TRUE(mergeStores(*pair.dst, *pair.dst));
    pair.close();
    expectUnchanged(pair, before);
}

TEST_P(MergeRealStores, ChangeOnOneSideArrivesOnceAndOnlyOnce) {
    Pair pair(GetParam());
    const auto candidates = editable(*pair.src, pair.osid);
    ASSERT_FALSE(candidates.empty());
    mark(*pair.src, pair.osid, candidates.front(), 7);
    pair.close();
    pair.open();
    const auto srcBytes = readFile(pair.srcPath);

    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst));
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, candidates.front()), 7u);
    EXPECT_TRUE(validate(*pair.dst));
    pair.close();

    // From the file as committed, and the same pair again: nothing more.
    pair.open();
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, candidates.front()), 7u);
    const Bytes merged(pair);
    EXPECT_TRUE(merged.src == srcBytes);
    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst));
    pair.close();
    expectUnchanged(pair, merged);
}

TEST_P(MergeRealStores, ChangesOnBothSidesToDifferentObjectsBothArrive) {
    Pair pair(GetParam());
    const auto candidates = editable(*pair.src, pair.osid);
    ASSERT_GE(candidates.size(), 2u);
    mark(*pair.src, pair.osid, candidates[0], 1);
    mark(*pair.dst, pair.osid, candidates[1], 2);

    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst));
    pair.close();
    pair.open();
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, candidates[0]), 1u);
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, candidates[1]), 2u);
    EXPECT_EQ(markerIn(*pair.src, pair.osid, candidates[1]), 0u) << "src must not be written";
    EXPECT_TRUE(validate(*pair.dst));
}

TEST_P(MergeRealStores, ObjectMovedToDifferentParentsEndsOnceUnderDstsParent) {
    TempDir base;
    const auto path = TestSupport::copyInto(base, TestSupport::fixture(GetParam()));
    const Tree tree = addTree(path);
    Pair pair(path);

    auto moveTo = [&](StreamOS& store, const UUIDex& target) {
        const auto objects = current(store, pair.osid);
        save(store, pair.osid,
             {withList(*objects.at(tree.p1), kListB, {}),
              withList(*objects.at(target), kListB, {tree.child})});
    };
    moveTo(*pair.src, tree.p2);
    moveTo(*pair.dst, tree.p3);

    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst));
    pair.close();
    pair.open();
    EXPECT_EQ(referencing(*pair.dst, pair.osid, tree.child), std::vector<UUIDex>{tree.p3});
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, tree.child), 99u);
    EXPECT_TRUE(validate(*pair.dst));
}

TEST_P(MergeRealStores, MoveOnOneSideIsTakenOutOfTheOldParent) {
    TempDir base;
    const auto path = TestSupport::copyInto(base, TestSupport::fixture(GetParam()));
    const Tree tree = addTree(path);
    Pair pair(path);

    // src moves the child; dst changes the old parent in another way, so
    // the old parent is a conflict whose lists the object merger redoes.
    const auto objects = current(*pair.src, pair.osid);
    save(*pair.src, pair.osid,
         {withList(*objects.at(tree.p1), kListB, {}), withList(*objects.at(tree.p2), kListB, {tree.child})});
    mark(*pair.dst, pair.osid, tree.p1, 5);

    MergeProbe probe;
    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst, probe));
    // The old parent, rewritten by the object merger, is reported complete.
    ASSERT_TRUE(probe.objectMerger);
    EXPECT_EQ(probe.objectMerger->completedIds(), std::vector<UUIDex>{tree.p1});
    pair.close();
    pair.open();
    EXPECT_EQ(referencing(*pair.dst, pair.osid, tree.child), std::vector<UUIDex>{tree.p2});
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, tree.p1), 5u);
    EXPECT_TRUE(validate(*pair.dst));
}

INSTANTIATE_TEST_SUITE_P(Layouts, MergeRealStores, ::testing::Values(k2010, k2007, kToc),
                         [](const auto& info) {
                             return TestSupport::fixtureTestName(TestSupport::fixture(info.param));
                         });

// ------------------------------------------------------------ conflicts and failures

TEST(MergeConflicts, ObjectChangedOnBothSidesKeepsDstsVersion) {
    Pair pair(k2010);
    const UUIDex oid = editable(*pair.src, pair.osid).front();
    mark(*pair.src, pair.osid, oid, 1);
    mark(*pair.dst, pair.osid, oid, 2);

    MergeProbe probe;
    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst, probe));
    ASSERT_TRUE(probe.objectMerger);
    EXPECT_EQ(probe.objectMerger->attempts(), 1);
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, oid), 2u);
    EXPECT_TRUE(validate(*pair.dst));
}

TEST(MergeConflicts, ObjectThatNeverMergesFailsAndWritesNothing) {
    Pair pair(k2010);
    const UUIDex oid = editable(*pair.src, pair.osid).front();
    mark(*pair.src, pair.osid, oid, 1);
    mark(*pair.dst, pair.osid, oid, 2);
    pair.close();
    const Bytes before(pair);
    pair.open();

    MergeProbe probe;
    probe.refuse = {oid};
    try {
        mergeStores(*pair.src, *pair.dst, probe);
        FAIL() << "the merge went through";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Merge can't be completed");
    }
    // Offered once, then front to back and back to front once more.
    EXPECT_EQ(probe.objectMerger->attempts(), 3);
    pair.close();
    expectUnchanged(pair, before);
}

TEST(MergeFailure, FailureAfterWritingLeavesDstAsCommittedAndSrcUntouched) {
    Pair pair(k2010);
    const UUIDex oid = editable(*pair.src, pair.osid).front();
    mark(*pair.src, pair.osid, oid, 3);
    const UUIDex dstRid = currentRid(*pair.dst, pair.osid);
    pair.close();
    const Bytes before(pair);
    pair.open();

    MergeProbe probe;
    probe.failAfterWrite = true;
    EXPECT_THROW(mergeStores(*pair.src, *pair.dst, probe), std::runtime_error);
    pair.close();
    EXPECT_TRUE(readFile(pair.srcPath) == before.src);

    pair.open();
    EXPECT_EQ(currentRid(*pair.dst, pair.osid), dstRid);
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, oid), 0u);
    EXPECT_TRUE(validate(*pair.dst));
    // The dropped attempt does not stand in the way of a later merge.
    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst));
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, oid), 3u);
}

TEST(MergeFailure, CycleInAStoreIsAClearError) {
    TempDir base;
    const auto path = TestSupport::copyInto(base, TestSupport::fixture(k2010));
    const Tree tree = addTree(path);
    Pair pair(path);
    // The child references its own parent.
    const auto objects = current(*pair.src, pair.osid);
    save(*pair.src, pair.osid, {withList(*objects.at(tree.child), kListA, {tree.p1})});
    pair.close();
    const Bytes before(pair);
    pair.open();

    try {
        mergeStores(*pair.src, *pair.dst);
        FAIL() << "the merge went through";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cycle"), std::string::npos) << e.what();
    }
    pair.close();
    expectUnchanged(pair, before);
}

TEST(MergeFailure, StoresThatAreNotCopiesOfOneFileAreNotMerged) {
    TempDir dir;
    const auto srcPath = TestSupport::copyInto(dir, TestSupport::fixture(k2010), "src.one");
    const auto dstPath = TestSupport::copyInto(dir, TestSupport::fixture(kOther), "dst.one");
    const auto dstBytes = readFile(dstPath);
    {
        auto src = openStore(srcPath, true);
        auto dst = openStore(dstPath, true);
        EXPECT_FALSE(mergeStores(*src, *dst));
    }
    EXPECT_TRUE(readFile(dstPath) == dstBytes);
}

// ------------------------------------------------------------ deletions

TEST(MergeDeletions, ObjectDstDeletedAndSrcChangedComesBackUnderANewIdentifier) {
    TempDir base;
    const auto path = TestSupport::copyInto(base, TestSupport::fixture(k2010));
    const Tree tree = addTree(path);
    Pair pair(path);
    mark(*pair.src, pair.osid, tree.child, 5);
    save(*pair.dst, pair.osid, {withList(*current(*pair.dst, pair.osid).at(tree.p1), kListB, {})});

    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst));
    pair.close();
    pair.open();
    const auto now = current(*pair.dst, pair.osid);
    EXPECT_FALSE(now.count(tree.child));
    const auto& list = now.at(tree.p1)->GetOIDs();
    ASSERT_EQ(list.size(), 1u);
    const UUIDex restored = list.front();
    EXPECT_NE(restored.ID(), tree.child.ID());
    EXPECT_EQ(restored.N(), tree.child.N());
    EXPECT_EQ(markerOf(*now.at(restored)), 5u);
    EXPECT_TRUE(validate(*pair.dst));
}

TEST(MergeDeletions, ObjectSrcDeletedStaysWhenDstChangedIt) {
    TempDir base;
    const auto path = TestSupport::copyInto(base, TestSupport::fixture(k2010));
    const Tree tree = addTree(path);
    Pair pair(path);
    // src empties the first parent; dst changes the child inside it.
    save(*pair.src, pair.osid, {withList(*current(*pair.src, pair.osid).at(tree.p1), kListB, {})});
    mark(*pair.dst, pair.osid, tree.child, 6);

    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst));
    EXPECT_EQ(referencing(*pair.dst, pair.osid, tree.child), std::vector<UUIDex>{tree.p1});
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, tree.child), 6u);
    EXPECT_TRUE(validate(*pair.dst));
}

TEST(MergeDeletions, ObjectSrcDeletedAndDstLeftAloneIsDeleted) {
    TempDir base;
    const auto path = TestSupport::copyInto(base, TestSupport::fixture(k2010));
    const Tree tree = addTree(path);
    Pair pair(path);
    save(*pair.src, pair.osid, {withList(*current(*pair.src, pair.osid).at(tree.p1), kListB, {})});
    mark(*pair.dst, pair.osid, tree.p2, 7);

    EXPECT_TRUE(mergeStores(*pair.src, *pair.dst));
    EXPECT_TRUE(referencing(*pair.dst, pair.osid, tree.child).empty());
    EXPECT_EQ(current(*pair.dst, pair.osid).count(tree.child), 0u);
    EXPECT_EQ(markerIn(*pair.dst, pair.osid, tree.p2), 7u);
    EXPECT_TRUE(validate(*pair.dst));
}

// ------------------------------------------------------------ whole object spaces

std::set<UUIDex> oidsOf(const ObjectsMap& objects) {
    std::set<UUIDex> result;
    for (const auto& [oid, object] : objects) result.insert(oid);
    return result;
}

TEST(MergeObjectSpaces, CopyBringsAnObjectSpaceDstLacksAndSkipKeepsOne) {
    TempDir dir;
    auto src = openStore(TestSupport::fixture(k2010));
    UUIDex page;
    read_children(*src, [&](const UUIDex& osid) {
        if (page == UUIDex()) page = osid;
    });
    ASSERT_NE(page, UUIDex());
    const auto expected = oidsOf(current(*src, page));
    ASSERT_FALSE(expected.empty());

    auto dst = WritingTests::newStore(dir / "dst.one", root_osid(*src));
    ObjectSpaceMergerCopy copier(read_rml(*src, page));
    EXPECT_EQ(copier.osid(), page);
    copier.read(*src, *dst);
    copier.merge();
    copier.complete();
    ASSERT_TRUE(copier.changed());
    {
        TransactionLogger transaction(*dst);
        copier.write(*dst);
    }
    dst.reset();
    dst = openStore(dir / "dst.one", true);
    ASSERT_TRUE(has_osid(*dst, page));
    EXPECT_EQ(oidsOf(current(*dst, page)), expected);
    EXPECT_TRUE(validate(*dst));

    ObjectSpaceMergerSkip skipper(read_rml(*dst, page));
    skipper.read(*src, *dst);
    skipper.merge();
    skipper.complete();
    EXPECT_FALSE(skipper.changed());
    EXPECT_EQ(oidsOf(skipper.res().alive), expected);
}

// ------------------------------------------------------------ protected stores

void expectLocked(StreamOS& src, StreamOS& dst) {
    try {
        mergeStores(src, dst);
        FAIL() << "a locked store was merged";
    } catch (const LockedError& e) {
        EXPECT_STREQ(e.what(), "Unable to merge locked section");
    }
}

TEST(MergeLocked, RealProtectedSectionWithoutContextIsLocked) {
    Pair pair("onenote/interop-testsuites/Resources/Encryption.one");
    const Bytes before(pair);
    expectLocked(*pair.src, *pair.dst);
    // A context made without the password has no key.
    pair.dst->setSecurityContext(security_context_create(*pair.dst, String()));
    pair.src->setSecurityContext(security_context_create(*pair.src, String()));
    ASSERT_TRUE(pair.dst->securityContext());
    expectLocked(*pair.src, *pair.dst);
    pair.close();
    expectUnchanged(pair, before);
}

TEST(MergeLocked, ProtectedDstNeedsItsOwnUnlockedContext) {
    TempDir dir;
    const auto srcPath = TestSupport::copyInto(dir, TestSupport::fixture(k2010), "src.one");
    const auto dstPath = dir / "dst.one";
    {
        auto plain = openStore(srcPath);
        auto protectedStore = openStore(dstPath, true);
        compress_encrypt(*plain, *protectedStore, StoreOps::newContext("secret"), ObjectConverter());
    }
    const auto srcBytes = readFile(srcPath);
    const auto dstBytes = readFile(dstPath);
    {
        auto src = openStore(srcPath, true);
        auto dst = openStore(dstPath, true);
        ASSERT_EQ(root_osid(*src), root_osid(*dst));
        // No context; one over another descriptor; one over the file's own
        // descriptor but without its password.
        expectLocked(*src, *dst);
        dst->setSecurityContext(StoreOps::newContext("secret"));
        expectLocked(*src, *dst);
        dst->setSecurityContext(security_context_create(*dst, String()));
        expectLocked(*src, *dst);

        dst->setSecurityContext(security_context_create(*dst, String(L"secret")));
        EXPECT_TRUE(_merge_encrypted_possible(*src, *dst));
    }
    EXPECT_TRUE(readFile(srcPath) == srcBytes);
    EXPECT_TRUE(readFile(dstPath) == dstBytes);
}

}  // namespace
