// A race's respawn after every way the ball can die, on a run in this process with its real tick:
// the test puts the death where it wants it (the spikes, a bomb, a rocket, an asteroid, the
// boomerang, an empty bar, and an empty bar while a hazard still holds the ball), waits until the
// ball is back, then plays on: the ball must be in play as at the start, roll on a ramp the player
// draws, the race clock must count again, and the race must reach its finish line.

#include <box2d/box2d.h>

#include <functional>
#include <string>

#include "field_world.hpp"
#include "gameplay/CMAntagonistAsteroids.h"
#include "gameplay/CMAntagonistBombs.h"
#include "gameplay/CMAntagonistBoomerang.h"
#include "gameplay/CMAntagonistRockets.h"
#include "gameplay/CMAntagonistSpikes.h"
#include "gameplay/CMAntagonistWind.h"
#include "gameplay/TableKeys.h"

namespace {

using field::kH;
using field::kW;

// The longest respawn: the boomerang's halves fall and blink (1.5 s), then the restart blink (1 s).
constexpr int kRespawnLimit = 240;

class Respawn : public field::FieldWorld {
protected:
    void SetUp() override {
        CMUtility::gameType = 1;
        CMUtility::raceType = kRaceShort;
        engine::Scene* scene = CMGameLayer::createScene(1);
        layer = dynamic_cast<CMGameLayer*>(scene->getChildren().front());
        stage().runWithScene(scene);
        frames(1);
        layer->initilatizeGameComponents();  // as the race's start countdown does at its end
        untilTouched();
        lives = layer->runState().lives;
        earlierDeaths = events("death").size();
    }
    void TearDown() override {
        CMUtility::gameType = 0;
        FieldWorld::TearDown();
    }

    /// A hazard stored in the table as the camera layer stores its own, its body on the ball: the
    /// next frame's step begins their contact.
    template <class Hazard>
    Hazard* onBall(Hazard* hazard) {
        EXPECT_NE(hazard, nullptr);
        if (hazard == nullptr) return nullptr;
        layer->hazardTable()[hazardTableKey(hazard->getSprite()->getKind(), hazard->getAntagonistTag())] =
            hazard;
        hazard->getBody()->SetTransform(ballBody()->GetPosition(), hazard->getBody()->GetAngle());
        return hazard;
    }
    engine::Vec2 ballPoint() const { return layer->ball()->getSprite()->getPosition(); }

    /// The deaths of this run (the journal also holds the earlier cases' runs).
    std::size_t deaths() const { return events("death").size() - earlierDeaths; }
    std::string firstDeathCause() const {
        const auto all = events("death");
        return all.size() > earlierDeaths ? all[earlierDeaths]["cause"].asString() : std::string();
    }

    /// Runs until the ball has died and is back in play; false when that takes too long.
    bool untilBackInPlay() {
        for (int i = 0; i < kRespawnLimit && deaths() == 0; ++i) frames(1);
        if (deaths() == 0) return false;
        for (int i = 0; i < kRespawnLimit; ++i) {
            frames(1);
            if (!layer->runState().frozen) return true;
        }
        return false;
    }

    /// The ball as a race respawn must leave it: everything a hazard did to it undone.
    void expectBackInPlay() {
        EXPECT_EQ(deaths(), 1u) << "one death, one respawn";
        EXPECT_EQ(layer->runState().lives, lives) << "a race costs no life";
        EXPECT_EQ(CMUtility::getNumberOfLives(), lives);
        EXPECT_FLOAT_EQ(layer->hud()->getPercentage(), 100.0f) << "a full bar";
        EXPECT_EQ(layer->runState().extraSpawnDelay, 420) << "no hazard for 420 frames";
        EXPECT_TRUE(layer->hazardTable().empty());
        EXPECT_FALSE(layer->runState().ballDisabled);
        EXPECT_TRUE(layer->runState().windReady);
        CMBallClass* ball = layer->ball();
        EXPECT_FALSE(ball->struckByBoomerang);
        EXPECT_FALSE(ball->stuck);
        EXPECT_FALSE(ball->inWind);
        EXPECT_TRUE(ball->pieceTable.empty()) << "the boomerang's halves are gone";
        CMUserData* sprite = ball->getSprite();
        EXPECT_TRUE(sprite->isVisible());
        EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(sprite->getScaleY(), 1.0f);
        EXPECT_EQ(sprite->getKind(), BodyKind::kBall);
        b2Body* body = ballBody();
        EXPECT_EQ(body->GetType(), b2_dynamicBody);
        EXPECT_TRUE(body->IsEnabled());
        EXPECT_FALSE(body->GetFixtureList()->IsSensor());
        EXPECT_GE(body->GetPosition().y * 32.0f, 0.72f * kH) << "lifted clear of the spikes";
        EXPECT_TRUE(layer->cameraLayer()->isTickScheduled());
        EXPECT_TRUE(layer->runState().raceClockRunning);
    }

    /// The player's stroke under the ball, whole in one frame: from left of the ball and below
    /// it, bending down and then up to the right, as a player draws to catch it (the ramp begins
    /// at the first point the finger moves to).
    void drawRampUnderBall() {
        const engine::Vec2 origin{layer->runState().cameraX, layer->runState().cameraY};
        const engine::Vec2 ball = ballPoint() - origin;
        const float radius = layer->ball()->getSprite()->getContentSize().width / 2.0f;
        const engine::Vec2 start{ball.x - 0.15f * kW, ball.y - radius - 0.04f * kH};
        constexpr int kPoints = 12;
        touches().touchBegan(0, start);
        engine::Vec2 point = start;
        for (int k = 1; k <= kPoints; ++k) {
            const float s = static_cast<float>(k) / kPoints;
            point = {start.x + 0.6f * kW * s, start.y - 0.15f * kH * s + 0.12f * kH * s * s};
            touches().touchMoved(0, point);
        }
        touches().touchEnded(0, point);
    }

    /// Plays the race on to its finish, drawing a ramp under the ball every `gap` frames; true
    /// when the race finished within `limit` frames.
    bool raceToTheFinish(int limit, int gap) {
        for (int i = 0; i < limit && !layer->runState().raceFinished; ++i) {
            if (i % gap == 0 && !layer->runState().frozen) drawRampUnderBall();
            frames(1);
        }
        return layer->runState().raceFinished;
    }

    int lives = 0;
    std::size_t earlierDeaths = 0;
};

struct Cause {
    const char* name;
    const char* recorded;  // the death's cause in the journal
    std::function<void()> place;
};

TEST_F(Respawn, AfterEveryDeathTheBallIsBackInPlayRollsOnARampAndTheRaceClockRunsToTheFinish) {
    const Cause causes[] = {
        {"spikes", "spikes",
         [this] {
             b2Body* spikes = layer->cameraLayer()->getSpikes()->getBody();
             ballBody()->SetTransform(spikes->GetPosition(), 0.0f);
         }},
        {"bomb", "bomb",
         [this] { onBall(CMAntagonistBombs::create(CMAntagonistBombs::kFirstFrame, ballPoint(), layer)); }},
        {"rocket", "rocket", [this] { onBall(CMAntagonistRockets::create(ballPoint(), layer)); }},
        {"asteroid", "asteroid",
         [this] { onBall(CMAntagonistAsteroids::create("asteroid_1_", ballPoint(), layer)); }},
        {"boomerang", "boomerang", [this] { onBall(CMAntagonistBoomerang::create(ballPoint(), layer, 1)); }},
        {"empty bar", "health", [this] { layer->hud()->setPercentage(0.0f); }},
        {"empty bar while the boomerang's halves fall", "health",
         [this] {
             onBall(CMAntagonistBoomerang::create(ballPoint(), layer, 1));
             frames(20);
             ASSERT_EQ(layer->ball()->pieceTable.size(), 2u);
             layer->hud()->setPercentage(0.0f);
         }},
        {"empty bar while a wind holds the ball", "health",
         [this] {
             onBall(CMAntagonistWind::create(ballPoint(), layer));
             frames(2);
             ASSERT_TRUE(layer->ball()->inWind);
             layer->hud()->setPercentage(0.0f);
         }},
        {"empty bar sixty screens along a long race", "health",
         [this] {
             // Where a Medium or Long race takes the ball: the view, and every stroke, far from
             // the world's origin.
             const float x = 60.0f * kW / 32.0f;
             ballBody()->SetTransform(b2Vec2(x, 0.6f * kH / 32.0f), 0.0f);
             CMGameLayer::previousX = x;
             layer->runState().distance = 190.0f;
             layer->cameraLayer()->raceDistance = 240;
             frames(2);
             layer->hud()->setPercentage(0.0f);
         }},
        {"empty bar while the ball is stuck on a ramp", "health",
         [this] {
             ASSERT_FALSE(layer->rampTable().empty());
             layer->ball()->stuck = true;  // as thirty slow frames on the ramp leave it
             layer->hud()->setPercentage(0.0f);
         }},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        cause.place();
        ASSERT_TRUE(untilBackInPlay());
        EXPECT_EQ(firstDeathCause(), cause.recorded);
        expectBackInPlay();

        // The player draws at once and the ball rolls along the ramp to the right.
        const float x = ballBody()->GetPosition().x;
        const int seconds = layer->runState().raceSeconds;
        const int made = rampsMade();
        drawRampUnderBall();
        bool rolled = false;
        for (int i = 0; i < 120; ++i) {
            frames(1);
            rolled = rolled ||
                     (ballBody()->GetContactList() != nullptr && ballBody()->GetLinearVelocity().x > 1.0f);
        }
        EXPECT_GT(rampsMade(), made) << "the stroke is accepted";
        EXPECT_TRUE(rolled) << "on the ramp, rolling right";
        EXPECT_GT(ballBody()->GetPosition().x, x + 0.05f * kW / 32.0f);
        EXPECT_EQ(deaths(), 1u) << "not fallen to the spikes";
        EXPECT_GE(layer->runState().raceSeconds, seconds + 2) << "the race clock counts again";

        // A race three score units long from here is run to its line.
        layer->cameraLayer()->raceDistance = layer->runState().score + 3;
        EXPECT_TRUE(raceToTheFinish(900, 45));
        EXPECT_EQ(deaths(), 1u);
        TearDown();
        SetUp();
    }
}

}  // namespace
