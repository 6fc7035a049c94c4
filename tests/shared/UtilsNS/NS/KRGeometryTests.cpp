#include <gtest/gtest.h>

#include <cmath>

#include "shared/UtilsNS/NS/KRGeometry.h"

TEST(KRGeometry, RoundingGoesThroughSinglePrecision) {
    EXPECT_EQ(CGRectRound(CGRectMake(0.5, -0.5, 1.5, -1.5)), CGRectMake(1, -1, 2, -2));
    EXPECT_EQ(CGRectCeil(CGRectMake(16777217, 2.0000002, 0.1, -0.1)).origin.x, 16777216);
    EXPECT_EQ(CGRectCeil(CGRectMake(16777217, 2.0000002, 0.1, -0.1)), CGRectMake(16777216, 3, 1, -0.0));
    EXPECT_EQ(CGRectRoundUp(CGRectMake(0.2, 0, 0, 0)).origin.x, 1);
    EXPECT_EQ(CGRectRoundDown(CGRectMake(0.8, -0.2, 0, 0)), CGRectMake(0, -1, 0, 0));
    EXPECT_EQ(CGPointRound(CGPoint{2.5, -2.5}), (CGPoint{3, -3}));
    EXPECT_EQ(CGPointCeil(CGPoint{0.1, 1}), (CGPoint{1, 1}));
    EXPECT_EQ(CGPointFloor(CGPoint{0.9, -0.1}), (CGPoint{0, -1}));
    EXPECT_EQ(CGSizeRound(CGSize{0.5, 1.4}), (CGSize{1, 1}));
    EXPECT_EQ(CGSizeCeil(CGSize{0.5, 1.4}), (CGSize{1, 2}));
}

TEST(KRGeometry, ScalingAndMoving) {
    EXPECT_EQ(CGRectScale(2, CGRectMake(10, 10, 10, 10)), CGRectMake(5, 5, 20, 20));
    EXPECT_EQ(CGRectFullScale(2, CGRectMake(1, 2, 3, 4)), CGRectMake(2, 4, 6, 8));
    const CGRect container = CGRectMake(100, 200, 50, 40);
    EXPECT_EQ(CGRectMoveCenter(CGRectMake(0, 7, 10, 10), container), CGRectMake(120, 7, 10, 10));
    EXPECT_EQ(CGRectMoveMiddle(CGRectMake(7, 0, 10, 10), container), CGRectMake(7, 215, 10, 10));
    EXPECT_EQ(CGInnerRectMoveCenter(CGRectMake(0, 7, 10, 10), container), CGRectMake(20, 7, 10, 10));
    EXPECT_EQ(CGInnerRectMoveMiddle(CGRectMake(7, 0, 10, 10), container), CGRectMake(7, 15, 10, 10));
    EXPECT_EQ(CGRectStretchByValue(4, CGRectMake(10, 10, 10, 10)), CGRectMake(8, 8, 14, 14));
    EXPECT_EQ(CGRectGetCenter(CGRectMake(0, 0, 10, 4)), (CGPoint{5, 2}));
    EXPECT_EQ(CGRectFromSize(3, 4), CGRectMake(0, 0, 3, 4));
    EXPECT_EQ(CGRectFromPoint(3, 4), CGRectMake(3, 4, 0, 0));
    EXPECT_EQ(CGRectIntegral(CGRectMake(0.5, 0.5, 1, 1)), CGRectMake(0, 0, 2, 2));
}

TEST(KRGeometry, Distances) {
    EXPECT_DOUBLE_EQ(CGRectGetDistance(CGRectMake(0, 0, 10, 10), CGRectMake(13, 14, 5, 5)), 5);
    EXPECT_DOUBLE_EQ(CGRectGetDistance(CGRectMake(13, 14, 5, 5), CGRectMake(0, 0, 10, 10)), 5);
    EXPECT_EQ(CGRectGetDistance(CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 5, 5)), 0);
    EXPECT_EQ(CGRectGetDistance(CGRectMake(0, 0, 10, 10), CGRectMake(2, 2, 1, 1)), 0);

    EXPECT_FLOAT_EQ(CGRectDistanceFromPoint(CGPoint{7, 6}, CGRectMake(10, 10, 5, 5)), 5);
    const float inside = CGRectDistanceFromPoint(CGPoint{12, 12}, CGRectMake(10, 10, 5, 5));
    EXPECT_EQ(inside, 0.0f);
    EXPECT_TRUE(std::signbit(inside));
    EXPECT_DOUBLE_EQ(CGPointDistance(CGPoint{0, 0}, CGPoint{3, 4}), 5);
}

TEST(KRGeometry, ContainmentAndComparison) {
    const CGRect r = CGRectMake(100, 100, 10, 20);
    EXPECT_TRUE(CGRectBoundsContainsPoint(CGPoint{10, 20}, r));
    EXPECT_TRUE(CGRectContainsInnerPoint(CGPoint{0, 0}, r));
    EXPECT_FALSE(CGRectBoundsContainsPoint(CGPoint{10.5, 0}, r));
    EXPECT_FALSE(CGSizeContainsPoint(CGSize{10, 20}, CGPoint{10, 5}));
    EXPECT_FALSE(CGSizeContainsPoint(CGSize{10, 20}, CGPoint{0, 5}));
    EXPECT_TRUE(CGSizeContainsInnerPoint(CGSize{10, 20}, CGPoint{5, 5}));

    EXPECT_TRUE(CGRectIntersectsByX(CGRectMake(0, 0, 10, 1), CGRectMake(10, 50, 5, 1)));
    EXPECT_FALSE(CGRectIntersectsByX(CGRectMake(0, 0, 10, 1), CGRectMake(10.5, 0, 5, 1)));
    EXPECT_TRUE(CGRectIntersectsByY(CGRectMake(0, 0, 1, 10), CGRectMake(50, 10, 1, 1)));
    EXPECT_TRUE(CGRectContainsPointByX(CGPoint{110, 0}, r));
    EXPECT_FALSE(CGRectContainsPointByY(CGPoint{0, 99}, r));

    EXPECT_TRUE(CGRectEqualsWithPrecision(0.1, CGRectMake(0, 0, 1, 1), CGRectMake(0.05, 0, 1, 1)));
    EXPECT_FALSE(CGRectEqualsWithPrecision(0.1, CGRectMake(0, 0, 1, 1), CGRectMake(0.1, 0, 1, 1)));
    EXPECT_TRUE(CGPointEqualsWithPrecision(CGPoint{0, 0}, CGPoint{0.01, 0}, 0.1));
    EXPECT_TRUE(CGSizeEqualsWithPrecision(CGSize{1, 1}, CGSize{1, 1.01}, 0.1));
    EXPECT_EQ(CGPointAdd(CGPoint{1, 2}, CGPoint{3, 4}), (CGPoint{4, 6}));
    EXPECT_EQ(CGPointSub(CGPoint{1, 2}, CGPoint{3, 4}), (CGPoint{-2, -2}));
    EXPECT_EQ(CGSizeScale(CGSize{1, 2}, 3), (CGSize{3, 6}));
    EXPECT_EQ(CGSizeMax().width, std::numeric_limits<double>::max());
}
