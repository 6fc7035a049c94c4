#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "shared/utils/BitConverter.h"

namespace {

using Korvanth::BitConverter;
using Korvanth::Buffer;
using Bytes = std::vector<unsigned char>;

template <typename T>
struct GetBytesCase {
    T value;
    Bytes bytes;
};

template <typename T>
void checkGetBytes(const std::vector<GetBytesCase<T>>& cases) {
    for (const GetBytesCase<T>& c : cases) {
        SCOPED_TRACE(+c.value);
        EXPECT_EQ(BitConverter::GetBytes(c.value).asVector(), c.bytes);
        // `out` holds exactly the value's bytes, whatever it held before.
        Bytes out(11, 0xAA);
        BitConverter::GetBytes(&out, c.value);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(BitConverter, GetBytesIsLittleEndian) {
    checkGetBytes<int>(
        {{1, {1, 0, 0, 0}}, {-1, {0xFF, 0xFF, 0xFF, 0xFF}}, {0x12345678, {0x78, 0x56, 0x34, 0x12}}});
    checkGetBytes<unsigned int>({{0xA1B2C3D4u, {0xD4, 0xC3, 0xB2, 0xA1}}});
    checkGetBytes<short>({{-2, {0xFE, 0xFF}}, {0x1234, {0x34, 0x12}}});
    checkGetBytes<unsigned short>({{0xFFFE, {0xFE, 0xFF}}});
    checkGetBytes<long long>({{-2, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                              {std::numeric_limits<long long>::min(), {0, 0, 0, 0, 0, 0, 0, 0x80}}});
    checkGetBytes<unsigned long long>({{0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1}}});
    checkGetBytes<float>({{1.0f, {0x00, 0x00, 0x80, 0x3F}}, {-2.5f, {0x00, 0x00, 0x20, 0xC0}}});
}

TEST(BitConverter, ReadsLittleEndianAtIndex) {
    const Bytes bytes = {0xEE, 0x34, 0x12, 0x78, 0x56, 0x00, 0x00, 0x80, 0x3F, 0x01};
    EXPECT_EQ(BitConverter::ToUInt16(&bytes, 1), 0x1234);
    EXPECT_EQ(BitConverter::ToUInt32(&bytes, 1), 0x56781234u);
    EXPECT_EQ(BitConverter::ToUInt64(&bytes, 2), 0x013F800000567812ull);
    EXPECT_EQ(BitConverter::ToSingle(&bytes, 5), 1.0f);
    const Bytes high = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(BitConverter::ToUInt64(&high, 0), std::numeric_limits<uint64_t>::max());
}

TEST(BitConverter, FloatRoundTrips) {
    for (float f : {0.0f, -0.0f, 3.14159f, std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity()}) {
        Bytes out;
        BitConverter::GetBytes(&out, f);
        const float back = BitConverter::ToSingle(&out, 0);
        EXPECT_EQ(std::signbit(back), std::signbit(f));
        EXPECT_EQ(back, f);
    }
}

TEST(BitConverter, ReadsOutsideTheBytesThrow) {
    const Bytes bytes = {1, 2, 3, 4};
    EXPECT_EQ(BitConverter::ToUInt32(&bytes, 0), 0x04030201u);
    EXPECT_THROW(BitConverter::ToUInt32(&bytes, 1), std::out_of_range);
    EXPECT_THROW(BitConverter::ToUInt16(&bytes, -1), std::out_of_range);
    EXPECT_THROW(BitConverter::ToUInt64(&bytes, 0), std::out_of_range);
    EXPECT_THROW(BitConverter::ToUInt16(&bytes, 5), std::out_of_range);
    EXPECT_THROW(BitConverter::ToSingle(nullptr, 0), std::out_of_range);
}

}  // namespace
