// The balance of play: the autoplayer plays ten minutes of game time on each of many seeds, and
// this prints what its runs scored when they ended — median, quartiles and range — how often the
// first run of a seed reached the second level, what the ball died of, how many seeds had a run pass
// score 510 (where the last hazard kind joins the waves) and how many met every hazard and pack
// kind. It measures; it asserts nothing. TUMBLIX_BALANCE_SEEDS sets the number of seeds (default
// 40), TUMBLIX_BALANCE_SECONDS the game time per seed (default 600).
//
//   bench_gameplay_balance
//   TUMBLIX_BALANCE_SEEDS=200 TUMBLIX_BALANCE_SECONDS=180 bench_gameplay_balance

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "autoplayed_run.hpp"
#include "engine/core/log.hpp"
#include "engine/core/value.hpp"
#include "harness.hpp"
#include "harness_options.hpp"

namespace {

constexpr long long kAllKindsScore = 510;  // past it a wave may hold any hazard kind

int settingOr(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

int seedCount() {
    return settingOr("TUMBLIX_BALANCE_SEEDS", 40);
}

std::uint64_t framesPerSeed() {
    return static_cast<std::uint64_t>(settingOr("TUMBLIX_BALANCE_SECONDS", 600)) * 60;
}

struct Tally {
    std::vector<long long> scores;        // the score of every run at its end
    std::vector<long long> stillPlaying;  // the score of a run still going when the time was up
    std::map<std::string, int> causes;
    int seeds = 0;
    int firstRunsAtLevelTwo = 0;
    int seedsPastAllKindsScore = 0;
    int seedsMeetingEveryKind = 0;
};

// Hazard kinds 1003..1007 and pack kinds 0..2, as the report's events name them.
constexpr int kHazardKinds = 5;
constexpr int kPackKinds = 3;

void addSeed(const engine::Value& report, Tally& tally) {
    long long firstDeath = -1;
    long long firstLevel = -1;
    long long best = 0;
    std::set<long long> hazards;
    std::set<long long> packs;
    for (const auto& event : report["events"].items()) {
        const std::string type = event["type"].asString();
        if (type == "hazard") hazards.insert(event["kind"].asInt());
        if (type == "pack") packs.insert(event["kind"].asInt());
        if (type == "death") {
            best = std::max<long long>(best, event["score"].asInt());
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
    if (game.isObject()) best = std::max<long long>(best, game["score"].asInt());
    if (best > kAllKindsScore) ++tally.seedsPastAllKindsScore;
    if (hazards.size() == kHazardKinds && packs.size() == kPackKinds) ++tally.seedsMeetingEveryKind;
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
                benchplay::autoplayedRun(dir, static_cast<std::uint64_t>(seed), framesPerSeed());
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
                static_cast<double>(framesPerSeed()) / 60.0);
    std::printf("score at the end of a run: median %lld, quartiles %lld..%lld, range %lld..%lld\n",
                percentile(sorted, 0.5), percentile(sorted, 0.25), percentile(sorted, 0.75),
                sorted.empty() ? 0 : sorted.front(), sorted.empty() ? 0 : sorted.back());
    std::vector<long long> going = tally.stillPlaying;
    std::sort(going.begin(), going.end());
    std::printf("runs still going when the time was up: %zu, median score %lld\n", going.size(),
                percentile(going, 0.5));
    std::printf("first runs reaching level 2: %d of %d\n", tally.firstRunsAtLevelTwo, tally.seeds);
    std::printf("seeds with a run past score %lld: %d of %d; meeting every hazard and pack kind: %d of %d\n",
                kAllKindsScore, tally.seedsPastAllKindsScore, tally.seeds, tally.seedsMeetingEveryKind,
                tally.seeds);
    std::printf("causes of death:");
    for (const auto& [cause, count] : tally.causes) std::printf(" %s %d", cause.c_str(), count);
    std::printf("\n\n");
    state.counters["median_score"] = static_cast<double>(percentile(sorted, 0.5));
    state.counters["seeds_past_510"] = static_cast<double>(tally.seedsPastAllKindsScore);
    state.counters["level2_first_runs"] =
        tally.seeds > 0 ? static_cast<double>(tally.firstRunsAtLevelTwo) / tally.seeds : 0;
}
BENCHMARK(BM_AutoplayedScoresOverSeeds)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
