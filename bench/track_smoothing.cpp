// The cost of finishing a stroke — smoothing its 65 points (Lang simplification, Catmull-Rom
// sampling) and rebuilding the ramp's chain from the curve — against one bare Box2D step of a busy
// world built by hand (the ball on a drawn ramp, the spikes, a full hazard table and a pack), and
// in the busiest world of a real autoplayed run.
//
// BM_SmoothingOverBareStep alternates, in one loop: the smoothing (smooth_us), the rebuild of the
// final ramp's chains from the curve (chain_us), the step right after it, which also pairs the new
// chain edges in the broadphase (pairing_us = that step − the bare step), and one more, bare step
// (step_us). Its ratios to the bare step: everything the stroke's end costs (ratio), the same
// without the pairing (ratio_no_pairing), and the spline alone (ratio_smooth_only).
// BM_BareStepOfABusyWorld times the bare step alone.
//
// BM_StrokeEndInARun measures the same in the real game: the kept autoplayed run
// (bench/data/busiest_world.json) played to its busiest frame, the autoplayer's finger let go, then
// a stroke of 64 moved points a frame apart (its ramp holds one chain per piece) and the lift-off.
// lift_us is the touch-ended handler (the 65 points smoothed, the final ramp made, its strokes
// drawn and its chain added), first_frame_us the frame after it, whose step (first_step_us) pairs
// the new chain's edges before it collides (first_pairing_us = step − collide − solve − time of
// impact; first_collide_us is the collision update) and after which the ramp built while moving
// goes, and later_frame_us the frame after that. world_step_us is a bare step of a copy of the
// busiest world before the stroke, the reference: ratio = (lift + first frame − later frame) ÷
// world_step_us. lifted_step_us is a bare step of a copy of the world the lift-off left. piece_us
// is one move of the finger (a piece smoothed, drawn and added to the ramp). The label names both
// worlds.
//
// Box2D makes one broadphase proxy per chain edge (some 600 for the final ramp, two-sided), and
// each new proxy queries the tree at the next step. A callgrind profile of this benchmark puts the
// cost there, in b2BroadPhase::UpdatePairs (a quarter of all its instructions, four times what
// creating the proxies costs): the ramp built while moving still lies along the same curve when the
// new chain is paired, so each query also walks down to its edges, and every pair found (the
// chain's neighbours and the old ramp's edges) goes through b2ContactManager::AddPair, which looks
// through the contacts the old ramp's body still holds before it finds that two static bodies do
// not collide. The edges are part of play: the ball gets its ramp push each time a contact with a
// ramp edge begins.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "busiest_run.hpp"
#include "engine/core/core.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/services.hpp"
#include "engine/core/touch.hpp"
#include "gameplay/CMCatMullRomSpline.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMRampAndDeflectors.h"
#include "gameplay/PointArray.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFinger = 0;
constexpr int kFramesToLetGo = 120;

using Clock = std::chrono::steady_clock;

double micros(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

/// A stroke of 65 touch points across most of a 1136-point screen, as a finger draws it: a sagging
/// arc with a little deterministic wobble, about 13 points between touches.
std::vector<engine::Vec2> fingerStroke() {
    std::vector<engine::Vec2> out;
    for (int i = 0; i < 65; ++i) {
        const float f = static_cast<float>(i) / 64.0f;
        const float wobble = 2.5f * std::sin(static_cast<float>(i) * 1.7f);
        out.push_back({120.0f + 840.0f * f, 380.0f - 260.0f * f + 90.0f * f * f + wobble});
    }
    return out;
}

b2Body* addBody(b2World& world, b2BodyType type, float x, float y, float gravityScale, b2Vec2 velocity) {
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    def.gravityScale = gravityScale;
    def.linearVelocity = velocity;
    return world.CreateBody(&def);
}

void addCircle(b2Body* body, float radius, bool sensor) {
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef def;
    def.shape = &circle;
    def.density = 10;
    def.isSensor = sensor;
    body->CreateFixture(&def);
}

void addBox(b2Body* body, float halfWidth, float halfHeight, bool sensor) {
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    b2FixtureDef def;
    def.shape = &box;
    def.density = 10;
    def.isSensor = sensor;
    body->CreateFixture(&def);
}

/// A busy world built by hand, in metres (more bodies than the kept run's busiest world, which
/// BM_StrokeEndInARun plays); dynamic bodies go back to where they started every two seconds of
/// game time, so the world stays busy however long the benchmark runs.
class BusyWorld {
public:
    explicit BusyWorld(CMCatMullRomSpline& spline) : world_(b2Vec2(0.0f, -9.8f)) {
        // Two ramps on one static body each: the one built piece by piece while the finger moved
        // (64 small chains) and the final one (the whole curve).
        engine::RefPtr<PointArray> raw(PointArray::create(fingerStroke()));
        b2Body* moving = addBody(world_, b2_staticBody, 0, 0, 1, {});
        for (std::size_t i = 0; i + 1 < raw->count(); ++i) {
            engine::RefPtr<PointArray> piece(PointArray::create({raw->points()[i], raw->points()[i + 1]}));
            CMRampAndDeflectors::addChain(moving, *spline.getAllPoints(5, spline.simplifyLang(5, 10, piece)),
                                          false);
        }
        finalRamp_ = addBody(world_, b2_staticBody, 0, 0, 1, {});
        CMRampAndDeflectors::addChain(finalRamp_, *spline.getAllPoints(5, spline.simplifyLang(5, 10, raw)),
                                      false);

        // The spikes along the bottom, the ball rolling on the ramp.
        addBox(addBody(world_, b2_staticBody, 17.8f, 0.4f, 1, {}), 35.5f, 0.3f, false);
        track(addBody(world_, b2_dynamicBody, 5.0f, 12.5f, 1, {3.0f, 0}),
              [](b2Body* b) { addCircle(b, 0.75f, false); });
        // A full hazard table coming in from the right — bombs, rockets, a wind, an asteroid group,
        // a boomerang — and a pack, none of them on the ramp (a hazard touching a ramp retires it).
        for (int i = 0; i < 2; ++i) {
            track(addBody(world_, b2_dynamicBody, 33.0f + 2.0f * i, 9.0f - 4.0f * i, 0, {-0.1f, 0}),
                  [](b2Body* b) { addCircle(b, 0.9f, true); });
            track(addBody(world_, b2_dynamicBody, 36.0f + 3.0f * i, 11.0f + 3.0f * i, 0, {-4.0f, 0}),
                  [](b2Body* b) { addBox(b, 1.2f, 0.5f, true); });
        }
        track(addBody(world_, b2_dynamicBody, 38.0f, 8.0f, 0, {}),
              [](b2Body* b) { addBox(b, 2.0f, 1.5f, false); });
        for (int i = 0; i < 3; ++i) {
            track(addBody(world_, b2_dynamicBody, 37.0f + 3.0f * i, 17.0f + i, 1, {-2.0f, 0}),
                  [](b2Body* b) { addCircle(b, 0.8f, true); });
        }
        track(addBody(world_, b2_dynamicBody, 34.0f, 16.0f, 0, {-3.0f, 0}),
              [](b2Body* b) { addBox(b, 1.0f, 0.4f, false); });
        track(addBody(world_, b2_dynamicBody, 32.0f, 13.0f, 0, {-0.1f, 0}),
              [](b2Body* b) { addBox(b, 0.7f, 0.7f, true); });
    }

    void step() {
        if (++steps_ % 120 == 0) restart();
        world_.Step(kFrame, 8, 8);
    }
    b2World& world() { return world_; }
    b2Body* finalRamp() const { return finalRamp_; }

private:
    struct Start {
        b2Body* body;
        b2Vec2 position;
        b2Vec2 velocity;
    };
    template <class MakeShape>
    void track(b2Body* body, MakeShape make) {
        make(body);
        starts_.push_back({body, body->GetPosition(), body->GetLinearVelocity()});
    }
    void restart() {
        for (const Start& s : starts_) {
            s.body->SetTransform(s.position, 0);
            s.body->SetLinearVelocity(s.velocity);
            s.body->SetAngularVelocity(0);
            s.body->SetAwake(true);
        }
    }

    b2World world_;
    b2Body* finalRamp_ = nullptr;
    std::vector<Start> starts_;
    long steps_ = 0;
};

/// Smoothing a finished stroke and rebuilding the ramp's chain from it, as the end of a stroke does.
class StrokeRebuild {
public:
    StrokeRebuild(b2Body* ramp, CMCatMullRomSpline& spline)
        : spline_(spline), raw_(PointArray::create(fingerStroke())), ramp_(ramp) {}
    /// The curve of the whole stroke, its last point removed.
    PointArray* smooth() {
        PointArray* curve = spline_.getAllPoints(5, spline_.simplifyLang(5, 10, raw_));
        curve->removeControlPointAtIndex(curve->count() - 1);
        return curve;
    }
    /// The ramp's chain replaced by the chain of `curve`.
    void rebuild(const PointArray& curve) {
        while (b2Fixture* old = ramp_->GetFixtureList()) ramp_->DestroyFixture(old);
        benchmark::DoNotOptimize(CMRampAndDeflectors::addChain(ramp_, curve, false));
    }

private:
    CMCatMullRomSpline& spline_;
    engine::RefPtr<PointArray> raw_;
    b2Body* ramp_ = nullptr;
};

/// The engine core, for the autorelease pool the spline's arrays go to (drained each iteration,
/// as the frame loop drains it; a run's game layer would keep them instead).
struct Context {
    engine::Services services;
    engine::RefPtr<CMCatMullRomSpline> spline;
    Context() {
        engine::installCore(services, {.clockStart = 1'700'000'000.0, .seed = 7});
        spline = CMCatMullRomSpline::create(nullptr);
    }
    void drain() { services.get<engine::AutoreleasePool>().drain(); }
};

void BM_BareStepOfABusyWorld(benchmark::State& state) {
    Context context;
    BusyWorld busy(*context.spline);
    context.drain();
    state.counters["bodies"] = busy.world().GetBodyCount();
    for (auto _ : state) busy.step();
    state.counters["contacts"] = busy.world().GetContactCount();
    state.SetLabel("the hand-built world: " + benchrun::countsOf(busy.world()).text() + "; bare steps");
}
BENCHMARK(BM_BareStepOfABusyWorld);

void BM_SmoothingOverBareStep(benchmark::State& state) {
    Context context;
    BusyWorld busy(*context.spline);
    StrokeRebuild rebuild(busy.finalRamp(), *context.spline);
    context.drain();
    double smoothing = 0;
    double chain = 0;
    double firstStep = 0;
    double bareStep = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        PointArray* curve = rebuild.smooth();
        const auto t1 = Clock::now();
        rebuild.rebuild(*curve);
        context.drain();
        const auto t2 = Clock::now();
        busy.step();
        const auto t3 = Clock::now();
        busy.step();
        const auto t4 = Clock::now();
        smoothing += micros(t0, t1);
        chain += micros(t1, t2);
        firstStep += micros(t2, t3);
        bareStep += micros(t3, t4);
    }
    const double n = static_cast<double>(state.iterations());
    const double pairing = firstStep - bareStep;
    state.counters["vertices"] =
        static_cast<const b2ChainShape*>(busy.finalRamp()->GetFixtureList()->GetShape())->m_count;
    state.counters["smooth_us"] = smoothing / n;
    state.counters["chain_us"] = chain / n;
    state.counters["pairing_us"] = pairing / n;
    state.counters["step_us"] = bareStep / n;
    state.counters["ratio"] = bareStep > 0 ? (smoothing + chain + pairing) / bareStep : 0;
    state.counters["ratio_no_pairing"] = bareStep > 0 ? (smoothing + chain) / bareStep : 0;
    state.counters["ratio_smooth_only"] = bareStep > 0 ? smoothing / bareStep : 0;
    state.SetLabel("the hand-built world: " + benchrun::countsOf(busy.world()).text() +
                   "; reference a bare step of it");
}
BENCHMARK(BM_SmoothingOverBareStep);

void BM_StrokeEndInARun(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench_stroke_end_" + std::to_string(::getpid()));
    const benchrun::KeptRun kept = benchrun::loadKeptRun();
    const std::uint64_t busiest = benchrun::measuredFrame(kept, dir);
    const std::vector<engine::Vec2> stroke = fingerStroke();
    const std::size_t moves =
        CMGameLayer::kMaxStrokePoints - 1;  // the most a stroke keeps before its lift-off
    double piece = 0;
    double lift = 0;
    double firstFrame = 0;
    double laterFrame = 0;
    double worldStep = 0;
    double liftedStep = 0;
    double firstStep = 0;
    double firstPairing = 0;
    double firstCollide = 0;
    int finished = 0;
    benchrun::WorldCounts world;
    benchrun::WorldCounts lifted;
    for (auto _ : state) {
        auto run = std::make_unique<harness::Harness>(benchrun::playOptions(kept, busiest, dir));
        run->run();
        engine::Stage& stage = engine::Stage::current();
        CMGameLayer* layer = harness::runningGameLayer(stage.getRunningScene());
        b2World* played = benchrun::runningWorld();
        if (played == nullptr) continue;
        world = benchrun::countsOf(*played);
        std::unique_ptr<b2World> bare = benchrun::pairedCopy(*played);
        auto b0 = Clock::now();
        bare->Step(kFrame, CMCameraLayer::kVelocityIterations, CMCameraLayer::kPositionIterations);
        worldStep += micros(b0, Clock::now());

        // The autoplayer's finger, if down, is held still until the game ends its stroke by itself;
        // then this finger draws, its moves a frame apart as a finger's come.
        for (int i = 0; i < kFramesToLetGo && layer != nullptr && layer->runState().activeTouch >= 0; ++i) {
            stage.runFrame();
        }
        auto& touches = engine::TouchDispatcher::current();
        touches.touchBegan(kFinger, stroke[0]);
        if (layer == nullptr || layer->runState().activeTouch != kFinger) continue;  // the run refused it
        for (std::size_t i = 0; i + 1 < moves; ++i) {
            touches.touchMoved(kFinger, stroke[i]);
            stage.runFrame();
        }
        const auto m0 = Clock::now();
        touches.touchMoved(kFinger, stroke[moves - 1]);
        const auto m1 = Clock::now();
        stage.runFrame();

        const auto t0 = Clock::now();
        touches.touchEnded(kFinger, stroke[moves]);
        const auto t1 = Clock::now();
        stage.runFrame();
        const auto t2 = Clock::now();
        if (layer == nullptr || harness::runningGameLayer(stage.getRunningScene()) != layer ||
            !layer->runState().strokeDone) {
            continue;  // the run ended or refused the stroke: nothing of a stroke's end to count
        }
        const b2Profile& profile = played->GetProfile();
        firstStep += 1000.0 * profile.step;
        firstPairing += 1000.0 * (profile.step - profile.collide - profile.solve - profile.solveTOI);
        firstCollide += 1000.0 * profile.collide;
        stage.runFrame();
        const auto t3 = Clock::now();

        // The world as the lift-off left it: the ramp built while moving gone, the final one there.
        bare = benchrun::pairedCopy(*played);
        lifted = benchrun::countsOf(*bare);
        b0 = Clock::now();
        bare->Step(kFrame, CMCameraLayer::kVelocityIterations, CMCameraLayer::kPositionIterations);
        liftedStep += micros(b0, Clock::now());
        piece += micros(m0, m1);
        lift += micros(t0, t1);
        firstFrame += micros(t1, t2);
        laterFrame += micros(t2, t3);
        state.SetIterationTime(1e-6 * (micros(t0, t1) + micros(t1, t2)));
        ++finished;
        bare.reset();
        run.reset();
    }
    std::filesystem::remove_all(dir);
    const double n = finished > 0 ? static_cast<double>(finished) : 1.0;
    state.counters["piece_us"] = piece / n;
    state.counters["lift_us"] = lift / n;
    state.counters["first_frame_us"] = firstFrame / n;
    state.counters["later_frame_us"] = laterFrame / n;
    state.counters["first_step_us"] = firstStep / n;
    state.counters["first_pairing_us"] = firstPairing / n;
    state.counters["first_collide_us"] = firstCollide / n;
    state.counters["world_step_us"] = worldStep / n;
    state.counters["lifted_step_us"] = liftedStep / n;
    state.counters["ratio"] = worldStep > 0 ? (lift + firstFrame - laterFrame) / worldStep : 0;
    state.counters["strokes_finished"] = finished;
    state.SetLabel("world " + benchrun::describe(kept, busiest, world) +
                   "; reference its bare copy; after the lift-off: " + lifted.text());
}
BENCHMARK(BM_StrokeEndInARun)->Iterations(20)->UseManualTime();

}  // namespace
