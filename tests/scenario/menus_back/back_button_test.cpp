// The phone's back button (Escape in a window) through the game binary: on every screen the
// harness opens it answers as that screen's own back, close or cancel button does, an alert and
// the pause menu first; in a run it pauses as the pause button does; and on the welcome screen a
// second press soon after the first ends the app.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_run.hpp"
#include "harness_report.hpp"

namespace {

using testsupport::findNode;

constexpr int kFrames = 60;

std::string backAt(int frame) {
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "key", "key": "back"})";
}

/// A node of a scene dump: by type, and by tag unless kAnyTag.
struct Shown {
    static constexpr int kAnyTag = -1000000;
    const char* type;
    int tag = kAnyTag;

    bool in(const engine::Value& dump) const {
        return findNode(dump, [this](const engine::Value& node) {
                   return node["type"].asString() == type && (tag == kAnyTag || node["tag"].asInt() == tag);
               }) != nullptr;
    }
};

class BackButton : public game_run::RunTest {};

TEST_F(BackButton, EachScreenGoesWhereItsOwnButtonLeads) {
    const Shown welcome{"CMWelcomeScreen"};
    const Shown alert{"CMCustomAlertView"};
    struct Case {
        const char* scene;
        std::vector<int> presses;
        Shown shows;  // on the last frame
        Shown gone;   // not on the last frame
        std::string events = {};
        std::vector<std::string> flags = {};
    };
    const Case cases[] = {
        // The first press on the welcome screen changes nothing (a second one would quit).
        {"welcome", {30}, welcome, {"CMLoginScreen"}},
        // The login screen's first box has no way back; the guest box's back button returns to it.
        {"login", {30}, {"MenuItemSprite", 1134}, welcome},
        {"login", {30}, {"MenuItemSprite", 1134}, {"EditBox", 1136}, game_run::tapAt(10, 1133)},
        {"balls", {30}, welcome, {"CMLevelSelectionScreen"}},
        {"settings", {30}, welcome, {"CMSettingScreen"}},
        {"help", {30}, welcome, {"CMHelpScreen"}, {}, {"--pref", "CompletedFirstRun=bool:true"}},
        {"shop", {30}, welcome, {"CMShopScreen"}},
        {"scores", {30}, welcome, {"CMScore"}},
        // Offline, the lobby and the create-race screen open under an alert: it goes first.
        {"race-lobby", {30}, {"CMRaceScreen"}, alert},
        {"race-lobby", {30, 40}, welcome, {"CMRaceScreen"}},
        {"create-race:1", {30}, {"CMPopLayer"}, alert},
        {"create-race:1", {30, 40}, {"CMRaceScreen"}, {"CMPopLayer"}},
        // The versus screen's only button goes on to the race; there is no way back from it.
        {"versus", {30}, {"CMCreateGamePopUp"}, welcome},
        // A run pauses as its pause button does: the start screen gives way to the pause menu.
        {"game:1", {30}, {"CMPauseLayer"}, {"CMStartScreen"}},
        {"race:1:11", {30}, {"CMPauseLayer"}, {"CMStartScreen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " after " + std::to_string(c.presses.size()) + " press(es)");
        std::string events = c.events;
        for (int frame : c.presses) events += (events.empty() ? "" : ", ") + backAt(frame);
        std::vector<std::string> args = {"--scene", c.scene, "--input", script(events)};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        for (const auto& flag : dumpFlag(kFrames)) args.push_back(flag);
        const auto run = tumblix(args, kFrames);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(report()["frames"].asInt(), kFrames);
        const engine::Value dump = dumpAt(kFrames);
        EXPECT_TRUE(c.shows.in(dump)) << c.shows.type << " not shown";
        EXPECT_FALSE(c.gone.in(dump)) << c.gone.type << " still shown";
        std::filesystem::remove_all(dataDir());
    }
}

// The offline alert answers as its second button ("Ignore"): the host is told 105.
TEST_F(BackButton, AnAlertAnswersAsItsSecondButton) {
    ASSERT_EQ(tumblix({"--scene", "race-lobby", "--input", script(backAt(30))}, 40).exitCode, 0);
    const auto answers = testsupport::eventsOf(report(), "host-out", "callRootViewControllerToCallBack");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["frame"].asInt(), 30);
    EXPECT_EQ(answers[0]["params"]["buttonPressedInfo"].asInt(), 105);
}

// In a run: back pauses, back again is Continue (its countdown, then the run goes on).
TEST_F(BackButton, InARunItPausesAndOnThePauseMenuItContinues) {
    std::vector<std::string> args = {"--scene", "game:1", "--input", script(backAt(20) + ", " + backAt(30))};
    for (int frame : {25, 35}) {
        for (const auto& flag : dumpFlag(frame)) args.push_back(flag);
    }
    const int frames = 30 + 3 * 60 + 30;  // the three-second countdown and a little more
    ASSERT_EQ(tumblix(args, frames).exitCode, 0);
    EXPECT_TRUE((Shown{"MenuItemSprite", 10}.in(dumpAt(25))));  // "Continue"
    EXPECT_TRUE((Shown{"CMPauseLayer"}.in(dumpAt(35))));
    EXPECT_FALSE((Shown{"MenuItemSprite", 10}.in(dumpAt(35))));
    EXPECT_TRUE((Shown{"Label", 30}.in(dumpAt(35))));  // the countdown
    const engine::Value game = report()["game"];
    EXPECT_FALSE(game["frozen"].asBool());
    EXPECT_GT(game["distance"].asReal(), 0.0);
}

// Two presses on the welcome screen end the app after the second, with exit 0, when they come
// within two seconds; further apart, the second only arms the quit again.
TEST_F(BackButton, TwoPressesOnTheWelcomeScreenQuitWhenCloseTogether) {
    const struct {
        int second;
        int framesRun;
    } cases[] = {{40, 40}, {90, 90}, {210, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE("second press at frame " + std::to_string(c.second));
        const auto run =
            tumblix({"--scene", "welcome", "--input", script(backAt(30) + ", " + backAt(c.second))}, 300);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(report()["frames"].asInt(), c.framesRun);
        EXPECT_EQ(report()["scene"].asString(), "CMWelcomeScreen");
        std::filesystem::remove_all(dataDir());
    }
}

}  // namespace
