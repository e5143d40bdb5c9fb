// Headless throughput of an autoplayed run with no raster: ten minutes of game time (36,000
// frames of 1/60 s) played by the autoplayer through the harness, as `tumblix --headless
// --autoplay` does, the network reported down so no run end waits on a server. The counter
// sim_seconds_per_wall_second is how many times faster than real time the run goes (start-up of the
// engine and the embedded server included); sim_seconds_per_cpu_second the same against the
// process's processor time; sim_seconds_per_wall_second_of_play leaves out the start-up, timed
// apart with a one-frame run (start_up_seconds). It measures; it asserts nothing.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "autoplayed_run.hpp"
#include "engine/core/log.hpp"
#include "harness.hpp"
#include "harness_options.hpp"

namespace {

constexpr std::uint64_t kFrames = 36'000;

void BM_AutoplayedRunWithoutRaster(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench_gameplay_autoplay_" + std::to_string(::getpid()));
    double wall = 0;
    double cpu = 0;
    int runs = 0;
    for (auto _ : state) {
        harness::Harness run(benchplay::autoplayedRun(dir, 9 + static_cast<std::uint64_t>(runs), kFrames));
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        run.run();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        ++runs;
    }
    // The same start-up with a single frame: what the engine, the pack and the embedded server
    // cost before play begins.
    const auto start = std::chrono::steady_clock::now();
    harness::Harness(benchplay::autoplayedRun(dir, 9, 1)).run();
    const double startUp = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(dir);
    state.counters["start_up_seconds"] = startUp;
    state.counters["sim_seconds_per_wall_second_of_play"] =
        static_cast<double>(kFrames) / 60.0 * runs / std::max(1e-9, wall - startUp * runs);
    const double simulated = static_cast<double>(kFrames) / 60.0 * runs;
    state.counters["sim_seconds_per_wall_second"] = simulated / wall;
    state.counters["wall_seconds_per_run"] = wall / runs;
    // The process's processor time (every thread): the figure a loaded machine does not blur.
    state.counters["sim_seconds_per_cpu_second"] = simulated / cpu;
}
BENCHMARK(BM_AutoplayedRunWithoutRaster)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
