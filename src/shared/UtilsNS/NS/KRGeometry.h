#pragma once
// Rectangle, point and size functions of the layout, hit-testing and drawing
// code. Values are 64-bit floating point; the rounding functions round
// through 32-bit floating point (converted, rounded there, widened back) as
// the drawing code always has, so results for very large coordinates follow
// single precision.

#include <cmath>
#include <limits>

struct CGPoint {
    double x = 0, y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};
struct CGSize {
    double width = 0, height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline CGRect CGRectMake(double x, double y, double w, double h) {
    return CGRect{{x, y}, {w, h}};
}
inline double CGRectGetMinX(CGRect r) {
    return r.origin.x;
}
inline double CGRectGetMinY(CGRect r) {
    return r.origin.y;
}
inline double CGRectGetMaxX(CGRect r) {
    return r.origin.x + r.size.width;
}
inline double CGRectGetMaxY(CGRect r) {
    return r.origin.y + r.size.height;
}
// The platform's containment: min ≤ p < max on both axes.
bool CGRectContainsPoint(CGRect r, CGPoint p);
bool CGRectIntersectsRect(CGRect a, CGRect b);
bool CGRectContainsRect(CGRect outer, CGRect inner);
// The smallest rectangle of whole numbers that holds the rectangle.
CGRect CGRectIntegral(CGRect r);

CGRect CGRectFromSize(double width, double height);
CGRect CGRectFromPoint(double x, double y);
CGRect CGRectRoundUp(CGRect r);
CGRect CGRectCeil(CGRect r);
CGRect CGRectRoundDown(CGRect r);
// Halves away from zero.
CGRect CGRectRound(CGRect r);
// Scaled about the centre.
CGRect CGRectScale(double factor, CGRect r);
CGRect CGRectFullScale(double factor, CGRect r);
CGRect CGRectMoveCenter(CGRect r, CGRect container);
CGRect CGRectMoveMiddle(CGRect r, CGRect container);
CGRect CGInnerRectMoveCenter(CGRect r, CGRect container);
CGRect CGInnerRectMoveMiddle(CGRect r, CGRect container);
CGRect CGRectStretchByValue(double value, CGRect r);
CGPoint CGRectGetCenter(CGRect r);
// Single-precision distance; negative (usually -0) for a point inside.
float CGRectDistanceFromPoint(CGPoint p, CGRect r);
double CGRectGetDistance(CGRect a, CGRect b);
bool CGRectEqualsWithPrecision(double precision, CGRect a, CGRect b);
// 0 ≤ x ≤ width and 0 ≤ y ≤ height: the rectangle as the bounds of the
// point's own space.
bool CGRectBoundsContainsPoint(CGPoint p, CGRect r);
bool CGRectContainsInnerPoint(CGPoint p, CGRect r);
bool CGRectIntersectsByX(CGRect a, CGRect b);
bool CGRectIntersectsByY(CGRect a, CGRect b);
bool CGRectContainsPointByX(CGPoint p, CGRect r);
bool CGRectContainsPointByY(CGPoint p, CGRect r);

CGPoint CGPointAdd(CGPoint p, CGPoint q);
CGPoint CGPointSub(CGPoint p, CGPoint q);
CGPoint CGPointRound(CGPoint p);
CGPoint CGPointCeil(CGPoint p);
CGPoint CGPointFloor(CGPoint p);
bool CGPointEqualsWithPrecision(CGPoint p, CGPoint q, double precision);
double CGPointDistance(CGPoint p, CGPoint q);

CGSize CGSizeMax();
CGSize CGSizeScale(CGSize s, double factor);
CGSize CGSizeRound(CGSize s);
CGSize CGSizeCeil(CGSize s);
// Strictly inside: 0 < x < width and 0 < y < height.
bool CGSizeContainsPoint(CGSize s, CGPoint p);
bool CGSizeContainsInnerPoint(CGSize s, CGPoint p);
bool CGSizeEqualsWithPrecision(CGSize a, CGSize b, double precision);
