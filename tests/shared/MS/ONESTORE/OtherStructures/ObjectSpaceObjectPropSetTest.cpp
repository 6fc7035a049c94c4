// Object property blocks: written and read back plain and encrypted,
// measured without decoding, copied byte for byte, damaged blocks refused.

#include <gtest/gtest.h>

#include <stdexcept>

#include "PropertyTestSupport.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectPropSet.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace PropertyTest;

namespace {

const UUIDex kA = exid("11111111-2222-3333-4444-555555555555", 1);
const UUIDex kB = exid("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", 2);

PropertyList sampleProperties() {
    PropertyID width(0x14001C01);
    width.SetAsFloat(612.0f);
    PropertyID child(0x20001C3F);  // ObjectID
    child.SetAsExtendedGuid(kA);
    PropertyID context(0x30000001);  // ContextID
    context.SetAsExtendedGuid(kB);
    PropertyID title(0x1C001CF3);
    title.SetAsUnicodeString(L"Page");
    return {width, child, context, title};
}

void expectSample(const PropertyList& properties) {
    ASSERT_EQ(properties.size(), 4u);
    auto it = properties.begin();
    EXPECT_EQ((*it++).GetAsFloat(), 612.0f);
    EXPECT_EQ((*it++).GetAsExtendedGuid(), kA);
    EXPECT_EQ((*it++).GetAsExtendedGuid(), kB);
    EXPECT_EQ((*it).GetAsUnicodeString(), String(L"Page"));
}

struct Written {
    Bytes bytes;
    uint32_t size;
};

Written writeBlock(std::shared_ptr<ISecurityContext> context) {
    auto table = std::make_shared<GlobalIdentificationTable>();
    ObjectSpaceObjectPropSet block(sampleProperties(), table);
    MSUTILS::MemoryStream out;
    const uint32_t size = block.Write(out, table, context);
    return {contents(out), size};
}

// OIDs header with bit 30 (contexts, no object spaces), one OID; the empty
// OSIDs stream that announces the ContextIDs stream; one context ID.
const Bytes kIdStreams =
    cat({u32(0x40000001), u32(0x00000001), u32(0x40000000), u32(0x00000001), u32(0x00000102)});

}  // namespace

TEST(ObjectSpaceObjectPropSet, PlainAndEncryptedBlocksReadBack) {
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        std::shared_ptr<ISecurityContext> context;
        if (encrypted) context = std::make_shared<FakeSecurityContext>();
        const Written w = writeBlock(context);
        EXPECT_EQ(w.size, w.bytes.size());
        // The ID streams stay in plain text either way.
        ASSERT_GE(w.bytes.size(), kIdStreams.size());
        EXPECT_EQ(Bytes(w.bytes.begin(), w.bytes.begin() + static_cast<long>(kIdStreams.size())), kIdStreams);

        const Bytes plainSet = serialize(sampleProperties());
        if (encrypted) {
            const uint32_t length = static_cast<uint32_t>(w.bytes.size() - kIdStreams.size() - 4);
            EXPECT_EQ(Bytes(w.bytes.begin() + static_cast<long>(kIdStreams.size()),
                            w.bytes.begin() + static_cast<long>(kIdStreams.size()) + 4),
                      u32(length));
            EXPECT_EQ(length % 16, 0u);
            EXPECT_EQ(length, 18 + plainSet.size() + (16 - (plainSet.size() + 18) % 16) % 16);
        } else {
            EXPECT_EQ(w.bytes, cat({kIdStreams, plainSet}));
        }

        auto table = std::make_shared<GlobalIdentificationTable>();
        table->EntryAdd(0, kA.ID());
        table->EntryAdd(1, kB.ID());
        ObjectSpaceObjectPropSet back;
        auto in = reading(cat({w.bytes, zeros(8)}));  // padding after a block is ignored
        back.Read(in, table, context);
        expectSample(back.GetProperties());
        EXPECT_EQ(back.GetSizeIDs(), static_cast<int64_t>(kIdStreams.size()));
        EXPECT_EQ(back.GetSizeProps(), static_cast<int64_t>(plainSet.size()));

        // Measured and copied without decoding.
        auto sizing = reading(cat({w.bytes, zeros(8)}));
        EXPECT_EQ(object_space_object_read_size(sizing, encrypted), w.bytes.size());
        auto src = reading(cat({w.bytes, zeros(8)}));
        MSUTILS::MemoryStream dst;
        EXPECT_EQ(object_space_object_copy(src, dst, encrypted), w.bytes.size());
        EXPECT_EQ(contents(dst), w.bytes);

        auto body = reading(Bytes(w.bytes.begin() + static_cast<long>(kIdStreams.size()), w.bytes.end()));
        MSUTILS::MemoryStream bodyCopy;
        const uint32_t copied = object_space_object_copy_data(body, bodyCopy, encrypted);
        const size_t expected = encrypted ? w.bytes.size() - kIdStreams.size() - 4 : plainSet.size();
        EXPECT_EQ(copied, expected);
        EXPECT_EQ(contents(bodyCopy), Bytes(w.bytes.end() - static_cast<long>(expected), w.bytes.end()));
    }
}

TEST(ObjectSpaceObjectPropSet, ReadsTheBodyWithTheObjectsOwnIdentifiers) {
    const Written w = writeBlock(nullptr);
    ObjectSpaceObjectPropSet block;
    auto in = reading(w.bytes);
    block.ReadIDs(in, std::make_shared<GlobalIdentificationTableStub>(), nullptr);
    const std::vector<UUIDex> oids{kB}, osids, cids{kA};
    ObjectSpaceObjectStreamReader2 o(oids), os(osids), c(cids);
    block.ReadProps(in, nullptr, nullptr, o, os, c);
    auto it = block.GetProperties().begin();
    ++it;
    EXPECT_EQ((*it++).GetAsExtendedGuid(), kB);
    EXPECT_EQ((*it).GetAsExtendedGuid(), kA);
}

TEST(ObjectSpaceObjectPropSet, BytesRoundTrip) {
    auto table = std::make_shared<GlobalIdentificationTable>();
    ObjectSpaceObjectPropSet block(sampleProperties(), table);
    const Bytes bytes = object_space_object_prop_set_get_data(block, nullptr, nullptr);
    ObjectSpaceObjectPropSet back;
    object_space_object_prop_set_read_data(back, bytes, table, nullptr);
    expectSample(back.GetProperties());
}

TEST(ObjectSpaceObjectPropSet, DamagedBlocksAreRefused) {
    auto context = std::make_shared<FakeSecurityContext>();
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        const Written w = writeBlock(encrypted ? std::shared_ptr<ISecurityContext>(context) : nullptr);
        for (size_t cut = 0; cut < w.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            const Bytes prefix(w.bytes.begin(), w.bytes.begin() + static_cast<long>(cut));
            ObjectSpaceObjectPropSet block;
            auto in = reading(prefix);
            EXPECT_THROW(block.Read(in, std::make_shared<GlobalIdentificationTableStub>(),
                                    encrypted ? std::shared_ptr<ISecurityContext>(context) : nullptr),
                         std::runtime_error);
            auto sizing = reading(prefix);
            EXPECT_THROW(object_space_object_read_size(sizing, encrypted), std::runtime_error);
            auto src = reading(prefix);
            MSUTILS::MemoryStream dst;
            EXPECT_THROW(object_space_object_copy(src, dst, encrypted), std::runtime_error);
        }
    }

    struct Case {
        const char* name;
        Bytes body;  // after an empty OIDs stream
    };
    const std::vector<Case> cases = {
        {"length with the top bit set", cat({u32(0x80000010), zeros(16)})},
        {"length past the end", cat({u32(64), zeros(16)})},
        {"envelope shorter than its prefix", cat({u32(16), zeros(16)})},
        {"empty ciphertext", u32(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = cat({u32(0x80000000), c.body});
        ObjectSpaceObjectPropSet block;
        auto in = reading(bytes);
        EXPECT_THROW(block.Read(in, std::make_shared<GlobalIdentificationTableStub>(), context),
                     std::runtime_error);
    }
}
