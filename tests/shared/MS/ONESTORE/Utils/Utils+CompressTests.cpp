// Copy and compaction of whole stores: every native store of the corpus
// copied whole and compacted, each result sound and equal to it; the
// compaction rules on lists built in memory; protection changes that
// round-trip the object data; and copies that fail and leave the destination
// as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "RevisionModel.h"
#include "StoreOpsSupport.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compare.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"
#include "shared/MS/ONESTORE/Utils/Utils+Encryption.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"
#include "shared/MS/ONESTORE/Utils/Utils+Validate.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace StoreOps;
using namespace RevisionModel;

const char* const kSection = "onenote/apache-tika/testOneNote2016.one";

// isequal level by level, with no allowance: a copy keeps every object's
// declared JCID, so any difference fails with its message. With
// `sameRevisions` the revisions must match one by one; objects are compared
// as alive at the default branch's current revision in any case (every
// revision's objects would cost much and add little).
void expectEqualStores(StreamOS& source, StreamOS& copy, bool sameRevisions) {
    const CompareOptions options = CompareThrowException | CompareRevisionsMutable;
    ASSERT_NO_THROW(_isequal_object_spaces(source, copy, options));
    for (const auto& osid : copy_osids(source)) {
        SCOPED_TRACE("object space " + osid.toString().utf8());
        auto a = read_rml_try(source, osid);
        auto b = read_rml_try(copy, osid);
        if (!a) a = std::make_shared<RevisionManifestList>(source, osid);
        if (!b) b = std::make_shared<RevisionManifestList>(copy, osid);
        if (sameRevisions) {
            EXPECT_NO_THROW(_isequal_revisions(*a, *b, CompareThrowException));
        }
        // One pass over the pairs with the three object levels.
        _iterate_objects(
            *a, *b, options,
            [&](ObjectSpaceObject* x, unsigned int cx, ObjectSpaceObject* y, unsigned int cy, bool&) {
                EXPECT_NO_THROW(_isequal_objects_meta(x, cx, y, cy, options));
                EXPECT_NO_THROW(_isequal_objects_refs(x, y, options));
                EXPECT_NO_THROW(_isequal_objects_data(x, y, options));
            });
    }
}

// Whether the first revision of the root object space carries encryption
// data; false for a store without one.
bool isProtected(StreamOS& stream) {
    const auto list = has_root(stream) ? read_rml_try(stream, root_osid(stream)) : nullptr;
    return list && !list->GetRevisions().empty() && list->GetRevisions().front()->IsEncrypted();
}

size_t revisionCount(StreamOS& stream) {
    size_t count = 0;
    for (const auto& osid : copy_osids(stream))
        if (auto list = read_rml_try(stream, osid)) count += list->GetRevisions().size();
    return count;
}

// ------------------------------------------------------------ the corpus

class CorpusCopy : public ::testing::TestWithParam<fs::path> {};

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusCopy, ::testing::ValuesIn(nativeStores()), testName);

TEST_P(CorpusCopy, CopiesAreSoundAndEqual) {
    TestSupport::TempDir dir;
    auto source = openStore(GetParam());
    EXPECT_TRUE(validate(*source));
    const std::string name = GetParam().filename().string();
    size_t deepCount = 0;
    size_t compactCount = 0;
    {
        SCOPED_TRACE("deep copy");
        auto deep = openStore(dir / ("deep-" + name), true);
        copy_deep(*source, *deep);
        EXPECT_TRUE(validate(*deep));
        expectEqualStores(*source, *deep, true);
        deepCount = revisionCount(*deep);
        EXPECT_EQ(deepCount, revisionCount(*source));
    }
    {
        SCOPED_TRACE("compaction");
        auto compact = openStore(dir / ("compact-" + name), true);
        copy_and_compress(*source, *compact, ObjectConverter());
        EXPECT_TRUE(validate(*compact));
        expectEqualStores(*source, *compact, false);
        EXPECT_EQ(isProtected(*compact), isProtected(*source));
        // Revisions matched one by one tell a compacted store from its
        // source as soon as compaction merged some.
        compactCount = revisionCount(*compact);
        if (compactCount < deepCount) {
            EXPECT_FALSE(isequal(*source, *compact, CompareOptionsNone));
        }
    }
    // The copies are complete on disk, not only in the streams' memory.
    const auto osids = copy_osids(*source);
    for (const auto& [prefix, count] : {std::pair{"deep-", deepCount}, std::pair{"compact-", compactCount}}) {
        auto reopened = openStore(dir / (prefix + name));
        const auto copied = copy_osids(*reopened);
        EXPECT_EQ(std::set<UUIDex>(copied.begin(), copied.end()),
                  std::set<UUIDex>(osids.begin(), osids.end()));
        EXPECT_EQ(revisionCount(*reopened), count) << prefix;
        // A copy has the identity and the layout of its source.
        EXPECT_EQ(reopened->header()->guidFile, source->header()->guidFile);
        EXPECT_EQ(reopened->header()->fileType(String()), source->header()->fileType(String()));
        EXPECT_EQ(reopened->header()->fileVersion(), source->header()->fileVersion());
    }
    // Nothing but the two copies was left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(WholeStoreCopy, ProtectedStoreCompactedWithoutPasswordKeepsItsDescriptor) {
    TestSupport::TempDir dir;
    auto source = openFixture("onenote/interop-testsuites/Resources/Encryption.one");
    auto copy = openStore(dir / "copy.one", true);
    copy_and_compress(*source, *copy, ObjectConverter());
    ASSERT_TRUE(encrypted(*copy));
    EXPECT_EQ(*encryption_data(*copy), *encryption_data(*source));
}

TEST(WholeStoreCopy, SectionLosesEmbeddedFilesNothingReferences) {
    TestSupport::TempDir dir;
    auto source = openFixture("onenote/interop-testsuites/Resources/OneWithFileData.one");
    ASSERT_FALSE(embedded_list_read(*source).empty());
    auto copy = openStore(dir / "copy.one", true);
    // Only the root object space is kept: the pages that reference the files
    // are not copied, and so neither are the files.
    UUIDex osid = root_osid(*source);
    copy_and_compress(*source, *copy, osid, ObjectConverter());
    EXPECT_EQ(osid, root_osid(*source));
    EXPECT_EQ(copy_osids(*copy), std::vector<UUIDex>{osid});
    EXPECT_TRUE(embedded_list_find(*copy).empty());
    EXPECT_TRUE(embedded_list_read(*copy).empty());

    auto whole = openStore(dir / "whole.one", true);
    copy_and_compress(*source, *whole, ObjectConverter());
    const auto referenced = embedded_list_find(*whole);
    const auto stored = embedded_list_read(*whole);
    EXPECT_FALSE(referenced.empty());
    EXPECT_EQ(std::set<UUID>(stored.begin(), stored.end()),
              std::set<UUID>(referenced.begin(), referenced.end()));
}

TEST(WholeStoreCopy, DestinationWithContentKeepsIt) {
    TestSupport::TempDir dir;
    auto section = openFixture(kSection);
    const auto path =
        copyInto(dir, TestSupport::fixture("onenote/apache-tika/testOneNote.one"), "target.one");
    auto target = openStore(path, true);
    const auto before = copy_osids(*target);
    UUIDex osid;
    for (const auto& id : copy_osids(*section))
        if (!is_root_osid(*section, id)) osid = id;
    copy_and_compress(*section, *target, osid, ObjectConverter());
    target.reset();
    auto after = copy_osids(*openStore(path));
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_EQ(after.back(), osid);
}

// ------------------------------------------------------------ protection

TEST(StoreProtection, EncryptDecryptAndRecryptRoundTripTheObjectData) {
    TestSupport::TempDir dir;
    auto plain = openFixture(kSection);
    auto first = newContext("first");
    {
        auto protectedStore = openStore(dir / "protected.one", true);
        compress_encrypt(*plain, *protectedStore, first, ObjectConverter());
        EXPECT_EQ(protectedStore->securityContext(), first);
    }

    // The protected store, as a reader meets it.
    auto locked = openStore(dir / "protected.one");
    ASSERT_TRUE(encrypted(*locked));
    EXPECT_EQ(*encryption_data(*locked), *first->GetEncryptionData());
    EXPECT_TRUE(validate(*locked));
    ObjectsMap objects;
    objects = objects_alive(*locked);
    ASSERT_FALSE(objects.empty());
    const auto withData = std::find_if(objects.begin(), objects.end(), [](const auto& entry) {
        return entry.second->GetRefToPropertySet() != nullptr;
    });
    ASSERT_NE(withData, objects.end());
    EXPECT_THROW(withData->second->ReadProperties(), LockedError);
    EXPECT_THROW(security_context_create(*locked, String(L"second")), std::runtime_error);

    const auto decryptInto = [&](const std::string& name, const std::string& password) {
        auto source = openStore(dir / name);
        auto context =
            security_context_create(*source, String(std::wstring(password.begin(), password.end())));
        auto target = openStore(dir / ("plain-" + name), true);
        compress_decrypt(*source, *target, context, ObjectConverter());
        EXPECT_FALSE(encrypted(*target));
        return target;
    };
    auto once = decryptInto("protected.one", "first");

    auto second = newContext("second");
    {
        auto source = openStore(dir / "protected.one");
        auto target = openStore(dir / "reprotected.one", true);
        compress_recrypt(*source, *target, security_context_create(*source, String(L"first")), second,
                         ObjectConverter());
    }
    EXPECT_THROW(security_context_create(*openStore(dir / "reprotected.one"), String(L"first")),
                 std::runtime_error);
    auto twice = decryptInto("reprotected.one", "second");

    // Both ways back give the same stores, byte for byte in the object data.
    EXPECT_NO_THROW(EXPECT_TRUE(isequal(*once, *twice, CompareThrowException | CompareRevisionsMutable)));
    // And the same objects as the plain source: same identity, type, count,
    // references and properties.
    for (const auto& osid : copy_osids(*plain)) {
        const auto a = read_rml(*plain, osid);
        const auto b = read_rml(*once, osid);
        _iterate_objects(
            *a, *b, CompareRevisionsMutable,
            [&](ObjectSpaceObject* x, unsigned int cx, ObjectSpaceObject* y, unsigned int cy, bool&) {
                ASSERT_TRUE(_isequal_objects_meta(x, cx, y, cy, CompareOptionsNone));
                EXPECT_TRUE(equals(*x, *y)) << x->GetOID().toString().utf8();
            });
    }
}

// ------------------------------------------------------------ failures

std::vector<fs::path> folderContents(const TestSupport::TempDir& dir) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WholeStoreCopy, FailingCopyLeavesTheDestinationAsItWas) {
    TestSupport::TempDir dir;
    auto source = openFixture(kSection);
    // The converter fails at the root object space, which is copied last:
    // by then every other object space has been written.
    ObjectConverter failing = [&](ObjectConverterScope& scope) {
        if (is_root_osid(*source, scope.osid)) throw std::runtime_error("converter failed");
    };
    const auto existing =
        copyInto(dir, TestSupport::fixture("onenote/interop-testsuites/Resources/Testing.onetoc2"),
                 "existing.onetoc2");
    const auto existingBytes = TestSupport::readFile(existing);
    struct Case {
        const char* name;
        fs::path path;
    } cases[] = {{"empty destination", dir / "empty.one"}, {"destination with content", existing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto destination = openStore(c.path, true);
            const auto before = TestSupport::readFile(c.path);
            const auto listing = folderContents(dir);
            const auto osidsBefore = copy_osids(*destination);
            EXPECT_THROW(copy_and_compress(*source, *destination, failing), std::runtime_error);
            // The stream is back on the destination's own bytes.
            EXPECT_EQ(destination->Length(), static_cast<long long>(before.size()));
            EXPECT_EQ(copy_osids(*destination), osidsBefore);
            EXPECT_EQ(TestSupport::readFile(c.path), before);
            EXPECT_EQ(folderContents(dir), listing);
        }
    }
    EXPECT_EQ(TestSupport::readFile(existing), existingBytes);
}

// ------------------------------------------------------------ compaction rules

const UUIDex kContextA(UUID::Create(), 1);
const UUIDex kContextB(UUID::Create(), 1);

std::vector<UUIDex> ridsOf(const RevisionManifestList& list) {
    std::vector<UUIDex> rids;
    for (const auto& r : list.GetRevisions()) rids.push_back(r->GetRid());
    return rids;
}

struct Compacted {
    MemoryList source;
    MemoryList target;
    void run(ObjectConverter converter = {}) {
        copy_and_compress(*source.list, *target.list, std::move(converter));
    }
    const std::vector<RevisionPtr>& revisions() const { return target.list->GetRevisions(); }
};

TEST(Compaction, OneChainOfOneContextBecomesOneRevision) {
    const auto r = UUIDex::Generate(), x = UUIDex::Generate(), y = UUIDex::Generate(),
               dead = UUIDex::Generate();
    const auto rA = object(r, {x}), xA = object(x, {}, 5), deadA = object(dead);
    const auto rB = object(r, {x, y}), yB = object(y);
    const auto yC = object(y);
    Compacted c;
    const auto a = c.source.add(revision(UUIDex::Generate(), nullptr, {rA, xA, deadA}, r));
    const auto b = c.source.add(revision(UUIDex::Generate(), a, {rB, yB}));
    const auto head = c.source.add(revision(UUIDex::Generate(), b, {yC}));
    c.run();

    ASSERT_EQ(c.revisions().size(), 1u);
    const auto& compacted = c.revisions().front();
    EXPECT_EQ(compacted->GetRid(), head->GetRid());
    EXPECT_EQ(compacted->GetRidDependent(), UUIDex::Empty());
    // The newest declaration of each live object, newest revision first;
    // the dead object stays behind.
    ASSERT_EQ(oidsOf(compacted->GetObjects()), (std::vector<UUIDex>{y, r, x}));
    const ObjectPtr expectedSources[] = {yC, rB, xA};
    for (size_t i = 0; i < 3; ++i) {
        auto copied = std::dynamic_pointer_cast<ObjectSpaceObjectNewCopy>(compacted->GetObjects()[i]);
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->GetSource(), expectedSources[i]);
    }
    // Counts are those of the compacted graph.
    EXPECT_EQ(compacted->GetObjects()[2]->GetRefCount(), 1u);
    ASSERT_EQ(compacted->GetRootObjectReferences().size(), 1u);
    EXPECT_EQ(compacted->GetRootObjectReferences()[0].oid, r);
    EXPECT_TRUE(validate(compacted));
}

TEST(Compaction, EachRunOfOneContextBecomesOneRevision) {
    const auto root = UUIDex::Generate();
    Compacted c;
    const auto r1 = c.source.add(revision(UUIDex::Generate(), nullptr, {object(root)}, root, kContextA));
    const auto r2 = c.source.add(revision(UUIDex::Generate(), r1, {}, UUIDex(), kContextA));
    const auto r3 = c.source.add(revision(UUIDex::Generate(), r2, {}, UUIDex(), kContextB));
    const auto r4 = c.source.add(revision(UUIDex::Generate(), r3, {}, UUIDex(), kContextA));
    c.run();

    EXPECT_EQ(ridsOf(*c.target.list), (std::vector<UUIDex>{r2->GetRid(), r3->GetRid(), r4->GetRid()}));
    EXPECT_EQ(c.revisions()[0]->GetRidDependent(), UUIDex::Empty());
    EXPECT_EQ(c.revisions()[1]->GetRidDependent(), r2->GetRid());
    EXPECT_EQ(c.revisions()[2]->GetRidDependent(), r3->GetRid());
    EXPECT_EQ(c.revisions()[1]->GetRoleAndContext().context, kContextB);
}

TEST(Compaction, HeadsOfOneContextKeepOnlyTheLast) {
    const auto root = UUIDex::Generate();
    Compacted c;
    const auto base = c.source.add(revision(UUIDex::Generate(), nullptr, {object(root)}, root));
    c.source.add(revision(UUIDex::Generate(), base, {}));
    const auto later = c.source.add(revision(UUIDex::Generate(), base, {}));
    c.run();
    EXPECT_EQ(ridsOf(*c.target.list), std::vector<UUIDex>{later->GetRid()});
}

TEST(Compaction, SharedHistoryIsCopiedOnce) {
    const auto root = UUIDex::Generate();
    Compacted c;
    const auto r1 = c.source.add(revision(UUIDex::Generate(), nullptr, {object(root)}, root, kContextA));
    const auto r2 = c.source.add(revision(UUIDex::Generate(), r1, {}, UUIDex(), kContextA));
    const auto h1 = c.source.add(revision(UUIDex::Generate(), r2, {}, UUIDex(), kContextA));
    const auto h2 = c.source.add(revision(UUIDex::Generate(), r2, {}, UUIDex(), kContextB));
    c.run();

    EXPECT_EQ(ridsOf(*c.target.list), (std::vector<UUIDex>{h1->GetRid(), h2->GetRid()}));
    // The second head's own revision depends on the revision that absorbed
    // the shared history.
    EXPECT_EQ(c.revisions()[1]->GetRidDependent(), h1->GetRid());
    EXPECT_EQ(c.revisions()[1]->GetRevDependent(), c.revisions()[0]);
}

TEST(Compaction, EmptyListGivesEmptyList) {
    Compacted c;
    c.run();
    EXPECT_TRUE(c.revisions().empty());
}

TEST(Compaction, ConverterReplacesChangesAndAppends) {
    const auto root = UUIDex::Generate(), replaced = UUIDex::Generate(), changed = UUIDex::Generate();
    const auto extra = UUIDex::Generate();
    Compacted c;
    const auto changedObject = object(changed);
    c.source.add(revision(UUIDex::Generate(), nullptr,
                          {object(root, {replaced, changed}), object(replaced), changedObject}, root));
    const auto replacement = object(replaced);
    const auto appended = object(extra);
    UUIDex seenOsid;
    size_t seenObjects = 0;
    c.run([&](ObjectConverterScope& scope) {
        seenOsid = scope.osid;
        seenObjects = scope.objects.size();
        if (scope.object->GetOID() == replaced) scope.object = replacement;
        if (scope.object->GetOID() == changed) {
            scope.object->SetRefCount(7);
            if (scope.appended.empty()) scope.appended.push_back(appended);
        }
    });

    EXPECT_EQ(seenOsid, c.source.list->GetOSID());
    EXPECT_EQ(seenObjects, 3u);
    ASSERT_EQ(c.revisions().size(), 1u);
    const auto& objects = c.revisions()[0]->GetObjects();
    ASSERT_EQ(oidsOf(objects), (std::vector<UUIDex>{root, replaced, changed, extra}));
    EXPECT_EQ(objects[1], replacement);
    auto wrapped = std::dynamic_pointer_cast<ObjectSpaceObjectNewCopy>(objects[2]);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->GetSource(), changedObject);
    EXPECT_EQ(objects[3], appended);
}

TEST(Compaction, MissingDependencyIsReported) {
    Compacted c;
    const auto orphan = c.source.add(revision(UUIDex::Generate(), nullptr, {}));
    orphan->SetRidDependent(UUIDex::Generate());
    try {
        c.run();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Couldn't find dependent revision, it seems that the file is broken");
    }
}

TEST(Compaction, SplitSkipsKnownRevisions) {
    const auto a = revision(UUIDex::Generate(), nullptr, {}, UUIDex(), kContextA);
    const auto b = revision(UUIDex::Generate(), a, {}, UUIDex(), kContextA);
    const auto head = revision(UUIDex::Generate(), b, {}, UUIDex(), kContextB);
    struct Case {
        bool bKnown;
        std::vector<std::vector<UUIDex>> runs;
    } cases[] = {
        {false, {{a->GetRid(), b->GetRid()}, {head->GetRid()}}},
        {true, {{a->GetRid()}, {head->GetRid()}}},
    };
    for (const auto& c : cases) {
        std::set<UUIDex> visited;
        if (c.bKnown) visited.insert(b->GetRid());
        std::vector<std::vector<UUIDex>> runs;
        for (const auto& run : _compress_split(head, visited)) {
            runs.emplace_back();
            for (const auto& r : run) runs.back().push_back(r->GetRid());
        }
        EXPECT_EQ(runs, c.runs) << "b known: " << c.bKnown;
        EXPECT_EQ(visited.size(), 3u);
    }
}

}  // namespace
