#include "gameplay/CMCatMullRomSpline.h"

#include <cmath>
#include <vector>

#include "gameplay/CMGameLayer.h"
#include "gameplay/PointArray.h"

namespace {

/// Every point from start + 1 to start + lookAhead lies closer than `tolerance` to the chord from
/// points[start] to points[start + lookAhead] (indices clamped to the array).
bool withinTolerance(const PointArray& points, int start, int lookAhead, int tolerance) {
    const engine::Vec2 p0 = points.getControlPointAtIndex(start);
    const engine::Vec2 chord = points.getControlPointAtIndex(start + lookAhead) - p0;
    for (int l = start + 1; l <= start + lookAhead; ++l) {
        const engine::Vec2 point = points.getControlPointAtIndex(l);
        const engine::Vec2 w = point - p0;
        float angle = std::acos(chord.dot(w) / (chord.length() * w.length()));
        // A zero chord or a point on p0 gives no angle: the point counts as on the chord.
        if (std::isnan(angle)) angle = 0.0f;
        // Truncated in floating point: a coordinate of any size, or not a number, is no fault here.
        const float distance = std::trunc(p0.distance(point));
        if (std::sin(angle) * distance >= static_cast<float>(tolerance)) return false;
    }
    return true;
}

/// The parameter step that gives one sample every `segments` points along a segment of `length`,
/// bounded so that no segment gets more than kMaxSamplesPerSegment samples. A step that is not a
/// number (a segment of no measurable length) gives the single sample at t = 0.
float samplingStep(float length, int segments) {
    constexpr float kSmallestStep = 1.0f / CMCatMullRomSpline::kMaxSamplesPerSegment;
    const float step = 1.0f / (length / static_cast<float>(segments));
    if (std::isnan(step)) return 1.0f;
    return step < kSmallestStep ? kSmallestStep : step;
}

}  // namespace

CMCatMullRomSpline* CMCatMullRomSpline::create(CMGameLayer* gameLayer) {
    auto* spline = new CMCatMullRomSpline();
    return engine::finishCreate(spline, spline->initWithGameLayer(gameLayer));
}

bool CMCatMullRomSpline::initWithGameLayer(CMGameLayer* gameLayer) {
    gameLayer_ = gameLayer;
    return true;
}

int CMCatMullRomSpline::recursiveToleranceBar(PointArray* points, int start, int lookAhead, int tolerance) {
    if (points == nullptr) return 0;
    // The recursion of the rule, as a loop: the longest look-ahead, down to 1, that passes.
    for (int k = lookAhead; k > 0; --k) {
        if (withinTolerance(*points, start, k, tolerance)) return k;
    }
    return 0;
}

PointArray* CMCatMullRomSpline::simplifyLang(int lookAhead, int tolerance, PointArray* points) {
    if (points == nullptr) return keep(PointArray::create());
    if (lookAhead <= 1) return points;
    const int n = static_cast<int>(points->count());
    PointArray* result = keep(PointArray::create(points->count()));
    if (n == 0) return result;

    int k = lookAhead;
    if (n <= k) k = n - 1;
    result->addControlPoint(points->getControlPointAtIndex(0));
    for (int i = 0; i < n; ++i) {
        if (i + k > n) k = n - i - 1;
        const int reach = recursiveToleranceBar(points, i, k, tolerance);
        if (reach > 0) {
            result->addControlPoint(points->getControlPointAtIndex(i + reach));
            i += reach - 1;
        }
    }
    return result;
}

PointArray* CMCatMullRomSpline::getAllPoints(int segments, PointArray* points) {
    if (segments <= 0) segments = kDefaultSegments;
    if (points == nullptr || points->empty()) return keep(PointArray::create());

    // Repeat both end points, so that the curve runs through the first and the last point.
    points->insertControlPoint(points->getControlPointAtIndex(0), 0);
    points->insertControlPoint(points->points().back(), points->count() - 1);
    const int count = static_cast<int>(points->count());

    std::vector<engine::Vec2> samples;
    samples.reserve(points->count());
    int i = 0;
    for (; i < count - 3; ++i) {
        const engine::Vec2 p0 = points->getControlPointAtIndex(i);
        const engine::Vec2 p1 = points->getControlPointAtIndex(i + 1);
        const engine::Vec2 p2 = points->getControlPointAtIndex(i + 2);
        const engine::Vec2 p3 = points->getControlPointAtIndex(i + 3);
        const engine::Vec2 middle = catmullRom(0.5f, p0, p1, p2, p3);
        const float length = middle.distance(p1) + middle.distance(p2);
        const float step = samplingStep(length, segments);
        for (float t = 0.0f; t < 1.0f; t += step) samples.push_back(catmullRom(t, p0, p1, p2, p3));
    }

    // Each sample went in front of the ones before it: the curve runs from the end to the start.
    PointArray* curve = keep(PointArray::create(points->count()));
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) curve->addControlPoint(*it);
    // The end of the last segment (catmullRom at t = 1 is its p2): the stroke's last point, once more.
    curve->addControlPoint(points->getControlPointAtIndex(i + 1));
    return curve;
}

engine::Vec2 CMCatMullRomSpline::catmullRom(float t, engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2,
                                            engine::Vec2 p3) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

PointArray* CMCatMullRomSpline::keep(PointArray* array) {
    if (gameLayer_ != nullptr) gameLayer_->keepPointArray(array);
    return array;
}
