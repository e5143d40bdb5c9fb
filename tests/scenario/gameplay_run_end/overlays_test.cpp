// The overlays of a run through the game binary: the game over and its interstitial, the pause
// menu with its real-seconds countdown, the race's start countdown and its quit confirmation, and
// the lives box of a run opened with no life left.

#include "game_run.hpp"

namespace game_run {
namespace {

using testsupport::eventsOf;
using testsupport::findNode;
using testsupport::hasText;
using testsupport::ofType;

// Yields null when the dump holds no such node, which the tests read as "that layer is gone". Keep
// the dump in a named variable for as long as the returned pointer is used; passing a temporary
// here would leave nothing behind the pointer.
const engine::Value* layerOf(const engine::Value& dump, const std::string& type) {
    return findNode(dump, ofType(type));
}

// The ball is the sprite of the first ball frame.
std::string ballPosition(const engine::Value& dump) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: any ball frame whose name begins with "unlockedball_" counts, whatever follows.
    const auto* ball = findNode(
        dump, [](const engine::Value& n) { return n["frame"].asString().rfind("unlockedball_", 0) == 0; });
    // The position is returned as JSON text, so two frames can be compared for exact equality. A
    // dump without a ball gives an empty string, and two of those would compare equal, so a caller
    // has to rule out the empty case first.
    return ball != nullptr ? (*ball)["position"].toJson() : std::string();
}

// The tests share one pattern: write the input as events tied to frame numbers, run the binary for
// a fixed number of frames with dumps at chosen ones, then check the dumps for what was on screen
// and the report for events, prefs and the final game state. The input and dump frames depend on
// each other, so moving a tap usually means moving the dumps that follow it.
class Overlays : public RunTest {
protected:
    std::string networkUp() { return host("true"); }
};

TEST_F(Overlays, GameOverShowsScoreAndBestAndTheFirstOfThreeAnInterstitial) {
    // Nothing is drawn: the ball rolls off the first ramp onto the spikes, and the game over stays.
    constexpr int kFrames = 600;
    // Called once, before the loop, because the three runs build on each other: the run count and
    // the lives left by one game over are the starting values of the next. Clearing the data
    // directory between the runs would break the expectations below.
    preparePlayers();
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("game over " + std::to_string(run + 1));
        std::vector<std::string> args =
            withAnn({"--scene", "game:1", "--input", script(kTapToBegin), "--host", networkUp()});
        // The dump frame equals the length of the run, so it shows the state in which the run
        // ends.
        const auto dump = dumpFlag(kFrames);
        args.insert(args.end(), dump.begin(), dump.end());
        const auto result = tumblix(args, kFrames);
        ASSERT_EQ(result.exitCode, 0) << result.err;

        const engine::Value last = dumpAt(kFrames);
        const engine::Value* gameOver = layerOf(last, "CMGameOverLayer");
        ASSERT_NE(gameOver, nullptr) << "the ball falls on the spikes and the run ends";
        for (const char* text : {"Game Over", "Score", "Best", "Play Again", "Done"}) {
            EXPECT_TRUE(hasText(*gameOver, text)) << text;
        }
        const engine::Value run_ = report();
        EXPECT_EQ(eventsOf(run_, "death").size(), 1u);
        // Only the first pass expects the interstitial: the counts are 1, 0, 0 over the three
        // runs, while the banner on the next line is asked for once in each.
        EXPECT_EQ(eventsOf(run_, "host-out", "showInterstialad").size(), run == 0 ? 1u : 0u);
        EXPECT_EQ(eventsOf(run_, "host-out", "showBannerAd").size(), 1u);
        EXPECT_EQ(run_["prefs"]["SinglePlayerRaceCount"].asInt(), run + 1);
        // Despite its name, the pref goes down with each death: 9, 8, then 7 after the three runs.
        // It holds the lives that are left.
        EXPECT_EQ(run_["prefs"]["keyForNumberOfLivesUsed"].asInt(), 9 - run) << "each death costs one life";
    }
}

// The dumps at 20 and 60 lie on either side of the stroke, which lasts from frame 25 to 31, and
// both come after the pause at 15. Any effect of the stroke or of passing time would show as a
// difference between them.
TEST_F(Overlays, PauseHoldsTheRunStillAndRefusesStrokes) {
    // Paused at frame 15; a stroke across the field while the pause menu is up.
    const std::string events = std::string(kTapToBegin) + "," + pauseAt(15) + R"(,
        {"frame": 25, "type": "began", "id": 1, "x": 300, "y": 300},
        {"frame": 27, "type": "moved", "id": 1, "x": 500, "y": 400},
        {"frame": 29, "type": "moved", "id": 1, "x": 700, "y": 450},
        {"frame": 31, "type": "ended", "id": 1, "x": 700, "y": 450})";
    std::vector<std::string> args = {"--scene", "game:1", "--input", script(events), "--host", networkUp()};
    for (int frame : {20, 60}) {
        const auto dump = dumpFlag(frame);
        args.insert(args.end(), dump.begin(), dump.end());
    }
    const auto result = tumblix(args, 60);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const engine::Value run = report();
    EXPECT_TRUE(run["game"]["frozen"].asBool());
    // Paused time is slowed to a tiny scale and not set to zero. The tolerance is a ten-thousandth
    // of the expected value, so neither 0 nor the normal 1 would pass.
    EXPECT_NEAR(run["game"]["timeScale"].asReal(), 0.00001, 1e-9);
    // Ramps made up to frame 15 belong to the run before the pause and are allowed, as are events
    // with other actions at any time. Only a "made" after the pause fails.
    for (const auto& ramp : eventsOf(run, "ramp")) {
        EXPECT_FALSE(ramp["action"].asString() == "made" && ramp["frame"].asInt() > 15)
            << "no stroke becomes a ramp while paused: " << ramp.toJson();
    }
    const engine::Value dump60 = dumpAt(60);
    const engine::Value* pause = layerOf(dump60, "CMPauseLayer");
    ASSERT_NE(pause, nullptr);
    for (const char* text : {"Paused", "Continue", "Quit"}) EXPECT_TRUE(hasText(*pause, text)) << text;
    // Guards the comparison below, which would also hold if the ball were missing from both dumps.
    EXPECT_FALSE(ballPosition(dumpAt(20)).empty());
    EXPECT_EQ(ballPosition(dumpAt(20)), ballPosition(dumpAt(60))) << "the ball does not move while paused";
}

// The second argument of tapAt picks the button to press: 10 is Continue here and 20 is Quit in
// the tests below.
TEST_F(Overlays, ContinueResumesAfterThreeRealSecondsShowingThreeTwoOneNeverZero) {
    // Continue at frame 60: one real second is 60 frames at the held time scale.
    const std::string events = std::string(kTapToBegin) + "," + pauseAt(15) + "," + tapAt(60, 10);
    std::vector<std::string> args = {"--scene", "game:1", "--input", script(events), "--host", networkUp()};
    // Each pair straddles one change of the count: 118 and 119 for 3 to 2, 178 and 179 for 2 to 1,
    // 238 and 239 for 1 to the layer's removal. The changes are 60 frames apart, so a countdown
    // that is off by a single frame fails.
    const int frames[] = {61, 118, 119, 178, 179, 238, 239};
    for (int frame : frames) {
        const auto dump = dumpFlag(frame);
        args.insert(args.end(), dump.begin(), dump.end());
    }
    const auto result = tumblix(args, 240);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const struct {
        int frame;
        const char* shown;  // the countdown, or nullptr once the pause layer is gone
    } expected[] = {{61, "3"}, {118, "3"}, {119, "2"}, {178, "2"}, {179, "1"}, {238, "1"}, {239, nullptr}};
    for (const auto& step : expected) {
        SCOPED_TRACE("frame " + std::to_string(step.frame));
        const engine::Value dump = dumpAt(step.frame);
        const engine::Value* pause = layerOf(dump, "CMPauseLayer");
        if (step.shown == nullptr) {
            EXPECT_EQ(pause, nullptr) << "the layer goes in the second the count reaches 0";
            continue;
        }
        ASSERT_NE(pause, nullptr);
        // Compares the complete list of labels, so the menu's own texts must have gone as well and
        // the number must stand alone.
        EXPECT_EQ(testsupport::labelTexts(*pause), std::vector<std::string>{step.shown});
    }
    const engine::Value run = report();
    EXPECT_FALSE(run["game"]["frozen"].asBool());
    // The pause has to be undone in both respects: the run is no longer frozen and time is back at
    // full speed.
    EXPECT_DOUBLE_EQ(run["game"]["timeScale"].asReal(), 1.0);
}

TEST_F(Overlays, QuitInSinglePlayLeavesAtOnceForTheWelcomeScreen) {
    const std::string events = std::string(kTapToBegin) + "," + pauseAt(15) + "," + tapAt(30, 20);
    const auto result = tumblix({"--scene", "game:1", "--input", script(events), "--host", networkUp()}, 40);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const engine::Value run = report();
    EXPECT_EQ(run["scene"].asString(), "CMWelcomeScreen");
    // The scene changes in the very frame of the tap, 30, which leaves no room for a question in
    // between. A single run also sends nothing to the server when it is quit.
    EXPECT_EQ(testsupport::firstFrameOf(run, "scene", "CMWelcomeScreen"), 30) << "one press, no confirmation";
    EXPECT_TRUE(eventsOf(run, "request").empty());
}

// The dumps from frame 10 on are 60 frames apart, one for each number. A countdown restarted by
// the tap at 30 would be only 40 frames old at frame 70 and still show "3", so the expected "2" is
// what exposes it.
TEST_F(Overlays, TheRaceStartCountdownIgnoresASecondTap) {
    // The second tap at frame 30 would restart a countdown that listened to it.
    const std::string events = std::string(kTapToBegin) + R"(,
        {"frame": 30, "type": "began", "id": 0, "x": 568, "y": 320},
        {"frame": 31, "type": "ended", "id": 0, "x": 568, "y": 320})";
    std::vector<std::string> args = {"--scene",      "race:1:11", "--input",
                                     script(events), "--host",    networkUp()};
    for (int frame : {4, 10, 70, 130, 190}) {
        const auto dump = dumpFlag(frame);
        args.insert(args.end(), dump.begin(), dump.end());
    }
    const auto result = tumblix(args, 190);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const struct {
        int frame;
        const char* shown;
    } expected[] = {{4, "Tap Screen To Begin"}, {10, "3"}, {70, "2"}, {130, "1"}, {190, nullptr}};
    for (const auto& step : expected) {
        SCOPED_TRACE("frame " + std::to_string(step.frame));
        const engine::Value dump = dumpAt(step.frame);
        const engine::Value* start = layerOf(dump, "CMStartScreen");
        if (step.shown == nullptr) {
            EXPECT_EQ(start, nullptr) << "the race has started";
            continue;
        }
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(hasText(*start, step.shown));
    }
    EXPECT_FALSE(report()["game"]["frozen"].asBool());
}

TEST_F(Overlays, QuittingARaceNeedsQuitThenYesAndAlwaysEndsInTheLobby) {
    // The race starts 3 s after the tap; paused at 200, Quit at 220, Yes at 240. The race was never
    // created at the server, so the cancel is refused: the lobby comes all the same, after the alert.
    const std::string events =
        std::string(kTapToBegin) + "," + pauseAt(200) + "," + tapAt(220, 20) + "," + tapAt(240, 110);
    std::vector<std::string> args = {"--scene",      "race:1:11", "--input",
                                     script(events), "--host",    networkUp()};
    // Frame 230 lies between Quit at 220 and Yes at 240, so the dump catches the confirmation
    // while it waits for an answer.
    const auto dump = dumpFlag(230);
    args.insert(args.end(), dump.begin(), dump.end());
    const auto result = tumblix(args, 600);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const engine::Value dump230 = dumpAt(230);
    const engine::Value* pause = layerOf(dump230, "CMPauseLayer");
    ASSERT_NE(pause, nullptr) << "Quit alone leaves the race on";
    for (const char* text : {"Are you sure you want to quit this race?", "Yes", "No"}) {
        EXPECT_TRUE(hasText(*pause, text)) << text;
    }
    const engine::Value run = report();
    const auto cancels = eventsOf(run, "request");
    // Without this check, front() on an empty list would be undefined behaviour; the alerts below
    // are guarded in the same way.
    ASSERT_FALSE(cancels.empty());
    const engine::Value& cancel = cancels.front();
    EXPECT_EQ(cancel["kind"].asInt(), 23);
    EXPECT_GE(cancel["frame"].asInt(), 240) << "only Yes sends the cancel";
    // The numbers of the scene argument "race:1:11" come back in the request as strings: 11 as the
    // race type and 1 as the ball.
    EXPECT_EQ(cancel["body"]["raceType"].asString(), "11");
    EXPECT_EQ(cancel["body"]["ballUsed"].asString(), "1");
    const auto alerts = eventsOf(run, "alert");
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.front()["title"].asString(), "No Internet Connection");
    EXPECT_EQ(alerts.front()["frame"].asInt(), cancel["frame"].asInt() + 1)
        << "the answer comes in the next frame";
    EXPECT_EQ(run["scene"].asString(), "CMRaceScreen");
}

// "No" is pressed with the same button number, 10, as Continue. The frame after the tap must
// already show "3" and none of the question's texts.
TEST_F(Overlays, NoToARaceQuitResumesThroughTheCountdown) {
    const std::string events =
        std::string(kTapToBegin) + "," + pauseAt(200) + "," + tapAt(220, 20) + "," + tapAt(230, 10);
    std::vector<std::string> args = {"--scene",      "race:1:11", "--input",
                                     script(events), "--host",    networkUp()};
    // Three seconds from the tap at 230 end at about frame 410, so 420 leaves some ten frames to
    // spare.
    for (int frame : {231, 420}) {
        const auto dump = dumpFlag(frame);
        args.insert(args.end(), dump.begin(), dump.end());
    }
    ASSERT_EQ(tumblix(args, 420).exitCode, 0);
    const engine::Value counting = dumpAt(231);
    const engine::Value* pause = layerOf(counting, "CMPauseLayer");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(testsupport::labelTexts(*pause), std::vector<std::string>{"3"});
    const engine::Value resumed = dumpAt(420);
    EXPECT_EQ(layerOf(resumed, "CMPauseLayer"), nullptr) << "the race goes on 3 s after No";
    // Going through Quit and then No must leave no trace at the server: the cancel belongs to Yes
    // alone.
    EXPECT_TRUE(eventsOf(report(), "request").empty());
    EXPECT_FALSE(report()["game"]["frozen"].asBool());
}

// Both ways to a new life must end in the same box with one life; only the ad traffic tells them
// apart.
TEST_F(Overlays, ARunOpenedWithNoLifeCountsDownToTheNextOne) {
    // 290 s of the 300 have been waited: the box shows 00:10 at once.
    const struct {
        const char* name;
        bool earnLife;  // tap "Earn Life" and watch the video
        int frames;
    } cases[] = {
        {"a watched video gives the life", true, 130},
        {"ten seconds later the life is back by itself", false, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh data directory, since the life gained in the first would
        // otherwise still be stored when the second starts.
        std::filesystem::remove_all(dataDir());
        // The pause button is pressed too: with the run frozen under the lives box it does nothing.
        const std::string events = pauseAt(5) + (c.earnLife ? "," + tapAt(10, 17) : std::string());
        std::vector<std::string> args = {"--scene", "game:1",
                                         "--input", script(events),
                                         "--host",  networkUp(),
                                         "--pref",  "keyForNumberOfLivesUsed=int:0",
                                         "--pref",  "keyForGameOverTime=string:" + std::to_string(kNow - 290),
                                         "--pref",  "LifeCounterNeeded=int:1"};
        // Frame 2 comes before the scripted taps, so it shows the box as it opened. The last frame
        // is 130 with the video, or 700 without it: the ten seconds still to wait take 600 frames,
        // which leaves 100 spare.
        for (int frame : {2, c.frames}) {
            const auto dump = dumpFlag(frame);
            args.insert(args.end(), dump.begin(), dump.end());
        }
        const auto result = tumblix(args, c.frames);
        ASSERT_EQ(result.exitCode, 0) << result.err;

        const engine::Value opened = dumpAt(2);
        const engine::Value* hud = layerOf(opened, "CMHudLayer");
        ASSERT_NE(hud, nullptr);
        // The remaining time is looked up as two texts, "00:" and "10".
        for (const char* text : {"New Life in", "00:", "10", "Quit", "Earn Life"}) {
            EXPECT_TRUE(hasText(*hud, text)) << text;
        }
        EXPECT_EQ(layerOf(opened, "CMStartScreen"), nullptr) << "no start screen without a life";

        const engine::Value last = dumpAt(c.frames);
        const engine::Value* after = layerOf(last, "CMHudLayer");
        ASSERT_NE(after, nullptr);
        for (const char* text : {"You have 1 life", "Continue", "Quit"})
            EXPECT_TRUE(hasText(*after, text)) << text;
        EXPECT_FALSE(hasText(*after, "Earn Life"));
        EXPECT_EQ(layerOf(last, "CMPauseLayer"), nullptr) << "no pause under the lives box";
        const engine::Value run = report();
        EXPECT_EQ(run["prefs"]["keyForNumberOfLivesUsed"].asInt(), 1);
        // The request for the video and the answer to it are both expected once when the life is
        // earned, and not at all when it comes by waiting.
        EXPECT_EQ(eventsOf(run, "host-out", "showAdColonyAd").size(), c.earnLife ? 1u : 0u);
        EXPECT_EQ(eventsOf(run, "host-in", "AdNetworkCalled").size(), c.earnLife ? 1u : 0u);
    }

    // "Continue" opens a new run with the life: under its start screen.
    std::filesystem::remove_all(dataDir());
    std::vector<std::string> args = {
        "--scene", "game:1", "--input", script(tapAt(10, 17) + "," + tapAt(140, 16)), "--host", networkUp()};
    for (const char* pref : {"keyForNumberOfLivesUsed=int:0", "LifeCounterNeeded=int:1"}) {
        args.insert(args.end(), {"--pref", pref});
    }
    // Only 10 of the 300 seconds have passed, and the run lasts 145 frames, under three seconds.
    // The life can therefore come only from the video started at frame 10, in time for Continue at
    // 140.
    args.insert(args.end(), {"--pref", "keyForGameOverTime=string:" + std::to_string(kNow - 10)});
    const auto dump = dumpFlag(145);
    args.insert(args.end(), dump.begin(), dump.end());
    const auto continued = tumblix(args, 145);
    ASSERT_EQ(continued.exitCode, 0) << continued.err;
    // One game scene for the run that opened without a life and a second for the run that Continue
    // starts.
    EXPECT_EQ(eventsOf(report(), "scene", "CMGameLayer").size(), 2u);
    const engine::Value opened = dumpAt(145);
    EXPECT_NE(layerOf(opened, "CMStartScreen"), nullptr);
    // Searches the complete dump and not just one layer, so the lives box must be gone from
    // everywhere in the new scene.
    EXPECT_FALSE(hasText(opened, "New Life in"));
}

}  // namespace
}  // namespace game_run
