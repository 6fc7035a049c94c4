#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/MS/ONESTORE/FundamentalConcepts/GlobalIdentificationTable.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/JCID.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectDeclaration.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectInfoDependencyOverrideData.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

using Bytes = std::vector<unsigned char>;

template <class T>
Bytes written(const T& value) {
    MSUTILS::MemoryStream out;
    value.Write(out);
    Bytes bytes;
    out.ToArray(bytes);
    return bytes;
}

TEST(JCID, ValuesDecodeAndEncode) {
    struct Case {
        unsigned value;
        unsigned short index;
        bool propertySet, fileData, readOnly;
        unsigned encoded;
        const char* hex;
    };
    const Case cases[] = {
        {0x00060014, 0x0014, true, false, false, 0x00060014, "60014"},
        {0x0012004D, 0x004D, true, false, true, 0x0012004D, "12004d"},
        {0x00080039, 0x0039, false, true, false, 0x00080039, "80039"},
        // Bits 21 and up are dropped.
        {0xFFE20001, 0x0001, true, false, false, 0x00020001, "20001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const JCID jcid = JCID::CreateWithValue(c.value);
        EXPECT_FALSE(jcid.Empty());
        EXPECT_EQ(jcid.GetIndex(), c.index);
        EXPECT_EQ(jcid.GetIsPropertySet(), c.propertySet);
        EXPECT_EQ(jcid.GetIsFileData(), c.fileData);
        EXPECT_EQ(jcid.GetIsReadonly(), c.readOnly);
        EXPECT_EQ(jcid.GetValue(), c.encoded);
        EXPECT_EQ(jcid.getHEXValue(), c.hex);
        MSUTILS::MemoryStream in(written(jcid), FileOpenModeRead);
        JCID back;
        back.Read(in);
        EXPECT_EQ(back.GetValue(), c.encoded);
    }
    EXPECT_EQ(JCID::CreateWithIndex(0x0002).GetValue(), 0x00020002u);
    JCID empty = JCID::CreateEmpty();
    EXPECT_TRUE(empty.Empty());
    empty.SetIsFileData(false);
    EXPECT_FALSE(empty.Empty());
    EXPECT_EQ(empty.GetValue(), 0u);
}

TEST(ObjectDeclaration, BodiesEncodeAsStored) {
    auto git = std::make_shared<GlobalIdentificationTable>();
    const UUID guid = UUID::Parse("00112233-4455-6677-8899-aabbccddeeff");
    git->EntryAdd(0, UUID::Parse("ffeeddcc-bbaa-9988-7766-554433221100"));
    git->EntryAdd(1, guid);

    ObjectDeclaration2Body body;
    body.oid = git->CreateCompactID(UUIDex(guid, 7));
    body.jcid = JCID::CreateWithValue(0x00060014);
    body.fHasOidReferences = body.fHasOsidReferences = true;
    const Bytes bytes = written(body);
    EXPECT_EQ(bytes, (Bytes{0x07, 0x01, 0, 0, 0x14, 0, 0x06, 0, 0x03}));
    MSUTILS::MemoryStream in(bytes, FileOpenModeRead);
    ObjectDeclaration2Body back;
    back.Read(in, git);
    EXPECT_EQ(back.oid.GetExtendedGuid(), UUIDex(guid, 7));
    EXPECT_EQ(back.jcid.GetValue(), 0x00060014u);
    EXPECT_TRUE(back.fHasOidReferences && back.fHasOsidReferences);

    ObjectDeclarationWithRefCountBody counted;
    counted.jci = 0x3FF;
    counted.odcs = 2;
    counted.fHasOidReferences = counted.fHasOsidReferences = true;
    EXPECT_TRUE(counted.IsEncrypted());
    EXPECT_EQ(written(counted), (Bytes{0, 0, 0, 0, 0xFF, 0x0B, 0x03, 0x00, 0, 0}));
    // Values wider than their bits would spill into the next field.
    counted.jci = 0x400;
    EXPECT_THROW(written(counted), std::runtime_error);
}

TEST(ObjectInfoDependencyOverrideData, EntryWidthFollowsTheCountAndCountsAreChecked) {
    ObjectInfoDependencyOverrideData data;
    EXPECT_EQ(written(data).size(), 12u);
    data.AddDependencyOverride(UUIDex(UUID::Create(), 1), 256);
    data.AddDependencyOverride(UUIDex(UUID::Create(), 1), 255);
    const Bytes bytes = written(data);
    ASSERT_EQ(bytes.size(), 25u);
    EXPECT_EQ(bytes[0], 1);     // c8BitOverrides
    EXPECT_EQ(bytes[4], 1);     // c32BitOverrides
    EXPECT_EQ(bytes[16], 255);  // the 8-bit entry comes first

    ObjectInfoDependencyOverrideData copy(data);
    EXPECT_EQ(written(copy), bytes);

    MSUTILS::MemoryStream in(bytes, FileOpenModeRead);
    ObjectInfoDependencyOverrideData back;
    back.Read(in);
    EXPECT_EQ(back.C8BitOverrides(), 1u);
    EXPECT_EQ(back.C32BitOverrides(), 1u);
    EXPECT_EQ(back.overrides32.front().cRef, 256u);

    // Counts that claim more entries than the data holds.
    Bytes lying = bytes;
    lying[0] = 0xFF;
    lying[3] = 0x7F;
    MSUTILS::MemoryStream bad(lying, FileOpenModeRead);
    EXPECT_THROW(back.Read(bad), std::runtime_error);
    MSUTILS::MemoryStream bounded(bytes, FileOpenModeRead);
    EXPECT_THROW(back.Read(bounded, 20), std::runtime_error);
}

}  // namespace
