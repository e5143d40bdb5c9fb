// One frame of the game in the busiest world of a real autoplayed run, against one bare Box2D step
// of the same world. The run (bench/data/busiest_world.json) is played headless by the autoplayer
// up to the frame after which its world held the most contacts in its first minute; the next
// frames are then timed as the harness runs them (the autoplayer's touches, the tick with its
// physics step, contacts and removals, the camera, the HUD, timers and actions; no raster).
//
// The reference is a bare copy of that world (the same bodies and fixtures, no listener, no game),
// made from the world the busiest frame left and stepped once untimed so that it holds the same
// contacts, then stepped beside each timed frame of the game.
//
// Counters: frame_us (one stage frame), game_step_us (Box2D's own time for the game world's step
// inside that frame), bare_step_us (b2World::Step on the copy), ratio = frame_us / bare_step_us.
// The label names the world stepped and its reference. It measures; it asserts nothing.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "busiest_run.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kTimedFrames = 10;  // frames timed after the busiest one, per run

void BM_BusiestFrameAgainstBareStep(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench_gameplay_frame_" + std::to_string(::getpid()));
    const benchrun::KeptRun kept = benchrun::loadKeptRun();
    const std::uint64_t busiest = benchrun::measuredFrame(kept, dir);
    double frameSeconds = 0;
    double gameStepMillis = 0;
    double stepSeconds = 0;
    std::int64_t frames = 0;
    benchrun::WorldCounts world;
    benchrun::WorldCounts reference;
    for (auto _ : state) {
        harness::Harness run(benchrun::playOptions(kept, busiest + kTimedFrames, dir));
        std::unique_ptr<b2World> bare;
        Clock::time_point start;
        double runSeconds = 0;
        run.watchFrames([&](std::uint64_t) { start = Clock::now(); },
                        [&](std::uint64_t frame) {
                            const auto end = Clock::now();
                            b2World* played = benchrun::runningWorld();
                            if (frame < busiest || played == nullptr) return;
                            if (frame == busiest) {
                                world = benchrun::countsOf(*played);
                                bare = benchrun::pairedCopy(*played);
                                reference = benchrun::countsOf(*bare);
                                return;
                            }
                            if (!bare) return;
                            runSeconds += std::chrono::duration<double>(end - start).count();
                            gameStepMillis += played->GetProfile().step;
                            const auto s0 = Clock::now();
                            bare->Step(engine::Stage::kFrameInterval, CMCameraLayer::kVelocityIterations,
                                       CMCameraLayer::kPositionIterations);
                            stepSeconds += std::chrono::duration<double>(Clock::now() - s0).count();
                            ++frames;
                        });
        run.run();
        frameSeconds += runSeconds;
        state.SetIterationTime(runSeconds / static_cast<double>(kTimedFrames));
    }
    std::filesystem::remove_all(dir);
    const double n = static_cast<double>(frames > 0 ? frames : 1);
    state.counters["frame_us"] = 1e6 * frameSeconds / n;
    state.counters["game_step_us"] = 1e3 * gameStepMillis / n;
    state.counters["bare_step_us"] = 1e6 * stepSeconds / n;
    state.counters["ratio"] = stepSeconds > 0 ? frameSeconds / stepSeconds : 0;
    state.counters["frames"] = static_cast<double>(frames);
    state.SetLabel("world " + benchrun::describe(kept, busiest, world) +
                   "; reference its bare copy: " + reference.text());
}
BENCHMARK(BM_BusiestFrameAgainstBareStep)->Iterations(60)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
