// Seeded autoplayed runs end exactly as written down in tests/data/determinism_runs.json, in every
// build CI makes (g++ Release, clang++ with the sanitizers): the same seed and input must give the
// same deaths on the same frames, the same levels and the same score, whatever the compiler, its
// optimisation or its instrumentation. A run that ends differently fails with the outcome it had,
// written as the data file writes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/value.hpp"
#include "harness_report.hpp"
#include "run_process.hpp"

namespace {

using testsupport::readFile;
using testsupport::readJson;
using testsupport::runProcess;
using testsupport::TempDir;

const char* const kDataFile = TUMBLIX_SOURCE_DIR "/tests/data/determinism_runs.json";

struct SeededRun {
    std::string name;
    std::string scene;
    long long seed = 0;
    long long frames = 0;
    engine::Value expect;
};

// Test names and failures show a run by its name.
void PrintTo(const SeededRun& run, std::ostream* out) {
    *out << run.name;
}

std::vector<SeededRun> seededRuns() {
    std::string error;
    const auto data = engine::Value::parseJson(readFile(kDataFile), &error);
    if (!data) {
        ADD_FAILURE() << kDataFile << ": " << error;
        return {};
    }
    std::vector<SeededRun> runs;
    for (const auto& run : (*data)["runs"].items()) {
        runs.push_back({run["name"].asString(), run["scene"].asString(), run["seed"].asInt(),
                        run["frames"].asInt(), run["expect"]});
    }
    return runs;
}

// What a seeded run is checked by: each death (frame, cause, score), each level reached (frame,
// level), each screen it went to (frame, name), and the run on stage at the end.
engine::Value outcomeOf(const engine::Value& report) {
    engine::Value::Array deaths, levels, scenes;
    for (const auto& e : testsupport::eventsOf(report, "death"))
        deaths.push_back(engine::Value::Array{e["frame"], e["cause"], e["score"]});
    for (const auto& e : testsupport::eventsOf(report, "level"))
        levels.push_back(engine::Value::Array{e["frame"], e["level"]});
    for (const auto& e : testsupport::eventsOf(report, "scene"))
        scenes.push_back(engine::Value::Array{e["frame"], e["name"]});
    engine::Value outcome = engine::Value::object();
    outcome.set("deaths", deaths);
    outcome.set("levels", levels);
    outcome.set("scenes", scenes);
    const engine::Value& game = report["game"];
    if (game.isObject()) {
        engine::Value end = engine::Value::object();
        for (const char* key : {"score", "level", "lives", "ball"}) end.set(key, game[key]);
        outcome.set("game", end);
    } else {
        outcome.set("game", nullptr);
    }
    return outcome;
}

class SeededRunTest : public ::testing::TestWithParam<SeededRun> {};

TEST_P(SeededRunTest, EndsAsWrittenDown) {
    const SeededRun& run = GetParam();
    TempDir dir;
    const auto result = runProcess(
        TUMBLIX_APP,
        {"--headless", "--autoplay", "--scene", run.scene, "--seed", std::to_string(run.seed), "--frames",
         std::to_string(run.frames), "--data-dir", dir.file("data"), "--report", dir.file("report.json")},
        dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const engine::Value report = readJson(dir.file("report.json"));
    ASSERT_EQ(report["frames"].asInt(), run.frames);
    const engine::Value outcome = outcomeOf(report);
    EXPECT_EQ(outcome.toJson(), run.expect.toJson()) << run.name << " ended otherwise; it had\n"
                                                     << "\"expect\": " << outcome.toJson();
}

std::string caseName(const ::testing::TestParamInfo<SeededRun>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Data, SeededRunTest, ::testing::ValuesIn(seededRuns()), caseName);

TEST(SeededRuns, TheDataFileCoversBallsAndRaceTypes) {
    // A check of the data itself: single play and each race type, more than one ball.
    const auto runs = seededRuns();
    std::vector<std::string> kinds;
    int single = 0;
    for (const auto& run : runs) {
        if (run.scene.rfind("game:", 0) == 0) ++single;
        if (run.scene.rfind("race:", 0) == 0) kinds.push_back(run.scene.substr(run.scene.rfind(':') + 1));
        EXPECT_TRUE(run.expect.isObject()) << run.name << " has no expected outcome";
    }
    EXPECT_GE(single, 3);
    for (const char* type : {"11", "12", "13"})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), type), kinds.end()) << "race type " << type;
}

}  // namespace
