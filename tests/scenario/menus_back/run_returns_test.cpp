// The ends of a run the player reaches without its buttons: the back button on the game over
// leaves as "Done" does, and a run coming back from the background (in a window: the focus or the
// window back) opens its pause menu instead of going on at once; one held still stays as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_run.hpp"
#include "harness_report.hpp"

namespace {

using testsupport::eventsAfter;
using testsupport::findNode;
using testsupport::ofType;

// Ann's single run: the ball rolls off the first ramp onto the spikes well before this frame, and
// the game over shows its score with "Play Again" and "Done".
constexpr int kGameOverShown = 400;

class RunReturns : public game_run::RunTest {
protected:
    static std::string eventAt(int frame, const std::string& type, const std::string& more = {}) {
        return R"({"frame": )" + std::to_string(frame) + R"(, "type": ")" + type + "\"" + more + "}";
    }
    engine::Value runWith(const std::string& events, int frames, std::vector<std::string> extra = {}) {
        std::vector<std::string> args =
            withAnn({"--scene", "game:1", "--input", script(events), "--host", host("true")});
        args.insert(args.end(), extra.begin(), extra.end());
        for (const auto& flag : dumpFlag(frames)) args.push_back(flag);
        const auto run = tumblix(args, frames);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return dumpAt(frames);
    }
};

TEST_F(RunReturns, BackOnTheGameOverLeavesAsDoneDoes) {
    preparePlayers();
    const std::string begin = game_run::kTapToBegin;
    const struct {
        const char* how;
        std::string press;
    } cases[] = {
        // A finger on "Done", below the box on the right (screen points from the top left).
        {"Done", eventAt(kGameOverShown, "began", R"(, "id": 0, "x": 690, "y": 520)") + ", " +
                     eventAt(kGameOverShown, "ended", R"(, "id": 0, "x": 690, "y": 520)")},
        {"back", eventAt(kGameOverShown, "key", R"(, "key": "back")")},
    };
    std::vector<std::vector<engine::Value>> left;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const engine::Value before = runWith(begin, kGameOverShown - 1);
        ASSERT_NE(findNode(before, ofType("CMGameOverLayer")), nullptr) << "the run is over";
        runWith(begin + ", " + c.press, kGameOverShown + 30);
        const auto scenes = eventsAfter(report(), kGameOverShown, "scene");
        ASSERT_EQ(scenes.size(), 1u);
        EXPECT_EQ(scenes[0]["name"].asString(), "CMWelcomeScreen");
        EXPECT_EQ(scenes[0]["frame"].asInt(), kGameOverShown);
        left.push_back(eventsAfter(report(), kGameOverShown, "sound"));
    }
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].size(), left[1].size()) << "the same button sound and menu music";
}

TEST_F(RunReturns, ARunInPlayComingBackOpensThePauseMenu) {
    preparePlayers();
    constexpr int kAway = 60;
    constexpr int kBack = 70;
    constexpr int kFrames = 80;
    const std::string away = eventAt(kAway, "background") + ", " + eventAt(kBack, "foreground");
    const struct {
        const char* what;
        std::string events;
        const char* shows;   // the overlay on the last frame
        bool continueShown;  // the pause menu's "Continue" (a menu, not its countdown)
    } cases[] = {
        {"a run in play", std::string(game_run::kTapToBegin) + ", " + away, "CMPauseLayer", true},
        {"a run still under its start screen", away, "CMStartScreen", false},
        {"a run paused before it went",
         std::string(game_run::kTapToBegin) + ", " + game_run::pauseAt(30) + ", " + away, "CMPauseLayer",
         true},
        {"a run in play that stays", game_run::kTapToBegin, "CMHudLayer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::Value dump = runWith(c.events, kFrames);
        EXPECT_NE(findNode(dump, ofType(c.shows)), nullptr) << c.shows;
        const bool paused = findNode(dump, ofType("CMPauseLayer")) != nullptr;
        EXPECT_EQ(paused, std::string(c.shows) == "CMPauseLayer");
        EXPECT_EQ(findNode(dump,
                           [](const engine::Value& n) {
                               return n["type"].asString() == "MenuItemSprite" && n["tag"].asInt() == 10;
                           }) != nullptr,
                  c.continueShown);
        EXPECT_EQ(report()["game"]["frozen"].asBool(), paused);
    }
}

// The pause menu opened by the return goes on as any other: Continue, its 3-2-1, and the run moves.
TEST_F(RunReturns, TheRunContinuesFromThatPauseMenuAfterItsCountdown) {
    preparePlayers();
    const std::string events = std::string(game_run::kTapToBegin) + ", " + eventAt(60, "background") + ", " +
                               eventAt(70, "foreground") + ", " + game_run::tapAt(80, 10);
    const int frames = 80 + 3 * 60 + 30;
    runWith(events, frames);
    EXPECT_FALSE(report()["game"]["frozen"].asBool());
    EXPECT_NEAR(report()["game"]["timeScale"].asReal(), 1.0, 1e-9);
}

}  // namespace
