#include <gtest/gtest.h>

#include <array>

#include "platform/Random.h"

namespace {

TEST(Random, FillsTheWholeAreaAndDiffersBetweenDraws) {
    std::array<unsigned char, 64> a{}, b{};
    Platform::randomBytes(a.data(), a.size());
    Platform::randomBytes(b.data(), b.size());
    EXPECT_NE(a, b);
    // 64 zero bytes from a working generator: probability 2^-512.
    EXPECT_NE(a, (std::array<unsigned char, 64>{}));
}

TEST(Random, ZeroBytesIsANoOp) {
    unsigned char guard = 0x5A;
    Platform::randomBytes(&guard, 0);
    EXPECT_EQ(guard, 0x5A);
}

}  // namespace
