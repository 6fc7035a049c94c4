// Every row of every accessor table, driven by the generated catalogue: a
// property of the row's kind is read into a fresh object of its class, written,
// read again into another object and written again. Both writes must agree
// with the input, the reading rule of the row must show in the masks, and the
// second object must end with the first one's masks.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "shared/MS/ONE/ComplexTypes/ValueTypes.h"
#include "shared/MS/ONE/Generated/AccessorCatalogue.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/OtherStructures/PropertyID.h"
#include "shared/MS/ONESTORE/OtherStructures/PrtFourBytesOfLengthFollowedByData.h"
#include "shared/utils/DateTime.h"

using namespace Korvanth;
using namespace Korvanth::MSONE;
using namespace Korvanth::MSONESTORE;

namespace {

bool hasFlag(const AccessorRow& row, const char* flag) {
    std::string flags = std::string(" ") + row.flags + " ";
    return flags.find(std::string(" ") + flag + " ") != std::string::npos;
}

std::shared_ptr<PrtFourBytesOfLengthFollowedByData> block(uint32_t id, std::vector<unsigned char> bytes) {
    auto b = std::make_shared<PrtFourBytesOfLengthFollowedByData>(id);
    b->SetCB(static_cast<uint32_t>(bytes.size()));
    b->SetData(std::move(bytes));
    return b;
}

// A property of the row's kind holding a value that differs from the
// member's default.
MSONESTORE::PropertyID sampleProperty(const AccessorRow& row, uint32_t id) {
    PropertyID p(id);
    const std::string kind = row.kind;
    if (kind == "bool") {
        p.SetBoolValue(true);
    } else if (kind == "u8") {
        p.SetAsByte(0x7E);
    } else if (kind == "u16") {
        p.SetAsUInt16(0x4321);
    } else if (kind == "u32" || kind == "layout" || kind == "notestatus") {
        p.SetAsUInt32(0x80090005u);
    } else if (kind == "float") {
        p.SetAsFloat(17.25f);
    } else if (kind == "ustr") {
        p.SetAsUnicodeString(String(L"Zeile \u00e4"));
    } else if (kind == "astr") {
        p.SetAsASCIIString(String(L"plain"));
    } else if (kind == "guid") {
        p.SetAsGuid(UUID::Parse("{DEADBEEF-0001-0002-0003-000000000004}"));
    } else if (kind == "guids") {
        p.SetAsGuidsList({UUID::Parse("{DEADBEEF-0001-0002-0003-000000000004}"), UUID::Create()});
    } else if (kind == "time32") {
        // Past 2038: the seconds do not fit a signed 32-bit number.
        p.SetAsTime32(DateTime::FromTime32(0xE0000000u));
    } else if (kind == "filetime") {
        // Past 2048: the ticks do not fit a signed 32-bit number of anything.
        p.SetAsFileTime(DateTime::FromFileTime(0x01FF000000000000ull));
    } else if (kind == "exguid" || kind == "firstid") {
        if (kind == "exguid")
            p.SetAsExtendedGuid(UUIDex(UUID::Create(), 3));
        else
            p.SetAsFirstIDInList(UUIDex(UUID::Create(), 3));
    } else if (kind == "idlist") {
        std::list<UUIDex> ids{UUIDex(UUID::Create(), 1), UUIDex(UUID::Create(), 2)};
        p.SetAsExtendedGuidsList(&ids);
    } else if (kind == "bytes") {
        p.SetAsDataContainer(block(id, {1, 2, 3, 4, 5}).get());
    } else if (kind == "numfmt") {
        p.SetAsDataContainer(block(id, {2, 0, 'a', 0, '.', 0}).get());
    } else if (kind == "inkpoints") {
        std::vector<uint8_t> bytes;
        InkPoints::Encode(3, bytes);
        for (int64_t v : {5, -7, 300}) InkPoints::Encode(v, bytes);
        p.SetAsDataContainer(block(id, std::vector<unsigned char>(bytes.begin(), bytes.end())).get());
    } else if (kind == "array") {
        PropertyID inner(0x14001C01);
        inner.SetAsUInt32(9);
        PropertyID element(0x44000000u);
        element.SetAsPropertySet(new PropertySet(PropertyList{inner}));
        auto* array = new PrtArrayOfPropertyValues();
        array->SetPrid(PropertyID::Create(0x44000000u));
        array->GetPropertiesMutable().push_back(element);
        p.SetAsPropSetContainer(array);
    } else {
        ADD_FAILURE() << "no sample for kind " << kind;
    }
    return p;
}

std::shared_ptr<ObjectSpaceObject> objectOf(uint32_t jcid, const PropertyList& props) {
    return std::make_shared<ObjectSpaceObjectNewWithProps>(
        UUIDex(UUID::Create(), 1), JCID::CreateWithValue(jcid), 1, props,
        std::map<std::string, std::vector<unsigned char>>{});
}

PropertyList written(FormatObject& o) {
    PropertyList out;
    o.GetProperties(out);
    return out;
}

// The data of the one written property with this identifier (empty when none).
std::vector<unsigned char> dataOf(const PropertyList& list, uint32_t id, int* count) {
    *count = 0;
    std::vector<unsigned char> out;
    for (const auto& p : list) {
        if (p.GetValue() != id) continue;
        ++*count;
        out = serialize(PropertyList{p});
        out.erase(out.begin(), out.begin() + 6);
        out.push_back(p.GetBoolValue());
    }
    return out;
}

}  // namespace

TEST(AccessorRows, TableHasThirtyThreeClassesWithTheirJcids) {
    const auto& catalogue = AccessorCatalogue();
    ASSERT_EQ(catalogue.size(), 33u);
    for (const auto& cls : catalogue) {
        auto object = cls.create();
        EXPECT_EQ(object->GetJCID().GetValue(), cls.jcid) << cls.name;
        EXPECT_TRUE(object->IsNew());
        EXPECT_EQ(object->GetNotEmptyMask(), 0u);
        EXPECT_TRUE(written(*object).empty()) << cls.name << " writes something before anything is set";
        EXPECT_LE(cls.rows.size(), 64u);
    }
}

TEST(AccessorRows, EveryRowReadsWritesAndReadsBackEqual) {
    size_t rowsChecked = 0;
    for (const auto& cls : AccessorCatalogue()) {
        for (const auto& row : cls.rows) {
            const uint64_t bit = uint64_t{1} << row.bit;
            if (row.id == 0) {
                // In-memory and object-level rows: marking puts the bit in both
                // masks and never makes anything written.
                auto object = cls.create();
                object->_setFieldMask(bit);
                // The one exception: a changed collapse flag is written as the
                // collapse byte.
                if (std::string(row.property) != "AreOutlineElementChildrenCollapsed") {
                    EXPECT_TRUE(written(*object).empty()) << cls.name << " " << row.property;
                }
                continue;
            }
            const bool fileOnly = std::string(cls.name).find("Container14") != std::string::npos ||
                                  std::string(cls.name).find("EmbeddedFileContainer") != std::string::npos;
            ASSERT_FALSE(fileOnly) << cls.name << " has a row with an identifier";
            for (uint32_t readId : {row.id, row.altId}) {
                if (readId == 0) continue;
                SCOPED_TRACE(std::string(cls.name) + " " + row.property + " read as " +
                             std::to_string(readId));
                // What the class's read hooks set on their own, from an empty set.
                auto empty = cls.create();
                empty->ReadObjectSpaceObject(objectOf(cls.jcid, {}));
                const uint64_t baseline = empty->GetNotEmptyMask();

                if (std::string(row.kind) == "array" && readId == row.altId) {
                    // The variant without data marks the array but holds none.
                    PropertyID bare(readId);
                    auto object = cls.create();
                    object->ReadObjectSpaceObject(objectOf(cls.jcid, {bare}));
                    EXPECT_EQ(object->GetNotEmptyMask(), baseline | bit);
                    EXPECT_TRUE(written(*object).empty())
                        << "a marked array that does not exist is not written";
                    continue;
                }
                auto input = sampleProperty(row, readId);
                auto first = cls.create();
                first->ReadObjectSpaceObject(objectOf(cls.jcid, {input}));
                EXPECT_EQ(first->GetChangedMask(), 0u) << "read leaves changes";
                EXPECT_TRUE(first->GetOtherProperties().empty());
                EXPECT_EQ(first->PropertyBit(readId), row.bit);
                if (hasFlag(row, "none")) {
                    // Read, but written only once something marks it.
                    EXPECT_EQ(first->GetNotEmptyMask(), baseline);
                    EXPECT_TRUE(written(*first).empty());
                    first->_setNotEmptyMask(bit);
                } else {
                    EXPECT_EQ(first->GetNotEmptyMask(), baseline | bit) << "read sets another bit";
                }
                EXPECT_TRUE(first->HasProperty(readId));

                auto out = written(*first);
                int count = 0;
                auto expected = dataOf({input}, readId, &count);
                auto got = dataOf(out, row.id, &count);
                EXPECT_EQ(count, 1) << "written once under its own identifier";
                EXPECT_EQ(out.size(), 1u);
                EXPECT_EQ(got, expected) << "written value differs from the one read";

                auto second = cls.create();
                second->ReadObjectSpaceObject(objectOf(cls.jcid, out));
                if (hasFlag(row, "none")) second->_setNotEmptyMask(bit);
                EXPECT_EQ(second->GetNotEmptyMask(), first->GetNotEmptyMask());
                EXPECT_EQ(second->GetChangedMask(), 0u);
                EXPECT_EQ(serialize(written(*second)), serialize(out));

                // A probe sets a new value: both bits, and the value is what is written.
                if (row.probe) {
                    EXPECT_TRUE(row.probe(*second));
                    EXPECT_TRUE(second->_changed(bit) && second->_notEmpty(bit));
                    EXPECT_NE(dataOf(written(*second), row.id, &count), expected);
                }
                ++rowsChecked;
            }
        }
    }
    EXPECT_GT(rowsChecked, 300u);
}

TEST(AccessorRows, UnknownPropertiesGoFirstAndKeepTheirOrder) {
    for (const auto& cls : AccessorCatalogue()) {
        PropertyID a(0x14007771);
        a.SetAsUInt32(1);
        PropertyID b(0x08007772);
        b.SetBoolValue(true);
        auto empty = cls.create();
        empty->ReadObjectSpaceObject(objectOf(cls.jcid, {}));
        auto object = cls.create();
        object->ReadObjectSpaceObject(objectOf(cls.jcid, {a, b}));
        EXPECT_EQ(object->GetNotEmptyMask(), empty->GetNotEmptyMask()) << cls.name;
        EXPECT_EQ(written(*object), (PropertyList{a, b})) << cls.name;
        EXPECT_TRUE(object->HasProperty(0x14007771));
        EXPECT_FALSE(object->HasProperty(0x14007773));
    }
}
