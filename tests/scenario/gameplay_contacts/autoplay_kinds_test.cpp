// Ten minutes of autoplayed game time through the harness, headless and strict: what the report's
// events show of the hazards a player meets and the packs it takes. Single play draws its kinds by
// score (wind, boomerang and asteroids only past 250, 370 and 510), so only a run that gets past
// 510 meets them all; the life pack comes only in runs where "GenerateLife" is divisible by 3 (the
// third and fourth of a fresh store) once the score is past 100 to 280. A race draws every hazard
// kind from score 11 on.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/value.hpp"
#include "gameplay/CMUserData.h"
#include "run_process.hpp"

namespace {

using testsupport::readFile;
using testsupport::runProcess;
using testsupport::TempDir;

constexpr const char* kTenMinutes = "36000";

struct Counts {
    std::map<int, int> hazards;  // born, by kind
    std::map<int, int> packs;    // taken, by kind
    std::map<std::string, int> deaths;
    std::string report;
};

Counts autoplay(const std::string& scene, const std::string& seed) {
    TempDir dir;
    const auto result = runProcess(
        TUMBLIX_APP,
        {"--headless", "--autoplay", "--scene", scene, "--frames", kTenMinutes, "--seed", seed, "--now",
         "1700000000", "--data-dir", dir.file("data"), "--report", dir.file("report.json")},
        dir.path(), {{"TUMBLIX_STRICT", "1"}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    Counts counts;
    counts.report = readFile(dir.file("report.json"));
    const auto report = engine::Value::parseJson(counts.report);
    if (!report) {
        ADD_FAILURE() << "no report";
        return counts;
    }
    for (const engine::Value& event : (*report)["events"].items()) {
        const std::string type = event["type"].asString();
        if (type == "hazard") counts.hazards[static_cast<int>(event["kind"].asInt())] += 1;
        if (type == "pack") counts.packs[static_cast<int>(event["kind"].asInt())] += 1;
        if (type == "death") counts.deaths[event["cause"].asString()] += 1;
    }
    return counts;
}

TEST(AutoplayKinds, ARaceMeetsEveryHazardKindAndReplaysByteForByte) {
    const Counts race = autoplay("race:1:13", "3");
    for (int kind :
         {BodyKind::kBomb, BodyKind::kRocket, BodyKind::kWind, BodyKind::kBoomerang, BodyKind::kAsteroid}) {
        EXPECT_GT(race.hazards.count(kind), 0u) << "kind " << kind;
    }
    EXPECT_FALSE(race.deaths.empty());
    EXPECT_EQ(autoplay("race:1:13", "3").report, race.report);
}

TEST(AutoplayKinds, SinglePlayMeetsBombsAndRocketsAndNamesEveryDeath) {
    const Counts single = autoplay("game:1", "1");
    EXPECT_GT(single.hazards.count(BodyKind::kBomb), 0u);
    EXPECT_GT(single.hazards.count(BodyKind::kRocket), 0u);
    EXPECT_FALSE(single.deaths.empty());
    for (const auto& [cause, count] : single.deaths) {
        EXPECT_TRUE(cause == "spikes" || cause == "bomb" || cause == "rocket" || cause == "asteroid" ||
                    cause == "boomerang" || cause == "health")
            << cause;
    }
}

// Seeds whose ten minutes of single play pass score 510 in one run and take a life pack in another.
class SinglePlayKinds : public ::testing::TestWithParam<const char*> {};

TEST_P(SinglePlayKinds, MeetEveryHazardKindAndTakeEveryPackKindAndReplayByteForByte) {
    const Counts single = autoplay("game:1", GetParam());
    for (int kind :
         {BodyKind::kBomb, BodyKind::kRocket, BodyKind::kWind, BodyKind::kBoomerang, BodyKind::kAsteroid}) {
        EXPECT_GT(single.hazards.count(kind), 0u) << "hazard kind " << kind;
    }
    for (int kind : {BodyKind::kHealthPack, BodyKind::kLifePack, BodyKind::kShieldPack}) {
        EXPECT_GT(single.packs.count(kind), 0u) << "pack kind " << kind;
    }
    EXPECT_EQ(autoplay("game:1", GetParam()).report, single.report);
}

INSTANTIATE_TEST_SUITE_P(TenMinutes, SinglePlayKinds, ::testing::Values("4", "7"));

}  // namespace
