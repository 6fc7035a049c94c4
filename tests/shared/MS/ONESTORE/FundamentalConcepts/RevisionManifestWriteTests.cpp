#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "../Utils/NewStore.h"
#include "../support/StoreWalk.h"
#include "StoreFixture.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroupList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestWrite.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace WritingTests;
namespace ID = FileNodeIDs;

namespace {

UUIDex oid(uint32_t n, uint32_t counter = 1) {
    return UUIDex(UUID::Parse("5d3a6f10-1111-4c2b-9a01-0000000000" + std::to_string(10 + n)), counter);
}

std::shared_ptr<RevisionManifestNew> newRevision(const RoleAndContext& value = RoleAndContext::Default) {
    auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
    revision->SetRoleAndContext(value);
    return revision;
}

struct Layout {
    const char* name;
    const char* file;  // below the scratch folder
};
const Layout kOne{"one", "Section.one"};
const Layout kToc{"toc", "Book/Open Notebook.onetoc2"};

std::string messageOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// Writes the revisions, in order, into the root object space of a new store
// of the layout, and returns the store's path.
std::filesystem::path writeIntoNewStore(const TestSupport::TempDir& dir, const Layout& layout,
                                        const std::vector<std::shared_ptr<RevisionManifestNew>>& revisions) {
    const auto path = dir / layout.file;
    auto stream = newStore(path, UUIDex::Generate());
    auto list = read_rml(*stream, root_osid(*stream));
    for (const auto& revision : revisions) list->Insert(revision, false);
    list->Write();
    return path;
}

std::shared_ptr<RevisionManifest> readBack(const std::filesystem::path& path, const UUIDex& rid) {
    auto stream = openStore(path, false);
    auto list = read_rml(*stream, root_osid(*stream));
    return list->GetRevisionById(rid);
}

class RevisionWriteLayouts : public ::testing::TestWithParam<Layout> {};

INSTANTIATE_TEST_SUITE_P(Layouts, RevisionWriteLayouts, ::testing::Values(kOne, kToc),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(RevisionWriteLayouts, RootReferencesOnly) {
    // In the table-of-contents layout the root's GUID must be in the table
    // the revision writes, even when no object puts it there: it once entered
    // the table after the table was written and read back as the zero GUID.
    TestSupport::TempDir dir;
    auto revision = newRevision();
    revision->AddRootReference(RootReference(oid(1, 7), 1));
    revision->AddRootReference(RootReference(oid(2), 2));
    const auto path = writeIntoNewStore(dir, GetParam(), {revision});

    auto stream = openStore(path, false);
    const auto ids = revisionListNodeIds(*stream, root_osid(*stream));
    const bool one = GetParam().file == kOne.file;
    const std::vector<uint32_t> expected =
        one ? std::vector<uint32_t>{ID::RevisionManifestStart6FND, ID::RootObjectReference3FND,
                                    ID::RootObjectReference3FND, ID::RevisionManifestEndFND}
            : std::vector<uint32_t>{ID::RevisionManifestStart4FND, ID::GlobalIdTableStartFNDX,
                                    ID::GlobalIdTableEntryFNDX,    ID::GlobalIdTableEntryFNDX,
                                    ID::GlobalIdTableEndFNDX,      ID::DataSignatureGroupDefinitionFND,
                                    ID::RootObjectReference2FNDX,  ID::RootObjectReference2FNDX,
                                    ID::RevisionManifestEndFND};
    EXPECT_EQ(ids, expected);

    auto read = readBack(path, revision->GetRid());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetRootObjectReferences().size(), 2u);
    EXPECT_EQ(read->GetRootObjectReferences()[0].oid, oid(1, 7));
    EXPECT_EQ(read->GetRootObjectReferences()[0].role, 1);
    EXPECT_EQ(read->GetRootObjectReferences()[1].oid, oid(2));
    EXPECT_EQ(read->GetRootObjectReferences()[1].role, 2);
    EXPECT_FALSE(read->HasObjects());

    // Written once: nothing is left to write and the revision is settled.
    EXPECT_FALSE(revision->GetMutable());
    EXPECT_TRUE(revision->GetNewObjectGroups().empty());
}

TEST_P(RevisionWriteLayouts, DeclaredContextReadsBack) {
    TestSupport::TempDir dir;
    const RoleAndContext declared(RoleAndContext::VersionHistoryContext, 1);
    auto revision = newRevision(declared);
    const auto path = writeIntoNewStore(dir, GetParam(), {revision});

    auto stream = openStore(path, false);
    const auto ids = revisionListNodeIds(*stream, root_osid(*stream));
    ASSERT_FALSE(ids.empty());
    if (GetParam().file == kOne.file) {
        EXPECT_EQ(ids.front(), ID::RevisionManifestStart7FND);
    } else {
        // No context in the start node of this layout: the declaration
        // follows the revision.
        EXPECT_EQ(ids.front(), ID::RevisionManifestStart4FND);
        EXPECT_EQ(ids.back(), ID::RevisionRoleAndContextDeclarationFND);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), ID::RevisionManifestEndFND), 1);
    }
    auto read = readBack(path, revision->GetRid());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRoleAndContext(), declared);
    EXPECT_NE(VersionHistoryBranch(RoleAndContext::VersionHistoryContext)
                  .FindRoot(*read_rml(*stream, root_osid(*stream))),
              nullptr);
}

TEST_P(RevisionWriteLayouts, DependencyOverridesWithoutObjects) {
    // 8-bit counts, 32-bit counts, both, and more than a node holds (the
    // overrides then lie in a block of their own).
    std::vector<DependencyOverride> many;
    for (uint32_t n = 1; n <= 240; ++n) many.emplace_back(oid(3, n), n % 2 ? n : 1000 + n);
    const std::vector<std::vector<DependencyOverride>> cases = {
        {DependencyOverride(oid(1), 3)},
        {DependencyOverride(oid(2, 4), 300)},
        {DependencyOverride(oid(1), 3), DependencyOverride(oid(2, 4), 70000)},
        many,
    };
    for (const auto& overrides : cases) {
        SCOPED_TRACE(overrides.size());
        TestSupport::TempDir dir;
        auto revision = newRevision();
        for (const auto& value : overrides) revision->AddDependencyOverride(value);
        const auto path = writeIntoNewStore(dir, GetParam(), {revision});

        auto stream = openStore(path, false);
        const auto ids = revisionListNodeIds(*stream, root_osid(*stream));
        EXPECT_EQ(std::count(ids.begin(), ids.end(), ID::ObjectInfoDependencyOverridesFND), 1);

        auto read = readBack(path, revision->GetRid());
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetDependencyOverrides().size(), overrides.size());
        for (const auto& value : overrides) {
            const auto& got = read->GetDependencyOverrides();
            auto it = std::find_if(got.begin(), got.end(), [&](const auto& o) { return o.oid == value.oid; });
            ASSERT_NE(it, got.end());
            EXPECT_EQ(it->refCount, value.refCount);
        }

        if (GetParam().file == kOne.file) {
            // The overrides travel with an object group list whose checksum
            // covers them.
            ASSERT_EQ(read->GetObjectGroups().size(), 1u);
            const auto& group = read->GetObjectGroups()[0];
            ASSERT_EQ(group.overrides.size(), 1u);
            ObjectGroupList groupList;
            groupList.Read(*stream, group.reference);
            EXPECT_EQ(groupList.GetObjectGroup().CalculateCrc(*stream, group.overrides[0]),
                      group.overrides[0]->crc);
        }
    }
}

TEST(RevisionWrite, KeyNodeOnlyAtTheStartOfAProtectedChain) {
    TestSupport::TempDir dir;
    // The descriptor of a real protected section.
    auto protectedStream = RevisionTests::openFixture(RevisionTests::kProtected);
    auto descriptor = encryption_data(*read_rml(*protectedStream, root_osid(*protectedStream)));
    ASSERT_NE(descriptor, nullptr);
    auto first = newRevision();
    first->SetEncryptionData(descriptor);
    auto second = newRevision();
    second->SetRidDependent(first->GetRid());
    const auto path = writeIntoNewStore(dir, kOne, {first, second});

    auto stream = openStore(path, false);
    EXPECT_EQ(revisionListNodeIds(*stream, root_osid(*stream)),
              (std::vector<uint32_t>{ID::RevisionManifestStart6FND, ID::ObjectDataEncryptionKeyV2FNDX,
                                     ID::RevisionManifestEndFND, ID::RevisionManifestStart6FND,
                                     ID::RevisionManifestEndFND}));
    auto list = read_rml(*stream, root_osid(*stream));
    ASSERT_EQ(list->GetRevisions().size(), 2u);
    for (const auto& revision : list->GetRevisions()) {
        EXPECT_TRUE(revision->IsEncrypted());
        EXPECT_TRUE(std::static_pointer_cast<RevisionManifestExisting>(revision)->GetIsEncrypted());
    }
}

TEST(RevisionWrite, UndefinedRoleWritesNothing) {
    for (const Layout& layout : {kOne, kToc}) {
        SCOPED_TRACE(layout.name);
        TestSupport::TempDir dir;
        const auto path = dir / layout.file;
        auto stream = newStore(path, UUIDex::Generate());
        const auto length = stream->Length();
        auto list = read_rml(*stream, root_osid(*stream));
        auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
        revision->AddObject(std::make_shared<ObjectSpaceObjectNewWithProps>(
            oid(1), JCID::CreateWithIndex(7), 1, PropertyList{},
            std::map<std::string, std::vector<unsigned char>>{}));
        list->Insert(revision, false);
        EXPECT_EQ(messageOf([&] { list->Write(); }), "Revision Role and Context should be defined");
        EXPECT_EQ(stream->Length(), length);
        // What was to be written is still there for another attempt.
        EXPECT_EQ(revision->GetLooseObjects().size(), 1u);
        EXPECT_TRUE(revision->GetMutable());
    }
}

TEST_P(RevisionWriteLayouts, AFailedWriteOfSeveralRevisionsIsWrittenWholeWhenTriedAgain) {
    // The second revision cannot be written: the transaction is dropped after
    // the first one's content (and, in the table-of-contents layout, its
    // nodes) went to the file. Nothing of it counts, so another attempt must
    // write the first revision whole again.
    TestSupport::TempDir dir;
    const auto path = dir / GetParam().file;
    auto stream = newStore(path, UUIDex::Generate());
    auto list = read_rml(*stream, root_osid(*stream));
    const auto object = [](uint32_t n) {
        return std::make_shared<ObjectSpaceObjectNewWithProps>(
            oid(n), JCID::CreateWithIndex(7), 1, PropertyList{},
            std::map<std::string, std::vector<unsigned char>>{});
    };
    auto first = newRevision();
    first->AddObject(object(1));
    first->AddDependencyOverride(DependencyOverride(oid(3), 4));
    auto second = std::make_shared<RevisionManifestNew>(UUIDex::Generate());  // no role yet
    second->AddObject(object(2));
    list->Insert(first, false);
    list->Insert(second, false);
    EXPECT_EQ(messageOf([&] { list->Write(); }), "Revision Role and Context should be defined");
    EXPECT_TRUE(first->GetMutable());

    second->SetRoleAndContext(RoleAndContext::Default);
    list->Write();
    stream.reset();
    list.reset();

    for (const auto& [revision, n] : {std::pair{first, 1u}, std::pair{second, 2u}}) {
        auto read = readBack(path, revision->GetRid());
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetObjects().size(), 1u);
        EXPECT_EQ(read->GetObjects()[0]->GetOID(), oid(n));
    }
    const auto overrides = readBack(path, first->GetRid())->GetDependencyOverrides();
    ASSERT_EQ(overrides.size(), 1u);
    EXPECT_EQ(overrides[0].oid, oid(3));
    EXPECT_EQ(overrides[0].refCount, 4u);
}

// ---------------------------------------------------------------- on real files

// A four-byte property of the object, or null.
std::optional<PropertyID> fourByteProperty(const PropertyList& properties) {
    for (const auto& property : properties)
        if (property.GetType() == PropertyType_FourBytesOfData) return property;
    return std::nullopt;
}

struct Fixture {
    const char* name;
    const char* path;
};

class RevisionWriteOnFixtures : public ::testing::TestWithParam<Fixture> {};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RevisionWriteOnFixtures,
    ::testing::Values(Fixture{"section", RevisionTests::kSection}, Fixture{"toc", RevisionTests::kToc},
                      Fixture{"section2007", "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(RevisionWriteOnFixtures, ChangedObjectReadsBack) {
    TestSupport::TempDir dir;
    const auto path = RevisionTests::copyFixture(dir, GetParam().path);
    const auto bytes = TestSupport::readFile(path);
    const auto original = TestSupport::walkBytes(bytes.data(), bytes.size());

    UUIDex rid = UUIDex::Generate(), changed;
    uint32_t propertyValue = 0, newValue = 0;
    uint32_t transactions = 0, crcName = 0;
    uint64_t generation = 0;
    size_t objectCount = 0;
    {
        auto stream = RevisionTests::open(path, true);
        transactions = stream->header()->cTransactionsInLog;
        crcName = stream->header()->crcName;
        generation = stream->header()->nFileVersionGeneration;
        auto list = read_rml(*stream, root_osid(*stream));
        auto current = DefaultBranch().FindRoot(*list);
        ASSERT_NE(current, nullptr);
        ObjectsMap objects;
        objects = objects_all(current);
        objectCount = objects.size();

        std::shared_ptr<ObjectSpaceObject> object;
        std::optional<PropertyID> property;
        for (const auto& [id, candidate] : objects) {
            if (!candidate->GetRefToPropertySet() || candidate->GetJCID().GetIsFileData()) continue;
            candidate->ReadProperties();
            if ((property = fourByteProperty(candidate->GetProperties()))) {
                object = candidate;
                break;
            }
        }
        ASSERT_NE(object, nullptr) << "no object with a four-byte property";
        changed = object->GetOID();
        propertyValue = property->GetValue();
        newValue = property->GetAsUInt32() ^ 0x5A5A5A5Au;

        PropertyList properties;
        for (const auto& item : object->GetProperties()) {
            if (item == *property) {
                PropertyID copy(item);
                copy.SetAsUInt32(newValue);
                properties.push_back(copy);
            } else {
                properties.push_back(item);
            }
        }
        auto revision = std::make_shared<RevisionManifestNew>(rid);
        revision->SetRoleAndContext(RoleAndContext::Default);
        revision->SetRevDependent(current);
        revision->AddObject(
            std::make_shared<ObjectSpaceObjectNewWithProps>(changed, object->GetJCID(), object->GetRefCount(),
                                                            properties, object->GetAdditionalProperties()));
        for (const auto& root : current->GetRootObjectReferences()) revision->AddRootReference(root);
        // An override of another object's count, which the group checksum
        // covers.
        for (const auto& [id, other] : objects) {
            if (id == changed) continue;
            revision->AddDependencyOverride(DependencyOverride(id, other->GetRefCount()));
            break;
        }
        list->Insert(revision, false);
        list->Write();
    }

    auto stream = RevisionTests::open(path);
    const Header& header = *stream->header();
    EXPECT_EQ(header.cTransactionsInLog, transactions + 1);
    EXPECT_GT(header.nFileVersionGeneration, generation);
    EXPECT_EQ(static_cast<uint64_t>(stream->Length()), header.cbExpectedFileLength);
    EXPECT_EQ(header.crcName, crcName);
    // The running checksum of the transaction log.
    EXPECT_FALSE(stream->tLog()->crcMismatch());
    EXPECT_FALSE(stream->tLog()->damaged());

    auto list = read_rml(*stream, root_osid(*stream));
    auto current = DefaultBranch().FindRoot(*list);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetRid(), rid);
    ObjectsMap objects;
    objects = objects_all(current);
    EXPECT_EQ(objects.size(), objectCount);
    ASSERT_TRUE(objects.count(changed));
    auto object = objects.at(changed);
    object->ReadProperties();
    auto property = property_id_find_first_with_value(object->GetProperties(), propertyValue);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetAsUInt32(), newValue);

    ASSERT_EQ(current->GetDependencyOverrides().size(), 1u);
    if (stream->header()->isSection2010()) {
        // The checksum of the new object group, over its objects' counts and
        // the override.
        const auto& groups = current->GetObjectGroups();
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_EQ(groups[0].overrides.size(), 1u);
        ObjectGroupList groupList;
        groupList.Read(*stream, groups[0].reference);
        EXPECT_EQ(groupList.GetObjectGroup().CalculateCrc(*stream, groups[0].overrides[0]),
                  groups[0].overrides[0]->crc);
    }

    // Every other object space reads as before.
    const auto after = TestSupport::walkStore(*stream);
    ASSERT_EQ(after.spaces.size(), original.spaces.size());
    EXPECT_EQ(after.objects(), original.objects());
    EXPECT_EQ(after.properties(), original.properties());
}

TEST(RevisionWrite, ShallowCopyReferencesTheSameGroupLists) {
    TestSupport::TempDir dir;
    const auto path = RevisionTests::copyFixture(dir, RevisionTests::kSection);
    const UUIDex rid = UUIDex::Generate();
    std::vector<uint64_t> positions;
    {
        auto stream = RevisionTests::open(path, true);
        auto list = read_rml(*stream, root_osid(*stream));
        auto current = DefaultBranch().FindRoot(*list);
        ASSERT_NE(current, nullptr);
        ASSERT_FALSE(current->GetObjectGroups().empty());
        for (const auto& group : current->GetObjectGroups())
            positions.push_back(group.reference->GetFndChunkRef()->GetPosition());
        auto copy = current->Copy(false);
        copy->SetRid(rid);
        list->Insert(copy, false);
        const auto length = stream->Length();
        list->Write();
        // Only nodes were appended: no object group list and no data block.
        EXPECT_LT(stream->Length() - length, 2048);
    }
    auto read = readBack(path, rid);
    ASSERT_NE(read, nullptr);
    std::vector<uint64_t> readPositions;
    for (const auto& group : read->GetObjectGroups())
        readPositions.push_back(group.reference->GetFndChunkRef()->GetPosition());
    EXPECT_EQ(readPositions, positions);
}

TEST(RevisionWrite, CopyAndSkipWholeRevisions) {
    TestSupport::TempDir dir;
    const auto path = dir / "Section.one";
    auto first = newRevision(), second = newRevision();
    first->AddRootReference(RootReference(oid(1), 1));
    second->AddRootReference(RootReference(oid(2), 1));
    second->AddDependencyOverride(DependencyOverride(oid(3), 9));
    {
        auto stream = newStore(path, UUIDex::Generate());
        auto list = read_rml(*stream, root_osid(*stream));
        list->Insert(first, false);
        list->Insert(second, false);
        list->Write();
    }
    UUIDex target;
    {
        auto stream = openStore(path, true);
        auto other = object_space_write_new(*stream);
        target = other->GetOSID();
        TransactionLogger logger(*stream);
        auto source =
            stream->fileNodeList(read_rml_ref(*stream, root_osid(*stream))->GetFndChunkRef(), false, false);
        source->ReadNext();  // the list's start node
        revision_manifest_skip(*source);
        auto destination =
            stream->fileNodeList(read_rml_ref(*stream, target)->GetFndChunkRef(), false, false);
        revision_manifest_copy(*source, *destination);
    }
    auto stream = openStore(path, false);
    auto list = read_rml(*stream, target);
    ASSERT_EQ(list->GetRevisions().size(), 1u);
    const auto& copied = list->GetRevisions()[0];
    EXPECT_EQ(copied->GetRid(), second->GetRid());
    ASSERT_EQ(copied->GetRootObjectReferences().size(), 1u);
    EXPECT_EQ(copied->GetRootObjectReferences()[0].oid, oid(2));
    ASSERT_EQ(copied->GetDependencyOverrides().size(), 1u);
    EXPECT_EQ(copied->GetDependencyOverrides()[0].refCount, 9u);
}

}  // namespace
