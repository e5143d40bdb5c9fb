// Stroke capture: taps, strokes that become ramps, the 65-point cap, the resting finger, the
// straight bounce, the blink under a stuck ball, and the ink a stroke costs.

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/action.hpp"
#include "engine/graphics/draw_node.hpp"
#include "field_world.hpp"

namespace field {
namespace {

class Strokes : public FieldWorld {
protected:
    void SetUp() override {
        startRun(1);
        untilTouched();
    }

    /// The ramp the table holds, when it holds exactly one.
    CMRampAndDeflectors* onlyRamp() const {
        if (layer->rampTable().size() != 1) return nullptr;
        return layer->rampTable().begin()->second.get();
    }

    static int chainFixtures(const CMRampAndDeflectors* ramp) {
        int count = 0;
        for (const b2Fixture* f = ramp->getBody()->GetFixtureList(); f != nullptr; f = f->GetNext()) ++count;
        return count;
    }
};

TEST_F(Strokes, ATapRemovesTheRampAndBuildsNone) {
    ASSERT_EQ(layer->rampTable().size(), 1u);  // the first ramp
    const int made = rampsMade();
    tap({0.6f * kW, 0.5f * kH});
    frames(2);
    EXPECT_TRUE(layer->rampTable().empty());
    EXPECT_EQ(rampsMade(), made);
    const auto retired = events("ramp");
    ASSERT_FALSE(retired.empty());
    EXPECT_EQ(retired.back()["action"].asString(), "retired");
}

TEST_F(Strokes, AStrokeIsSolidWhileDrawnAndEndsAsOneRamp) {
    stroke(line({0.3f * kW, 0.4f * kH}, {0.7f * kW, 0.3f * kH}, 8), 0, /*lift=*/false);
    // While the finger moves, the ramp built from the pieces already carries chains.
    CMRampAndDeflectors* moving = onlyRamp();
    ASSERT_NE(moving, nullptr);
    const int pieces = chainFixtures(moving);
    EXPECT_GE(pieces, 1);
    touches().touchEnded(0, {0.7f * kW, 0.3f * kH});
    frames(2);
    // The ramp built while moving is gone; the final ramp holds the whole stroke in one piece.
    CMRampAndDeflectors* final = onlyRamp();
    ASSERT_NE(final, nullptr);
    EXPECT_NE(final, moving);
    EXPECT_GE(chainFixtures(final), 1);
    EXPECT_LT(chainFixtures(final), pieces);
}

TEST_F(Strokes, AStrokeOfMoreThan65PointsKeepsTheRampBuiltWhileMoving) {
    std::vector<engine::Vec2> points;
    // Four points past the cap, drawn within the tenth of a second the last accepted one allows.
    for (int i = 0; i < 69; ++i) {
        points.push_back({0.2f * kW + 8.0f * static_cast<float>(i),
                          0.3f * kH + 20.0f * std::sin(0.3f * static_cast<float>(i))});
    }
    stroke(points, 0, /*lift=*/false);
    ASSERT_TRUE(layer->rawPoints());
    EXPECT_EQ(layer->rawPoints()->count(), 65u);
    CMRampAndDeflectors* moving = onlyRamp();
    ASSERT_NE(moving, nullptr);
    const int made = rampsMade();
    touches().touchEnded(0, points.back());
    frames(2);
    EXPECT_EQ(onlyRamp(), moving);
    EXPECT_EQ(rampsMade(), made);
    EXPECT_FALSE(moving->getRampUserData()->isReadyForDeletion());
}

TEST_F(Strokes, AFingerResting01SecondsEndsTheStroke) {
    stroke(line({0.3f * kW, 0.45f * kH}, {0.5f * kW, 0.35f * kH}, 5), 0, /*lift=*/false);
    const int made = rampsMade();
    frames(4);  // five frames since the last move: not yet a tenth of a second
    EXPECT_FALSE(layer->runState().strokeDone);
    frames(2);
    EXPECT_TRUE(layer->runState().strokeDone);
    EXPECT_EQ(rampsMade(), made + 1);
    EXPECT_EQ(layer->runState().activeTouch, -1);
    // Later moves and the real lift-off change nothing.
    const std::size_t points = layer->rawPoints()->count();
    touches().touchMoved(0, {0.8f * kW, 0.2f * kH});
    touches().touchEnded(0, {0.8f * kW, 0.2f * kH});
    frames(2);
    EXPECT_EQ(layer->rawPoints()->count(), points);
    EXPECT_EQ(rampsMade(), made + 1);
    EXPECT_EQ(layer->rampTable().size(), 1u);
}

TEST_F(Strokes, AStraightStrokeBouncesAndGivesNoPush) {
    stroke(line({0.3f * kW, 0.3f * kH}, {0.8f * kW, 0.3f * kH}, 10));
    frames(2);
    CMRampAndDeflectors* ramp = onlyRamp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_TRUE(ramp->isStraight());
    EXPECT_TRUE(layer->runState().straight);
    const b2Fixture* chain = ramp->getBody()->GetFixtureList();
    ASSERT_NE(chain, nullptr);
    EXPECT_FLOAT_EQ(chain->GetRestitution(), 0.8f);
    const auto ramps = events("ramp");
    const auto made = std::find_if(ramps.rbegin(), ramps.rend(),
                                   [](const engine::Value& e) { return e["action"].asString() == "made"; });
    ASSERT_NE(made, ramps.rend());
    EXPECT_TRUE((*made)["straight"].asBool());

    // The push on landing: none after a straight stroke.
    layer->runState().rampPush = 0.0003f;
    ballBody()->SetLinearVelocity(b2Vec2(1.0f, -1.0f));
    layer->ball()->lastX = ballBody()->GetPosition().x - 1.0f;
    layer->ball()->resetBallSpeed(0, layer->runState().rampPush);
    EXPECT_FLOAT_EQ(ballBody()->GetLinearVelocity().x, 1.0f);
}

TEST_F(Strokes, StrokesFarDownTheCourseStillMakeRamps) {
    // Two hundred score units along, the camera is 64,000 points from the start: touches are on
    // the screen all the same.
    const b2Vec2 far(2000.0f, 6.0f);
    ballBody()->SetTransform(far, 0.0f);
    CMGameLayer::previousX = far.x;
    frames(1);
    ASSERT_GT(layer->runState().cameraX, 60000.0f);
    const int made = rampsMade();
    stroke(line({0.3f * kW, 0.4f * kH}, {0.7f * kW, 0.3f * kH}, 8));
    frames(1);
    EXPECT_EQ(rampsMade(), made + 2);  // the ramp while drawing, then the final one
    CMRampAndDeflectors* ramp = onlyRamp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_NE(ramp->getBody()->GetFixtureList(), nullptr);
}

TEST_F(Strokes, ABentStrokeMakesAPlainRamp) {
    std::vector<engine::Vec2> points;
    for (int i = 0; i < 10; ++i) {
        const float s = static_cast<float>(i) / 9.0f;
        points.push_back({(0.3f + 0.4f * s) * kW, (0.4f - 0.3f * s + 0.3f * s * s) * kH});
    }
    stroke(points);
    frames(2);
    CMRampAndDeflectors* ramp = onlyRamp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_FALSE(ramp->isStraight());
    EXPECT_FLOAT_EQ(ramp->getBody()->GetFixtureList()->GetRestitution(), 0.0f);
}

// The push on a ramp contact: k · w · the ball's level speed, with the ball's horizontal travel
// since the last ramp contact, never after a straight stroke.
TEST_F(Strokes, TheRampPushFollowsTheBallsTravel) {
    struct Case {
        const char* name;
        bool straight;
        float travel;  // metres since the last contact
        float expectedChange;
    };
    const float push = 0.0003f * kW * 2.0f;  // the first ball's speed is 2
    const Case cases[] = {
        {"moving right is pushed right", false, 2.0f, push},
        {"moving left is pushed further left", false, -2.0f, -push},
        {"no travel, no push", false, 0.0f, 0.0f},
        {"straight stroke, no push", true, 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer->runState().straight = c.straight;
        ballBody()->SetLinearVelocity(b2Vec2(3.0f, -1.0f));
        layer->ball()->lastX = ballBody()->GetPosition().x - c.travel;
        layer->ball()->resetBallSpeed(0, 0.0003f);
        EXPECT_NEAR(ballBody()->GetLinearVelocity().x, 3.0f + c.expectedChange, 1e-4);
        EXPECT_FLOAT_EQ(ballBody()->GetLinearVelocity().y, -1.0f);
        EXPECT_FLOAT_EQ(layer->ball()->lastX, ballBody()->GetPosition().x);
    }
}

TEST_F(Strokes, InkOfEightTenthsOfTheWidthDrainsTenPercent) {
    // 8 whole-point segments of 113.6 points: 113 each, 904 in all (0.796 w).
    layer->runState().ink = 0;
    const float start = layer->hud()->getPercentage();
    const float y = 0.3f * kH;
    std::vector<engine::Vec2> points;
    for (int i = 0; i <= 8; ++i) points.push_back({0.1f * kW + 113.6f * static_cast<float>(i), y});
    touches().touchBegan(0, points.front());
    for (const engine::Vec2& point : points)
        touches().touchMoved(0, point);  // the first move is the first point
    EXPECT_EQ(layer->runState().ink, 8 * 113);
    frames(7);  // one drain every 6th frame
    EXPECT_NEAR(start - layer->hud()->getPercentage(), 904.0f / (8.0f * kW) * 100.0f, 1e-3);
    EXPECT_NEAR(start - layer->hud()->getPercentage(), 10.0f, 0.1f);
    EXPECT_EQ(layer->runState().ink, 0);
}

TEST_F(Strokes, TouchesAreRefusedBeforeTheFirstContactWhileFrozenAndForASecondFinger) {
    // A second finger while one draws.
    touches().touchBegan(0, {0.3f * kW, 0.5f * kH});
    touches().touchBegan(1, {0.6f * kW, 0.5f * kH});
    EXPECT_EQ(layer->runState().activeTouch, 0);
    touches().touchMoved(1, {0.7f * kW, 0.4f * kH});
    EXPECT_EQ(layer->rawPoints()->count(), 0u);
    touches().touchEnded(1, {0.7f * kW, 0.4f * kH});
    touches().touchEnded(0, {0.3f * kW, 0.5f * kH});
    EXPECT_EQ(layer->runState().activeTouch, -1);
    // A frozen run.
    layer->runState().frozen = true;
    touches().touchBegan(2, {0.3f * kW, 0.5f * kH});
    EXPECT_EQ(layer->runState().activeTouch, -1);
    touches().touchEnded(2, {0.3f * kW, 0.5f * kH});
    layer->runState().frozen = false;
    // A ball that has not touched anything yet.
    layer->ball()->touched = false;
    touches().touchBegan(3, {0.3f * kW, 0.5f * kH});
    EXPECT_EQ(layer->runState().activeTouch, -1);
    touches().touchEnded(3, {0.3f * kW, 0.5f * kH});
}

TEST_F(Strokes, TheFirstAcceptedTouchNudgesTheBallDown) {
    ASSERT_TRUE(layer->ball()->firstTouch);
    const float before = ballBody()->GetLinearVelocity().y;
    touches().touchBegan(0, {0.5f * kW, 0.5f * kH});
    EXPECT_FLOAT_EQ(ballBody()->GetLinearVelocity().y, before - 2.0f);
    EXPECT_FALSE(layer->ball()->firstTouch);
    touches().touchEnded(0, {0.5f * kW, 0.5f * kH});
    const float again = ballBody()->GetLinearVelocity().y;
    touches().touchBegan(0, {0.5f * kW, 0.5f * kH});
    EXPECT_FLOAT_EQ(ballBody()->GetLinearVelocity().y, again);
    touches().touchEnded(0, {0.5f * kW, 0.5f * kH});
}

class StuckBall : public Strokes {
protected:
    /// A flat ramp under the ball and a ball that stops on it: on return it is stuck.
    CMRampAndDeflectors* stickTheBall() {
        const engine::Vec2 ball = layer->ball()->getSprite()->getPosition() -
                                  engine::Vec2{layer->runState().cameraX, layer->runState().cameraY};
        stroke(line({ball.x - 0.2f * kW, ball.y - 40.0f}, {ball.x + 0.2f * kW, ball.y - 40.0f}, 8));
        frames(1);
        CMRampAndDeflectors* ramp = onlyRamp();
        if (ramp == nullptr) return nullptr;
        ballBody()->SetType(b2_staticBody);
        for (int i = 0; i <= 31 && !layer->ball()->stuck; ++i) frames(1);
        return layer->ball()->stuck ? ramp : nullptr;
    }
};

TEST_F(StuckBall, TheRampBlinksTwoSecondsAndGoes) {
    CMRampAndDeflectors* ramp = stickTheBall();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->getState(), CMRampAndDeflectors::kStateBlinking);
    frames(110);  // 1.8 s: still there, blinking
    EXPECT_EQ(onlyRamp(), ramp);
    const auto& draws = ramp->getDrawNodeTable();
    ASSERT_FALSE(draws.empty());
    EXPECT_GT(draws.begin()->second->getNumberOfRunningActions(), 0u);
    frames(15);  // past 2 s: gone, and the ball is free again
    EXPECT_TRUE(layer->rampTable().empty());
    EXPECT_FALSE(layer->ball()->stuck);
}

TEST_F(StuckBall, AStrokeIsBlockedAndATouchRetiresTheBlinkingRampAtOnce) {
    CMRampAndDeflectors* ramp = stickTheBall();
    ASSERT_NE(ramp, nullptr);
    touches().touchBegan(0, {0.5f * kW, 0.5f * kH});
    EXPECT_TRUE(ramp->getRampUserData()->isReadyForDeletion());
    touches().touchMoved(0, {0.6f * kW, 0.4f * kH});
    EXPECT_TRUE(layer->runState().strokeBlocked);
    EXPECT_EQ(layer->rawPoints()->count(), 0u);
    touches().touchEnded(0, {0.6f * kW, 0.4f * kH});
    frames(1);
    EXPECT_TRUE(layer->rampTable().empty());
    EXPECT_FALSE(layer->ball()->stuck);
}

}  // namespace
}  // namespace field
