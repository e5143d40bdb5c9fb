// A run played through the game binary leaves its replay on the shelf in the data folder: the
// header of what it began with, what it received at the run's frames (the taps, the pause and
// the resume, each touch with its point as sent), and how it ended.

#include <algorithm>
#include <fstream>
#include <iterator>

#include "game_run.hpp"
#include "replay/ReplayCodec.h"
#include "replay/ReplayShelf.h"
#include "replay/RunSeed.h"

namespace game_run {
namespace {

using testsupport::eventsOf;
using testsupport::firstFrameOf;
using Kind = Replay::EventKind;

class ReplayRecord : public RunTest {
protected:
    /// The replays on the shelf, oldest first.
    std::vector<Replay> shelved() const {
        const std::string folder = dataDir() + "/replays";
        std::vector<Replay> replays;
        for (const std::string& name : ReplayShelf(folder).names()) {
            std::ifstream in(folder + "/" + name, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                  std::istreambuf_iterator<char>());
            std::string error;
            auto replay = ReplayCodec::decode(bytes, &error);
            EXPECT_TRUE(replay) << name << ": " << error;
            if (replay) replays.push_back(*replay);
        }
        return replays;
    }
};

TEST_F(ReplayRecord, ASinglePlayRunKeepsItsStartItsInputAndItsEnd) {
    // Begin, pause at 15, Continue at 60 (the run goes on three seconds later), then a stroke at
    // frame 300 with points off the whole-number grid that spends the whole bar.
    std::string stroke = R"({"frame": 300, "type": "began", "id": 1, "x": 600.25, "y": 100.5})";
    for (int i = 1; i <= 59; ++i) {
        stroke += R"(, {"frame": )" + std::to_string(300 + i) + R"(, "type": "moved", "id": 1, "x": )" +
                  (i % 2 != 0 ? "1100.25" : "600.25") + R"(, "y": )" + std::to_string(100 + 3 * i) + ".5}";
    }
    stroke += R"(, {"frame": 360, "type": "ended", "id": 1, "x": 600.25, "y": 277.5})";
    const std::string events =
        std::string(kTapToBegin) + "," + pauseAt(15) + "," + tapAt(60, 10) + "," + stroke;
    const auto result =
        tumblix({"--scene", "game:1", "--input", script(events), "--host", host("true")}, 700);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const engine::Value run = report();
    const auto deaths = eventsOf(run, "death");
    ASSERT_EQ(deaths.size(), 1u);
    const long long gameOver = firstFrameOf(run, "host-out", "showBannerAd");
    ASSERT_GT(gameOver, 300);

    const auto replays = shelved();
    ASSERT_EQ(replays.size(), 1u) << "one run ended";
    const Replay& replay = replays.front();
    EXPECT_EQ(replay.header.ball, 1);
    EXPECT_EQ(replay.header.raceType, Replay::kSinglePlay);
    EXPECT_EQ(replay.header.livesAtStart, 10);
    EXPECT_EQ(replay.header.generateLife, 3) << "the stored count before the run counts it down";
    EXPECT_EQ(replay.header.bestScoreAtStart, 0);
    EXPECT_EQ(replay.header.unlockedBalls, 3u) << "balls 1 and 2, open from the start";
    EXPECT_GT(replay.header.visibleWidth, 0.0f);
    EXPECT_NE(replay.header.levelDataHash, 0u);
    EXPECT_EQ(replay.header.seed, (RunSeed{.playerId = replay.header.playerId,
                                           .gameId = replay.header.gameId,
                                           .raceType = replay.header.raceType,
                                           .randomPart = replay.header.randomPart}
                                       .value()));

    // The presses, in order, at the frames the script gave them (less the run's first frame).
    std::vector<Replay::Event> presses;
    std::vector<Replay::Event> stroke1;
    for (const auto& e : replay.events) {
        if (!Replay::Event::isTouch(e.kind)) presses.push_back(e);
        if (Replay::Event::isTouch(e.kind) && e.id == 1) stroke1.push_back(e);
    }
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].kind, Kind::tap) << "the start screen";
    EXPECT_EQ(presses[1].kind, Kind::pause);
    EXPECT_EQ(presses[2].kind, Kind::resume);
    EXPECT_EQ(presses[1].frame - presses[0].frame, 15u - 6u) << "the start screen takes its tap as it ends";
    EXPECT_EQ(presses[2].frame - presses[1].frame, 60u - 15u);

    // The stroke as sent, point for point; the game took only the part before the bar emptied,
    // but received it all.
    ASSERT_EQ(stroke1.size(), 61u);
    EXPECT_EQ(stroke1.front().kind, Kind::touchBegan);
    EXPECT_EQ(stroke1.front().x, 600.25f);
    // The script's y runs down the 640-point frame, the game's up.
    EXPECT_EQ(stroke1.front().y, 640.0f - 100.5f);
    EXPECT_EQ(stroke1[1].x, 1100.25f);
    EXPECT_EQ(stroke1[1].y, 640.0f - 103.5f);
    EXPECT_EQ(stroke1.back().kind, Kind::touchEnded);
    EXPECT_EQ(stroke1.back().frame - stroke1.front().frame, 60u);
    EXPECT_EQ(stroke1.front().frame - presses[0].frame, 300u - 6u);

    EXPECT_EQ(replay.outcome.end, Replay::End::health);
    EXPECT_EQ(replay.outcome.score, deaths.front()["score"].asInt());
    EXPECT_EQ(replay.outcome.frames - stroke1.front().frame, static_cast<std::uint32_t>(gameOver - 300))
        << "the run ends with its game over";
}

TEST_F(ReplayRecord, ARunLeftThroughThePauseMenuEndsAsQuit) {
    // Quit is tag 20 on the pause menu.
    const std::string events = std::string(kTapToBegin) + "," + pauseAt(15) + "," + tapAt(60, 20);
    ASSERT_EQ(tumblix({"--scene", "game:1", "--input", script(events), "--host", host("true")}, 120).exitCode,
              0);
    auto replays = shelved();
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays.front().outcome.end, Replay::End::quit);
    ASSERT_FALSE(replays.front().events.empty());
    EXPECT_EQ(replays.front().events.back().kind, Kind::tap);
    EXPECT_EQ(replays.front().events.back().id, 20);
}

}  // namespace
}  // namespace game_run
