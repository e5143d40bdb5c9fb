#pragma once
// CMCatMullRomSpline: turns the raw points of a stroke into the curve a ramp is made of.
//
// Two steps, both in world points:
//  - simplifyLang thins the finger's trace (Lang simplification): it keeps the first point and,
//    from each kept point, the farthest point within `lookAhead` steps whose intermediate points
//    all lie closer than `tolerance` points to the chord between the two.
//  - getAllPoints runs a uniform Catmull-Rom curve through the kept points, one sample about every
//    `segments` points of length. The stroke's first and last points are repeated so that the
//    curve reaches both ends. The samples come out in reverse, from the end of the stroke back to
//    its start, followed once more by the stroke's last point; a ramp's chain never uses that
//    final point, and the game layer drops it for a finished stroke.
//
// Both read their neighbours through PointArray's clamped indices: an index before the start
// gives the first point and one past the end the last. That is how the end of a stroke repeats
// (the "end clamp"): a look-ahead that runs past the last point compares against the last point.
//
// Ownership: every point array the spline makes comes autoreleased and is handed to the game
// layer's keep list (CMGameLayer::keepPointArray), which holds it until the next stroke. A spline
// made without a game layer (tools, tests) leaves the arrays to the autorelease pool.
//
// Bad input stays contained: a non-finite coordinate never reaches an integer conversion, and a
// segment is sampled at most kMaxSamplesPerSegment times however long (or infinite) it is.
//
//   auto* spline = CMCatMullRomSpline::create(gameLayer);
//   PointArray* curve = spline->getAllPoints(5, spline->simplifyLang(5, 10, rawPoints));

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"

class CMGameLayer;
class PointArray;

class CMCatMullRomSpline : public engine::Ref {
public:
    /// The sampling distance getAllPoints uses when asked for 0 (or a negative distance).
    static constexpr int kDefaultSegments = 5;
    /// The most samples one curve segment gets, so a huge segment cannot exhaust memory.
    static constexpr int kMaxSamplesPerSegment = 1000;

    /// An autoreleased spline working for `gameLayer` (which may be null).
    static CMCatMullRomSpline* create(CMGameLayer* gameLayer);

    /// Remembers the layer whose keep list receives the arrays made here.
    bool initWithGameLayer(CMGameLayer* gameLayer);

    /// Lang simplification of `points` (see the top of this file). With `lookAhead` ≤ 1 the input
    /// itself comes back unchanged. An empty input gives an empty array.
    PointArray* simplifyLang(int lookAhead, int tolerance, PointArray* points);

    /// The tolerance test of Lang's simplification: `lookAhead` when every point after
    /// points[start] up to points[start + lookAhead] lies closer than `tolerance` to the chord
    /// from points[start] to points[start + lookAhead]; otherwise the same test one step shorter,
    /// down to 0. Coincident points count as lying on the chord.
    static int recursiveToleranceBar(PointArray* points, int start, int lookAhead, int tolerance);

    /// The sampled Catmull-Rom curve through `points`, in reverse, followed by the last point
    /// (see the top of this file). `points` gets its end points repeated in place.
    PointArray* getAllPoints(int segments, PointArray* points);

    /// The uniform Catmull-Rom spline of tension 0.5 between p1 (t = 0) and p2 (t = 1).
    static engine::Vec2 catmullRom(float t, engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2,
                                   engine::Vec2 p3);

    CMGameLayer* getGameLayer() const { return gameLayer_; }

protected:
    CMCatMullRomSpline() = default;

private:
    /// Hands `array` to the game layer's keep list; returns it.
    PointArray* keep(PointArray* array);

    CMGameLayer* gameLayer_ = nullptr;  // the owner; outlives the spline
};
