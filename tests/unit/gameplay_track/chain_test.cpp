// Ramp chains: which points become vertices, the fixture they make, and strokes of every shape
// pushed through the whole track pipeline into a real Box2D world without tripping its asserts.

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "gameplay/CMRampAndDeflectors.h"
#include "track_fixture.hpp"

namespace tracktest {
namespace {

// Checks how lists of world points become Box2D chain fixtures: chainVertices picks the vertices
// in metres, and addChain turns them into one fixture on a ramp body. The early tests feed both
// functions hand-made points and compare exact vertices and settings. The later ones send whole
// strokes through simplifyLang, then getAllPoints, then addChain, and step a world with a ball
// dropped into it. Each case there builds its own RampWorld, so chains from one stroke cannot hold
// up the ball of the next.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPointsPerMetre = 32.0f;

using ChainTest = TrackFixture;

// The kept list is exact: its length and order both count, and an empty one means that the points
// yield no vertex.
struct VertexCase {
    const char* what;
    std::vector<Vec2> points;  // world points
    std::vector<b2Vec2> kept;  // metres
};

// A point is kept only if it lies more than 0.005 m from its successor and from the last kept
// point. Of a close pair the later one therefore survives: 0 and 0.16 points give a first vertex
// at 0.005 m, not at 0. The last point has no successor, so it is never a vertex, and a single
// point yields nothing.
TEST_F(ChainTest, ChainVerticesMergeClosePointsAndNeverUseTheLastPoint) {
    const VertexCase cases[] = {
        {"points a metre apart, the last one dropped",
         {{0, 0}, {32, 0}, {64, 0}, {96, 0}},
         {{0, 0}, {1, 0}, {2, 0}}},
        {"0.005 m (0.16 points) apart is merged",
         {{0, 0}, {0.16f, 0}, {32, 0}, {64, 0}, {96, 0}},
         {{0.005f, 0}, {1, 0}, {2, 0}}},
        {"0.006 m apart is kept",
         {{0, 0}, {0.192f, 0}, {32, 0}, {64, 0}, {96, 0}},
         {{0, 0}, {0.006f, 0}, {1, 0}, {2, 0}}},
        // The run 0 → 0.006 → 0.002 m: 0.002 lies apart from its successor but too close to the
        // kept 0, so it is merged too (Box2D refuses two vertices 0.002 m apart).
        {"a run walking back to a kept point",
         {{0, 0}, {0.192f, 0}, {0.064f, 0}, {32, 0}, {64, 0}, {96, 0}},
         {{0, 0}, {1, 0}, {2, 0}}},
        {"repeated points collapse",
         {{32, 32}, {32, 32}, {64, 32}, {64, 32}, {96, 32}, {96, 32}, {128, 32}},
         {{1, 1}, {2, 1}, {3, 1}}},
        {"not a number, infinity and the far away are dropped",
         {{0, 0}, {kNaN, 5}, {32, 0}, {kInf, 0}, {64, 0}, {3.2e8f, 0}, {96, 0}, {0, -kInf}, {128, 0}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"all points equal", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {}},
        {"one point", {{5, 5}}, {}},
        {"no points", {}, {}},
    };
    for (const VertexCase& c : cases) {
        engine::RefPtr<PointArray> p = points(c.points);
        const std::vector<b2Vec2> kept = CMRampAndDeflectors::chainVertices(*p);
        // An assertion rather than an expectation, because the loop below indexes both lists with
        // the same counter.
        ASSERT_EQ(kept.size(), c.kept.size()) << c.what;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_FLOAT_EQ(kept[i].x, c.kept[i].x) << c.what << ", vertex " << i;
            EXPECT_FLOAT_EQ(kept[i].y, c.kept[i].y) << c.what << ", vertex " << i;
        }
    }
}

// The limit applies to the finished chain, which runs along the kept points and back. With n kept
// points it has 2n − 1 vertices, since the far end is not repeated, so 6000 kept points give 11999
// and one more would give 12001.
TEST_F(ChainTest, AChainHoldsAtMostTwelveThousandVertices) {
    std::vector<Vec2> line;
    // Neighbours are 1/32 m (0.03125 m) apart, well over the merge distance, so only the cap can
    // shorten this line.
    for (int i = 0; i < 13000; ++i) line.push_back({static_cast<float>(i), 0.0f});
    engine::RefPtr<PointArray> p = points(line);
    const std::vector<b2Vec2> kept = CMRampAndDeflectors::chainVertices(*p);
    ASSERT_EQ(kept.size(), 6000u) << "there and back: 2 × 6000 − 1 vertices";
    // The points are taken from the start of the line and the tail is cut off: the last vertex is
    // point 5999.
    EXPECT_FLOAT_EQ(kept.back().x, 5999.0f / kPointsPerMetre);

    RampWorld w;
    ASSERT_TRUE(CMRampAndDeflectors::addChain(w.ramp, *p, false));
    const auto* chain = static_cast<const b2ChainShape*>(w.ramp->GetFixtureList()->GetShape());
    EXPECT_EQ(chain->m_count, 11999);
    EXPECT_LE(chain->m_count, 12000);
}

// Box2D chain edges collide from one side only, so the chain returns along its own vertices to
// give the ramp two solid sides. Four kept points make 2 × 4 − 1 = 7 vertices, and the straight
// flag changes the restitution alone.
TEST_F(ChainTest, AddChainMakesOneFixtureThereAndBackWithTheRampSettings) {
    struct Case {
        const char* what;
        bool straight;
        float restitution;
    };
    const Case cases[] = {{"a curved ramp does not bounce", false, 0.0f},
                          {"a straight ramp bounces", true, 0.8f}};
    for (const Case& c : cases) {
        RampWorld w;
        engine::RefPtr<PointArray> p = points({{0, 0}, {32, -16}, {64, -24}, {96, -16}, {128, 0}});
        ASSERT_TRUE(CMRampAndDeflectors::addChain(w.ramp, *p, c.straight)) << c.what;
        // Must hold before the fixture list is dereferenced below.
        ASSERT_EQ(w.fixtureCount(), 1) << c.what;
        b2Fixture* fixture = w.ramp->GetFixtureList();
        expectValidChain(fixture);
        const auto* chain = static_cast<const b2ChainShape*>(fixture->GetShape());
        // Kept: (0, 0), (1, −0.5), (2, −0.75), (3, −0.5) m (not the last point); along them and back.
        const b2Vec2 expected[] = {{0, 0},      {1, -0.5f}, {2, -0.75f}, {3, -0.5f},
                                   {2, -0.75f}, {1, -0.5f}, {0, 0}};
        // Stops the test here on a wrong count, so that the loop cannot read past the end of
        // m_vertices.
        ASSERT_EQ(chain->m_count, 7) << c.what;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(chain->m_vertices[i], expected[i]) << c.what << ", vertex " << i;
        EXPECT_EQ(chain->m_prevVertex, b2Vec2(0, 0)) << "open start";
        EXPECT_EQ(chain->m_nextVertex, b2Vec2(0, 0)) << "open end";
        EXPECT_FLOAT_EQ(chain->m_radius, 0.01f);
        EXPECT_FLOAT_EQ(fixture->GetRestitution(), c.restitution) << c.what;
        EXPECT_FLOAT_EQ(fixture->GetFriction(), 3.0f);
        EXPECT_FLOAT_EQ(fixture->GetDensity(), 10.0f);
        EXPECT_FALSE(fixture->IsSensor());
        EXPECT_EQ(fixture->GetFilterData().categoryBits, 0xFFFA);
        EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);
        EXPECT_EQ(fixture->GetFilterData().groupIndex, 0);
    }
}

// A body may carry several chains, even identical ones, and a refused call leaves those already
// there untouched. At least three kept vertices are needed.
TEST_F(ChainTest, PiecesAddOneChainEachToOneBodyAndTooFewPointsAddNothing) {
    RampWorld w;
    engine::RefPtr<PointArray> piece = points({{0, 0}, {32, 0}, {64, 0}, {96, 0}});
    EXPECT_TRUE(CMRampAndDeflectors::addChain(w.ramp, *piece, false));
    EXPECT_TRUE(CMRampAndDeflectors::addChain(w.ramp, *piece, false));
    EXPECT_EQ(w.fixtureCount(), 2);

    // The last point is dropped, which leaves the vertices at 0 and 1 m: one too few.
    engine::RefPtr<PointArray> twoKept = points({{0, 0}, {32, 0}, {64, 0}});
    EXPECT_FALSE(CMRampAndDeflectors::addChain(w.ramp, *twoKept, false));
    // The first four points are 0.1 points (about 0.003 m) apart, so they collapse into the one at
    // 0.3, and the last point is dropped: a single vertex is left.
    engine::RefPtr<PointArray> merged = points({{0, 0}, {0.1f, 0}, {0.2f, 0}, {0.3f, 0}, {32, 0}});
    EXPECT_FALSE(CMRampAndDeflectors::addChain(w.ramp, *merged, false));
    EXPECT_FALSE(CMRampAndDeflectors::addChain(nullptr, *piece, false));
    EXPECT_EQ(w.fixtureCount(), 2);
}

// Adding a fixture while the world steps would trip Box2D's lock assert: nothing is added then.
class ChainDuringStep : public b2ContactListener {
public:
    // Holds the body and the points without owning them, so both must outlive the listener.
    ChainDuringStep(b2Body* ramp, const PointArray& piece) : ramp_(ramp), piece_(piece) {}
    // Box2D calls this from inside the step, while the world is locked, which is the moment at
    // which addChain has to refuse.
    void BeginContact(b2Contact*) override {
        ++contacts;
        if (CMRampAndDeflectors::addChain(ramp_, piece_, false)) ++added;
    }
    int contacts = 0;
    int added = 0;

private:
    b2Body* ramp_;
    const PointArray& piece_;
};

TEST_F(ChainTest, NoChainIsAddedWhileTheWorldSteps) {
    RampWorld w;
    engine::RefPtr<PointArray> floor = points({{-320, 0}, {0, 0}, {320, 0}, {640, 0}});
    ASSERT_TRUE(CMRampAndDeflectors::addChain(w.ramp, *floor, false));
    ChainDuringStep listener(w.ramp, *floor);
    // The world stores only this pointer, so the listener has to stay alive for as long as the
    // world is stepped.
    w.world.SetContactListener(&listener);
    w.dropBall(0, 1);
    w.step(60);
    // Without a contact the callback would never run and the check for no added chain would pass
    // without testing anything.
    EXPECT_GT(listener.contacts, 0);
    EXPECT_EQ(listener.added, 0);
    EXPECT_EQ(w.fixtureCount(), 1);
}

// Each shape is drawn in both directions, because a one-sided chain would stop the ball for one
// direction and let it through for the other. The slope falls from 3 m to 1.125 m, so a ball
// resting on it stays above 0.5 m. The wall stands at x = 10 m and reaches from 20 m down to −10
// m, so a ball that falls while it travels still meets it.
TEST_F(ChainTest, ARampStopsTheBallWhicheverWayItWasDrawn) {
    // Strokes in world points; the ball starts at (x, y) metres with velocity (vx, 0).
    struct Case {
        const char* what;
        Vec2 from, to;
        float x, y, vx;
        // Receives the ball's final position in metres. The lambdas capture nothing, so they
        // convert to this plain function pointer.
        bool (*held)(const b2Vec2& ball);
    };
    const Case cases[] = {
        {"a slope drawn to the right holds a falling ball",
         {0, 96},
         {640, 36},
         2,
         5,
         0,
         [](const b2Vec2& b) { return b.y > 0.5f; }},
        {"a slope drawn to the left holds a falling ball",
         {640, 36},
         {0, 96},
         2,
         5,
         0,
         [](const b2Vec2& b) { return b.y > 0.5f; }},
        {"a wall drawn downwards stops a ball rolling right",
         {320, 640},
         {320, -320},
         5,
         2,
         8,
         [](const b2Vec2& b) { return b.x < 10.0f; }},
        {"a wall drawn upwards stops a ball rolling right",
         {320, -320},
         {320, 640},
         5,
         2,
         8,
         [](const b2Vec2& b) { return b.x < 10.0f; }},
    };
    for (const Case& c : cases) {
        RampWorld w;
        std::vector<Vec2> stroke;
        // Both ends are included: 20 intervals make 21 points.
        for (int i = 0; i <= 20; ++i)
            stroke.push_back(engine::lerp(c.from, c.to, static_cast<float>(i) / 20.0f));
        engine::RefPtr<PointArray> raw = points(stroke);
        PointArray* curve = spline->getAllPoints(5, spline->simplifyLang(5, 10, raw));
        ASSERT_TRUE(CMRampAndDeflectors::addChain(w.ramp, *curve, false)) << c.what;
        b2Body* ball = w.dropBall(c.x, c.y);
        ball->SetLinearVelocity({c.vx, 0});
        w.step(90);
        EXPECT_TRUE(c.held(ball->GetPosition())) << c.what << ": the ball went through, at "
                                                 << ball->GetPosition().x << ", " << ball->GetPosition().y;
    }
}

// ---- Bad input -------------------------------------------------------------------------------

std::vector<Vec2> repeated(Vec2 p, int n) {
    return std::vector<Vec2>(static_cast<std::size_t>(n), p);
}

// Even points lie at y = 200 and odd ones at 200 + amplitude. An amplitude of 0 gives a straight
// row, and a step of 0 jumps between the same two spots.
std::vector<Vec2> zigzag(int n, float step, float amplitude) {
    std::vector<Vec2> out;
    for (int i = 0; i < n; ++i) out.push_back({step * i, (i % 2 == 0) ? 200.0f : 200.0f + amplitude});
    return out;
}

// The radius grows evenly from 0 at (300, 300) to its full value at the last point. n must be at
// least 2, as n − 1 is the divisor.
std::vector<Vec2> spiral(int n, float turns, float radius) {
    std::vector<Vec2> out;
    for (int i = 0; i < n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n - 1);
        const float a = f * turns * 6.2831853f;
        out.push_back({300.0f + radius * f * std::cos(a), 300.0f + radius * f * std::sin(a)});
    }
    return out;
}

// Each move is at most reach along either axis. The fixed seed repeats the same stroke on every
// run, so a failing case can be reproduced.
std::vector<Vec2> randomWalk(int n, unsigned seed, float reach) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-reach, reach);
    std::vector<Vec2> out{{400, 300}};
    for (int i = 1; i < n; ++i) out.push_back(out.back() + Vec2{d(random), d(random)});
    return out;
}

// Replacement starts at index 0, so the stroke always begins with a bad point: with 65 points and
// every = 3, indices 0, 3, … 63 change, 22 in all. A value of 0 for every would loop forever.
std::vector<Vec2> withEvery(std::vector<Vec2> in, int every, Vec2 bad) {
    for (std::size_t i = 0; i < in.size(); i += static_cast<std::size_t>(every)) in[i] = bad;
    return in;
}

struct StrokeCase {
    const char* what;
    std::vector<Vec2> points;
};

// Whether a stroke yields a chain is left open, since many of these rightly give none. What counts
// is that no Box2D assert fires, that every fixture made is valid, and that the ball's position
// stays finite.
TEST_F(ChainTest, StrokesOfEveryShapeNeverTripBox2D) {
    const StrokeCase cases[] = {
        {"all 65 points equal", repeated({200, 200}, 65)},
        {"two equal points", repeated({200, 200}, 2)},
        {"a single point", repeated({200, 200}, 1)},
        {"points 0.1 apart", zigzag(65, 0.1f, 0.0f)},
        {"a zigzag of tiny teeth", zigzag(65, 0.2f, 0.1f)},
        {"a zigzag of sharp teeth", zigzag(65, 4.0f, 60.0f)},
        {"a zigzag back and forth on one spot", zigzag(65, 0.0f, 40.0f)},
        {"a tight spiral", spiral(65, 6.0f, 20.0f)},
        {"a wide spiral", spiral(65, 2.0f, 400.0f)},
        {"a scribble", randomWalk(65, 11, 30.0f)},
        {"a scribble of small moves", randomWalk(65, 12, 0.3f)},
        {"a long scribble of moves near the merge distance", randomWalk(3000, 17, 0.2f)},
        {"points far outside the world", randomWalk(65, 13, 3e9f)},
        {"points at the float limit", {{0, 0}, {3e38f, 3e38f}, {-3e38f, 3e38f}, {100, 0}, {3e38f, -3e38f}}},
        {"not a number here and there", withEvery(randomWalk(65, 14, 30.0f), 3, {kNaN, 0})},
        {"infinity here and there", withEvery(randomWalk(65, 15, 30.0f), 4, {kInf, -kInf})},
        {"nothing but not a number", repeated({kNaN, kNaN}, 65)},
        {"thousands of points", randomWalk(5000, 16, 5.0f)},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(c.what);
        RampWorld w;
        engine::RefPtr<PointArray> raw = points(c.points);
        // The final stroke and, as while drawing, every piece of two consecutive points.
        PointArray* curve = spline->getAllPoints(5, spline->simplifyLang(5, 10, raw));
        // The result is ignored on purpose: a stroke of equal points, for example, has nothing to
        // add.
        CMRampAndDeflectors::addChain(w.ramp, *curve, false);
        // Comparing i + 1 with the size keeps a single point from forming a piece. A stroke of 65
        // points is covered by its 64 pieces, while for the longer ones only the first 64 are
        // tried.
        for (std::size_t i = 0; i + 1 < c.points.size() && i < 64; ++i) {
            engine::RefPtr<PointArray> piece = points({c.points[i], c.points[i + 1]});
            CMRampAndDeflectors::addChain(w.ramp,
                                          *spline->getAllPoints(5, spline->simplifyLang(5, 10, piece)), true);
        }
        for (const b2Fixture* f = w.ramp->GetFixtureList(); f != nullptr; f = f->GetNext())
            expectValidChain(f);
        // The ball need not land on anything; it makes the world simulate with these chains
        // present, so that bad geometry would show up as a position that is not finite.
        b2Body* ball = w.dropBall(12, 12);
        w.step(120);
        EXPECT_TRUE(ball->GetPosition().IsValid());
    }
}

}  // namespace
}  // namespace tracktest
