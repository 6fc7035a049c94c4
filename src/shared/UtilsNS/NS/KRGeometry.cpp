#include "shared/UtilsNS/NS/KRGeometry.h"

#include <algorithm>

namespace {

double ceilF(double v) {
    return static_cast<double>(std::ceil(static_cast<float>(v)));
}
double floorF(double v) {
    return static_cast<double>(std::floor(static_cast<float>(v)));
}
double roundF(double v) {
    return static_cast<double>(std::round(static_cast<float>(v)));
}

template <class F>
CGRect eachOf(CGRect r, F f) {
    return CGRectMake(f(r.origin.x), f(r.origin.y), f(r.size.width), f(r.size.height));
}

// Negative sizes describe the same area from the other corner.
CGRect standardized(CGRect r) {
    if (r.size.width < 0) r.origin.x += r.size.width, r.size.width = -r.size.width;
    if (r.size.height < 0) r.origin.y += r.size.height, r.size.height = -r.size.height;
    return r;
}

}  // namespace

bool CGRectContainsPoint(CGRect r, CGPoint p) {
    r = standardized(r);
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) &&
           p.y < CGRectGetMaxY(r);
}

bool CGRectIntersectsRect(CGRect a, CGRect b) {
    a = standardized(a);
    b = standardized(b);
    if (a.size.width == 0 && a.size.height == 0) return false;
    if (b.size.width == 0 && b.size.height == 0) return false;
    return CGRectGetMinX(a) < CGRectGetMaxX(b) && CGRectGetMinX(b) < CGRectGetMaxX(a) &&
           CGRectGetMinY(a) < CGRectGetMaxY(b) && CGRectGetMinY(b) < CGRectGetMaxY(a);
}

bool CGRectContainsRect(CGRect outer, CGRect inner) {
    outer = standardized(outer);
    inner = standardized(inner);
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) &&
           CGRectGetMinY(inner) >= CGRectGetMinY(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

CGRect CGRectIntegral(CGRect r) {
    r = standardized(r);
    const double x = std::floor(CGRectGetMinX(r)), y = std::floor(CGRectGetMinY(r));
    return CGRectMake(x, y, std::ceil(CGRectGetMaxX(r)) - x, std::ceil(CGRectGetMaxY(r)) - y);
}

CGRect CGRectFromSize(double width, double height) {
    return CGRectMake(0, 0, width, height);
}
CGRect CGRectFromPoint(double x, double y) {
    return CGRectMake(x, y, 0, 0);
}
CGRect CGRectRoundUp(CGRect r) {
    return eachOf(r, ceilF);
}
CGRect CGRectCeil(CGRect r) {
    return eachOf(r, ceilF);
}
CGRect CGRectRoundDown(CGRect r) {
    return eachOf(r, floorF);
}
CGRect CGRectRound(CGRect r) {
    return eachOf(r, roundF);
}

CGRect CGRectScale(double s, CGRect r) {
    return CGRectMake(r.origin.x + (1 - s) * r.size.width / 2, r.origin.y + (1 - s) * r.size.height / 2,
                      r.size.width * s, r.size.height * s);
}

CGRect CGRectFullScale(double s, CGRect r) {
    return CGRectMake(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

CGRect CGRectMoveCenter(CGRect r, CGRect c) {
    r.origin.x = c.origin.x + (c.size.width - r.size.width) / 2;
    return r;
}
CGRect CGRectMoveMiddle(CGRect r, CGRect c) {
    r.origin.y = c.origin.y + (c.size.height - r.size.height) / 2;
    return r;
}
CGRect CGInnerRectMoveCenter(CGRect r, CGRect c) {
    r.origin.x = (c.size.width - r.size.width) / 2;
    return r;
}
CGRect CGInnerRectMoveMiddle(CGRect r, CGRect c) {
    r.origin.y = (c.size.height - r.size.height) / 2;
    return r;
}
CGRect CGRectStretchByValue(double v, CGRect r) {
    return CGRectMake(r.origin.x - v / 2, r.origin.y - v / 2, r.size.width + v, r.size.height + v);
}
CGPoint CGRectGetCenter(CGRect r) {
    return CGPoint{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

float CGRectDistanceFromPoint(CGPoint p, CGRect r) {
    const auto gap = [](double v, double lo, double hi) -> float {
        const float min = static_cast<float>(lo), max = static_cast<float>(hi);
        if (v < min) return static_cast<float>(min - v);
        if (v > max) return static_cast<float>(v - max);
        return 0.0f;
    };
    const float dx = gap(p.x, CGRectGetMinX(r), CGRectGetMaxX(r));
    const float dy = gap(p.y, CGRectGetMinY(r), CGRectGetMaxY(r));
    const float distance = std::sqrt(dx * dx + dy * dy);
    return CGRectContainsPoint(r, p) ? -distance : distance;
}

double CGRectGetDistance(CGRect a, CGRect b) {
    if (CGRectIntersectsRect(a, b) || CGRectContainsRect(a, b) || CGRectContainsRect(b, a)) return 0;
    const auto gap = [](double aMin, double aMax, double bMin, double bMax) {
        if (aMax < bMin) return bMin - aMax;
        if (bMax < aMin) return aMin - bMax;
        return 0.0;
    };
    const double dx = gap(CGRectGetMinX(a), CGRectGetMaxX(a), CGRectGetMinX(b), CGRectGetMaxX(b));
    const double dy = gap(CGRectGetMinY(a), CGRectGetMaxY(a), CGRectGetMinY(b), CGRectGetMaxY(b));
    return std::sqrt(dx * dx + dy * dy);
}

bool CGRectEqualsWithPrecision(double p, CGRect a, CGRect b) {
    return std::fabs(a.origin.x - b.origin.x) < p && std::fabs(a.origin.y - b.origin.y) < p &&
           std::fabs(a.size.width - b.size.width) < p && std::fabs(a.size.height - b.size.height) < p;
}

bool CGRectBoundsContainsPoint(CGPoint p, CGRect r) {
    return p.x >= 0 && p.x <= r.size.width && p.y >= 0 && p.y <= r.size.height;
}
bool CGRectContainsInnerPoint(CGPoint p, CGRect r) {
    return CGRectBoundsContainsPoint(p, r);
}
bool CGRectIntersectsByX(CGRect a, CGRect b) {
    return !(CGRectGetMaxX(b) < CGRectGetMinX(a) || CGRectGetMaxX(a) < CGRectGetMinX(b));
}
bool CGRectIntersectsByY(CGRect a, CGRect b) {
    return !(CGRectGetMaxY(b) < CGRectGetMinY(a) || CGRectGetMaxY(a) < CGRectGetMinY(b));
}
bool CGRectContainsPointByX(CGPoint p, CGRect r) {
    return CGRectGetMinX(r) <= p.x && p.x <= CGRectGetMaxX(r);
}
bool CGRectContainsPointByY(CGPoint p, CGRect r) {
    return CGRectGetMinY(r) <= p.y && p.y <= CGRectGetMaxY(r);
}

CGPoint CGPointAdd(CGPoint p, CGPoint q) {
    return CGPoint{p.x + q.x, p.y + q.y};
}
CGPoint CGPointSub(CGPoint p, CGPoint q) {
    return CGPoint{p.x - q.x, p.y - q.y};
}
CGPoint CGPointRound(CGPoint p) {
    return CGPoint{roundF(p.x), roundF(p.y)};
}
CGPoint CGPointCeil(CGPoint p) {
    return CGPoint{ceilF(p.x), ceilF(p.y)};
}
CGPoint CGPointFloor(CGPoint p) {
    return CGPoint{floorF(p.x), floorF(p.y)};
}
bool CGPointEqualsWithPrecision(CGPoint p, CGPoint q, double precision) {
    return std::fabs(p.x - q.x) < precision && std::fabs(p.y - q.y) < precision;
}
double CGPointDistance(CGPoint p, CGPoint q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

CGSize CGSizeMax() {
    return CGSize{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
}
CGSize CGSizeScale(CGSize s, double f) {
    return CGSize{s.width * f, s.height * f};
}
CGSize CGSizeRound(CGSize s) {
    return CGSize{roundF(s.width), roundF(s.height)};
}
CGSize CGSizeCeil(CGSize s) {
    return CGSize{ceilF(s.width), ceilF(s.height)};
}
bool CGSizeContainsPoint(CGSize s, CGPoint p) {
    return p.x > 0 && p.x < s.width && p.y > 0 && p.y < s.height;
}
bool CGSizeContainsInnerPoint(CGSize s, CGPoint p) {
    return CGSizeContainsPoint(s, p);
}
bool CGSizeEqualsWithPrecision(CGSize a, CGSize b, double precision) {
    return std::fabs(a.width - b.width) < precision && std::fabs(a.height - b.height) < precision;
}
