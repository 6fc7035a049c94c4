#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/StringInStorageBuffer.h"
#include "shared/MS/utils/MemoryStream.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(MSUTILS::MemoryStream& stream) {
    Bytes out;
    stream.ToArray(out);
    return out;
}

struct Written {
    Bytes bytes;
    uint32_t stp = 99;
    uint32_t cb = 99;
};

Written write(FileNodeChunkReference& reference) {
    MSUTILS::MemoryStream stream;
    Written out;
    reference.Write(stream, out.stp, out.cb);
    out.bytes = bytesOf(stream);
    return out;
}

TEST(FileNodeChunkReference, FreshReferencesTakeTheCompactFormats) {
    struct Case {
        const char* name;
        uint64_t position;
        uint64_t size;
        uint32_t stp;
        uint32_t cb;
        Bytes bytes;  // empty: only the formats are checked
    };
    const Case cases[] = {
        {"position 0x1000 size 0x100", 0x1000, 0x100, 2, 2, {0x00, 0x02, 0x20}},
        {"largest short position", 524280, 8, 2, 2, {}},
        {"first long position", 524288, 8, 3, 2, {}},
        {"odd position", 0x12345, 8, 1, 2, {}},
        {"position beyond 32 bits", 0x100000001ull, 8, 0, 2, {}},
        {"largest short size", 64, 2040, 2, 2, {}},
        {"first long size", 64, 2048, 2, 3, {}},
        {"size beyond compressed range", 64, 0x80000, 2, 0, {}},
        {"size beyond 32 bits", 64, 0x100000001ull, 2, 1, {}},
        {"nil",
         FileNodeChunkReference::NIL_POSITION,
         0,
         0,
         2,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {"zero", 0, 0, 2, 2, {0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileNodeChunkReference reference(c.position, c.size);
        const Written out = write(reference);
        EXPECT_EQ(out.stp, c.stp);
        EXPECT_EQ(out.cb, c.cb);
        EXPECT_EQ(out.bytes.size(), FileNodeChunkReference::EncodedSize(c.stp, c.cb));
        if (!c.bytes.empty()) {
            EXPECT_EQ(out.bytes, c.bytes);
        }

        // What was written reads back as the same values.
        MSUTILS::MemoryStream in(out.bytes, FileOpenModeRead);
        FileNodeChunkReference back(in, out.stp, out.cb);
        EXPECT_EQ(back.GetPosition(), c.position);
        EXPECT_EQ(back.GetSize(), c.size);
    }
    const auto made = FileNodeChunkReference::CreateNew(0x1000, 0x100);
    EXPECT_EQ(made->GetStpFormat(), 2u);
    EXPECT_EQ(made->GetCbFormat(), 2u);
}

TEST(FileNodeChunkReference, UntouchedReferenceKeepsItsEncoding) {
    // StpFormat 0 (8 bytes) and CbFormat 1 (8 bytes): position 0x40, size 0x10.
    Bytes stored = {0x40, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
    MSUTILS::MemoryStream in(stored, FileOpenModeRead);
    FileNodeChunkReference reference(in, 0, 1);
    Written again = write(reference);
    EXPECT_EQ(again.bytes, stored);
    EXPECT_EQ(again.stp, 0u);
    EXPECT_EQ(again.cb, 1u);

    reference.SetSize(0x18);
    Written changed = write(reference);
    EXPECT_EQ(changed.stp, 2u);
    EXPECT_EQ(changed.cb, 2u);
    EXPECT_EQ(changed.bytes, (Bytes{0x08, 0x00, 0x03}));
}

TEST(FileNodeChunkReference, FixedEncodingsAndNilTests) {
    MSUTILS::MemoryStream out;
    FileChunkReference64x32(0x0102030405060708ull, 0x0A0B0C0D).Write(out);
    FileChunkReference32().Write(out);
    const Bytes bytes = bytesOf(out);
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[7], 0x01);
    EXPECT_EQ(bytes[8], 0x0D);

    MSUTILS::MemoryStream in(bytes, FileOpenModeRead);
    FileChunkReference64x32 wide(in);
    FileChunkReference32 narrow(in);
    EXPECT_EQ(wide.GetPosition(), 0x0102030405060708ull);
    EXPECT_EQ(wide.GetSize(), 0x0A0B0C0Du);
    // A default 32-bit reference is nil, and reads back as nil.
    EXPECT_TRUE(FileChunkReference32().IsFcrNil());
    EXPECT_TRUE(narrow.IsFcrNil());

    EXPECT_TRUE(FileNodeChunkReference().IsFcrNil());
    EXPECT_TRUE(FileChunkReference64x32().IsFcrNil());
    EXPECT_TRUE(FileNodeChunkReference(0, 0).IsFcrZero());
    EXPECT_TRUE(is_bad(nullptr));
    EXPECT_TRUE(is_bad(std::make_shared<FileNodeChunkReference>()));
    EXPECT_TRUE(is_bad(std::make_shared<FileNodeChunkReference>(0, 0)));
    EXPECT_FALSE(is_bad(std::make_shared<FileNodeChunkReference>(1024, 0)));
}

TEST(StringInStorageBuffer, CountsCodeUnitsAndRefusesTextPastItsData) {
    StringInStorageBuffer odd(Bytes{'a', 0, 'b', 0, 'c'});
    EXPECT_EQ(odd.GetCch(), 2u);
    MSUTILS::MemoryStream out;
    odd.Write(out);
    EXPECT_EQ(bytesOf(out), (Bytes{2, 0, 0, 0, 'a', 0, 'b', 0}));

    MSUTILS::MemoryStream in(bytesOf(out), FileOpenModeRead);
    StringInStorageBuffer back;
    back.Read(in);
    EXPECT_EQ(back.GetString(), (Bytes{'a', 0, 'b', 0}));

    // A count of four billion code units in an 8-byte stream: refused
    // before anything is allocated.
    MSUTILS::MemoryStream huge(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0}, FileOpenModeRead);
    EXPECT_THROW(back.Read(huge), std::runtime_error);
    // Text that fits the stream but not the bytes its node allows.
    MSUTILS::MemoryStream bounded(bytesOf(out), FileOpenModeRead);
    EXPECT_THROW(back.Read(bounded, 6), std::runtime_error);
}

}  // namespace
