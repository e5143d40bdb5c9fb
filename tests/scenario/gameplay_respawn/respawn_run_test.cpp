// Short races through the game binary, played by the autoplayer, that lose balls on the way: each
// respawned ball races on, and every race reaches its finish line.

#include "game_run.hpp"

namespace game_run {
namespace {

using testsupport::eventsOf;
using testsupport::firstFrameOf;

class RespawnRun : public RunTest {};

TEST_F(RespawnRun, AutoplayedShortRacesThatLoseTheirBallStillReachTheFinish) {
    // Seed 3 loses its ball to a boomerang at a score of 38, where the race used to stop for good:
    // the ball fell through to the spikes again and again. Seed 15 loses it three times.
    std::size_t respawns = 0;
    for (int s : {1, 3, 15}) {
        SCOPED_TRACE(testing::Message() << "seed " << s);
        seed = s;
        std::filesystem::remove_all(dataDir());
        const auto result = tumblix({"--scene", "race:1:11", "--autoplay", "--host", host("true")}, 9000);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const engine::Value run = report();
        const long long over = firstFrameOf(run, "host-out", "showBannerAd");
        // In a race only the finish line ends the run with its game over.
        ASSERT_GT(over, 0) << "the race reaches its finish line";
        respawns += eventsOf(run, "death").size();
        EXPECT_EQ(run["prefs"]["keyForNumberOfLivesUsed"].asInt(10), 10) << "a race costs no life";
    }
    EXPECT_GT(respawns, 0u) << "these races lose a ball somewhere";
}

}  // namespace
}  // namespace game_run
