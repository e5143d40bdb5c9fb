#pragma once
// The busiest world the game makes, for the benchmarks that measure play against bare Box2D steps:
// a headless engine core, a run on ball 1 with the hazard table full (an asteroid group, a bomb, a
// rocket, a boomerang), a pack, the ball, the spikes and a ramp built from a stroke while the finger
// moves (one two-sided chain per smoothed piece), and a bare copy of a world's bodies and shapes.

#include <unistd.h>

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <memory>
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
#include "shell/CMUtility.h"
#include "shell/SharedNode.h"
#include "shell/User.h"

namespace benchrun {

inline constexpr float kW = 1136.0f;
inline constexpr float kH = 640.0f;

/// The engine core of a headless run: files on the asset pack, a fresh data directory, the journal,
/// quiet logs, and the sprite sheets the application loads at launch.
struct Context {
    std::filesystem::path dir;
    engine::Services services;

    Context() {
        dir = std::filesystem::temp_directory_path() / ("bench_busiest_run_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::installCore(services,
                            {.clockStart = 1'700'000'000.0, .seed = 4, .frameWidth = kW, .frameHeight = kH});
        auto& files = services.provide(std::make_unique<engine::Files>());
        files.setWritableDir(dir.string());
        files.setResourceRoot(TUMBLIX_ASSET_DIR);
        services.provide(
            engine::Preferences::open((dir / "prefs.db").string(), (dir / "prefs.key").string()));
        services.provide(std::make_unique<engine::Journal>());
        services.provide(std::make_unique<engine::HttpClient>(services.mainQueue()));
        services.provide(std::make_unique<engine::HostBridge>(services.mainQueue()));
        engine::setLogLevel(engine::LogLevel::error);
        CMUtility::gameType = 0;
        CMUtility::setSearchPathForiOS();
        CMUtility::addSpriteSheet("commonGraphics");
        CMUtility::addSpriteSheet("Ball");
    }
    ~Context() {
        engine::shutdownCore(services);
        SharedNode::purgeInstance();
        User::purgeShared();
        std::filesystem::remove_all(dir);
    }
    engine::Stage& stage() { return services.get<engine::Stage>(); }
};

/// A run with everything the game puts in one world at most, held still enough to stay so, and a
/// stroke of `moves` touch points (a finger still down) whose pieces the ramp holds.
inline CMGameLayer* busiestRun(Context& context, int moves = CMGameLayer::kMaxStrokePoints) {
    engine::Scene* scene = CMGameLayer::createScene(1);
    auto* layer = dynamic_cast<CMGameLayer*>(scene->getChildren().front());
    context.stage().replaceScene(scene);
    context.stage().runFrame();
    layer->initilatizeGameComponents();
    for (int i = 0; i < 90 && !layer->ball()->touched; ++i) context.stage().runFrame();
    // The ball hangs where it is and ignores contacts: nothing ends the run while it is measured.
    layer->runState().ballDisabled = true;
    CMCameraLayer* camera = layer->cameraLayer();
    camera->addAsteroidInCameraLayer();
    camera->addBombsInCameraLayer();
    camera->addRocketsInCameraLayer();
    camera->addBoomerangInCameraLayer();
    camera->addLifePackInCameraLayer(0);
    auto& touches = engine::TouchDispatcher::current();
    layer->runState().ballDisabled = false;
    layer->ball()->touched = true;
    touches.touchBegan(0, {0.1f * kW, 0.3f * kH});
    for (int i = 0; i < moves; ++i) {
        const float x = 0.1f * kW + 13.0f * static_cast<float>(i);
        touches.touchMoved(0, {x, 0.3f * kH + 40.0f * std::sin(0.2f * static_cast<float>(i))});
    }
    layer->runState().ballDisabled = true;
    return layer;
}

/// A world of its own with copies of every body and fixture of `source`.
inline std::unique_ptr<b2World> bareCopy(b2World& source) {
    auto world = std::make_unique<b2World>(source.GetGravity());
    for (b2Body* body = source.GetBodyList(); body != nullptr; body = body->GetNext()) {
        b2BodyDef def;
        def.type = body->GetType();
        def.position = body->GetPosition();
        def.angle = body->GetAngle();
        def.linearVelocity = body->GetLinearVelocity();
        def.angularVelocity = body->GetAngularVelocity();
        def.gravityScale = body->GetGravityScale();
        def.awake = body->IsAwake();
        def.enabled = body->IsEnabled();
        b2Body* copy = world->CreateBody(&def);
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
            b2FixtureDef fixtureDef;
            fixtureDef.shape = fixture->GetShape();
            fixtureDef.density = fixture->GetDensity();
            fixtureDef.friction = fixture->GetFriction();
            fixtureDef.restitution = fixture->GetRestitution();
            fixtureDef.isSensor = fixture->IsSensor();
            fixtureDef.filter = fixture->GetFilterData();
            copy->CreateFixture(&fixtureDef);
        }
    }
    return world;
}

}  // namespace benchrun
