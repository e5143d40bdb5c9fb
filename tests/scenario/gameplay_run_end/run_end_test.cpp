// Every end of a run through the game binary: an empty bar in single play and in a race, the best
// score stored on the device before it is sent, a ball unlocked in the run saved on the server
// before the game over (or given up without network), and the game over's alert loop.

#include <cstdio>
#include <set>

#include "game_run.hpp"

namespace game_run {
namespace {

using testsupport::eventsAfter;
using testsupport::eventsOf;
using testsupport::findNode;
using testsupport::firstFrameAfter;
using testsupport::firstFrameOf;
using testsupport::hasText;
using testsupport::ofType;

// A stroke zigzagging across half the screen 59 times: far more ink than a full bar holds.
std::string zigzagAt(int frame) {
    return strokeAt(frame, 600, 100, 500, 59, true);
}

class RunEnd : public RunTest {};

TEST_F(RunEnd, AnEmptyBarCostsALifeAndEndsASingleRunTwoSecondsLaterButRespawnsARace) {
    const struct {
        const char* scene;
        int stroke;  // the ball has rolled onto the first ramp by then
        bool race;
    } cases[] = {{"game:1", 60, false}, {"race:1:11", 300, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        std::filesystem::remove_all(dataDir());
        const auto result =
            tumblix({"--scene", c.scene, "--input",
                     script(std::string(kTapToBegin) + "," + zigzagAt(c.stroke)), "--host", host("true")},
                    c.stroke + 400);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const engine::Value run = report();
        const auto deaths = eventsOf(run, "death");
        ASSERT_FALSE(deaths.empty());
        EXPECT_EQ(deaths.front()["cause"].asString(), "health");
        const long long died = deaths.front()["frame"].asInt();
        EXPECT_LT(died, c.stroke + 60) << "the stroke's ink empties the bar while it is drawn";
        if (!c.race) {
            EXPECT_EQ(deaths.size(), 1u);
            EXPECT_EQ(firstFrameOf(run, "host-out", "showBannerAd"), died + 120) << "the game over 2 s later";
            EXPECT_EQ(run["prefs"]["keyForNumberOfLivesUsed"].asInt(), 9);
            EXPECT_EQ(run["game"]["health"].asReal(), 0.0);
        } else {
            EXPECT_EQ(firstFrameOf(run, "host-out", "showBannerAd"), -1)
                << "a race never ends on an empty bar";
            EXPECT_EQ(run["prefs"]["keyForNumberOfLivesUsed"].asInt(10), 10) << "no life is lost in a race";
            EXPECT_EQ(run["game"]["lives"].asInt(), 10);
            EXPECT_EQ(run["game"]["health"].asReal(), 100.0) << "the ball respawns with a full bar";
        }
    }
}

TEST_F(RunEnd, BelowSixteenPercentTheBarBlinksAndWarnsUntilItIsFullAgain) {
    // A race, so that the ball comes back with a full bar: 17 strokes of 500 points leave 6.5 %.
    const std::string events = std::string(kTapToBegin) + "," + strokeAt(300, 600, 100, 500, 17, true);
    const std::vector<std::string> args = {"--scene",      "race:1:11", "--input",
                                           script(events), "--host",    host("true")};
    ASSERT_EQ(tumblix(args, 1000).exitCode, 0);
    const engine::Value first = report();
    const auto warnings = eventsOf(first, "sound", "LowHealthIndicator.ogg");
    ASSERT_EQ(warnings.size(), 1u)
        << "the first drain below 16 % warns; the next warning would be 60 drains on";
    const long long warned = warnings.front()["frame"].asInt();
    long long died = -1;
    for (const auto& death : eventsOf(first, "death")) {
        if (death["frame"].asInt() > warned) {
            died = death["frame"].asInt();
            break;
        }
    }
    ASSERT_GT(died, warned + 24) << "the ball lives on a while with the low bar";

    // The bar's frame, Bar0 or Bar1, at frames 6 apart: it blinks at 0.2 s a frame while low, and
    // stays on Bar0 once the respawned ball's bar is full and drained again.
    std::vector<std::string> dumped = args;
    const int low[] = {static_cast<int>(warned) + 4, static_cast<int>(warned) + 10,
                       static_cast<int>(warned) + 16, static_cast<int>(warned) + 22};
    const int full[] = {static_cast<int>(died) + 200, static_cast<int>(died) + 206,
                        static_cast<int>(died) + 212};
    for (int frame : low) {
        const auto dump = dumpFlag(frame);
        dumped.insert(dumped.end(), dump.begin(), dump.end());
    }
    for (int frame : full) {
        const auto dump = dumpFlag(frame);
        dumped.insert(dumped.end(), dump.begin(), dump.end());
    }
    std::filesystem::remove_all(dataDir());
    ASSERT_EQ(tumblix(dumped, static_cast<int>(died) + 212).exitCode, 0);
    const auto barFrame = [&](int frame) {
        const engine::Value dump = dumpAt(frame);
        const engine::Value* bar =
            findNode(dump, [](const engine::Value& n) { return n["tag"].asInt() == 100000; });
        return bar != nullptr ? (*bar)["frame"].asString() : std::string();
    };
    std::set<std::string> whileLow;
    for (int frame : low) whileLow.insert(barFrame(frame));
    EXPECT_EQ(whileLow, (std::set<std::string>{"Bar0.png", "Bar1.png"}));
    for (int frame : full) EXPECT_EQ(barFrame(frame), "Bar0.png") << frame;
    EXPECT_EQ(report()["game"]["health"].asReal(), 100.0);
}

TEST_F(RunEnd, ARespawnedRaceBallMeetsNoHazardFor420Frames) {
    seed = 1;  // a seed whose run leads to the situation below
    // The autoplayer races until hazards come and one of them, the spikes or the empty bar takes
    // the ball: it loses the ball once before the short race is over.
    const auto result = tumblix({"--scene", "race:4:11", "--autoplay", "--host", host("true")}, 3600);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const engine::Value run = report();
    const auto hazards = eventsOf(run, "hazard");
    const auto deaths = eventsOf(run, "death");
    ASSERT_FALSE(hazards.empty());
    // The first death after the first hazard: before it the hazards came every 90 frames or so.
    long long died = -1;
    for (const auto& death : deaths) {
        if (death["frame"].asInt() > hazards.front()["frame"].asInt()) {
            died = death["frame"].asInt();
            break;
        }
    }
    ASSERT_GT(died, 0) << "a death after the hazards began";
    long long next = -1;
    for (const auto& hazard : hazards) {
        if (hazard["frame"].asInt() > died) {
            next = hazard["frame"].asInt();
            break;
        }
    }
    ASSERT_GT(next, 0) << "hazards come again after the respawn";
    EXPECT_GE(next - died, 420);
    EXPECT_EQ(run["prefs"]["keyForNumberOfLivesUsed"].asInt(10), 10);
    EXPECT_EQ(firstFrameOf(run, "host-out", "showBannerAd"), -1);
}

TEST_F(RunEnd, ANewBestIsStoredOnTheDeviceBeforeRequest22) {
    // The ball rolls off the first ramp with a score of a few units and the run ends.
    const struct {
        const char* name;
        int storedBest;  // -1: none
        bool serverDown;
        bool sent;
        int shownBest;  // -1: the run's score
    } cases[] = {
        {"a new best is stored and sent", -1, false, true, -1},
        {"a run short of the best sends nothing", 1000, false, false, 1000},
        {"a failed request keeps the new best on the device", -1, true, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dataDir());
        preparePlayers();
        std::vector<std::string> args = {"--scene",           "game:1", "--input",
                                         script(kTapToBegin), "--host", host("true")};
        if (c.storedBest >= 0) {
            args.insert(args.end(),
                        {"--pref", annsPref("kKeyForHighScore_") + "=int:" + std::to_string(c.storedBest)});
        }
        if (c.serverDown) args.insert(args.end(), {"--server", "http://127.0.0.1:9"});
        const auto dump = dumpFlag(600);
        args.insert(args.end(), dump.begin(), dump.end());
        const auto result = tumblix(withAnn(args), 600);
        ASSERT_EQ(result.exitCode, 0) << result.err;

        const engine::Value run = report();
        const auto requests = eventsOf(run, "request");
        const long long best = run["prefs"][annsPref("kKeyForHighScore_")].asInt();
        ASSERT_EQ(requests.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(requests.front()["kind"].asInt(), 22);
            EXPECT_EQ(requests.front()["body"]["userId"].asString(), std::to_string(ann));
            EXPECT_EQ(requests.front()["body"]["score"].asString(), std::to_string(best));
            EXPECT_EQ(requests.front()["body"]["ballUsed"].asString(), "1");
            EXPECT_GT(best, 0);
        } else {
            EXPECT_EQ(best, c.storedBest);
        }
        const auto alerts = eventsOf(run, "alert");
        if (c.serverDown) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts.front()["title"].asString(), "No Internet Connection");
            EXPECT_EQ(alerts.front()["message"].asString(), "Connect to network to save your progress");
        } else {
            EXPECT_TRUE(alerts.empty());
            const engine::Value last = dumpAt(600);
            const engine::Value* gameOver = findNode(last, ofType("CMGameOverLayer"));
            ASSERT_NE(gameOver, nullptr);
            EXPECT_TRUE(hasText(*gameOver, std::to_string(c.shownBest < 0 ? best : c.shownBest)));
        }
    }
}

TEST_F(RunEnd, RetryAfterAFailedRequest22SendsTheStoredBestAgain) {
    // The new best is on the device before the request fails; Retry must not find it "not beaten"
    // and give up on the server. The server is unreachable throughout.
    preparePlayers();
    std::vector<std::string> args = withAnn({"--scene", "game:1", "--input", script(kTapToBegin), "--host",
                                             host("true"), "--server", "http://127.0.0.1:9"});
    ASSERT_EQ(tumblix(args, 600).exitCode, 0);
    const long long failed = firstFrameOf(report(), "alert");
    ASSERT_GT(failed, 0);

    std::filesystem::remove_all(dataDir());
    preparePlayers();
    args[3] = script(std::string(kTapToBegin) + "," + tapAt(failed + 20, 104));
    ASSERT_EQ(tumblix(args, static_cast<int>(failed) + 60).exitCode, 0);
    const engine::Value run = report();
    const auto requests = eventsOf(run, "request");
    ASSERT_EQ(requests.size(), 2u) << "Retry sends the best again";
    EXPECT_EQ(requests[1]["kind"].asInt(), 22);
    EXPECT_EQ(requests[1]["body"]["score"].asString(), requests[0]["body"]["score"].asString());
    EXPECT_EQ(eventsOf(run, "alert").size(), 2u);
}

TEST_F(RunEnd, WithoutNetworkTheGameOverAlertLoopsOnRetryAndIgnoreShowsTheResult) {
    std::vector<std::string> args = {"--scene",           "game:1", "--input",
                                     script(kTapToBegin), "--host", host("false")};
    ASSERT_EQ(tumblix(args, 600).exitCode, 0);
    const long long died = firstFrameOf(report(), "death");
    ASSERT_GT(died, 0);

    // Retry, then Ignore, on the alerts that follow the death.
    std::filesystem::remove_all(dataDir());
    args[3] = script(std::string(kTapToBegin) + "," + tapAt(died + 20, 104) + "," + tapAt(died + 40, 105));
    const auto dump = dumpFlag(static_cast<int>(died) + 60);
    args.insert(args.end(), dump.begin(), dump.end());
    const auto result = tumblix(args, static_cast<int>(died) + 60);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const engine::Value run = report();
    EXPECT_EQ(eventsOf(run, "host-out", "checkNetwork").size(), 2u) << "Retry checks the network again";
    const auto alerts = eventsOf(run, "alert");
    ASSERT_EQ(alerts.size(), 2u);
    for (const auto& alert : alerts) {
        EXPECT_EQ(alert["title"].asString(), "No Internet Connection");
        EXPECT_EQ(alert["message"].asString(), "Connect to network to save your progress");
    }
    EXPECT_TRUE(eventsOf(run, "request").empty());
    const engine::Value last = dumpAt(static_cast<int>(died) + 60);
    const engine::Value* gameOver = findNode(last, ofType("CMGameOverLayer"));
    ASSERT_NE(gameOver, nullptr);
    for (const char* text : {"Game Over", "Score", "Best"}) EXPECT_TRUE(hasText(*gameOver, text)) << text;
}

TEST_F(RunEnd, ABallUnlockedInTheRunIsSavedBeforeTheGameOverOrGivenUpWithoutNetwork) {
    seed = 2;  // a seed whose run leads to the situation below
    // Ball 4's autoplayed runs pass score 70 (level 2, ball 2 locked); the first of them to end
    // saves the ball it unlocked. How long the autoplayer lives is its own: the events say when.
    const struct {
        const char* name;
        const char* network;
        bool saved;
    } cases[] = {{"saved on the server", "true", true}, {"given up without network", "false", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dataDir());
        preparePlayers();
        const std::vector<std::string> args =
            withAnn({"--scene", "game:4", "--autoplay", "--host", host(c.network), "--pref",
                     "keyForLevelUnlock_" + std::to_string(ann) + "_2=bool:false"});
        ASSERT_EQ(tumblix(args, 15000).exitCode, 0);
        const engine::Value run = report();
        const long long levelUp = firstFrameOf(run, "level");
        ASSERT_GT(levelUp, 0) << "a run reaches level 2";
        const long long died = firstFrameAfter(run, levelUp, "death");
        ASSERT_GT(died, levelUp) << "and ends";
        // The level the run died at names the ball it unlocked (2, or 3 for a longer run).
        int level = 1;
        for (const auto& change : eventsOf(run, "level")) {
            if (change["frame"].asInt() < died) level = static_cast<int>(change["level"].asInt());
        }
        const std::string unlockKey =
            "keyForLevelUnlock_" + std::to_string(ann) + "_" + std::to_string(level);

        // The unlock goes first: the rating prompt of the even balls, then the network check.
        const auto rating = eventsAfter(run, died, "host-out", "rateIt");
        ASSERT_FALSE(rating.empty());
        EXPECT_EQ(rating.front()["frame"].asInt(), died);
        EXPECT_EQ(rating.front()["params"]["AlertViewTitle"].asString(), "Like Playing Tumblix Vortan?");
        EXPECT_EQ(
            rating.front()["params"]["AlertViewMessage"].asString(),
            "If you enjoy playing Tumblix Vortan, please take a moment to rate the game. Thank you for your "
            "support!");
        EXPECT_LT(run["prefs"]["ratingScreenDisplay"].asInt(), 5) << "each prompt counts down from 5";
        EXPECT_EQ(firstFrameAfter(run, levelUp, "host-out", "checkNetwork"), died);
        const long long gameOver = firstFrameAfter(run, died, "host-out", "showBannerAd");
        ASSERT_GT(gameOver, died);

        std::vector<engine::Value> requests;
        for (const auto& request : eventsOf(run, "request")) {
            if (request["frame"].asInt() >= died) requests.push_back(request);
        }
        if (c.saved) {
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.front()["kind"].asInt(), 12);
            EXPECT_EQ(requests.front()["body"]["userId"].asString(), std::to_string(ann));
            EXPECT_EQ(requests.front()["body"]["ballUnlock"].asString(), std::to_string(level));
            const long long answered = firstFrameAfter(run, died, "response");
            EXPECT_EQ(answered, requests.front()["frame"].asInt() + 1);
            EXPECT_GT(gameOver, answered) << "the pop-up's OK leads to the game over";
            EXPECT_TRUE(run["prefs"][unlockKey].asBool());
            EXPECT_EQ(firstFrameAfter(run, died, "alert"), -1);

            // The pop-up, in the last frame before its OK was pressed: the same run again, from a
            // fresh store (the players get the same ids).
            std::filesystem::remove_all(dataDir());
            preparePlayers();
            std::vector<std::string> again = withAnnsNewToken(args);
            const auto dump = dumpFlag(static_cast<int>(gameOver) - 1);
            again.insert(again.end(), dump.begin(), dump.end());
            ASSERT_EQ(tumblix(again, static_cast<int>(gameOver) - 1).exitCode, 0);
            const engine::Value shown = dumpAt(static_cast<int>(gameOver) - 1);
            const engine::Value* popUp = findNode(shown, ofType("CMPauseLayer"));
            ASSERT_NE(popUp, nullptr);
            EXPECT_TRUE(hasText(*popUp, "Ball Unlocked"));
            EXPECT_TRUE(hasText(*popUp, "OK"));
            const std::string ballFrame = "Ball" + std::to_string(level) + ".png";
            EXPECT_NE(
                findNode(*popUp, [&](const engine::Value& n) { return n["frame"].asString() == ballFrame; }),
                nullptr);
            EXPECT_NE(findNode(*popUp, ofType("ParticleSystem")), nullptr) << "the fireworks have begun";

            // After OK the game over is up and the run stays frozen (the pop-up restores only the
            // time scale), so nothing under the game over can resume the finished run.
            std::filesystem::remove_all(dataDir());
            preparePlayers();
            ASSERT_EQ(tumblix(withAnnsNewToken(args), static_cast<int>(gameOver) + 1).exitCode, 0);
            EXPECT_TRUE(report()["game"]["frozen"].asBool());
            EXPECT_DOUBLE_EQ(report()["game"]["timeScale"].asReal(), 1.0);
        } else {
            for (const auto& request : eventsOf(run, "request")) EXPECT_NE(request["kind"].asInt(), 12);
            const auto alert = eventsAfter(run, died, "alert");
            ASSERT_FALSE(alert.empty());
            EXPECT_EQ(alert.front()["title"].asString(), "No Internet Connection");
            EXPECT_EQ(alert.front()["message"].asString(), "Connect to network to save your new Achivement");
            const auto giveUp = eventsAfter(run, died, "host-out", "callRootViewControllerToCallBack");
            ASSERT_FALSE(giveUp.empty());
            EXPECT_EQ(giveUp.front()["params"]["buttonPressedInfo"].asInt(), 105);
            EXPECT_GE(gameOver, giveUp.front()["frame"].asInt()) << "Ignore leads to the game over";
            EXPECT_FALSE(run["prefs"][unlockKey].asBool()) << "the ball stays locked";
        }
    }
}

TEST_F(RunEnd, ARaceRunToTheFinishLineSendsItsTimeAndShowsChallengeSent) {
    // Ann's Short race against Bea: 120 score units for a player without a best. How far the
    // autoplayer gets is its own: the first of these seeds on which it reaches the line serves.
    std::vector<std::string> args;
    engine::Value run;
    long long over = -1;
    for (int tried : {4, 5, 3, 2, 1, 6, 7, 8}) {
        seed = tried;
        std::filesystem::remove_all(dataDir());
        preparePlayers();
        args =
            withAnn({"--scene", "race:1:11:" + std::to_string(game), "--autoplay", "--host", host("true")});
        ASSERT_EQ(tumblix(args, 9000).exitCode, 0);
        run = report();
        over = firstFrameOf(run, "host-out", "showBannerAd");
        if (over > 0) break;
    }
    ASSERT_GT(over, 0) << "the race ends on one of the seeds";

    const auto sent = eventsOf(run, "request");
    ASSERT_EQ(sent.size(), 1u);
    const engine::Value& challenge = sent.front();
    EXPECT_EQ(challenge["kind"].asInt(), 5);
    EXPECT_EQ(challenge["frame"].asInt(), over + 1) << "right after the host's network answer";
    EXPECT_EQ(challenge["body"]["gameId"].asString(), std::to_string(game));
    EXPECT_EQ(challenge["body"]["userId"].asString(), std::to_string(ann));
    EXPECT_EQ(challenge["body"]["typeOfRace"].asString(), "11");
    EXPECT_EQ(challenge["body"]["ballUsed"].asString(), "1");
    const std::string seconds = challenge["body"]["score"].asString();
    EXPECT_EQ(challenge["body"]["timeTaken"].asString(), seconds);
    EXPECT_NEAR(std::stoi(seconds), static_cast<double>(over) / 60.0, 6.0) << "the race clock counts seconds";
    ASSERT_EQ(eventsOf(run, "response").size(), 1u);
    EXPECT_EQ(eventsOf(run, "response").front()["tail"].asString(), "success");

    // The frame before: the race distance is passed, but the ball is not at the line yet.
    std::filesystem::remove_all(dataDir());
    preparePlayers();
    ASSERT_EQ(tumblix(withAnnsNewToken(args), static_cast<int>(over) - 1).exitCode, 0);
    EXPECT_GE(report()["game"]["score"].asInt(), 120);
    EXPECT_FALSE(report()["game"]["frozen"].asBool());

    // Once the answer is in: "Challenge Sent" with the time as minutes and seconds.
    std::filesystem::remove_all(dataDir());
    preparePlayers();
    std::vector<std::string> shown = withAnnsNewToken(args);
    const int frame = static_cast<int>(over) + 3;
    const auto dump = dumpFlag(frame);
    shown.insert(shown.end(), dump.begin(), dump.end());
    ASSERT_EQ(tumblix(shown, frame).exitCode, 0);
    const engine::Value last = dumpAt(frame);
    const engine::Value* gameOver = findNode(last, ofType("CMGameOverLayer"));
    ASSERT_NE(gameOver, nullptr);
    const int time = std::stoi(seconds);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d : %02d", time / 60, time % 60);
    for (const char* text : {"Challenge Sent", "MM", "SS", "Done"})
        EXPECT_TRUE(hasText(*gameOver, text)) << text;
    EXPECT_TRUE(hasText(*gameOver, clock)) << clock;
    EXPECT_FALSE(hasText(*gameOver, "Play Again")) << "a race only offers Done";
}

}  // namespace
}  // namespace game_run
