// One frame of game logic in the busiest world the game makes, against one bare Box2D step of a
// world holding the same bodies and shapes. The busiest world: the hazard table full (an asteroid
// group, a bomb, a rocket, a boomerang), a pack, the ball, the spikes, and a ramp in the middle of a
// 65-point stroke (one two-sided chain per smoothed piece). No raster: the stage has no renderer.
//
// Counters: frame_us (one stage frame: the tick, actions, timers), bare_step_us (b2World::Step on
// the copy), ratio = frame_us / bare_step_us. It measures; it asserts nothing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "busiest_run.hpp"

namespace {

using benchrun::busiestRun;
using benchrun::Context;
using Clock = std::chrono::steady_clock;

constexpr int kFramesPerWorld = 120;  // the world is built again after this many frames

void BM_GameFrameAgainstBareStep(benchmark::State& state) {
    Context context;
    double frameSeconds = 0;
    double stepSeconds = 0;
    std::int64_t frames = 0;
    int bodies = 0;
    int fixtures = 0;
    CMGameLayer* layer = nullptr;
    std::unique_ptr<b2World> bare;
    for (auto _ : state) {
        if (frames % kFramesPerWorld == 0) {
            state.PauseTiming();
            layer = busiestRun(context);
            bare = benchrun::bareCopy(*layer->cameraLayer()->getWorld());
            bodies = layer->cameraLayer()->getWorld()->GetBodyCount();
            fixtures = 0;
            for (b2Body* b = bare->GetBodyList(); b != nullptr; b = b->GetNext()) {
                for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) ++fixtures;
            }
            state.ResumeTiming();
        }
        const auto t0 = Clock::now();
        context.stage().runFrame();
        const auto t1 = Clock::now();
        bare->Step(engine::Stage::kFrameInterval, CMCameraLayer::kVelocityIterations,
                   CMCameraLayer::kPositionIterations);
        const auto t2 = Clock::now();
        frameSeconds += std::chrono::duration<double>(t1 - t0).count();
        stepSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
    }
    state.counters["frame_us"] = 1e6 * frameSeconds / static_cast<double>(frames);
    state.counters["bare_step_us"] = 1e6 * stepSeconds / static_cast<double>(frames);
    state.counters["ratio"] = frameSeconds / stepSeconds;
    state.counters["bodies"] = bodies;
    state.counters["fixtures"] = fixtures;
}
BENCHMARK(BM_GameFrameAgainstBareStep)->Iterations(2400)->Unit(benchmark::kMicrosecond);

}  // namespace
