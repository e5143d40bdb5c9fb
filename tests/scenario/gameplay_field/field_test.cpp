// The play field's rules: the camera follows the ball, the scenery covers the view wherever it
// goes, the score and the level stay in range, the ball's speed cap, stuck test, wind throw and
// boomerang split, and strokes of any shape never make a chain Box2D cannot hold.

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/graphics/camera.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "field_world.hpp"
#include "gameplay/CMAntagonistSpikes.h"
#include "gameplay/CMBackground.h"

namespace field {
namespace {

// Most tests here put the ball where they want it instead of waiting for physics to roll it there,
// so each case starts from a known position and velocity.
class Field : public FieldWorld {
protected:
    // Each test gets a fresh run, but static members such as CMGameLayer::previousX and
    // CMBallClass::ballCounter outlive it. Tests set those themselves or compare against a value
    // taken beforehand.
    void SetUp() override { startRun(1); }

    /// The ball's sprite where the tick would have put it, and the camera moved after it.
    void ballAt(engine::Vec2 world) {
        // The body is placed in metres and the sprite in points, 32 points to the metre. Both are
        // set by hand because no frame runs here to bring them into step.
        ballBody()->SetTransform(b2Vec2(world.x / 32.0f, world.y / 32.0f), 0.0f);
        layer->ball()->getSprite()->setPosition(world);
        layer->cameraLayer()->moveCamera();
    }

    /// Whether the six tiles together cover every point of the camera's view.
    bool viewCovered(std::string* gap) const {
        // Both loops include their end value, so this samples 13 by 9 points. They sit one point
        // inside the view's edges: i = 0 gives cameraX + 1 and i = 12 gives cameraX + kW - 1, so
        // rounding at the border does not count as a gap.
        const int columns = 12;
        const int rows = 8;
        for (int i = 0; i <= columns; ++i) {
            for (int j = 0; j <= rows; ++j) {
                const engine::Vec2 point{
                    layer->runState().cameraX + 1.0f + (kW - 2.0f) * static_cast<float>(i) / columns,
                    layer->runState().cameraY + 1.0f + (kH - 2.0f) * static_cast<float>(j) / rows};
                bool covered = false;
                // One covering tile is enough, so tiles may overlap freely and the search stops at
                // the first hit.
                for (int t = 0; t < CMBackground::kTileCount && !covered; ++t) {
                    covered = layer->background()->tile(t)->getBoundingBox().containsPoint(point);
                }
                if (!covered) {
                    char text[64];
                    // The first bare point is reported through gap, which stays untouched when the
                    // view is covered.
                    std::snprintf(text, sizeof text, "(%.1f, %.1f)", point.x, point.y);
                    *gap = text;
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(Field, TheCameraFollowsTheBallSidewaysAndUpwardsOnlyAboveMidScreen) {
    struct Case {
        engine::Vec2 ball;
        engine::Vec2 camera;
    };
    // The expected camera is x = ball.x - 0.23 kW and y = ball.y - 0.5 kH, with y held at 0 or
    // more. A ball at 2.0 kH gives 1.5 kH, while one at 0.3 kH would give -0.2 kH and so gives 0.
    // Sideways there is no such limit, as the ball at -500 shows.
    const Case cases[] = {
        {{2000.0f, 0.3f * kH}, {2000.0f - 0.23f * kW, 0.0f}},
        {{2000.0f, 0.5f * kH}, {2000.0f - 0.23f * kW, 0.0f}},
        {{3000.0f, 2.0f * kH}, {3000.0f - 0.23f * kW, 1.5f * kH}},
        {{-500.0f, 0.7f * kH}, {-500.0f - 0.23f * kW, 0.2f * kH}},
    };
    for (const Case& c : cases) {
        ballAt(c.ball);
        EXPECT_NEAR(layer->runState().cameraX, c.camera.x, 1e-3);
        EXPECT_NEAR(layer->runState().cameraY, c.camera.y, 1e-3);
        // This comparison is exact: the engine's camera must take the very values kept in the run
        // state, not a second calculation of them.
        EXPECT_EQ(layer->cameraLayer()->getWorldCamera()->getViewOrigin(),
                  engine::Vec2(layer->runState().cameraX, layer->runState().cameraY));
    }
}

TEST_F(Field, TheSceneryCoversTheViewWhereverTheBallGoes) {
    // Right for 25 widths, up 12 heights, down again, then left far past the start.
    std::vector<engine::Vec2> path;
    engine::Vec2 at{0.23f * kW, 0.3f * kH};
    // Each leg starts where the last one ended, through at. Counting from 1 leaves out the shared
    // corner, which the previous leg has already added.
    auto walk = [&](engine::Vec2 to, int steps) {
        const engine::Vec2 from = at;
        for (int i = 1; i <= steps; ++i) path.push_back(from + (to - from) * (static_cast<float>(i) / steps));
        at = to;
    };
    // The steps are small, as in real play: this leg moves 24.77 kW in 1200 steps, about 2% of the
    // view's width each. Tiles that are moved along behind the ball thus get their chance at every
    // step.
    walk({25.0f * kW, 0.3f * kH}, 1200);
    walk({25.5f * kW, 12.0f * kH}, 600);
    walk({25.0f * kW, 0.1f * kH}, 600);
    walk({26.0f * kW, 6.0f * kH}, 300);
    walk({-5.0f * kW, 0.2f * kH}, 1500);
    // The ball goes to the path's first point before the strip is measured, so that both starting
    // values belong to the same camera position.
    ballAt(path.front());
    const float spikesStart = layer->cameraLayer()->getSpikes()->getBody()->GetPosition().x * 32.0f;
    const float ballStart = path.front().x;
    for (std::size_t i = 0; i < path.size(); ++i) {
        ballAt(path[i]);
        std::string gap;
        // The walk stops at the first bare point, since later steps would mostly repeat the same
        // gap.
        ASSERT_TRUE(viewCovered(&gap)) << "step " << i << ": ball at (" << path[i].x << ", " << path[i].y
                                       << ") leaves " << gap << " bare";
    }
    // The deadly strip slid along with the ball, so it lies under the view.
    const float spikesNow = layer->cameraLayer()->getSpikes()->getBody()->GetPosition().x * 32.0f;
    // Only the two displacements are compared, so the test does not depend on where the strip lies
    // relative to the ball.
    EXPECT_NEAR(spikesNow - spikesStart, path.back().x - ballStart, 1.0f);
}

TEST_F(Field, TheScoreIsTheDistanceToTheRightAndNeverBelowZero) {
    // The steps run in order on one running total, and each counts from the x before it, not from
    // the origin. From 0 at x = -40, rolling to -30 is 10 m of progress and gives 1.0, although
    // the ball is still left of the start. The score drops the fraction: 3.5 gives 3 and 0.9 gives
    // 0.
    struct Step {
        float x;  // metres
        float distance;
        int score;
    };
    // One score unit per 10 m of progress; rolling back lowers it, never below 0.
    const Step steps[] = {{10.0f, 1.0f, 1},  {35.0f, 3.5f, 3},  {20.0f, 2.0f, 2},
                          {-40.0f, 0.0f, 0}, {-30.0f, 1.0f, 1}, {-31.0f, 0.9f, 0}};
    b2Body* body = ballBody();
    // The previous x is static and the first step is measured from it, so it has to be zeroed
    // along with the distance for 10 m to give exactly 1.0.
    CMGameLayer::previousX = 0.0f;
    layer->runState().distance = 0.0f;
    for (const Step& step : steps) {
        body->SetTransform(b2Vec2(step.x, 5.0f), 0.0f);
        layer->calculateDistanceTravelledByBall(body);
        EXPECT_NEAR(layer->runState().distance, step.distance, 1e-4) << "at x = " << step.x;
        EXPECT_EQ(layer->runState().score, step.score);
        EXPECT_GE(layer->runState().distance, 0.0f);
    }
}

TEST_F(Field, ALevelChangeRefillsTheBarAndTheLevelNeverPassesTen) {
    untilTouched();
    // The bar starts well below full so that the refill to 100 can be seen.
    layer->hud()->setPercentage(40.0f);
    // One point above the threshold makes the level change due at the next call.
    layer->runState().score = layer->hud()->getNextLevelScore() + 1;
    layer->changeNewBackground();
    EXPECT_EQ(layer->runState().level, 2);
    ASSERT_EQ(events("level").size(), 1u);
    EXPECT_EQ(events("level")[0]["level"].asInt(), 2);
    frames(40);  // fade, the new pictures, fade back
    EXPECT_FLOAT_EQ(layer->hud()->getPercentage(), 100.0f);
    EXPECT_EQ(layer->runState().extraSpawnDelay, 180) << "three seconds without hazards";
    // The tile must show the same texture the cache hands out for level 2's ground picture.
    EXPECT_EQ(layer->background()->tile(0)->getTexture(),
              engine::TextureCache::current().addImage(CMBackground::groundPicture(2)));

    // Even a score far beyond any need leaves level 10 alone, and the event count still at 1 shows
    // that no further change was announced.
    layer->runState().level = 10;
    layer->runState().score = 1'000'000;
    layer->changeNewBackground();
    EXPECT_EQ(layer->runState().level, 10);
    EXPECT_EQ(events("level").size(), 1u);
}

TEST_F(Field, TheSpeedCapHoldsTheBallOnceItIsInPlay) {
    const float vmax = kW * 0.021f;  // level 1 in single play: speed level 2, a ball speed of 2.1
    struct Case {
        b2Vec2 velocity;
        b2Vec2 capped;
    };
    // Sideways the limit is vmax both ways, upwards vmax, and downwards 2 vmax. The third case
    // sits exactly on the falling limit and must pass unchanged, while the fourth is 0.1 beyond it
    // and is cut back. An x of 1 must survive a cut in y.
    const Case cases[] = {
        {{vmax + 5.0f, 0.0f}, {vmax, 0.0f}},
        {{-vmax - 5.0f, 0.0f}, {-vmax, 0.0f}},
        {{1.0f, -2.0f * vmax}, {1.0f, -2.0f * vmax}},  // falling may be twice as fast
        {{1.0f, -2.0f * vmax - 0.1f}, {1.0f, -2.0f * vmax}},
        {{1.0f, vmax + 0.1f}, {1.0f, vmax}},
    };
    b2Body* body = ballBody();
    // Before the first contact end the ball keeps its drop and no cap applies.
    layer->ball()->touched = false;
    // This is 5 above the cap, so it would be cut at once if the cap already applied.
    body->SetLinearVelocity(b2Vec2(vmax + 5.0f, 0.0f));
    layer->ball()->dumpBallVelocity(body, 1.2f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, vmax + 5.0f);
    // The 1.2 passed in is ignored too: the gravity scale of the drop stays at 20 until the ball
    // has been touched.
    EXPECT_FLOAT_EQ(body->GetGravityScale(), 20.0f);

    // From here the same call both limits the velocity and applies the gravity scale it is given.
    layer->ball()->touched = true;
    for (const Case& c : cases) {
        body->SetLinearVelocity(c.velocity);
        layer->ball()->dumpBallVelocity(body, 1.2f);
        EXPECT_NEAR(body->GetLinearVelocity().x, c.capped.x, 1e-4);
        EXPECT_NEAR(body->GetLinearVelocity().y, c.capped.y, 1e-4);
        EXPECT_FLOAT_EQ(body->GetGravityScale(), 1.2f);
    }
}

TEST_F(Field, ASlowBallIsNeverStuckWithoutARamp) {
    untilTouched();
    tap({0.5f * kW, 0.5f * kH});  // the first ramp goes
    frames(1);
    ASSERT_TRUE(layer->rampTable().empty());
    // A static body has no velocity and does not fall, so the ball is as slow as it can be for the
    // whole wait. Only the missing ramp can keep the stuck test from firing.
    ballBody()->SetType(b2_staticBody);
    frames(90);  // three times the stuck test's 30 frames
    EXPECT_FALSE(layer->ball()->stuck);
    // The count itself must stay at 0, which shows that those frames were not even being added up.
    EXPECT_EQ(layer->ball()->stuckCount, 0);
}

TEST_F(Field, TheWindThrowsTheBallLeftAndDownFromAboveTheScreen) {
    b2Body* body = ballBody();
    struct Case {
        const char* name;
        int kind;
        float y;  // metres
        float vy;
        b2Vec2 thrown;
    };
    // These heights are half a screen and one and a half screens above the world's bottom, turned
    // into metres.
    const float below = 0.5f * kH / 32.0f;
    const float above = 1.5f * kH / 32.0f;
    // Kind 1 and the throw from above replace both speeds, whatever they were. Kind 2 on screen
    // sets only x and doubles y, so -3 becomes -6. Kind 3 leaves the starting (1, 3) as it was.
    const Case cases[] = {
        {"up and left", 1, below, 3.0f, {-0.2f * kW, 0.14f * kH}},
        {"from above the screen: down and left", 2, above, 3.0f, {-0.2f * kW, -0.14f * kH}},
        {"on screen: left, twice as fast vertically", 2, below, -3.0f, {-0.2f * kW, -6.0f}},
        {"other throws do nothing", 3, below, 3.0f, {1.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Position and velocity are set anew for each case, because the throw before has changed
        // the velocity.
        body->SetTransform(b2Vec2(10.0f, c.y), 0.0f);
        body->SetLinearVelocity(b2Vec2(1.0f, c.vy));
        layer->ball()->randomVelocity(c.kind);
        EXPECT_NEAR(body->GetLinearVelocity().x, c.thrown.x, 1e-3);
        EXPECT_NEAR(body->GetLinearVelocity().y, c.thrown.y, 1e-3);
    }
}

TEST_F(Field, ASecondBoomerangStrikeWhileTheHalvesFallChangesNothing) {
    // The counter is static and may already have risen in earlier tests, so only its growth is
    // checked.
    const int counter = CMBallClass::ballCounter;
    layer->runState().ballDisabled = true;  // as the contact listener does before the strike
    layer->ball()->ballCollisionWithBoomerang();
    EXPECT_TRUE(layer->ball()->struckByBoomerang);
    EXPECT_FALSE(layer->ball()->getSprite()->isVisible());
    EXPECT_EQ(layer->ball()->pieceTable.size(), 2u);
    EXPECT_EQ(CMBallClass::ballCounter, counter + 2);
    // The second strike must be ignored while the halves are falling. Otherwise there would be
    // four pieces and the counter would have risen by 4.
    layer->ball()->ballCollisionWithBoomerang();
    EXPECT_EQ(layer->ball()->pieceTable.size(), 2u);
    EXPECT_EQ(CMBallClass::ballCounter, counter + 2);
    // The halves fall 1 s and blink 0.5 s; then the run ends with one life less.
    frames(100);
    EXPECT_TRUE(layer->ball()->pieceTable.empty());
    EXPECT_TRUE(layer->runState().frozen);
    // Exactly one death is reported, so the second strike did not cost another life.
    ASSERT_EQ(events("death").size(), 1u);
    EXPECT_EQ(events("death")[0]["cause"].asString(), "boomerang");
}

// ---- Bad strokes ----------------------------------------------------------------------------------

/// Every chain in the world is one Box2D accepts: finite vertices, consecutive ones apart.
void expectValidChains(b2World* world) {
    // A failed ASSERT here leaves only this function, so a caller looping over strokes carries on
    // with its next one.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
            // The cast below is valid only for chain shapes, so the other fixtures are passed
            // over.
            if (fixture->GetType() != b2Shape::e_chain) continue;
            const auto* chain = static_cast<const b2ChainShape*>(fixture->GetShape());
            ASSERT_GE(chain->m_count, 2);
            for (int i = 0; i < chain->m_count; ++i) {
                // Finiteness is checked before distance, so the distance below is measured between
                // two vertices already known to be finite.
                ASSERT_TRUE(std::isfinite(chain->m_vertices[i].x) && std::isfinite(chain->m_vertices[i].y));
                if (i > 0) {
                    // Box2D asserts that neighbouring chain vertices are further apart than its
                    // linear slop, 0.005 m by default, or about 0.16 points at this scale. Closer
                    // points must be merged or dropped before a chain is made.
                    ASSERT_GT(b2DistanceSquared(chain->m_vertices[i - 1], chain->m_vertices[i]),
                              b2_linearSlop * b2_linearSlop);
                }
            }
        }
    }
}

class BadStrokes : public FieldWorld {
protected:
    void SetUp() override {
        startRun(1);
        // Strokes are drawn only once the ball has been touched, so the opening drop is over by
        // then.
        untilTouched();
    }
    // The frames in between let the run process the stroke before the world's chains are examined.
    void draw(const std::vector<engine::Vec2>& points, int framesAfter = 3) {
        stroke(points);
        frames(framesAfter);
        expectValidChains(world());
    }
};

TEST_F(BadStrokes, StrokesOfEveryShapeMakeOnlyValidChains) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Shape {
        const char* name;
        std::vector<engine::Vec2> points;
    };
    std::vector<Shape> shapes;
    // Every distance between neighbours is zero, so no two of these points can stand in one chain.
    shapes.push_back({"all points equal", std::vector<engine::Vec2>(40, {0.5f * kW, 0.3f * kH})});
    {
        std::vector<engine::Vec2> zigzag;
        // Neighbours are at most about 0.14 points apart, or 0.0044 m, which is just under Box2D's
        // slop. The points all differ, so a test for equal points alone would not catch them.
        for (int i = 0; i < 60; ++i)
            zigzag.push_back({0.4f * kW + (i % 2) * 0.1f, 0.3f * kH + (i % 3) * 0.05f});
        shapes.push_back({"a zigzag a tenth of a point wide", zigzag});
        std::vector<engine::Vec2> wide;
        // Each point lies 5 to the right of the last but 240 above or below it, which makes nearly
        // every vertex a hairpin turn.
        for (int i = 0; i < 60; ++i)
            wide.push_back({0.3f * kW + 5.0f * i, 0.3f * kH + (i % 2 ? 120.0f : -120.0f)});
        shapes.push_back({"a wide zigzag", wide});
    }
    {
        std::vector<engine::Vec2> spiral;
        // Half a radian per point over 64 points makes about five turns, with the radius growing
        // from 0 to 126.
        for (int i = 0; i < 64; ++i) {
            const float a = 0.5f * static_cast<float>(i);
            const float r = 2.0f * static_cast<float>(i);
            spiral.push_back({0.5f * kW + r * std::cos(a), 0.5f * kH + r * std::sin(a)});
        }
        shapes.push_back({"a spiral", spiral});
    }
    // These are all finite, but squaring 1.0e30 overflows a float to infinity, so distances worked
    // out from them can stop being finite.
    shapes.push_back({"points far outside the world",
                      {{0.5f * kW, 0.3f * kH},
                       {1.0e7f, 0.3f * kH},
                       {-1.0e7f, -1.0e7f},
                       {1.0e30f, 1.0e30f},
                       {0.6f * kW, 0.2f * kH},
                       {0.7f * kW, 0.25f * kH}}});
    // The bad values come in x alone, in y alone and in both, with usable points around them.
    // Comparisons with NaN are false, so a plain "too close" test would let such a point through.
    shapes.push_back({"points that are not numbers",
                      {{0.5f * kW, 0.3f * kH},
                       {nan, 0.3f * kH},
                       {0.55f * kW, nan},
                       {inf, -inf},
                       {0.6f * kW, 0.2f * kH},
                       {0.7f * kW, 0.25f * kH},
                       {0.8f * kW, 0.3f * kH}}});
    // This is the shortest stroke that could still form a chain, since a chain needs two vertices.
    shapes.push_back({"two points", {{0.5f * kW, 0.3f * kH}, {0.6f * kW, 0.3f * kH}}});
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        draw(shape.points);
        if (layer->runState().frozen) break;  // the ball may have died meanwhile; the world still has to hold
    }
    expectValidChains(world());
}

TEST_F(BadStrokes, ThousandsOfTouchEventsInOneFrame) {
    touches().touchBegan(0, {0.2f * kW, 0.3f * kH});
    // No frame runs during the loop, so the stroke has to cope with all the moves as they arrive.
    for (int i = 0; i < 5000; ++i) {
        touches().touchMoved(
            0, {0.2f * kW + 0.05f * static_cast<float>(i), 0.3f * kH + std::sin(0.01f * i) * 30.0f});
    }
    // After one touch down and 5000 moves, 65 raw points are held.
    EXPECT_EQ(layer->rawPoints()->count(), 65u);
    touches().touchEnded(0, {0.9f * kW, 0.3f * kH});
    frames(3);
    expectValidChains(world());
    // These are 2000 complete strokes within one frame, with finger ids going round from 0 to 6.
    // Each one ends before the next begins, so the run goes from stroke to stroke without a tick
    // in between.
    for (int i = 0; i < 2000; ++i) {
        touches().touchBegan(i % 7, {0.5f * kW, 0.5f * kH});
        touches().touchMoved(i % 7, {0.5f * kW + static_cast<float>(i % 50), 0.4f * kH});
        touches().touchEnded(i % 7, {0.6f * kW, 0.4f * kH});
    }
    frames(3);
    expectValidChains(world());
}

TEST_F(BadStrokes, SeveralFingersAtOnceDrawOneStroke) {
    for (int finger = 0; finger < 5; ++finger)
        touches().touchBegan(finger, {0.2f * kW + 50.0f * finger, 0.4f * kH});
    // The first finger down owns the stroke, and the four that follow do not take it over.
    EXPECT_EQ(layer->runState().activeTouch, 0);
    for (int step = 0; step < 20; ++step) {
        // The fingers move in turn and drift apart in height, so points mixed from several of them
        // would make a jagged line.
        for (int finger = 0; finger < 5; ++finger) {
            touches().touchMoved(
                finger, {0.2f * kW + 50.0f * finger + 10.0f * step, 0.4f * kH - 3.0f * step * finger});
        }
        frames(1);
    }
    // The fingers lift in reverse order, so the one that owns the stroke goes last, after the
    // others have ended.
    for (int finger = 4; finger >= 0; --finger) touches().touchEnded(finger, {0.5f * kW, 0.3f * kH});
    frames(3);
    expectValidChains(world());
    // A value of -1 means that no finger is drawing, so a new stroke can begin.
    EXPECT_EQ(layer->runState().activeTouch, -1);
}

}  // namespace
}  // namespace field

namespace field {
namespace {

class RaceField : public FieldWorld {
protected:
    void SetUp() override {
        // The game and race types are static, and they are set before the scene is created so that
        // the layer is built for a race.
        CMUtility::gameType = 1;
        CMUtility::raceType = kRaceShort;
        engine::Scene* scene = CMGameLayer::createScene(2);
        // The game layer is expected to be the scene's first child.
        layer = dynamic_cast<CMGameLayer*>(scene->getChildren().front());
        stage().runWithScene(scene);
        frames(1);
        layer->initilatizeGameComponents();  // as the start screen's countdown does at its end
        frames(1);
    }
    void TearDown() override {
        // The game type outlives the test, so it is put back to single play for the tests that
        // follow.
        CMUtility::gameType = 0;
        FieldWorld::TearDown();
    }

    /// The ball at `x` points with the distance run so far, as if it had rolled there.
    void ballAtDistance(float x, float distance) {
        ballBody()->SetTransform(b2Vec2(x / 32.0f, 0.6f * kH / 32.0f), 0.0f);
        ballBody()->SetLinearVelocity(b2Vec2(0, 0));
        // The previous x moves with the ball. Otherwise the next tick would count the jump as
        // distance rolled and add it to the value set below.
        CMGameLayer::previousX = x / 32.0f;
        layer->runState().distance = distance;
    }
};

TEST_F(RaceField, TheFinishLineComesTwoUnitsBeforeTheEndAndTheRaceEndsWhereItIsCrossed) {
    const int length = layer->cameraLayer()->raceDistance;
    // The length must exceed 2 for the distances below to make sense: with 3, the first one is
    // 0.5.
    ASSERT_GT(length, 2);
    EXPECT_TRUE(layer->runState().raceClockRunning);
    const float x = ballBody()->GetPosition().x * 32.0f;
    ballAtDistance(x, static_cast<float>(length) - 2.5f);
    frames(1);
    // At 2.5 units before the end the line is not due yet. At 1.5, past the mark of two, one frame
    // is enough to create it.
    EXPECT_EQ(layer->background()->finishLine(), nullptr);
    ballAtDistance(x, static_cast<float>(length) - 1.5f);
    frames(1);
    engine::Sprite* line = layer->background()->finishLine();
    ASSERT_NE(line, nullptr);
    // The line is placed 0.8 of a view width ahead of the ball, with one point allowed for the
    // ball's own movement during the frame.
    EXPECT_NEAR(line->getPositionX(), x + 0.8f * kW, 1.0f);
    EXPECT_FALSE(layer->runState().raceFinished);

    // Past the race's length but short of the line: the race goes on.
    ballAtDistance(x + 0.2f * kW, static_cast<float>(length) + 0.5f);
    // The ball has moved 0.2 kW towards a line that stood 0.8 kW ahead, so about 0.6 kW remain
    // even though the distance is half a unit over the length.
    frames(1);
    EXPECT_FALSE(layer->runState().raceFinished);
    // At the line (its x minus half its width): finished, and the run ends.
    ballAtDistance(line->getPositionX() - line->getContentSize().width / 2.0f + 1.0f,
                   static_cast<float>(length) + 0.6f);
    // The ball stands one point beyond the threshold, so rounding cannot decide the result.
    frames(1);
    EXPECT_TRUE(layer->runState().raceFinished);
    EXPECT_TRUE(layer->runState().frozen);
}

}  // namespace
}  // namespace field
