// The walks, object sets, reference counts and checks on every native store
// of the fixture corpus, and on copies of a real store damaged on purpose: a
// wrong reference count, dangling references, wrong identifier stream flags
// and a lost header update.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ObjectResults.h"
#include "StoreFixtures.h"
#include "TestSupport.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/BaseClasses/ObjectSpaceObjectFileNode.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/ONESTORE/Utils/Utils+FileNodes.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"

namespace {

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
namespace fs = std::filesystem;
using ObjectPtr = std::shared_ptr<ObjectSpaceObject>;

// A small 2010 section: a section object space and one page.
const char* const kSection = "onenote/apache-tika/testOneNote2016.one";

using TestSupport::copyInto;
using TestSupport::nativeStores;
using TestSupport::openStore;

std::string text(const UUIDex& id) {
    return id.toString().utf8();
}

// Where the declared counts of a revision's live objects differ from the
// counts its live graph implies; empty when they agree.
std::string countMismatches(const std::shared_ptr<RevisionManifest>& head) {
    RefCountsMap computed, declared;
    ObjectsMap live;
    std::tie(computed, live, declared) = split(ref_counts(head));
    std::ostringstream out;
    for (const auto& [oid, object] : live)
        if (declared[oid] != computed[oid])
            out << text(oid) << " declared " << declared[oid] << " computed " << computed[oid] << "; ";
    return out.str();
}

class NativeStore : public ::testing::TestWithParam<fs::path> {};

INSTANTIATE_TEST_SUITE_P(Corpus, NativeStore, ::testing::ValuesIn(nativeStores()),
                         TestSupport::FixtureTestName());

TEST_P(NativeStore, CountsAgreeAndTreesAreSound) {
    auto stream = openStore(GetParam());
    // In the 2007 layout shared objects (styles and the like) are not marked
    // read-only, so their second parents are reported; each of them declares
    // that it has more than one.
    const bool sharedUnmarked =
        stream->header()->is2007() && stream->header()->fileType(String()) == OneFileTypeSection;
    EXPECT_TRUE(ref_counts_check(*stream));

    for (const auto& osid : copy_osids(*stream)) {
        SCOPED_TRACE("object space " + text(osid));
        const auto list = read_rml_try(*stream, osid);
        if (!list) continue;
        EXPECT_TRUE(validate_revisions_cycles(*list));
        EXPECT_TRUE(ref_counts_check(*stream, osid));
        for (const auto& head : find_root_revisions(*list)) {
            SCOPED_TRACE("revision " + text(head->GetRid()));
            EXPECT_EQ(countMismatches(head), "");

            RootsMap rootsOfHead;
            rootsOfHead = roots(head);
            ObjectsMap live;
            RefCountsMap declared;
            std::tie(live, declared) = split(objects_alive_counted(head));
            if (!sharedUnmarked) {
                EXPECT_TRUE(validate(head));
            } else {
                EXPECT_TRUE(validate_zombies(*head) && validate_readonly(*head));
                for (const auto& [role, oid] : rootsOfHead) {
                    bool stop = false;
                    check_tree(
                        live.at(oid), live, stop,
                        [&](ObjectPtr, const UUIDex& id) { ADD_FAILURE() << "missing " << text(id); },
                        [&](ObjectPtr, const UUIDex& id) { EXPECT_GT(declared.at(id), 1u) << text(id); });
                }
            }

            // Every live object is reached by the walks from the roots, once.
            ObjectsMap walked;
            for (const auto& [role, oid] : rootsOfHead) {
                const auto root = live.find(oid);
                ASSERT_NE(root, live.end());
                walk(root->second, live, [&](ObjectPtr o, bool&) {
                    EXPECT_TRUE(walked.emplace(o->GetOID(), o).second || rootsOfHead.size() > 1);
                });
            }
            EXPECT_EQ(walked.size(), live.size());

            // Every live object gets its place in the tree (objects of a
            // locked section cannot show their properties).
            const bool locked = std::any_of(live.begin(), live.end(), [](const auto& entry) {
                return entry.second->GetEncryptionData() != nullptr;
            });
            if (!locked) {
                NodesMap tree;
                tree = nodes(rootsOfHead, live);
                EXPECT_EQ(tree.size(), live.size());
            }
        }
    }
}

TEST_P(NativeStore, RepairsLeaveSoundStoresAlone) {
    TestSupport::TempDir dir;
    const auto path = copyInto(dir, GetParam());
    const auto before = TestSupport::readFile(path);
    {
        auto stream = openStore(path, true);
        EXPECT_EQ(fix_extended_streams(*stream), 0);
        EXPECT_EQ(repaire_lost_transactions(*stream, 2), 0);
    }
    EXPECT_EQ(TestSupport::readFile(path), before);
}

// ------------------------------------------------------------ damaged stores

// The current revision of the page object space (the one that is not the
// root object space) of the section.
struct Page {
    std::shared_ptr<StreamOS> stream;
    UUIDex osid;
    std::shared_ptr<RevisionManifestList> list;
    std::shared_ptr<RevisionManifest> head;
};

Page openPage(const fs::path& path, bool write) {
    Page page;
    page.stream = openStore(path, write);
    for (const auto& osid : copy_osids(*page.stream))
        if (!is_root_osid(*page.stream, osid)) page.osid = osid;
    page.list = read_rml(*page.stream, page.osid);
    page.head = DefaultBranch().FindRoot(*page.list);
    return page;
}

std::shared_ptr<RevisionManifestNew> onTopOf(const std::shared_ptr<RevisionManifest>& head) {
    auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
    revision->SetRoleAndContext(head->GetRoleAndContext());
    revision->SetRevDependent(head);
    return revision;
}

TEST(DamagedStoreRepairs, WrongCountIsFoundAndFixed) {
    TestSupport::TempDir dir;
    const auto path = copyInto(dir, TestSupport::fixture(kSection));
    UUIDex victim;
    uint32_t count = 0;
    {
        Page page = openPage(path, true);
        ObjectsMap live;
        RefCountsMap declared;
        std::tie(live, declared) = split(objects_alive_counted(page.head));
        RootsMap rootsOfHead;
        rootsOfHead = roots(page.head);
        for (const auto& [oid, object] : live)
            if (oid != rootsOfHead.at(1)) victim = oid;
        count = declared.at(victim);
        auto broken = onTopOf(page.head);
        broken->AddDependencyOverride(DependencyOverride(victim, count + 5));
        page.list->Insert(broken, false);
        page.list->Write();
    }
    {
        Page page = openPage(path, false);
        EXPECT_FALSE(ref_counts_check(*page.stream));
        EXPECT_NE(countMismatches(page.head).find(text(victim)), std::string::npos);
    }
    {
        auto stream = openStore(path, true);
        ref_counts_fix(*stream, UUIDex::Empty());
    }
    Page page = openPage(path, false);
    EXPECT_TRUE(ref_counts_check(*page.stream));
    ObjectsMap objects;
    RefCountsMap counts;
    std::tie(objects, counts) = split(objects_all_counted(page.head));
    EXPECT_EQ(counts.at(victim), count);
}

// The first live object of the revision that is not a root and carries
// properties of its own.
ObjectPtr plainObject(const std::shared_ptr<RevisionManifest>& head, const ObjectsMap& live) {
    RootsMap rootsOfHead;
    rootsOfHead = roots(head);
    for (const auto& [oid, object] : live) {
        bool root = false;
        for (const auto& [role, id] : rootsOfHead) root = root || id == oid;
        if (!root && !is_multi_refs(*object) && object->GetRefToPropertySet()) return object;
    }
    return nullptr;
}

// A version of `object` that also references an object that does not exist
// and the root (a second parent for the root).
ObjectPtr withBadReferences(ObjectSpaceObject& object, const UUIDex& missing, const UUIDex& root) {
    ObjectSpaceObjectFetcher fetcher(object);
    PropertyList properties = object.GetProperties();
    for (const auto& id : {missing, root}) {
        PropertyID reference((PropertyType_ObjectID << 26) | 0x1C0F);
        reference.SetAsExtendedGuid(id);
        properties.push_back(reference);
    }
    return std::make_shared<ObjectSpaceObjectNewWithProps>(object.GetOID(), object.GetJCID(),
                                                           object.GetRefCount(), properties,
                                                           object.GetAdditionalProperties());
}

bool references(const ObjectSpaceObject& object, const UUIDex& oid) {
    const auto& oids = object.GetOIDs();
    return std::find(oids.begin(), oids.end(), oid) != oids.end();
}

TEST(DamagedStoreRepairs, DanglingReferencesAreRepairedInMemory) {
    Page page = openPage(TestSupport::fixture(kSection), false);
    ASSERT_TRUE(validate(page.head));
    ObjectsMap live;
    live = objects_alive(page.head);
    const auto victim = plainObject(page.head, live);
    ASSERT_NE(victim, nullptr);
    RootsMap rootsOfHead;
    rootsOfHead = roots(page.head);
    const UUIDex missing = UUIDex::Generate();

    auto broken = onTopOf(page.head);
    broken->AddObject(withBadReferences(*victim, missing, rootsOfHead.at(1)));
    EXPECT_FALSE(validate(broken));
    EXPECT_FALSE(ref_counts_check(broken));

    // Both bad references of the object go, from one copy of it.
    ObjectsVector copies;
    copies = fixed_objects(broken);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->GetOID(), victim->GetOID());
    EXPECT_FALSE(references(*copies[0], missing));
    EXPECT_FALSE(references(*copies[0], rootsOfHead.at(1)));

    fix_objects(broken);
    EXPECT_TRUE(validate(broken));
    EXPECT_TRUE(ref_counts_check(broken));
}

TEST(DamagedStoreRepairs, DanglingReferencesAreRepairedInAStore) {
    TestSupport::TempDir dir;
    const auto path = copyInto(dir, TestSupport::fixture(kSection));
    {
        Page page = openPage(path, true);
        ObjectsMap live;
        live = objects_alive(page.head);
        RootsMap rootsOfHead;
        rootsOfHead = roots(page.head);
        const auto victim = plainObject(page.head, live);
        ASSERT_NE(victim, nullptr);
        write(*page.list, page.head, {withBadReferences(*victim, UUIDex::Generate(), rootsOfHead.at(1))});
    }
    {
        Page page = openPage(path, true);
        EXPECT_FALSE(validate(page.head));
        EXPECT_FALSE(ref_counts_check(*page.stream));
        ObjectsVector copies;
        copies = fixed_objects(page.head);
        ASSERT_EQ(copies.size(), 1u);
        insert_if(*page.list, page.head, copies);
        ref_counts_fix(*page.list);
        page.list->Write();
    }
    Page page = openPage(path, false);
    EXPECT_TRUE(validate(page.head));
    EXPECT_TRUE(ref_counts_check(*page.stream));
}

TEST(DamagedStoreRepairs, WrongStreamFlagsAreRewritten) {
    TestSupport::TempDir dir;
    const auto path = copyInto(dir, TestSupport::fixture(kSection));
    const auto original = TestSupport::readFile(path);

    // The first property set without object space IDs: its object ID stream
    // header says so (OsidStreamNotPresent, bit 31) and must not claim
    // further streams (ExtendedStreamsPresent, bit 30).
    uint64_t header = 0;
    {
        auto stream = openStore(path);
        walk_file_nodes(*stream, [&](const FileNodeRef& ref) {
            auto* node = dynamic_cast<ObjectSpaceObjectFileNode*>(ref.node.get());
            if (header || !node || is_bad(node->GetFndChunkRef())) return;
            const uint64_t p = node->GetFndChunkRef()->GetPosition();
            if (original.at(p + 3) == 0x80) header = p;
        });
    }
    ASSERT_NE(header, 0u);
    auto damaged = original;
    damaged[header + 3] |= 0x40;
    TestSupport::writeFile(path, damaged);

    {
        auto stream = openStore(path, true);
        EXPECT_EQ(fix_extended_streams(*stream), 1);
        EXPECT_EQ(fix_extended_streams(*stream), 0);
    }
    EXPECT_EQ(TestSupport::readFile(path), original);
}

TEST(DamagedStoreRepairs, TransactionsBeyondTheHeaderCountAreRecovered) {
    TestSupport::TempDir dir;
    const auto path = copyInto(dir, TestSupport::fixture(kSection));
    UUIDex added;
    uint32_t committed = 0;
    {
        Page page = openPage(path, true);
        RootsMap rootsOfHead;
        rootsOfHead = roots(page.head);
        auto revision = onTopOf(page.head);
        revision->AddDependencyOverride(DependencyOverride(rootsOfHead.at(1), 1));
        page.list->Insert(revision, false);
        page.list->Write();
        added = revision->GetRid();
        // The header update of the last transaction is lost.
        committed = page.stream->header()->cTransactionsInLog;
        page.stream->header()->cTransactionsInLog = committed - 1;
        page.stream->header()->Write(*page.stream);
    }
    EXPECT_EQ(openPage(path, false).list->GetRevisionById(added), nullptr);
    const auto lost = TestSupport::readFile(path);
    {
        // A store that cannot be written reports the failure and keeps its
        // count.
        auto stream = openStore(path, false);
        try {
            repaire_lost_transactions(*stream, 5);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unable to repair lost transactions");
        }
        EXPECT_EQ(stream->header()->cTransactionsInLog, committed - 1);
    }
    EXPECT_EQ(TestSupport::readFile(path), lost);
    {
        auto stream = openStore(path, true);
        EXPECT_EQ(repaire_lost_transactions(*stream, 0), 0);
        EXPECT_EQ(stream->header()->cTransactionsInLog, committed - 1);
        EXPECT_EQ(repaire_lost_transactions(*stream, 5), 1);
        EXPECT_EQ(stream->header()->cTransactionsInLog, committed);
    }
    Page page = openPage(path, false);
    EXPECT_EQ(page.stream->header()->cTransactionsInLog, committed);
    EXPECT_NE(page.list->GetRevisionById(added), nullptr);
    EXPECT_TRUE(ref_counts_check(*page.stream));
}

}  // namespace
