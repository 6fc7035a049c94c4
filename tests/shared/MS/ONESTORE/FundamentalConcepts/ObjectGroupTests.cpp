#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileNodeTypes.h"
#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectGroupList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace RevisionTests;

namespace {

UUIDex id(uint32_t n) {
    return UUIDex(UUID::Parse("5e5e5e5e-1111-2222-3333-444455556666"), n);
}

// A FourBytesOfData property and an ObjectID property referencing `target`.
PropertyList properties(uint32_t number, const UUIDex& target) {
    PropertyID value(0x14001C01);
    value.SetAsUInt32(number);
    PropertyID reference(0x20001C02);
    reference.SetAsExtendedGuid(target);
    return {value, reference};
}

std::shared_ptr<ObjectSpaceObject> object(uint32_t n, unsigned short index, uint32_t refCount) {
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        id(n), JCID::CreateWithIndex(index), refCount, properties(n * 100, id(n + 1)),
        std::map<std::string, std::vector<unsigned char>>{});
}

TEST(ObjectGroupList, WrittenGroupReadsBack) {
    TestSupport::TempDir dir;
    const auto path = copyFixture(dir, kSection);
    std::shared_ptr<ObjectGroupListReferenceFND> reference;
    UUIDex firstSignature;
    {
        auto stream = open(path, true);
        TransactionLogger logger(*stream);
        ObjectGroupList group;
        // A plain object, a read-only one (index 1) and one with a reference
        // count that needs four bytes.
        group.GetObjectGroupMutable().GetObjectsMutable() = {object(1, 7, 1), object(2, 1, 2),
                                                             object(3, 8, 300)};
        group.Write(*stream);
        reference = group.GetReference();
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->ObjectGroupID, group.GetObjectGroupID());
        // The read-only object's block is registered under its digest.
        EXPECT_EQ(stream->hashedChunkList()->toWrite().size(), 1u);
    }

    auto stream = open(path);
    ObjectGroupList read;
    read.Read(*stream, reference);
    const auto& objects = read.GetObjectGroup().GetObjects();
    ASSERT_EQ(objects.size(), 3u);
    const uint32_t refCounts[] = {1, 2, 300};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto& o = *objects[i];
        EXPECT_EQ(o.GetOID(), id(i + 1));
        EXPECT_EQ(o.GetRefCount(), refCounts[i]);
        EXPECT_TRUE(o.GetJCID().GetIsPropertySet());
        EXPECT_EQ(o.GetOIDs(), std::vector<UUIDex>{id(i + 2)});
        ObjectSpaceObjectFetcher fetcher(o);
        ASSERT_EQ(o.GetProperties().size(), 2u);
        EXPECT_EQ(o.GetProperties().front().GetAsUInt32(), (i + 1) * 100);
        EXPECT_EQ(o.GetProperties().back().GetAsExtendedGuid(), id(i + 2));
    }
    EXPECT_TRUE(objects[1]->GetJCID().GetIsReadonly());
    EXPECT_FALSE(objects[0]->GetJCID().GetIsReadonly());
    // Objects read after the group's data signature node carry it.
    EXPECT_NE(objects[0]->GetDataSignatureGroup(), UUIDex());
}

TEST(ObjectGroup, BuildingNodesKeepsTheStreamPosition) {
    TestSupport::TempDir dir;
    auto stream = open(copyFixture(dir, kSection), true);
    stream->Seek(100, SeekOriginBegin);
    auto table = std::make_shared<GlobalIdentificationTable>();
    auto nodes = GetFileNodes(*stream, table, {object(1, 7, 1), object(2, 1, 1)});
    EXPECT_EQ(stream->Position(), 100);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes.front()->GetFileNodeId(), 0x0A4u);
    EXPECT_EQ(nodes.back()->GetFileNodeId(), 0x0C4u);
    // The objects and the objects they reference share one GUID: one entry.
    EXPECT_EQ(table->Entries().size(), 1u);
}

TEST(ObjectGroupList, EmptyGroupWritesItsFrame) {
    TestSupport::TempDir dir;
    const auto path = copyFixture(dir, kSection);
    std::shared_ptr<ObjectGroupListReferenceFND> first, second;
    {
        auto stream = open(path, true);
        TransactionLogger logger(*stream);
        ObjectGroupList a, b;
        a.Write(*stream);
        b.Write(*stream);
        first = a.GetReference();
        second = b.GetReference();
    }
    auto stream = open(path);
    auto nodeIds = [&](const std::shared_ptr<ObjectGroupListReferenceFND>& reference, UUIDex& signature) {
        std::vector<uint32_t> ids;
        auto list = stream->fileNodeList(reference->GetFndChunkRef(), false, false);
        walk(*list, [&](FileNode* node) {
            ids.push_back(node->GetFileNodeId());
            if (auto* s = dynamic_cast<DataSignatureGroupDefinitionFND*>(node))
                signature = s->DataSignatureGroup;
        });
        return ids;
    };
    UUIDex s1, s2;
    const std::vector<uint32_t> frame = {0x0B4, 0x022, 0x028, 0x08C, 0x0B8};
    EXPECT_EQ(nodeIds(first, s1), frame);
    EXPECT_EQ(nodeIds(second, s2), frame);
    EXPECT_NE(s1, s2);
}

TEST(ObjectGroup, OverrideChecksumSurvivesTheRoundTrip) {
    auto stream = openFixture(kSection);
    ObjectGroup group;
    group.GetObjectsMutable() = {object(1, 7, 3), object(2, 7, 4)};
    auto data = std::make_shared<ObjectInfoDependencyOverrideData>();
    data->AddDependencyOverride(id(1), 9);
    data->AddDependencyOverride(id(7), 1000);
    group.ResolveCompactIDsInDepOverrides(*stream, data);
    const unsigned crc = data->crc;
    EXPECT_EQ(group.CalculateCrc(*stream, data), crc);

    // Read back: the CompactIDs resolve to the identifiers written.
    for (auto& entry : data->overrides8) entry.guid = UUIDex();
    for (auto& entry : data->overrides32) entry.guid = UUIDex();
    group.ResolveIDsInDepOverrides(*stream, data);
    EXPECT_EQ(data->overrides8.front().guid, id(1));
    EXPECT_EQ(data->overrides32.front().guid, id(7));
    EXPECT_EQ(data->crc, crc);

    // Another order of the objects is another checksum.
    std::swap(group.GetObjectsMutable()[0], group.GetObjectsMutable()[1]);
    EXPECT_NE(group.CalculateCrc(*stream, data), crc);
}

}  // namespace
