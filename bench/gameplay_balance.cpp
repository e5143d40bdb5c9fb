// The balance of play: the autoplayer plays three minutes of game time on each of many seeds, and
// this prints what its runs scored when they ended — median, quartiles and range — how often the
// first run of a seed reached the second level, and what the ball died of. It measures; it asserts
// nothing. TUMBLIX_BALANCE_SEEDS sets the number of seeds (default 40).
//
//   bench_gameplay_balance
//   TUMBLIX_BALANCE_SEEDS=200 bench_gameplay_balance

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "autoplayed_run.hpp"
#include "engine/core/log.hpp"
#include "engine/core/value.hpp"
#include "harness.hpp"
#include "harness_options.hpp"

namespace {

constexpr std::uint64_t kFramesPerSeed = 10'800;

int seedCount() {
    const char* text = std::getenv("TUMBLIX_BALANCE_SEEDS");
    const int count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : 40;
}

struct Tally {
    std::vector<long long> scores;        // the score of every run at its end
    std::vector<long long> stillPlaying;  // the score of a run still going when the time was up
    std::map<std::string, int> causes;
    int seeds = 0;
    int firstRunsAtLevelTwo = 0;
};

void addSeed(const engine::Value& report, Tally& tally) {
    long long firstDeath = -1;
    long long firstLevel = -1;
    for (const auto& event : report["events"].items()) {
        const std::string type = event["type"].asString();
        if (type == "death") {
            tally.scores.push_back(event["score"].asInt());
            ++tally.causes[event["cause"].asString()];
            if (firstDeath < 0) firstDeath = event["frame"].asInt();
        } else if (type == "level" && firstLevel < 0) {
            firstLevel = event["frame"].asInt();
        }
    }
    ++tally.seeds;
    const engine::Value& game = report["game"];
    if (game.isObject() && !game["frozen"].asBool()) tally.stillPlaying.push_back(game["score"].asInt());
    if (firstLevel >= 0 && (firstDeath < 0 || firstLevel < firstDeath)) ++tally.firstRunsAtLevelTwo;
}

long long percentile(std::vector<long long> sorted, double p) {
    if (sorted.empty()) return 0;
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

void BM_AutoplayedScoresOverSeeds(benchmark::State& state) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench_gameplay_balance_" + std::to_string(::getpid()));
    Tally tally;
    for (auto _ : state) {
        for (int seed = 1; seed <= seedCount(); ++seed) {
            harness::Options options =
                benchplay::autoplayedRun(dir, static_cast<std::uint64_t>(seed), kFramesPerSeed);
            options.reportFile = (dir / "report.json").string();
            harness::Harness(options).run();
            std::ifstream in(dir / "report.json");
            std::stringstream text;
            text << in.rdbuf();
            if (auto report = engine::Value::parseJson(text.str())) addSeed(*report, tally);
        }
    }
    std::filesystem::remove_all(dir);

    std::vector<long long> sorted = tally.scores;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\nautoplayed runs: %zu over %d seeds (%.0f s of play each)\n", sorted.size(), tally.seeds,
                static_cast<double>(kFramesPerSeed) / 60.0);
    std::printf("score at the end of a run: median %lld, quartiles %lld..%lld, range %lld..%lld\n",
                percentile(sorted, 0.5), percentile(sorted, 0.25), percentile(sorted, 0.75),
                sorted.empty() ? 0 : sorted.front(), sorted.empty() ? 0 : sorted.back());
    std::vector<long long> going = tally.stillPlaying;
    std::sort(going.begin(), going.end());
    std::printf("runs still going when the time was up: %zu, median score %lld\n", going.size(),
                percentile(going, 0.5));
    std::printf("first runs reaching level 2: %d of %d\n", tally.firstRunsAtLevelTwo, tally.seeds);
    std::printf("causes of death:");
    for (const auto& [cause, count] : tally.causes) std::printf(" %s %d", cause.c_str(), count);
    std::printf("\n\n");
    state.counters["median_score"] = static_cast<double>(percentile(sorted, 0.5));
    state.counters["level2_first_runs"] =
        tally.seeds > 0 ? static_cast<double>(tally.firstRunsAtLevelTwo) / tally.seeds : 0;
}
BENCHMARK(BM_AutoplayedScoresOverSeeds)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
