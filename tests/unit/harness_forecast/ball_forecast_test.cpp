// The ball's forecast: flight, landing and rolling on a ramp, a ramp that is still being drawn, a
// ramp a hazard takes away, the speed cap, the take-off over a sharp bend, hazards and packs met.

#include "ball_forecast.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Vec2;
using harness::FieldThing;
using harness::Forecast;
using harness::forecastBall;
using harness::ForecastBall;
using harness::ForecastRamp;

constexpr float kGravity = 0.1f;

ForecastBall ballAt(Vec2 at, Vec2 step) {
    ForecastBall ball;
    ball.at = at;
    ball.step = step;
    ball.radius = 10.0f;
    ball.gravity = kGravity;
    ball.maxSpeed = 20.0f;
    ball.floor = 50.0f;
    return ball;
}

ForecastRamp flatRamp(float y, float fromX, float toX) {
    ForecastRamp ramp;
    for (float x = fromX; x <= toX; x += 20.0f) ramp.points.push_back({x, y});
    return ramp;
}

// Piece k of a ramp solid from frame first + k·perPiece.
std::vector<int> piecesFrom(int first, int perPiece) {
    std::vector<int> frames;
    for (int k = 0; k < 60; ++k) frames.push_back(first + k * perPiece);
    return frames;
}

FieldThing thing(Vec2 at, Vec2 step, int kind) {
    FieldThing t;
    t.at = at;
    t.step = step;
    t.radius = 10.0f;
    t.kind = kind;
    return t;
}

TEST(BallForecast, AFreeFallEndsOnTheSpikesWhenGravityBringsItThere) {
    // From 200 with no speed the centre is below 50 once 0.05·t·(t+1) > 150: frame 55.
    const Forecast f = forecastBall(ballAt({0, 200}, {0, 0}), ForecastRamp{}, {}, {}, 100);
    EXPECT_EQ(f.spikesFrame, 55);
    EXPECT_EQ(f.hitFrame, -1);
    EXPECT_EQ(f.path.size(), 55u);
}

TEST(BallForecast, ABallLandsOnARampUnderItAndRollsOnItsTop) {
    struct Case {
        const char* name;
        std::vector<int> solidFrom;  // empty: every piece solid at once; else piece k from frame [k]
        bool landsOnIt;
    };
    const Case cases[] = {
        {"a ramp already drawn", {}, true},
        {"a ramp drawn a piece a frame, ahead of the ball", piecesFrom(0, 1), true},
        {"a ramp that is solid only long after the ball has gone through", piecesFrom(200, 0), false},
    };
    for (const Case& c : cases) {
        ForecastRamp ramp = flatRamp(100.0f, 0.0f, 1200.0f);
        ramp.solidFrom = c.solidFrom;
        const Forecast f = forecastBall(ballAt({10, 160}, {4, 0}), ramp, {}, {}, 120);
        if (c.landsOnIt) {
            EXPECT_EQ(f.spikesFrame, -1) << c.name;
            EXPECT_NEAR(f.lowest, 110.0f, 1.5f) << c.name;  // the ramp's height plus the radius
            EXPECT_GT(f.end.x, 400.0f) << c.name;
        } else {
            EXPECT_GT(f.spikesFrame, 0) << c.name;
        }
    }
}

TEST(BallForecast, ALandingIsFoundAtTheRampsEdgesAndFromHighAboveIt) {
    // A straight drop onto a flat ramp from x 100 to 300 at height 100: the ball lands wherever
    // its centre comes down within the ramp's ends (the ends included), and falls by beside them.
    struct Case {
        const char* name;
        Vec2 from;
        bool landsOnIt;
    };
    const Case cases[] = {
        {"over the middle, just above", {200, 120}, true},
        {"over the left end point", {100, 140}, true},
        {"over the right end point", {300, 140}, true},
        {"from far above, falling fast", {250, 2000}, true},
        {"just left of the ramp", {99.5f, 140}, false},
        {"just right of the ramp", {300.5f, 140}, false},
        {"below the ramp", {200, 80}, false},
    };
    ForecastRamp ramp;
    ramp.points = {{100, 100}, {180, 100}, {300, 100}};
    for (const Case& c : cases) {
        ForecastBall ball = ballAt(c.from, {0, 0});
        ball.maxSpeed = 0;  // no cap: a fast fall must still be caught in one frame
        ball.floor = -500.0f;
        const Forecast f = forecastBall(ball, ramp, {}, {}, 400);
        if (c.landsOnIt) {
            EXPECT_NEAR(f.lowest, 110.0f, 0.01f) << c.name;  // the ramp's height plus the radius
        } else {
            EXPECT_LT(f.lowest, 0.0f) << c.name;
        }
    }
}

TEST(BallForecast, AUpwardBendThrowsTheBallUpAndASharpDownwardBendLetsAFastBallFly) {
    // A ramp flat for 100 points, then rising at 45°: the ball leaves it going up.
    ForecastRamp rising;
    rising.points = {{0, 100}, {50, 100}, {100, 100}, {130, 130}, {160, 160}};
    const Forecast up = forecastBall(ballAt({20, 111}, {6, 0}), rising, {}, {}, 30);
    ASSERT_GE(up.path.size(), 30u);
    EXPECT_GT(up.path[29].y, 170.0f);

    // A ramp that drops away at 60° after 100 points: the slow ball follows it down, the fast
    // one flies off the edge and stays above the slope.
    ForecastRamp dropping;
    dropping.points = {{0, 300}, {50, 300}, {100, 300}, {120, 265.36f}, {140, 230.72f}};
    const Forecast slow = forecastBall(ballAt({80, 310}, {1.0f, 0}), dropping, {}, {}, 60);
    const Forecast fast = forecastBall(ballAt({80, 310}, {10, 0}), dropping, {}, {}, 6);
    ASSERT_FALSE(slow.path.empty());
    ASSERT_FALSE(fast.path.empty());
    bool slowOnSlope = false;
    for (const Vec2& p : slow.path)
        slowOnSlope = slowOnSlope || (p.x > 105.0f && p.x < 140.0f && p.y < 295.0f);
    EXPECT_TRUE(slowOnSlope);
    EXPECT_GT(fast.end.y, 300.0f);
}

TEST(BallForecast, TheSpeedCapHoldsAcrossAndFallingIsCappedAtTwiceIt) {
    ForecastBall ball = ballAt({0, 5000}, {50, 0});
    ball.maxSpeed = 5.0f;
    ball.floor = -1e9f;
    const Forecast f = forecastBall(ball, ForecastRamp{}, {}, {}, 200);
    ASSERT_EQ(f.path.size(), 200u);
    const Vec2 last = f.path[199] - f.path[198];
    EXPECT_FLOAT_EQ(last.x, 5.0f);
    EXPECT_FLOAT_EQ(last.y, -10.0f);
}

TEST(BallForecast, HazardsAndPacksOnThePathAreMetAndOnesOffItAreNot) {
    struct Case {
        const char* name;
        Vec2 at;
        Vec2 step;
        float fall;
        int hitFrame;  // -1: missed
    };
    const Case cases[] = {
        {"a bomb hovering on the path", {300, 200}, {0, 0}, 0, 14},  // 10 + 20·t > 280
        {"a bomb hovering above the path", {300, 240}, {0, 0}, 0, -1},
        {"a rocket flying at the ball", {610, 200}, {-20, 0}, 0, 15},           // 10 + 40·t > 590
        {"an asteroid falling across the path", {300, 300}, {0, 0}, 0.9f, 14},  // down to 200 by then
    };
    for (const Case& c : cases) {
        ForecastBall ball = ballAt({10, 200}, {20, 0});
        ball.gravity = 0.0f;
        FieldThing hazard = thing(c.at, c.step, 1003);
        hazard.fall = c.fall;
        const Forecast f = forecastBall(ball, ForecastRamp{}, {hazard}, {}, 40);
        EXPECT_EQ(f.hitFrame, c.hitFrame) << c.name;
        if (c.hitFrame > 0) {
            EXPECT_EQ(f.hitKind, 1003) << c.name;
        }
    }
    // A pack is taken on the way, and the ball goes on.
    ForecastBall ball = ballAt({10, 200}, {20, 0});
    ball.gravity = 0.0f;
    const Forecast f = forecastBall(ball, ForecastRamp{}, {}, {thing({300, 205}, {0, 0}, 2)}, 40);
    EXPECT_EQ(f.packFrame, 14);
    EXPECT_EQ(f.packKind, 2);
    EXPECT_EQ(f.path.size(), 40u);
}

TEST(BallForecast, ARampAHazardFliesThroughGoesAndTheBallFalls) {
    const ForecastRamp ramp = flatRamp(100.0f, 0.0f, 1200.0f);
    // A rocket at the ramp's height reaches it 20 points a frame from x 1400: at frame 10.
    const FieldThing rocket = thing({1400, 100}, {-20, 0}, 1004);
    const FieldThing above = thing({1400, 300}, {-20, 0}, 1004);
    const Forecast kept = forecastBall(ballAt({10, 111}, {4, 0}), ramp, {above}, {}, 100);
    const Forecast lost = forecastBall(ballAt({10, 111}, {4, 0}), ramp, {rocket}, {}, 100);
    EXPECT_EQ(kept.rampLostFrame, -1);
    EXPECT_EQ(kept.spikesFrame, -1);
    EXPECT_EQ(lost.rampLostFrame, 10);
    EXPECT_GT(lost.spikesFrame, 10);
}

}  // namespace
