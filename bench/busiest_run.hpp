#pragma once
// The busiest world of a real autoplayed run, for the benchmarks that measure play against bare
// Box2D steps. bench/data/busiest_world.json keeps the run (its screen, which names the ball and
// the race type, and its seed) and the frame after which its world held the most contacts when it
// was kept. The run's random stream may change with the game, so the benchmarks play the first
// minute again at start and measure at the frame they find; when that is not the kept frame they
// say so in a line.

#include <box2d/box2d.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "autoplayed_run.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/value.hpp"
#include "game_report.hpp"
#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "harness.hpp"

namespace benchrun {

/// An autoplayed run kept as data: its screen (e.g. "game:1", single play with ball 1), its seed,
/// the frame its world was busiest after, and how many frames from the start the search covers.
struct KeptRun {
    std::string scene;
    std::uint64_t seed = 0;
    std::uint64_t frame = 0;
    std::uint64_t searchFrames = 0;
};

/// The kept run of bench/data/busiest_world.json; a missing or malformed file ends the program
/// with a line saying so, since every figure would be of another world.
inline KeptRun loadKeptRun() {
    const std::string path = std::string(TUMBLIX_BENCH_DATA_DIR) + "/busiest_world.json";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    const auto value = engine::Value::parseJson(text.str(), &error);
    KeptRun run;
    if (value) {
        run.scene = (*value)["scene"].asString();
        run.seed = static_cast<std::uint64_t>((*value)["seed"].asInt(-1));
        run.frame = static_cast<std::uint64_t>((*value)["frame"].asInt(0));
        run.searchFrames = static_cast<std::uint64_t>((*value)["search_frames"].asInt(0));
    }
    if (!value || run.scene.empty() || run.frame < 2 || run.searchFrames < run.frame) {
        std::fprintf(stderr, "bench: %s is missing or malformed%s%s\n", path.c_str(),
                     error.empty() ? "" : ": ", error.c_str());
        std::exit(1);
    }
    return run;
}

/// What a world holds: bodies, fixtures, their broadphase proxies (one per chain edge), the
/// contacts the broadphase paired and those touching.
struct WorldCounts {
    int bodies = 0;
    int fixtures = 0;
    int proxies = 0;
    int contacts = 0;
    int touching = 0;

    std::string text() const {
        return std::to_string(bodies) + " bodies, " + std::to_string(fixtures) + " fixtures, " +
               std::to_string(proxies) + " proxies, " + std::to_string(contacts) + " contacts (" +
               std::to_string(touching) + " touching)";
    }
};

inline WorldCounts countsOf(b2World& world) {
    WorldCounts counts;
    counts.bodies = world.GetBodyCount();
    counts.contacts = world.GetContactCount();
    for (b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext()) {
        for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            ++counts.fixtures;
            counts.proxies += f->GetShape()->GetChildCount();
        }
    }
    for (b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext()) {
        if (c->IsTouching()) ++counts.touching;
    }
    return counts;
}

/// The physics world of the run on stage, or nullptr between runs.
inline b2World* runningWorld() {
    CMGameLayer* layer = harness::runningGameLayer(engine::Stage::current().getRunningScene());
    return layer != nullptr ? layer->cameraLayer()->getWorld() : nullptr;
}

/// The harness options that play `run` headless for `frames` frames in a fresh `dir`.
inline harness::Options playOptions(const KeptRun& run, std::uint64_t frames,
                                    const std::filesystem::path& dir) {
    harness::Options options = benchplay::autoplayedRun(dir, run.seed, frames);
    options.scene = run.scene;
    return options;
}

/// Plays the run's search frames and returns the frame after which its world held the most
/// contacts (the earliest of equals), and what that world held.
inline std::uint64_t busiestFrame(const KeptRun& run, const std::filesystem::path& dir, WorldCounts* held) {
    std::uint64_t busiest = 0;
    WorldCounts most;
    harness::Harness play(playOptions(run, run.searchFrames, dir));
    play.watchFrames({}, [&](std::uint64_t frame) {
        b2World* world = runningWorld();
        if (world == nullptr) return;
        const WorldCounts counts = countsOf(*world);
        if (busiest == 0 || counts.contacts > most.contacts) {
            busiest = frame;
            most = counts;
        }
    });
    play.run();
    *held = most;
    return busiest;
}

/// The frame the benchmarks measure after: the busiest of the run's search frames as the game
/// plays it now, with a line on standard error when that is no longer the kept frame.
inline std::uint64_t measuredFrame(const KeptRun& run, const std::filesystem::path& dir) {
    WorldCounts held;
    const std::uint64_t frame = busiestFrame(run, dir, &held);
    if (frame != run.frame) {
        std::fprintf(stderr,
                     "bench: the kept frame %llu of %s seed %llu is no longer its busiest; measuring after "
                     "frame %llu (%s) instead: keep that in bench/data/busiest_world.json\n",
                     static_cast<unsigned long long>(run.frame), run.scene.c_str(),
                     static_cast<unsigned long long>(run.seed), static_cast<unsigned long long>(frame),
                     held.text().c_str());
    }
    return frame;
}

/// What the benchmarks say about the world they step: the run, the frame and what it holds.
inline std::string describe(const KeptRun& run, std::uint64_t frame, const WorldCounts& counts) {
    return run.scene + " seed " + std::to_string(run.seed) + " after frame " + std::to_string(frame) + ": " +
           counts.text();
}

/// A world of its own with copies of every body and fixture of `source`. Its contacts come with
/// its first step, which pairs every proxy.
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
        def.bullet = body->IsBullet();
        def.fixedRotation = body->IsFixedRotation();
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

/// A bare copy of `source` stepped once, untimed, so that it holds its contacts when measured.
inline std::unique_ptr<b2World> pairedCopy(b2World& source) {
    std::unique_ptr<b2World> copy = bareCopy(source);
    copy->Step(engine::Stage::kFrameInterval, CMCameraLayer::kVelocityIterations,
               CMCameraLayer::kPositionIterations);
    return copy;
}

}  // namespace benchrun
