#pragma once
// A run on stage, headless, on the real asset pack, whose world the test steps by hand: the game
// layer is built and enters the stage (world, spikes, first ramp, ball), but its tick is never
// scheduled, so nothing spawns and nothing moves unless the test says so. The test puts bodies
// where it wants them, steps the world once, then runs frames so that actions (explosions, the
// wind's throw, the boomerang's halves) and the work the listener hands to the main loop happen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <box2d/box2d.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/log.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/services/audio.hpp"
#include "engine/services/files.hpp"
#include "engine/services/host_bridge.hpp"
#include "engine/services/preferences.hpp"
#include "gameplay/CMAntagonistBaseClass.h"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMUserData.h"
#include "gameplay/TableKeys.h"
#include "shell/CMUtility.h"
#include "shell/SharedNode.h"
#include "shell/User.h"

namespace contacts {

constexpr float kStep = 1.0f / 60.0f;

class ContactWorld : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("contacts_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        services_ = std::make_unique<engine::Services>();
        engine::installCore(
            *services_, {.clockStart = 1'700'000'000.0, .seed = 5, .frameWidth = 960, .frameHeight = 640});
        services_->provide(std::make_unique<engine::Journal>());
        auto& files = services_->provide(std::make_unique<engine::Files>());
        files.setWritableDir(dir_.string());
        files.setResourceRoot(TUMBLIX_ASSET_DIR);
        prefs_ = &services_->provide(
            engine::Preferences::open((dir_ / "prefs.db").string(), (dir_ / "prefs.key").string()));
        services_->provide(std::make_unique<engine::Audio>(files, /*silent=*/true));
        services_->provide(std::make_unique<engine::HostBridge>(services_->mainQueue()));
        User::purgeShared();
        SharedNode::purgeInstance();
        engine::setStrict(true);
        engine::resetStrictProblems();
        CMUtility::setSearchPathForiOS();
        CMUtility::addSpriteSheet("commonGraphics");
        CMUtility::addSpriteSheet("Ball");
        CMUtility::gameType = 0;
    }

    /// Also run between the cases of a table that each need a fresh run.
    void TearDown() override {
        EXPECT_EQ(engine::strictProblemCount(), 0) << engine::lastStrictProblem();
        held_.clear();
        engine::shutdownCore(*services_);
        game = nullptr;
        camera = nullptr;
        services_.reset();
        SharedNode::purgeInstance();
        User::purgeShared();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    /// Builds the run for ball `ball` and lets it enter the stage.
    void startRun(int ball = 1) {
        auto* scene = engine::Scene::create();
        game = CMGameLayer::create(ball);
        ASSERT_NE(game, nullptr);
        scene->addChild(game);
        stage().runWithScene(scene);
        runFrames(1);
        camera = game->cameraLayer();
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(camera->getWorld(), nullptr);
        ASSERT_NE(game->ball(), nullptr);
        // The run started as by a tap on the start screen (time runs at its normal pace), with
        // the tick taken away again.
        game->initilatizeGameComponents();
        camera->unscheduleAllCallBacks();
        // The ball as the first contact end leaves it: in play, touches accepted.
        game->ball()->touched = true;
        game->ball()->getBody()->SetGravityScale(0);
        game->ball()->getBody()->SetLinearVelocity({0, 0});
    }

    engine::Stage& stage() { return services_->get<engine::Stage>(); }
    engine::Journal& journal() { return services_->get<engine::Journal>(); }
    engine::Preferences& prefs() { return *prefs_; }
    void runFrames(int count) {
        for (int i = 0; i < count; ++i) stage().runFrame();
    }
    /// One world step, as the tick takes it.
    void step() {
        camera->getWorld()->Step(kStep, CMCameraLayer::kVelocityIterations,
                                 CMCameraLayer::kPositionIterations);
    }

    b2Body* ballBody() { return game->ball()->getBody(); }
    CMUserData* ballSprite() { return game->ball()->getSprite(); }
    void shieldBall() { ballSprite()->setKind(BodyKind::kShieldedBall); }

    /// Moves `body` onto the ball (keeping its angle), so the next step begins their contact.
    void putOnBall(b2Body* body) { body->SetTransform(ballBody()->GetPosition(), body->GetAngle()); }

    /// A hazard made by the test, stored in the table as the camera layer stores its own. The
    /// test holds it too, so that it may look at it after the run has emptied the table.
    template <class Hazard>
    Hazard* keep(Hazard* hazard) {
        EXPECT_NE(hazard, nullptr);
        if (hazard != nullptr) {
            held_.emplace_back(hazard);
            game->hazardTable()[hazardTableKey(hazard->getSprite()->getKind(), hazard->getAntagonistTag())] =
                hazard;
        }
        return hazard;
    }

    engine::Vec2 ballPoint() { return ballSprite()->getPosition(); }
    int storedLives() { return CMUtility::getNumberOfLives(); }
    std::size_t deaths() { return journal().eventsOfType("death").size(); }
    std::string firstDeathCause() {
        auto events = journal().eventsOfType("death");
        return events.empty() ? std::string() : events.front()["cause"].asString();
    }

    CMGameLayer* game = nullptr;
    CMCameraLayer* camera = nullptr;

private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::Services> services_;
    std::vector<engine::RefPtr<CMAntagonistBaseClass>> held_;
    engine::Preferences* prefs_ = nullptr;
};

}  // namespace contacts
