// The welcome screen's network alerts and lives countdown, and the shop's rewarded video.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/CMCustomAlertView.h"
#include "engine/ui/label.hpp"
#include "menu_world.hpp"
#include "menus/CMShopScreen.h"
#include "menus/CMWelcomeScreen.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"

namespace {

using menus_test::findTagged;

// These tests drive the welcome and shop screens by taps and host answers, then read back labels,
// stored values and the run journal. Where a test scripts a host, it does so before the first
// screen is shown, because screens may ask the host as soon as they enter. Answers arrive over
// later frames, so each press is followed by a run of frames before the results are checked. The
// journal keeps growing within a test, so checks look at its last entry or count from a remembered
// size.
class WelcomeLivesShop : public menus_test::MenuWorld {
protected:
    std::string labelText(engine::Node* root, int tag) {
        auto* label = dynamic_cast<engine::Label*>(findTagged(root, tag));
        return label != nullptr ? label->getString() : "<none>";
    }
    /// Presses a button of the alert on `parent` and lets the host's answer come back.
    void pressAlert(engine::Node* parent, int button) {
        // The alert is looked up among the direct children only, so `parent` must be the screen
        // that raised it. A failed ASSERT leaves just this helper; the calling test carries on.
        engine::Node* alert = parent->getChildByTag(CMUtility::kAlertTag);
        ASSERT_NE(alert, nullptr);
        context.runFrames(10);  // the box has grown
        press(alert, button);
        context.runFrames(3);
    }
};

TEST_F(WelcomeLivesShop, WithoutNetworkRaceAsksAgainOrLeavesThePlayerOnTheWelcomeScreen) {
    // Both answers start from a fresh host and a fresh screen, so what one button did cannot
    // colour the other.
    for (int button : {CMCustomAlertView::kFirstButtonTag, CMCustomAlertView::kSecondButtonTag}) {
        SCOPED_TRACE(button);
        startHost(R"({"network": false})");
        showScene(CMWelcomeScreen::createScene());
        auto* welcome = screen<CMWelcomeScreen>();
        press(welcome, CMWelcomeScreen::kRaceTag);
        context.runFrames(3);
        ASSERT_FALSE(events("alert").empty());
        EXPECT_EQ(events("alert").back()["title"].asString(), "No Internet Connection");
        EXPECT_EQ(events("alert").back()["message"].asString(), "You must connect to network to proceed");
        // Counted just before the press, so that only alerts caused by the answer matter: from 1,
        // Retry must lead to 2 and Ignore must leave 1.
        const std::size_t alerts = events("alert").size();
        pressAlert(welcome, button);
        EXPECT_EQ(welcome->ignoring(), button == CMCustomAlertView::kSecondButtonTag);
        // Retry checks again (and, still offline, alerts again); Ignore stays here.
        EXPECT_EQ(events("alert").size(), alerts + (button == CMCustomAlertView::kFirstButtonTag ? 1 : 0));
        EXPECT_EQ(onStage(), "CMWelcomeScreen");
        // Drops this round's host before the next round starts its own.
        desktop.reset();
    }
}

// The menu is held back while the badge is being fetched. Offline, the player gets an alert
// instead, and ignoring it must build the menu without a badge.
TEST_F(WelcomeLivesShop, ALoggedInPlayerWithoutNetworkStillGetsTheMenu) {
    startHost(R"({"network": false})");
    logIn(6, UserLogin::Guest);
    showScene(CMWelcomeScreen::createScene());
    auto* welcome = screen<CMWelcomeScreen>();
    EXPECT_EQ(item(welcome, CMWelcomeScreen::kSinglePlayerTag), nullptr) << "waiting for the badge";
    context.runFrames(3);
    ASSERT_FALSE(events("alert").empty());
    EXPECT_EQ(events("alert").back()["message"].asString(),
              "You must connect to network to fetch recent challenge notification");
    pressAlert(welcome, CMCustomAlertView::kSecondButtonTag);
    EXPECT_NE(item(welcome, CMWelcomeScreen::kSinglePlayerTag), nullptr);
    // The badge circle hangs on the Race button, not on the menu, hence the walk through three
    // levels.
    EXPECT_EQ(welcome->getChildByTag(CMWelcomeScreen::kMenuTag)
                  ->getChildByTag(CMWelcomeScreen::kRaceTag)
                  ->getChildByTag(CMWelcomeScreen::kBadgeCircleTag),
              nullptr);
    // Giving up on the badge still saves the unlocked balls on the server.
    ASSERT_FALSE(requestKinds().empty());
    EXPECT_EQ(requestKinds().back(), kRequestUnlockBall);
    EXPECT_EQ(events("request").back()["body"]["ballUnlock"].asString(), "2");
}

TEST_F(WelcomeLivesShop, AFailedBadgeFetchStillBuildsTheMenu) {
    logIn(6, UserLogin::Guest);
    showScene(CMWelcomeScreen::createScene());
    auto* welcome = screen<CMWelcomeScreen>();
    // Put up by hand, because the handler is called directly here and must be seen to take the
    // waiting screen down.
    CMUtility::addWatingScreen(welcome);
    // The listener is shared, so the flag is set explicitly: this failure brings no message from
    // the server.
    ServerListener::getInstance()->hasServerMessage = false;
    welcome->serverListenerResponseFaliure(kRequestGetBadge);
    EXPECT_EQ(welcome->getChildByTag(CMUtility::kWaitingTag), nullptr);
    EXPECT_NE(item(welcome, CMWelcomeScreen::kSinglePlayerTag), nullptr);
    EXPECT_EQ(events("alert").back()["message"].asString(),
              "Unable to conenct to server, Check your internet connection");
}

TEST_F(WelcomeLivesShop, TheDevicesTokenAndCountryAreRegisteredUntilTheServerHoldsThem) {
    struct Case {
        const char* name;
        bool tokenHeld;
        bool countryHeld;
        const char* asked;  // the host message sent first, or "" for none
    };
    // The token has priority: with neither held it is the token that is asked for, and the country
    // is the expected question only once the token is held.
    const Case cases[] = {
        {"neither held", false, false, "getTokenIDOfPhone"},
        {"only the token held", true, false, "callForCountryCode"},
        {"only the country held", false, true, "getTokenIDOfPhone"},
        {"both held", true, true, ""},
    };
    // One host serves all four rows. It reports no network, yet the registration request must
    // still be journalled.
    startHost(R"({"network": false, "pushToken": "tok-77", "country": "GB"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logIn(21, UserLogin::Guest);
        // Both flags are kept per user id and must be set before the screen is shown, since they
        // decide what it asks.
        CMUtility::setDeviceTokenRegistered(21, c.tokenHeld ? 1 : 0);
        CMUtility::setCountryFlagRegistered(21, c.countryHeld ? 1 : 0);
        // Earlier rows stay in the journal, so these two sizes mark where this row's messages and
        // requests begin.
        const std::size_t sentBefore = events("host-out").size();
        const std::size_t requestsBefore = events("request").size();
        showScene(CMWelcomeScreen::createScene());
        context.runFrames(4);
        std::vector<std::string> sent;
        const auto out = events("host-out");
        for (std::size_t i = sentBefore; i < out.size(); ++i) sent.push_back(out[i]["name"].asString());
        const bool asked = std::find(sent.begin(), sent.end(), std::string(c.asked)) != sent.end();
        // An empty `asked` passes here without a search; the last block of the loop covers that
        // row. Otherwise the message may stand anywhere among those sent in this row.
        EXPECT_TRUE(*c.asked == 0 || asked) << c.asked;
        // Whatever the host was asked, the token reaches the server with the stored country (kind 29).
        const auto requests = events("request");
        bool registered = false;
        for (std::size_t i = requestsBefore; i < requests.size(); ++i) {
            // Showing the screen can send other kinds of request too, and those are skipped.
            if (requests[i]["kind"].asInt() != kRequestUpdateDeviceToken) continue;
            registered = true;
            EXPECT_EQ(requests[i]["body"]["deviceToken"].asString(), "tok-77");
            EXPECT_EQ(requests[i]["body"]["countryCode"].asString(), CMUtility::getCountryCode());
        }
        // With both held, nothing may be registered again; in the other three rows at least one
        // request must go out.
        EXPECT_EQ(registered, *c.asked != 0);
        if (*c.asked == 0) {
            EXPECT_EQ(std::count(sent.begin(), sent.end(), "getTokenIDOfPhone"), 0);
            EXPECT_EQ(std::count(sent.begin(), sent.end(), "callForCountryCode"), 0);
        }
    }
}

TEST_F(WelcomeLivesShop, TheCountdownStartsAtZeroAndCountsEverySecond) {
    // The player has just run out: no lives, no waiting time left over, and the game over set to
    // zero time ago.
    context.prefs->setInt(PrefKey::kLives, 0);
    context.prefs->setInt(PrefKey::kWaitingTime, 0);
    context.setGameOverTimeAgo(0);
    showScene(CMWelcomeScreen::createScene());
    auto* welcome = screen<CMWelcomeScreen>();
    EXPECT_EQ(labelText(welcome, CMWelcomeScreen::kLivesCountTag), "0");
    // The two labels are joined because the colon is part of one of them.
    EXPECT_EQ(
        labelText(welcome, CMWelcomeScreen::kMinutesTag) + labelText(welcome, CMWelcomeScreen::kSecondsTag),
        "00:00");
    // At 60 frames a second this is one second and a frame to spare. The first tick turns 00:00
    // into 04:59, which is 299 seconds left.
    context.runFrames(61);
    EXPECT_EQ(
        labelText(welcome, CMWelcomeScreen::kMinutesTag) + labelText(welcome, CMWelcomeScreen::kSecondsTag),
        "04:59");
    // 299 more seconds of 60 frames, with the one already run, make the 300 seconds of a full
    // wait.
    context.runFrames(60 * 299);
    EXPECT_EQ(CMUtility::getNumberOfLives(), 1) << "a life back after five minutes";
    // The stored count is checked first; the label gets another second to catch up with it.
    context.runFrames(61);
    EXPECT_EQ(labelText(welcome, CMWelcomeScreen::kLivesCountTag), "1");
}

TEST_F(WelcomeLivesShop, TheShopsVideoGivesALifeAndTheInvitationIsForFacebookPlayers) {
    // The video lasts 5 frames, well within the 30 run after the press.
    startHost(R"({"network": true, "video": "watched", "videoFrames": 5})");
    logIn(8, UserLogin::Guest);
    context.prefs->setInt(PrefKey::kLives, 4);
    showScene(CMShopScreen::createScene());
    auto* shop = screen<CMShopScreen>();
    EXPECT_EQ(item(shop, CMShopScreen::kInviteTag), nullptr) << "guests invite nobody";
    press(shop, CMShopScreen::kEarnLifeTag);
    EXPECT_EQ(shop->pendingTag(), CMShopScreen::kEarnLifeTag);
    context.runFrames(30);
    EXPECT_EQ(CMUtility::getNumberOfLives(), 5);
    // The fallback is 3, so reading 2 proves that watching the video wrote a new count.
    EXPECT_EQ(context.prefs->getInt(PrefKey::kVideoCount, 3), 2);

    logIn(9, UserLogin::Facebook);
    showScene(CMWelcomeScreen::createScene());  // the way back in, as a player comes
    showScene(CMShopScreen::createScene());
    // Looked up again because the earlier pointer belongs to a scene that has since been replaced.
    shop = screen<CMShopScreen>();
    ASSERT_NE(item(shop, CMShopScreen::kInviteTag), nullptr);
    press(shop, CMShopScreen::kInviteTag);
    context.runFrames(2);
    bool invited = false;
    for (const auto& event : events("host-out"))
        invited = invited || event["name"].asString() == "facebookInviteFriends";
    EXPECT_TRUE(invited);
}

}  // namespace
