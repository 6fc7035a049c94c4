#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectDeclaration.h"
#include "shared/MS/ONESTORE/OtherStructures/ObjectSpaceObjectStream.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/ONESTORE/Utils/LockedError.h"
#include "shared/MS/ONESTORE/Utils/Utils+Compress.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;
using namespace RevisionTests;

namespace {

UUIDex id(uint32_t n) {
    return UUIDex(UUID::Parse("0b0b0b0b-1111-2222-3333-444455556666"), n);
}

const std::map<std::string, std::vector<unsigned char>> kNoExtras;

PropertyID objectIdProperty(const UUIDex& target) {
    PropertyID property(0x20001C02);
    property.SetAsExtendedGuid(target);
    return property;
}

PropertyID idListProperty(uint32_t type, std::list<UUIDex> ids) {
    PropertyID property((type << 26) | 0x1C03);
    property.SetAsExtendedGuidsList(&ids);
    return property;
}

std::vector<unsigned char> bytes(Stream& stream) {
    auto& memory = dynamic_cast<MSUTILS::MemoryStream&>(stream);
    std::vector<unsigned char> out;
    memory.ToArray(out);
    return out;
}

// A key context that is there but never used: the copies that need a key
// must fail before they would ask it anything.
class UnusedContext : public ISecurityContext {
public:
    std::shared_ptr<EncryptionData> GetEncryptionData() const override { return nullptr; }
    Buffer Decrypt(const Buffer& data) const override { return data; }
    Buffer Encrypt(const Buffer& data) const override { return data; }
    Buffer DecryptSegment(const Buffer& segment, uint32_t, const Buffer*) const override { return segment; }
    Buffer EncryptSegment(const Buffer& segment, uint32_t, const Buffer*) const override { return segment; }
    uint16_t GetBlockSize() const override { return 16; }
    bool TestPassword(const std::string&) override { return false; }
    bool VerifyPassword(const std::string&) const override { return false; }
    bool HasKey() const override { return false; }
};

TEST(ObjectSpaceObjectExisting, PropertiesAreLoadedOnDemand) {
    auto stream = openFixture(kSection);
    auto objects = rootObjects(*stream);
    auto object = objectWithBlock(objects);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsValid());
    EXPECT_FALSE(object->IsNew());
    EXPECT_FALSE(object->HasProperties());
    {
        ObjectSpaceObjectFetcher fetcher(*object);
        EXPECT_TRUE(object->HasProperties());
    }
    EXPECT_FALSE(object->HasProperties());

    object->ReadProperties();
    const auto first = object->GetProperties();
    ASSERT_FALSE(first.empty());
    object->ReadProperties();
    EXPECT_EQ(object->GetProperties(), first);  // read once: the same objects
    object->ClearProperties();
    object->ReadProperties();
    EXPECT_EQ(object->GetProperties().size(), first.size());

    // The stored block, its ID streams and its body copy byte for byte.
    MSUTILS::MemoryStream all, ids, body;
    const auto total = object->CopyTo(all);
    EXPECT_EQ(total, object->CopyIDs(ids) + object->CopyDta(body));
    auto whole = bytes(all);
    auto idBytes = bytes(ids);
    whole.erase(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(idBytes.size()));
    EXPECT_EQ(whole, bytes(body));
}

TEST(ObjectSpaceObjectExisting, LockedSectionRefusesToReadProperties) {
    auto stream = openFixture(kProtected);
    auto object = objectWithBlock(rootObjects(*stream));
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetEncryptionData(), nullptr);
    try {
        object->ReadProperties();
        ADD_FAILURE() << "no error";
    } catch (const LockedError& e) {
        EXPECT_STREQ(e.what(), "Unable to read properties while section locked");
    }
    EXPECT_FALSE(object->HasProperties());
}

TEST(ObjectSpaceObject, EditingRulesOfEachKind) {
    auto stream = openFixture(kSection);
    auto existing = objectWithBlock(rootObjects(*stream));
    ASSERT_NE(existing, nullptr);
    auto copied = copy(existing, nullptr);
    struct Case {
        std::shared_ptr<ObjectSpaceObject> object;
        const char* message;
    };
    const Case cases[] = {{existing, "Unable to modify object ids"},
                          {copied, "Unable to modify object properties"}};
    for (const auto& c : cases) {
        try {
            c.object->DeleteOID(id(1));
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_THROW(existing->RebuildOIDs([](const UUIDex& x) { return x; }), std::runtime_error);
    EXPECT_EQ(copied->GetOID(), existing->GetOID());
    EXPECT_EQ(copied->GetOIDs(), existing->GetOIDs());
}

TEST(ObjectSpaceObjectNewWithProps, IdentifiersFollowTheProperties) {
    ObjectSpaceObjectNewWithProps object(id(1), JCID::CreateWithIndex(7), 1,
                                         {objectIdProperty(id(2)), idListProperty(0xD, {id(3), id(4)})},
                                         kNoExtras);
    EXPECT_EQ(object.GetOIDs(), std::vector<UUIDex>{id(2)});
    EXPECT_TRUE(object.GetOSIDs().empty());
    EXPECT_EQ(object.GetContextIDs(), (std::vector<UUIDex>{id(3), id(4)}));
    EXPECT_FALSE(object.IsValid());
    EXPECT_TRUE(object.IsNew());

    auto table = std::make_shared<GlobalIdentificationTable>();
    auto body = object.GetObjectDeclaration2Body(table);
    EXPECT_TRUE(body->fHasOidReferences);
    EXPECT_FALSE(body->fHasOsidReferences);
}

TEST(ObjectSpaceObjectNewWithProps, DeleteOIDRemovesEveryReference) {
    ObjectSpaceObjectNewWithProps object(id(1), JCID::CreateWithIndex(7), 1,
                                         {objectIdProperty(id(2)), idListProperty(0x9, {id(2), id(3)})},
                                         kNoExtras);
    ASSERT_EQ(object.GetOIDs(), (std::vector<UUIDex>{id(2), id(2), id(3)}));
    object.DeleteOID(id(2));
    EXPECT_EQ(object.GetOIDs(), std::vector<UUIDex>{id(3)});
    ASSERT_EQ(object.GetProperties().size(), 1u);
    EXPECT_EQ(*object.GetProperties().front().GetAsExtendedGuidsList(), std::vector<UUIDex>{id(3)});

    object.RebuildOIDs([](const UUIDex& x) { return UUIDex(x.ID(), x.N() + 10); });
    EXPECT_EQ(object.GetOID(), id(11));
    EXPECT_EQ(object.GetOIDs(), std::vector<UUIDex>{id(13)});
}

TEST(ObjectSpaceObjectNewWithData, IdentifierListsMustMatchTheStoredBlock) {
    // A block with one OID, one OSID and one context ID, and an empty
    // property set.
    auto table = std::make_shared<GlobalIdentificationTable>();
    MSUTILS::MemoryStream block;
    object_space_object_write_ids(block, table, {id(2)}, {id(3)}, {id(4)});
    writeUInt16LE(block, 0);
    const auto stored = bytes(block);

    struct Case {
        std::vector<UUIDex> oids, osids, contextIds;
        const char* message;
    };
    const Case cases[] = {
        {{}, {id(3)}, {id(4)}, "Wrong number of oids in ObjectSpaceObjectNewWithData when writing"},
        {{id(2)}, {}, {id(4)}, "Wrong number of osids in ObjectSpaceObjectNewWithData when writing"},
        {{id(2)}, {id(3)}, {}, "Wrong number of cids in ObjectSpaceObjectNewWithData when writing"},
    };
    for (const auto& c : cases) {
        ObjectSpaceObjectNewWithData object(id(1), JCID::CreateWithIndex(7), 1, stored, c.oids, c.osids,
                                            c.contextIds);
        MSUTILS::MemoryStream out;
        try {
            object.WriteProperties(out, table, nullptr);
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }

    // Matching lists: the identifiers are fitted to the target table and the
    // body is kept.
    ObjectSpaceObjectNewWithData object(id(1), JCID::CreateWithIndex(7), 1, stored, {id(5)}, {id(3)},
                                        {id(4)});
    MSUTILS::MemoryStream out;
    EXPECT_EQ(object.WriteProperties(out, std::make_shared<GlobalIdentificationTable>(), nullptr),
              stored.size());
    EXPECT_EQ(bytes(out).size(), stored.size());
}

TEST(ObjectSpaceObjectNewCopy, CopiesStoredDataAsTheStoresRequire) {
    auto plainStore = openFixture(kSection);
    auto plain = objectWithBlock(rootObjects(*plainStore));
    auto lockedStore = openFixture(kProtected);
    auto encrypted = objectWithBlock(rootObjects(*lockedStore));
    ASSERT_TRUE(plain && encrypted);
    auto table = std::make_shared<GlobalIdentificationTable>();

    // Unprotected to unprotected: the stored body byte for byte after the IDs.
    {
        MSUTILS::MemoryStream out, body;
        copy(plain, nullptr)->WriteProperties(out, table, nullptr);
        plain->CopyDta(body);
        auto written = bytes(out);
        auto expected = bytes(body);
        ASSERT_GE(written.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.end() - expected.size()));
    }
    // Both protected with no key on either side: the ciphertext unchanged
    // behind its length.
    {
        MSUTILS::MemoryStream out, body;
        copy(encrypted, nullptr)->WriteProperties(out, table, nullptr);
        encrypted->CopyDta(body);
        auto written = bytes(out);
        auto expected = bytes(body);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.end() - expected.size()));
    }
    // Both protected but only one key at hand: refused rather than writing a
    // block without body.
    {
        MSUTILS::MemoryStream out;
        EXPECT_THROW(copy(encrypted, nullptr)->WriteProperties(out, table, std::make_shared<UnusedContext>()),
                     std::runtime_error);
        auto keyed = std::make_shared<ObjectSpaceObjectNewCopy>(encrypted, encrypted->GetOID(),
                                                                encrypted->GetEncryptionData(),
                                                                std::make_shared<UnusedContext>());
        EXPECT_THROW(keyed->WriteProperties(out, table, nullptr), std::runtime_error);
    }
}

TEST(ObjectSpaceObject, Lookups) {
    auto a = std::make_shared<ObjectSpaceObjectNewWithProps>(id(1), JCID::CreateWithIndex(7), 1,
                                                             PropertyList{}, kNoExtras);
    auto b = std::make_shared<ObjectSpaceObjectNewWithProps>(id(1), JCID::CreateWithIndex(8), 1,
                                                             PropertyList{}, kNoExtras);
    EXPECT_EQ(find_object({a, b}, id(1)), a);
    EXPECT_EQ(find_object({a, b}, id(2)), nullptr);
    EXPECT_FALSE(contains_oid(*a, id(1)));
    JCID readOnly = JCID::CreateWithIndex(1);
    readOnly.SetIsReadonly(true);
    a->SetJCID(readOnly);
    EXPECT_TRUE(is_multi_refs(*a));
    EXPECT_FALSE(is_multi_refs(*b));
    EXPECT_THROW(*a = *b, std::runtime_error);
}

}  // namespace
