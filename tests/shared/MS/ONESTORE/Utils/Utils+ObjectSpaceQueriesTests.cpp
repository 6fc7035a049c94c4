// What an object space holds and references, on real stores: the page
// object spaces a section's root object space references, the live objects
// of every head of a list, and the failures of the search on stores that
// lack what it needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "NewStore.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"
#include "shared/MS/ONESTORE/Utils/Utils+Objects.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace WritingTests;

namespace {

std::shared_ptr<StreamOS> openFixture(const std::string& relative) {
    return openStore(TestSupport::fixture(relative), false);
}

std::string text(const UUIDex& id) {
    return id.toString().utf8();
}

// The object spaces of the store other than its root object space.
std::set<UUIDex> pageSpaces(StreamOS& stream) {
    std::set<UUIDex> result;
    for (const auto& osid : copy_osids(stream))
        if (!is_root_osid(stream, osid)) result.insert(osid);
    return result;
}

// The current revision of the root object space, its live objects and its
// root object of role 1.
struct RootSpace {
    std::shared_ptr<RevisionManifest> head;
    ObjectsMap live;
    std::shared_ptr<ObjectSpaceObject> root;
};

RootSpace rootSpace(StreamOS& stream) {
    RootSpace result;
    const auto list = read_rml(stream, root_osid(stream));
    result.head = DefaultBranch().FindRoot(*list);
    result.live = objects_alive(result.head);
    RootsMap found;
    found = roots(result.head);
    result.root = result.live.at(found.at(RoleAndContext::DefaultRole));
    return result;
}

// Writes into the new store's root object space a revision that holds the
// objects and names `root` as its root object of role 1.
void writeRootRevision(StreamOS& stream, const UUIDex& osid, const ObjectsVector& objects,
                       const UUIDex& root) {
    auto list = read_rml(stream, osid);
    auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
    revision->SetRoleAndContext(RoleAndContext::Default);
    revision->AddRootReference(RootReference(root, RoleAndContext::DefaultRole));
    insert(*revision, objects);
    list->Insert(revision, false);
    list->Write();
}

// An object that references the object `oid` and the object space `osid`.
std::shared_ptr<ObjectSpaceObject> referencing(const UUIDex& self, const UUIDex& oid, const UUIDex& osid) {
    PropertyID object((PropertyType_ObjectID << 26) | 0x1C0F);
    object.SetAsExtendedGuid(oid);
    PropertyID space((PropertyType_ObjectSpaceID << 26) | 0x1C10);
    space.SetAsExtendedGuid(osid);
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        self, JCID::CreateWithIndex(7), 1, PropertyList{object, space},
        std::map<std::string, std::vector<unsigned char>>());
}

// ------------------------------------------------------------ referenced object spaces

class ReferencedObjectSpaces : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(RealStores, ReferencedObjectSpaces,
                         ::testing::Values("onenote/apache-tika/testOneNote2016.one",
                                           "onenote/apache-tika/testOneNote2.one",
                                           "onenote/aspose-note-net/Pages/Aspose.one",
                                           "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one",
                                           // Locked: the references are read without the properties.
                                           "onenote/interop-testsuites/Resources/Encryption.one",
                                           // A table of contents references no object space of its own.
                                           "onenote/interop-testsuites/Resources/Testing.onetoc2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::to_string(info.index);
                         });

TEST_P(ReferencedObjectSpaces, ASectionsRootReferencesItsPages) {
    auto stream = openFixture(GetParam());
    const auto referenced = object_space_get_referenced_osids(*stream, RoleAndContext::DefaultRole);
    const std::set<UUIDex> unique(referenced.begin(), referenced.end());
    EXPECT_EQ(unique.size(), referenced.size()) << "an object space is named twice";
    EXPECT_FALSE(unique.count(root_osid(*stream)));
    EXPECT_EQ(unique, pageSpaces(*stream));

    // The same walk from the root object, strict about references out of
    // scope: the store has none.
    const auto space = rootSpace(*stream);
    std::vector<UUIDex> strict;
    referenced_osids(*space.root, space.live, strict, 0);
    EXPECT_EQ(strict, referenced);
}

TEST(ReferencedObjectSpacesScope, AReferenceOutOfScopeFailsOrIsSkipped) {
    auto stream = openFixture("onenote/aspose-note-net/Pages/Aspose.one");
    auto space = rootSpace(*stream);
    std::vector<UUIDex> all;
    referenced_osids(*space.root, space.live, all, 0);
    ASSERT_GE(all.size(), 2u);

    // Take out of scope the object that names the first page.
    const auto holder = std::find_if(space.live.begin(), space.live.end(), [&](const auto& entry) {
        const auto& osids = entry.second->GetOSIDs();
        return entry.second != space.root && std::find(osids.begin(), osids.end(), all[0]) != osids.end();
    });
    ASSERT_NE(holder, space.live.end());
    space.live.erase(holder);

    std::vector<UUIDex> out;
    try {
        referenced_osids(*space.root, space.live, out, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to get object referenced osids: no referenced object in scope");
    }
    std::vector<UUIDex> skipping;
    referenced_osids(*space.root, space.live, skipping, 1);
    EXPECT_EQ(std::count(skipping.begin(), skipping.end(), all[0]), 0);
    for (const auto& osid : skipping) EXPECT_EQ(std::count(all.begin(), all.end(), osid), 1) << text(osid);
    EXPECT_FALSE(skipping.empty());
}

TEST(ReferencedObjectSpacesFailures, StoresWithoutWhatTheSearchNeeds) {
    TestSupport::TempDir dir;
    const UUIDex rootId(UUID::Parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3"), 1);
    const UUIDex ghost(UUID::Parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d4"), 1);
    newStore(dir / "none/Section.one", UUIDex::Empty());
    newStore(dir / "empty/Section.one", rootId);
    // A revision whose root object it does not hold.
    writeRootRevision(*newStore(dir / "ghost/Section.one", rootId), rootId, {}, ghost);
    const struct {
        std::filesystem::path path;
        unsigned role;
        const char* message;
    } cases[] = {
        {TestSupport::fixture("onenote/onenote.rs/non-legacy/Open Notebook.onetoc2"), 1,
         "Unable to find referenced osids: no revision list"},
        {dir / "none/Section.one", 1, "Unable to find referenced osids: no revision list"},
        {dir / "empty/Section.one", 1, "Unable to find referenced osids: no root revision"},
        {TestSupport::fixture("onenote/apache-tika/testOneNote2016.one"), 0x10,
         "Unable to find referenced osids: no root object id"},
        {dir / "ghost/Section.one", 1, "Unable to find referenced osids: no root object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto stream = openStore(c.path, false);
        try {
            object_space_get_referenced_osids(*stream, c.role);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ReferencedObjectSpacesDamaged, ALiveObjectNamingAMissingObjectStillGivesTheOthers) {
    TestSupport::TempDir dir;
    const UUIDex rootId(UUID::Parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3"), 1);
    const UUIDex rootObject(UUID::Parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d5"), 1);
    const UUIDex ghost(UUID::Parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d4"), 1);
    const UUIDex page(UUID::Parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d6"), 1);
    {
        auto stream = newStore(dir / "Section.one", rootId);
        writeRootRevision(*stream, rootId, {referencing(rootObject, ghost, page)}, rootObject);
    }
    auto stream = openStore(dir / "Section.one", false);
    EXPECT_EQ(object_space_get_referenced_osids(*stream, RoleAndContext::DefaultRole),
              std::vector<UUIDex>{page});
}

// ------------------------------------------------------------ live objects of a list

class AliveObjectsOfLists : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(RealStores, AliveObjectsOfLists,
                         ::testing::Values("onenote/apache-tika/testOneNote2.one",
                                           "onenote/aspose-note-net/Pages/Aspose.one",
                                           "onenote/interop-testsuites/SUT/FileSyncWOPI_OneNoteWithODB.one",
                                           "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one",
                                           "onenote/interop-testsuites/Resources/Testing.onetoc2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::to_string(info.index);
                         });

TEST_P(AliveObjectsOfLists, ANonEmptySubsetOfAllObjectsHoldingEveryRoot) {
    auto stream = openFixture(GetParam());
    size_t dead = 0;
    for (const auto& osid : copy_osids(*stream)) {
        SCOPED_TRACE("object space " + text(osid));
        const auto list = read_rml(*stream, osid);
        ObjectsMap all, alive;
        object_space_get_objects_all(*list, all);
        object_space_get_objects_alive(*list, alive);
        ASSERT_FALSE(alive.empty());
        for (const auto& [oid, object] : alive) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetOID(), oid);
            EXPECT_TRUE(all.count(oid)) << text(oid);
        }
        dead += all.size() - alive.size();

        // Every head contributes its roots and its own live objects.
        for (const auto& head : find_root_revisions(*list)) {
            RootsMap found;
            found = roots(head);
            for (const auto& [role, oid] : found) EXPECT_TRUE(alive.count(oid)) << text(oid);
            ObjectsMap own;
            own = objects_alive(head);
            for (const auto& [oid, object] : own) EXPECT_TRUE(alive.count(oid)) << text(oid);
        }
    }
    // The first three stores hold objects that no revision reaches any more.
    const bool hasDead = std::string(GetParam()).find(".onetoc2") == std::string::npos &&
                         std::string(GetParam()).find("2007") == std::string::npos;
    EXPECT_EQ(dead > 0, hasDead);
}

TEST(AliveObjectsOfListsEmpty, AListWithoutRevisionsAddsNothing) {
    TestSupport::TempDir dir;
    const UUIDex rootId(UUID::Parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3"), 1);
    auto stream = newStore(dir / "Section.one", rootId);
    const auto list = read_rml(*stream, rootId);
    ObjectsMap alive;
    object_space_get_objects_alive(*list, alive);
    EXPECT_TRUE(alive.empty());
}

}  // namespace
