// Stroke points: the byte codes, the delta packing of the coordinates, the
// seven extra channels, and damaged input that must stay inside its bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "shared/MS/ONE/ComplexTypes/InkPoints.h"

using Korvanth::MSONE::InkPoints;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes signedCode(int64_t v) {
    Bytes out;
    InkPoints::encodeInt(out, v);
    return out;
}

InkPoints threePoints() {
    InkPoints p;
    p.X() = {10, 13, 13};
    p.Y() = {20, 18, 25};
    return p;
}

}  // namespace

TEST(InkPointsCodes, SignedAndUnsignedCodesMatchTheirBytes) {
    const struct {
        int64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {1, {0x02}},
        {-1, {0x03}},
        {64, {0x80, 0x01}},
        {-64, {0x81, 0x01}},
        {6, {0x0C}},
        {-2, {0x05}},
        {7, {0x0E}},
        {20, {0x28}},
        {300, {0xD8, 0x04}},
        {int64_t{1} << 40, {0x80, 0x80, 0x80, 0x80, 0x80, 0x40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(signedCode(c.value), c.bytes);
        size_t pos = 0;
        int64_t back = 0;
        ASSERT_TRUE(InkPoints::decodeInt(c.bytes, pos, back));
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(pos, c.bytes.size());
    }
    // The largest magnitude the signed code takes.
    const int64_t big = (int64_t{1} << 62) - 1;
    for (int64_t v : {big, -big}) {
        Bytes b = signedCode(v);
        size_t pos = 0;
        int64_t back = 0;
        ASSERT_TRUE(InkPoints::decodeInt(b, pos, back));
        EXPECT_EQ(back, v);
    }
    Bytes max;
    InkPoints::encodeUInt(max, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(max.size(), 10u);
    size_t pos = 0;
    uint64_t u = 0;
    ASSERT_TRUE(InkPoints::decodeUInt(max, pos, u));
    EXPECT_EQ(u, std::numeric_limits<uint64_t>::max());
}

TEST(InkPointsCodes, CodesPastSixtyFourBitsOrPastTheBytesAreRefused) {
    const Bytes cases[] = {
        {},                                                                  // nothing there
        {0x80},                                                              // ends inside a code
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},        // tenth byte beyond bit 63
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},  // eleven bytes
    };
    for (const auto& bytes : cases) {
        size_t pos = 0;
        uint64_t value = 0;
        EXPECT_FALSE(InkPoints::decodeUInt(bytes, pos, value));
        EXPECT_LE(pos, bytes.size());
    }
}

TEST(InkPoints, ThreePointsPackToTheirStoredBytes) {
    InkPoints p = threePoints();
    p.WritePoints(false);
    EXPECT_EQ(p.GetValues(), (std::vector<int64_t>{10, 3, 0, 20, -2, 7}));
    Bytes out;
    p.Write(out);
    EXPECT_EQ(out, (Bytes{0x0C, 0x14, 0x06, 0x00, 0x28, 0x05, 0x0E}));

    InkPoints back;
    back.Read(out);
    back.ReadPoints(false);
    EXPECT_EQ(back.GetPointCount(), 3u);
    EXPECT_EQ(back.X(), (std::vector<int64_t>{10, 13, 13}));
    EXPECT_EQ(back.Y(), (std::vector<int64_t>{20, 18, 25}));
}

TEST(InkPoints, AStrokeOfARealFileDecodesAndEncodesBack) {
    // The one-point stroke of history/6b92f0cd/OneWithFileData.one, as stored.
    const Bytes stored{0x04, 0xC6, 0x98, 0x01, 0xC0, 0xD4, 0x01};
    InkPoints p;
    p.Read(stored);
    EXPECT_EQ(p.GetValues(), (std::vector<int64_t>{9763, 13600}));
    p.ReadPoints(false);
    EXPECT_EQ(p.GetPointCount(), 1u);
    EXPECT_EQ(p.X(), (std::vector<int64_t>{9763}));
    EXPECT_EQ(p.Y(), (std::vector<int64_t>{13600}));
    InkPoints fresh;
    fresh.X() = p.X();
    fresh.Y() = p.Y();
    fresh.WritePoints(false);
    Bytes out;
    fresh.Write(out);
    EXPECT_EQ(out, stored);
}

TEST(InkPoints, PressureIsAThirdAbsoluteColumn) {
    InkPoints p = threePoints();
    p.Pressure() = {100, 200, 300};
    p.WritePoints(true);
    EXPECT_EQ(p.GetValues(), (std::vector<int64_t>{10, 3, 0, 20, -2, 7, 100, 200, 300}));
    Bytes out;
    p.Write(out);
    InkPoints back;
    back.Read(out);
    back.ReadPoints(true);
    EXPECT_EQ(back.Pressure(), (std::vector<int64_t>{100, 200, 300}));
    EXPECT_EQ(back.X(), p.X());
}

TEST(InkPoints, UnpackingEdgeCases) {
    for (const Bytes& bytes : {Bytes{0x00}, Bytes{0x01}}) {
        InkPoints p;
        p.Read(bytes);
        EXPECT_TRUE(p.GetValues().empty());
        p.ReadPoints(false);
        EXPECT_EQ(p.GetPointCount(), 0u);
    }
    InkPoints seven;
    seven.SetValues({1, 2, 3, 4, 5, 6, 7});
    seven.ReadPoints(true);  // two points; the seventh value is left over
    EXPECT_EQ(seven.GetPointCount(), 2u);
    EXPECT_EQ(seven.X(), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(seven.Y(), (std::vector<int64_t>{3, 7}));
    EXPECT_EQ(seven.Pressure(), (std::vector<int64_t>{5, 6}));
}

TEST(InkPoints, DamagedCountsStayInsideTheirBytes) {
    // A count of 2^62 values followed by two bytes, and a count whose code
    // runs past 64 bits: neither may read or reserve beyond what is there.
    Bytes huge;
    InkPoints::encodeUInt(huge, uint64_t{1} << 63);
    huge.push_back(0x02);
    huge.push_back(0x04);
    InkPoints p;
    p.Read(huge);
    EXPECT_EQ(p.GetValues(), (std::vector<int64_t>{1, 2}));

    InkPoints broken;
    broken.Read({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x02});
    EXPECT_TRUE(broken.GetValues().empty());

    // What was read is written back as it came while unchanged.
    Bytes out;
    p.Write(out);
    EXPECT_EQ(out, huge);
    p.SetValues({1});
    p.Write(out);
    EXPECT_EQ(out, (Bytes{0x02, 0x02}));
}

TEST(InkPoints, ExtendedChannels) {
    InkPoints p;
    p.X() = {1, 2};
    p.Y() = {3, 4};
    p.WritePoints(false);
    EXPECT_EQ(p.GetPointCount(), 2u);

    // 14 values: value[k*N + i] belongs to channel k, point i.
    Bytes bytes;
    InkPoints::encodeUInt(bytes, 14);
    for (int v = 0; v < 14; ++v) InkPoints::encodeInt(bytes, v);
    p.SetExtendedData(bytes);
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(p.Extended(k), (std::vector<int64_t>{int64_t(2 * k), int64_t(2 * k + 1)})) << k;
    }
    Bytes out;
    p.GetExtendedData(out);
    EXPECT_EQ(out, bytes);

    // 15 values: all read, the first 14 used.
    InkPoints q;
    q.X() = {1, 2};
    q.Y() = {3, 4};
    q.WritePoints(false);
    Bytes fifteen;
    InkPoints::encodeUInt(fifteen, 15);
    for (int v = 0; v < 15; ++v) InkPoints::encodeInt(fifteen, v);
    q.SetExtendedData(fifteen);
    EXPECT_EQ(q.Extended(6), (std::vector<int64_t>{12, 13}));
    q.GetExtendedData(out);
    EXPECT_EQ(out, fifteen);  // unchanged, so written back as read
    q.Extended(6)[1] = 99;
    q.GetExtendedData(out);
    EXPECT_EQ(out.size(), 16u);  // the count, 13 one-byte values and 99 in two bytes
    EXPECT_EQ(out[0], 14);

    // A count that does not fit the points, or values missing, change nothing.
    for (const Bytes& bad : {Bytes{21, 0, 0}, Bytes{14, 0, 2}, Bytes{0x80}}) {
        InkPoints r;
        r.X() = {1, 2};
        r.Y() = {3, 4};
        r.WritePoints(false);
        r.SetExtendedData(bad);
        EXPECT_TRUE(r.Extended(0).empty());
    }

    // No points but seven non-empty channels: the single byte 00.
    InkPoints none;
    for (size_t k = 0; k < 7; ++k) none.Extended(k) = {1};
    Bytes zero{0xAA};
    none.GetExtendedData(zero);
    EXPECT_EQ(zero, (Bytes{0x00}));
    // An empty channel produces nothing.
    InkPoints partial;
    partial.Extended(0) = {1};
    Bytes untouched{0xAA};
    partial.GetExtendedData(untouched);
    EXPECT_EQ(untouched, (Bytes{0xAA}));
}

TEST(InkPoints, EveryChannelTakesPartInEquality) {
    InkPoints a = threePoints();
    a.Pressure() = {1, 2, 3};
    InkPoints b = a;
    EXPECT_EQ(a, b);
    b.Pressure()[1] = 5;  // a pressure-only edit is a change
    EXPECT_NE(a, b);
    InkPoints c = a;
    c.Extended(3) = {1, 1, 1};
    EXPECT_NE(a, c);
    InkPoints d = a;
    d.Y()[2] = 0;
    EXPECT_NE(a, d);
    d.WritePoints(false);
    EXPECT_LT(InkPoints(), d);
}
