/*
 * Builds a numbered plan of test runs and checks them one at a time. checkReplay lets the
 * autoplaying player play a plan headless while the run is recorded, plays the recording back in a
 * second harness and compares the two JSON reports. The second harness gets nothing of the plan
 * but the replay file, so scene, seed and interruptions have to come out of the recording.
 */
#include "replay_agreement.hpp"

#include <fstream>
#include <optional>
#include <sstream>

#include "engine/core/value.hpp"
#include "harness.hpp"
#include "harness_options.hpp"

namespace harness {
namespace {

// Every ball in single play, then the three race types.
constexpr int kBalls = 10;
constexpr int kRaceTypes[] = {11, 12, 13};
// 13 kinds: indices 0 to 9 are the balls in single play, 10 to 12 the race types.
constexpr std::size_t kKinds = kBalls + std::size(kRaceTypes);

// Both runs start at the same clock, so the start time is no source of differences.
constexpr double kNow = 1'700'000'000.0;
constexpr const char* kInterruptions = R"([{"frame": 300, "type": "tap", "tag": 2, "under": [1001]},
    {"frame": 900, "type": "background"}, {"frame": 960, "type": "foreground"}])";

// A file that cannot be opened leaves the text empty, and the parser decides what comes of it.
std::optional<engine::Value> reportAt(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return engine::Value::parseJson(text.str());
}

// The other events keep their order, so comparing the texts also compares the order.
std::string eventsBesidesTaps(const engine::Value& report) {
    engine::Value kept = engine::Value::array();
    for (const auto& event : report["events"].items()) {
        if (event["type"].asString() != "tap") kept.push(event);
    }
    return kept.toJson();
}

Options quietHeadless(const std::filesystem::path& dir, const std::string& name) {
    // Preferences or saves left by an earlier run would change how this one starts.
    std::filesystem::remove_all(dir / name);
    Options options;
    options.headless = true;
    options.now = kNow;
    options.dataDir = (dir / name).string();
    options.reportFile = (dir / (name + ".json")).string();
    options.logLevel = engine::LogLevel::error;
    return options;
}

}  // namespace

// Plan 3 is game:4 with seed 1, interrupted. Plan 23 is kind 10 of round 1: seed 2, interrupted,
// race:2:11. As 4 and 13 share no factor, the interruptions reach every kind in turn.
std::vector<RunPlan> replayPlans(std::size_t first, std::size_t count) {
    std::vector<RunPlan> plans;
    for (std::size_t i = first; i < first + count; ++i) {
        const std::size_t kind = i % kKinds;
        const std::size_t round = i / kKinds;
        RunPlan plan;
        plan.seed = 1 + round;
        plan.interrupted = i % 4 == 3;
        if (kind < kBalls) {
            plan.scene = "game:" + std::to_string(kind + 1);
        } else {
            // Adding the round moves each race type on by one ball a round, through all ten in ten
            // rounds.
            const int ball = static_cast<int>(1 + (round + kind) % kBalls);
            plan.scene = "race:" + std::to_string(ball) + ":" + std::to_string(kRaceTypes[kind - kBalls]);
        }
        plans.push_back(plan);
    }
    return plans;
}

std::string nameOf(const RunPlan& plan) {
    return plan.scene + " seed " + std::to_string(plan.seed) + (plan.interrupted ? " paused" : "");
}

ReplayCheck checkReplay(const RunPlan& plan, const std::filesystem::path& dir, std::uint64_t frames) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path replay = dir / "run.tvrp";
    // Without this a replay from an earlier call could be played in place of the new one.
    std::filesystem::remove(replay);

    Options record = quietHeadless(dir, "recorded");
    record.autoplay = true;
    record.scene = plan.scene;
    record.frames = frames;
    record.seed = plan.seed;
    record.recordFile = replay.string();
    if (plan.interrupted) {
        // The temporary stream closes at the end of the statement, so the script is complete
        // before the harness reads it.
        std::ofstream(dir / "input.json") << kInterruptions;
        record.inputFile = (dir / "input.json").string();
    }
    // The harness is a temporary too: it is destroyed before the playback's is made.
    if (Harness(record).run() != 0) return {false, "the recording failed"};

    Options play = quietHeadless(dir, "played");
    play.replayFile = replay.string();
    if (Harness(play).run() != 0) return {false, "the playback did not check out"};

    const auto before = reportAt(dir / "recorded.json");
    const auto after = reportAt(dir / "played.json");
    if (!before || !after) return {false, "a report is missing"};
    if ((*before)["frames"].asInt() != (*after)["frames"].asInt()) return {false, "the frames differ"};
    if ((*before)["game"].toJson() != (*after)["game"].toJson()) return {false, "the game sections differ"};
    if (eventsBesidesTaps(*before) != eventsBesidesTaps(*after)) return {false, "the events differ"};
    return {true, {}};
}

}  // namespace harness
