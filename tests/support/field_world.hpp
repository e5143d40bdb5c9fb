#pragma once
// A run of the game in this process, on the real asset pack, driven frame by frame with touches
// at screen points — what the harness does, with the run's objects in reach of the test: the
// world, the ball, the ramp table. A fresh engine context per test; strict mode on, so a misspelt
// asset name fails the test.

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
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/services/files.hpp"
#include "engine/services/host_bridge.hpp"
#include "engine/services/http_client.hpp"
#include "engine/services/preferences.hpp"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMRampAndDeflectors.h"
#include "gameplay/CMUserData.h"
#include "overlays/CMHudLayer.h"
#include "shell/CMUtility.h"
#include "shell/SharedNode.h"
#include "shell/User.h"

namespace field {

constexpr float kW = 1136.0f;
constexpr float kH = 640.0f;

class FieldWorld : public ::testing::Test {
protected:
    FieldWorld() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("field_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::installCore(services,
                            {.clockStart = 1'700'000'000.0, .seed = 11, .frameWidth = kW, .frameHeight = kH});
        auto& files = services.provide(std::make_unique<engine::Files>());
        files.setWritableDir(dir_.string());
        files.setResourceRoot(TUMBLIX_ASSET_DIR);
        services.provide(
            engine::Preferences::open((dir_ / "prefs.db").string(), (dir_ / "prefs.key").string()));
        journal = &services.provide(std::make_unique<engine::Journal>());
        services.provide(std::make_unique<engine::HttpClient>(services.mainQueue()));
        services.provide(std::make_unique<engine::HostBridge>(services.mainQueue()));
        User::purgeShared();
        SharedNode::purgeInstance();
        engine::setStrict(true);
        engine::resetStrictProblems();
        CMUtility::gameType = 0;
        CMUtility::setSearchPathForiOS();
        CMUtility::addSpriteSheet("commonGraphics");
        CMUtility::addSpriteSheet("Ball");
    }

    ~FieldWorld() override {
        engine::shutdownCore(services);
        SharedNode::purgeInstance();
        User::purgeShared();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void TearDown() override { EXPECT_EQ(engine::strictProblemCount(), 0) << engine::lastStrictProblem(); }

    engine::Stage& stage() { return services.get<engine::Stage>(); }
    engine::TouchDispatcher& touches() { return services.get<engine::TouchDispatcher>(); }

    /// A single-play run of `ball`, on stage, its start screen tapped: the tick runs.
    CMGameLayer* startRun(int ball = 1) {
        engine::Scene* scene = CMGameLayer::createScene(ball);
        layer = dynamic_cast<CMGameLayer*>(scene->getChildren().front());
        stage().runWithScene(scene);
        frames(1);
        tap({kW / 2, kH / 2});
        frames(1);
        return layer;
    }

    /// Runs until the ball has had its first contact end (touches are refused before).
    void untilTouched(int limit = 240) {
        for (int i = 0; i < limit && !layer->ball()->touched; ++i) frames(1);
        ASSERT_TRUE(layer->ball()->touched);
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) stage().runFrame();
    }

    void tap(engine::Vec2 at, int id = 0) {
        touches().touchBegan(id, at);
        touches().touchEnded(id, at);
    }

    /// A finger drawing through `points` (screen points), one point a frame, lifted at the end.
    void stroke(const std::vector<engine::Vec2>& points, int id = 0, bool lift = true) {
        touches().touchBegan(id, points.front());
        frames(1);
        for (std::size_t i = 1; i < points.size(); ++i) {
            touches().touchMoved(id, points[i]);
            frames(1);
        }
        if (lift) touches().touchEnded(id, points.back());
    }

    /// `count` points on the segment from `from` to `to`.
    static std::vector<engine::Vec2> line(engine::Vec2 from, engine::Vec2 to, int count) {
        std::vector<engine::Vec2> points;
        for (int i = 0; i < count; ++i) {
            const float t = count == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(count - 1);
            points.push_back(from + (to - from) * t);
        }
        return points;
    }

    b2Body* ballBody() const { return layer->ball()->getBody(); }
    b2World* world() const { return layer->cameraLayer()->getWorld(); }

    /// Puts the ball at rest at a screen point (the camera follows on the next frame).
    void placeBall(engine::Vec2 world) {
        ballBody()->SetTransform(b2Vec2(world.x / 32.0f, world.y / 32.0f), 0.0f);
        ballBody()->SetLinearVelocity(b2Vec2(0, 0));
    }

    /// The events of one type recorded so far.
    std::vector<engine::Value> events(const std::string& type) const { return journal->eventsOfType(type); }

    int rampsMade() const {
        int made = 0;
        for (const auto& event : events("ramp")) made += event["action"].asString() == "made" ? 1 : 0;
        return made;
    }

    engine::Services services;
    engine::Journal* journal = nullptr;
    CMGameLayer* layer = nullptr;

private:
    std::filesystem::path dir_;
};

}  // namespace field
