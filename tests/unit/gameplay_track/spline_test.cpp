// The spline: Lang's tolerance test and simplification, the Catmull-Rom formula, and the sampled
// curve with its reversed order and repeated end point.

#include <cmath>
#include <limits>
#include <vector>

#include "track_fixture.hpp"

namespace tracktest {
namespace {

// Checks the way from a raw stroke to a smooth curve. `recursiveToleranceBar` tells how far ahead
// a straight chord may reach, `simplifyLang` keeps the ends of such chords, and `getAllPoints`
// samples Catmull-Rom segments through the points it is given. Inputs are held in a `RefPtr`,
// while results are plain pointers that the autorelease pool keeps alive for the length of a test.
// `simplifyLang` leaves its input alone, but `getAllPoints` changes the array it gets, so the
// order of calls and checks matters.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The points lie on the x axis from 0, so `collinear(7, 10)` ends at x = 60 and not 70.
std::vector<Vec2> collinear(int count, float spacing) {
    std::vector<Vec2> out;
    for (int i = 0; i < count; ++i) out.push_back({spacing * static_cast<float>(i), 0.0f});
    return out;
}

// A failed assertion leaves this helper but not the calling test, which goes on to its next case.
// The counts are compared first so that the loop cannot read past the end. Points that are not a
// number cannot be checked here, since they equal nothing.
void expectPoints(const PointArray* actual, const std::vector<Vec2>& expected, const char* what) {
    ASSERT_NE(actual, nullptr) << what;
    ASSERT_EQ(actual->count(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(actual->points()[i].x, expected[i].x) << what << ", point " << i;
        EXPECT_FLOAT_EQ(actual->points()[i].y, expected[i].y) << what << ", point " << i;
    }
}

using SplineTest = TrackFixture;

struct ToleranceCase {
    const char* what;
    std::vector<Vec2> points;
    int start, lookAhead, tolerance;
    // How many points ahead of `start` the chord may reach, not an index: 3 with a start of 1
    // means point 4.
    int expected;
};

TEST_F(SplineTest, ToleranceBarFindsTheLongestChordWithinTolerance) {
    // In the spike case, chords to points 5, 4 and 3 leave the spike 15 away and fail. The chord
    // to the spike itself has length 25, so (10, 0) lies 10 · 15 / 25 = 6 from it, which is under
    // 10, and the answer is 2. The test is strict: a distance of exactly 10 fails. With indices
    // past the end the result is 3 from a start of 1 in an array of 3 points, so start plus result
    // can lie beyond the last index and the caller has to allow for it.
    const ToleranceCase cases[] = {
        {"collinear points pass the whole look-ahead", collinear(6, 10), 0, 5, 10, 5},
        {"a spike 15 above the chord shortens it to the spike",
         {{0, 0}, {10, 0}, {20, 15}, {30, 0}, {40, 0}, {50, 0}},
         0,
         5,
         10,
         2},
        {"a point exactly the tolerance away fails", {{0, 0}, {0, 10}, {100, 0}}, 0, 2, 10, 1},
        // sin θ · trunc(10.55) = 0.9955 · 10 is under 10, although the point lies 10.5 away.
        {"the distance is truncated before the test", {{0, 0}, {1, 10.5f}, {100, 0}}, 0, 2, 10, 2},
        {"all points coincident count as on the chord", {{5, 5}, {5, 5}, {5, 5}}, 0, 2, 10, 2},
        {"a point on the start counts as on the chord", {{0, 0}, {0, 0}, {50, 0}}, 0, 2, 10, 2},
        {"a look-ahead of 0 gives 0", collinear(4, 10), 0, 0, 10, 0},
        {"a negative look-ahead gives 0", collinear(4, 10), 0, -2, 10, 0},
        {"indices past the end read the last point", collinear(3, 10), 1, 3, 10, 3},
        {"a start in the middle", {{0, 0}, {0, 40}, {10, 40}, {20, 40}, {30, 40}}, 1, 3, 10, 3},
        {"not a number counts as on the chord", {{0, 0}, {kNaN, 1}, {10, 0}}, 0, 2, 10, 2},
    };
    for (const ToleranceCase& c : cases) {
        engine::RefPtr<PointArray> p = points(c.points);
        EXPECT_EQ(CMCatMullRomSpline::recursiveToleranceBar(p, c.start, c.lookAhead, c.tolerance), c.expected)
            << c.what;
    }
}

struct SimplifyCase {
    const char* what;
    std::vector<Vec2> points;
    std::vector<Vec2> expected;
};

TEST_F(SplineTest, SimplifyLangKeepsTheFarthestPointWithinToleranceOfEachKeptPoint) {
    const Vec2 a{7, 3};
    // Seven collinear points keep indices 0, 5, 6 and 6: the look-ahead of 5 jumps to 50, the next
    // step reaches 60, and the last point is then added again. With six points the first jump
    // already lands on the last point, and no repeat follows. Users of the result therefore cannot
    // count on the last point being repeated, or on it being there once.
    const SimplifyCase cases[] = {
        {"an empty stroke", {}, {}},
        {"one point", {a}, {a}},
        // Look-ahead 1 at the last point compares it with itself (the end clamp): it is added again.
        {"two points repeat the last", {{0, 0}, {30, 0}}, {{0, 0}, {30, 0}, {30, 0}}},
        {"seven collinear points", collinear(7, 10), {{0, 0}, {50, 0}, {60, 0}, {60, 0}}},
        {"six collinear points reach the end in one step", collinear(6, 10), {{0, 0}, {50, 0}}},
        {"coincident points", {a, a, a, a, a, a, a}, {a, a, a, a}},
        {"a spike keeps its corners",
         {{0, 0}, {10, 0}, {20, 0}, {30, 30}, {40, 0}, {50, 0}, {60, 0}},
         {{0, 0}, {20, 0}, {30, 30}, {50, 0}, {60, 0}, {60, 0}}},
        {"a zigzag above the tolerance keeps every corner",
         {{0, 0}, {10, 20}, {20, 0}, {30, 20}, {40, 0}},
         {{0, 0}, {10, 20}, {20, 0}, {30, 20}, {40, 0}}},
        {"a zigzag under the tolerance is straightened",
         {{0, 0}, {10, 2}, {20, 0}, {30, 2}, {40, 0}, {50, 2}, {60, 0}},
         {{0, 0}, {50, 2}, {60, 0}, {60, 0}}},
    };
    for (const SimplifyCase& c : cases) {
        engine::RefPtr<PointArray> input = points(c.points);
        PointArray* result = spline->simplifyLang(5, 10, input);
        // The result must be an array of its own here, because `getAllPoints` would otherwise
        // lengthen the raw stroke when it is given the simplified one.
        EXPECT_NE(result, input.get()) << c.what;
        expectPoints(result, c.expected, c.what);
        expectPoints(input, c.points, "the input stays as it was");
    }
}

TEST_F(SplineTest, SimplifyLangWithLookAheadOfOneOrLessReturnsItsInput) {
    for (int lookAhead : {1, 0, -4}) {
        engine::RefPtr<PointArray> input = points({{0, 0}, {1, 1}, {2, 5}, {2, 5}});
        // With a look-ahead of 1 or less no point can be skipped, so the same object comes back,
        // not a copy, and even the repeated (2, 5) stays. Changing the result then changes the
        // input too.
        EXPECT_EQ(spline->simplifyLang(lookAhead, 10, input), input.get()) << lookAhead;
        expectPoints(input, {{0, 0}, {1, 1}, {2, 5}, {2, 5}}, "unchanged");
    }
}

TEST_F(SplineTest, CatmullRomRunsFromP1AtZeroToP2AtOne) {
    struct Case {
        const char* what;
        Vec2 p0, p1, p2, p3;
    };
    const Case cases[] = {
        {"collinear and even", {0, 0}, {10, 0}, {20, 0}, {30, 0}},
        {"a bend", {-5, 3}, {4, 8}, {12, -6}, {40, 2}},
        {"repeated ends", {3, 3}, {3, 3}, {9, 1}, {9, 1}},
        {"large coordinates", {1e5f, 2e4f}, {1.1e5f, 2.5e4f}, {1.3e5f, 2e4f}, {1.4e5f, 0}},
    };
    for (const Case& c : cases) {
        const Vec2 start = CMCatMullRomSpline::catmullRom(0.0f, c.p0, c.p1, c.p2, c.p3);
        // At t = 0 the terms in t vanish and p1 comes out exactly, so plain equality is right. At
        // t = 1 large terms cancel and leave rounding errors.
        EXPECT_EQ(start, c.p1) << c.what;
        const Vec2 end = CMCatMullRomSpline::catmullRom(1.0f, c.p0, c.p1, c.p2, c.p3);
        // The slack grows with the coordinates: about 0.0002 for the bend, whose p2 is (12, -6),
        // and about 1.5 for p2 = (130000, 20000).
        const float slack = 1e-5f * (1.0f + std::fabs(c.p2.x) + std::fabs(c.p2.y));
        EXPECT_NEAR(end.x, c.p2.x, slack) << c.what;
        EXPECT_NEAR(end.y, c.p2.y, slack) << c.what;
    }
    // Evenly spaced collinear control points give the straight line between p1 and p2.
    const Vec2 middle = CMCatMullRomSpline::catmullRom(0.5f, {0, 0}, {10, 0}, {20, 0}, {30, 0});
    // With these points the t² and t³ terms are zero, which leaves x = 0.5 · (2 · 10 + (20 - 0) ·
    // 0.5) = 15.
    EXPECT_FLOAT_EQ(middle.x, 15.0f);
    EXPECT_FLOAT_EQ(middle.y, 0.0f);
}

TEST_F(SplineTest, GetAllPointsRunsBackwardsAndEndsWithTheLastPointAgain) {
    // One segment from (0, 0) to (100, 0) with repeated ends: x(t) = 50t + 150t² − 100t³, length
    // estimate 100; one sample per 25 points gives t = 0, 0.25, 0.5, 0.75, each put in front.
    engine::RefPtr<PointArray> stroke = points({{0, 0}, {100, 0}});
    PointArray* curve = spline->getAllPoints(25, stroke);
    // At t = 0.25 the formula gives 12.5 + 9.375 - 1.5625 = 20.3125. t = 1 is not sampled, so the
    // stroke's end (100, 0) is in the curve only because it is added at the back.
    expectPoints(curve, {{79.6875f, 0}, {50, 0}, {20.3125f, 0}, {0, 0}, {100, 0}}, "curve");
    // The caller's array grows from two points to four. Whoever still needs the raw stroke has to
    // copy it before the call.
    expectPoints(stroke, {{0, 0}, {0, 0}, {100, 0}, {100, 0}}, "the ends repeat in place");
}

TEST_F(SplineTest, GetAllPointsOrderAcrossSegments) {
    // The samples of later segments come first, so the curve starts near the stroke's end and
    // runs to its first point, then the last point once more.
    engine::RefPtr<PointArray> stroke = points({{0, 0}, {40, 10}, {80, 0}, {120, 10}});
    PointArray* curve = spline->getAllPoints(5, stroke);
    // Three segments of about 41 points at one sample per 5 give roughly 24 samples, so this bound
    // is loose; it mainly guards the indexing from the back below.
    ASSERT_GT(curve->count(), 8u);
    const std::vector<Vec2>& c = curve->points();
    EXPECT_EQ(c[c.size() - 2], Vec2(0, 0)) << "the first sample of the first segment is the stroke's start";
    EXPECT_EQ(c.back(), Vec2(120, 10));
    // The loop leaves out the step to the last element, where x jumps from 0 back to 120. Writing
    // `i + 2 <` instead of subtracting from the size avoids unsigned wrap-around.
    for (std::size_t i = 0; i + 2 < c.size(); ++i) {
        EXPECT_GE(c[i].x, c[i + 1].x)
            << "x never grows along a curve of a stroke drawn to the right, at " << i;
    }
    // The first element is the last sample before t = 1 on the final segment, so it lies near 120
    // but need not reach it.
    EXPECT_GT(c.front().x, 110.0f);
}

TEST_F(SplineTest, GetAllPointsSamplesAboutEverySegmentsPoints) {
    struct Case {
        const char* what;
        int segments;
        float spacing;  // of 4 collinear points
        int expectedMin, expectedMax;
    };
    // Segments of length 100 (the middle one exactly; the end ones by the midpoint estimate) get
    // about 100 / s samples each; float steps may give one more.
    const Case cases[] = {
        {"every 5 points", 5, 100, 3 * 18, 3 * 21},
        {"every 10 points", 10, 100, 3 * 9, 3 * 11},
        {"0 means every 5 points", 0, 100, 3 * 18, 3 * 21},
        {"a negative distance means every 5 points too", -3, 100, 3 * 18, 3 * 21},
        {"short segments get one sample each", 5, 2, 3, 3},
    };
    for (const Case& c : cases) {
        engine::RefPtr<PointArray> stroke = points(collinear(4, c.spacing));
        PointArray* curve = spline->getAllPoints(c.segments, stroke);
        // One is taken off for the end point that is added after the samples. Three segments of
        // 100 at a distance of 5 give about 3 · 20 = 60 samples, inside the range 54 to 63;
        // segments of length 2 are shorter than the distance and still give one each.
        const int samples = static_cast<int>(curve->count()) - 1;
        EXPECT_GE(samples, c.expectedMin) << c.what;
        EXPECT_LE(samples, c.expectedMax) << c.what;
    }
}

TEST_F(SplineTest, GetAllPointsOfTinyAndDegenerateStrokes) {
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        std::vector<Vec2> expected;
    };
    const Vec2 a{12, 34};
    // Without two different points there is no segment to sample: the array comes back as it was,
    // with neither repeated ends nor an added end point.
    const Case cases[] = {
        {"an empty stroke", {}, {}},
        {"one point", {a}, {a}},
        {"one point repeated", {a, a, a}, {a, a, a}},
    };
    for (const Case& c : cases) {
        engine::RefPtr<PointArray> stroke = points(c.points);
        expectPoints(spline->getAllPoints(5, stroke), c.expected, c.what);
    }
}

TEST_F(SplineTest, HugeAndNonFiniteSegmentsStayBounded) {
    struct Case {
        const char* what;
        std::vector<Vec2> points;
    };
    const Case cases[] = {
        {"a segment of 1e30 points", {{0, 0}, {1e30f, 0}}},
        {"an infinite coordinate", {{0, 0}, {kInf, 0}, {10, 0}}},
        {"not a number", {{0, 0}, {kNaN, kNaN}, {10, 0}}},
        {"everything not a number", {{kNaN, kNaN}, {kNaN, kNaN}}},
    };
    for (const Case& c : cases) {
        engine::RefPtr<PointArray> stroke = points(c.points);
        // Both stages run one after the other, because a value that is not a number passes the
        // tolerance test and so can reach the sampling.
        PointArray* simplified = spline->simplifyLang(5, 10, stroke);
        PointArray* curve = spline->getAllPoints(5, simplified);
        // Read after `getAllPoints`, which has put one extra point at each end by then. Two points
        // become three in `simplifyLang` and five here, so there are 5 - 3 = 2 segments and the
        // limit is 2 · 1001 + 1 = 2003. Before that call the subtraction would be wrong and could
        // wrap around.
        const std::size_t segments = simplified->count() - 3;
        EXPECT_LE(curve->count(), segments * 1001 + 1) << c.what;  // at most 1,000 samples a segment
        EXPECT_GE(curve->count(), 1u) << c.what;
    }
}

TEST_F(SplineTest, ArraysAreAutoreleasedWithoutAGameLayer) {
    engine::RefPtr<PointArray> stroke = points(collinear(8, 10));
    PointArray* simplified = spline->simplifyLang(5, 10, stroke);
    PointArray* curve = spline->getAllPoints(5, simplified);
    auto& pool = services.get<engine::AutoreleasePool>();
    EXPECT_TRUE(pool.contains(simplified));
    EXPECT_TRUE(pool.contains(curve));
    // The single reference is the pool's. The fixture creates its spline with a null layer, so no
    // run holds the array as well, and a caller that wants it beyond the next drain has to retain
    // it.
    EXPECT_EQ(curve->referenceCount(), 1u);
}

}  // namespace
}  // namespace tracktest
