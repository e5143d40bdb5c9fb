// A run's own random stream: installed when the run is built, seeded from who plays which run,
// ended when the run leaves the stage; and the run's events count tags from the run's first, so
// a run reports the same whatever the process played before it.

#include <cstdint>

#include "contact_world.hpp"
#include "gameplay/CMRampAndDeflectors.h"
#include "online/CMCurrentGameData.h"
#include "replay/ReplayRecorder.h"
#include "replay/RunRandom.h"

namespace {

using contacts::ContactWorld;

class RunStreamTest : public ContactWorld {
protected:
    void TearDown() override {
        ContactWorld::TearDown();
        CMUtility::gameType = 0;
        CMCurrentGameData::purgeShared();
    }

    /// The run leaves the stage for an empty scene.
    void leaveRun() {
        stage().replaceScene(engine::Scene::create());
        runFrames(1);
        game = nullptr;
        camera = nullptr;
    }

    /// The tag of the first ramp the current run reported made.
    long long firstReportedRampTag(std::size_t eventsBefore) {
        const auto ramps = journal().eventsOfType("ramp");
        for (std::size_t i = eventsBefore; i < ramps.size(); ++i) {
            if (ramps[i]["action"].asString() == "made") return ramps[i]["tag"].asInt();
        }
        ADD_FAILURE() << "no ramp made";
        return -1;
    }
};

TEST_F(RunStreamTest, EachRunDrawsFromAStreamSeededByWhoPlaysWhichRunUntilItLeaves) {
    User::shared()->setUserID(77);
    CMCurrentGameData::shared()->setcurrentGameId(812);
    CMUtility::raceType = kRaceMedium;
    const struct {
        const char* what;
        int gameType;
        std::int32_t raceType;
        bool gameIdIsTheRace;
    } cases[] = {{"single play", 0, 0, false}, {"a race", 1, kRaceMedium, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMUtility::gameType = c.gameType;
        startRun();
        const RunRandom* first = game->runRandom();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(RunRandom::active(), first) << "the run's stream is the one in force";
        EXPECT_EQ(first->fields().playerId, 77);
        EXPECT_EQ(first->fields().raceType, c.raceType);
        const std::int64_t firstGameId = first->fields().gameId;
        if (c.gameIdIsTheRace) {
            EXPECT_EQ(firstGameId, 812);
        }
        // The run's replay starts with the same fields.
        ASSERT_NE(game->recorder(), nullptr);
        const Replay::Header& header = game->recorder()->replay().header;
        EXPECT_EQ(header.playerId, 77);
        EXPECT_EQ(header.ball, 1);
        EXPECT_EQ(header.raceType, c.raceType);
        EXPECT_EQ(header.gameId, firstGameId);
        EXPECT_EQ(header.randomPart, first->fields().randomPart);
        EXPECT_EQ(header.seed, first->seed());

        // The next run: in a race the same game, in single play the next run's number; a new
        // random part either way, so the two runs play differently.
        const std::uint64_t firstSeed = first->seed();
        startRun();
        const RunRandom* second = game->runRandom();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(RunRandom::active(), second);
        EXPECT_EQ(second->fields().gameId, c.gameIdIsTheRace ? 812 : firstGameId + 1);
        EXPECT_NE(second->seed(), firstSeed);

        leaveRun();
        EXPECT_EQ(RunRandom::active(), nullptr) << "the game's helpers draw from the engine's source again";
    }
}

TEST_F(RunStreamTest, TheRandomPartComesFromTheEnginesSourceNotFromAnOlderRunsStream) {
    // An older run's stream still live, as when a new run is built before the old layer goes.
    RunRandom older(RunSeed{.playerId = 1, .gameId = 2, .raceType = 0, .randomPart = 3});
    const std::uint64_t olderState = older.stream().state();
    engine::Random engineSource = engine::Random::current();
    const std::uint64_t high = engineSource.nextU32();
    const std::uint64_t expected = high << 32 | engineSource.nextU32();

    startRun();
    ASSERT_NE(game->runRandom(), nullptr);
    EXPECT_EQ(game->runRandom()->fields().randomPart, expected);
    EXPECT_EQ(older.stream().state(), olderState) << "the older run's draws are untouched";
    leaveRun();
    EXPECT_EQ(RunRandom::active(), &older);
}

TEST_F(RunStreamTest, EventsCountRampTagsFromTheRunsFirst) {
    std::size_t before = journal().eventsOfType("ramp").size();
    startRun();
    EXPECT_EQ(firstReportedRampTag(before), 0);
    const int firstRunsTag = game->runState().firstRampTag;

    before = journal().eventsOfType("ramp").size();
    startRun();
    EXPECT_GT(game->runState().firstRampTag, firstRunsTag) << "the counter rose over the first run";
    EXPECT_EQ(firstReportedRampTag(before), 0) << "and the second run reports as the first did";
    EXPECT_EQ(game->runState().firstRampTag, CMRampAndDeflectors::upcomingRampTag() - 1)
        << "the run's first ramp took the tag it was counted from";
}

}  // namespace
