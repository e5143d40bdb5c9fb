// Resident memory of long autoplayed runs: the peak resident size of a headless run of 36,000
// frames (ten minutes of play) and of one of 360,000 (100 minutes), each with its report written,
// in a process of its own so neither inherits the other's heap. The runs are what
// `tumblix --headless --autoplay --scene game:1 --report FILE` does: the desktop host says the
// network is up, and each game over saves its best at the embedded server. What a run keeps for its whole
// length (the report's events, the arrays of every stroke, finished effects) shows as the growth
// from the first to the second. It measures; it asserts nothing.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "autoplayed_run.hpp"
#include "harness.hpp"

namespace {

/// The peak resident size in MB of a run of `frames` in a child process; negative when it failed.
double peakResidentMegabytes(const std::filesystem::path& dir, std::uint64_t frames) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        harness::Options options = benchplay::autoplayedRun(dir, 9, frames);
        options.hostFile.clear();  // the desktop host's own answers: the network up
        options.reportFile = (dir / "report.json").string();
        const int status = harness::Harness(options).run();
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void BM_PeakResidentMemoryOfLongRuns(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench_gameplay_memory_" + std::to_string(::getpid()));
    double tenMinutes = 0;
    double hundredMinutes = 0;
    for (auto _ : state) {
        tenMinutes = peakResidentMegabytes(dir, 36'000);
        hundredMinutes = peakResidentMegabytes(dir, 360'000);
    }
    std::filesystem::remove_all(dir);
    state.counters["peak_rss_mb_36000_frames"] = tenMinutes;
    state.counters["peak_rss_mb_360000_frames"] = hundredMinutes;
    state.counters["growth_mb"] = hundredMinutes - tenMinutes;
}
BENCHMARK(BM_PeakResidentMemoryOfLongRuns)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
