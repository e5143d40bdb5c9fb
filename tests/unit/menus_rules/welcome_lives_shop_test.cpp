// The welcome screen's network alerts and lives countdown, and the shop's rewarded video.

#include <gtest/gtest.h>

#include "engine/ui/label.hpp"
#include "menu_world.hpp"
#include "menus/CMCustomAlertView.h"
#include "menus/CMShopScreen.h"
#include "menus/CMWelcomeScreen.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"

namespace {

using menus_test::findTagged;

class WelcomeLivesShop : public menus_test::MenuWorld {
protected:
    std::string labelText(engine::Node* root, int tag) {
        auto* label = dynamic_cast<engine::Label*>(findTagged(root, tag));
        return label != nullptr ? label->getString() : "<none>";
    }
    /// Presses a button of the alert on `parent` and lets the host's answer come back.
    void pressAlert(engine::Node* parent, int button) {
        engine::Node* alert = parent->getChildByTag(CMUtility::kAlertTag);
        ASSERT_NE(alert, nullptr);
        context.runFrames(10);  // the box has grown
        press(alert, button);
        context.runFrames(3);
    }
};

TEST_F(WelcomeLivesShop, WithoutNetworkRaceAsksAgainOrLeavesThePlayerOnTheWelcomeScreen) {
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
        const std::size_t alerts = events("alert").size();
        pressAlert(welcome, button);
        EXPECT_EQ(welcome->ignoring(), button == CMCustomAlertView::kSecondButtonTag);
        // Retry checks again (and, still offline, alerts again); Ignore stays here.
        EXPECT_EQ(events("alert").size(), alerts + (button == CMCustomAlertView::kFirstButtonTag ? 1 : 0));
        EXPECT_EQ(onStage(), "CMWelcomeScreen");
        desktop.reset();
    }
}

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
    CMUtility::addWatingScreen(welcome);
    ServerListener::getInstance()->hasServerMessage = false;
    welcome->serverListenerResponseFaliure(kRequestGetBadge);
    EXPECT_EQ(welcome->getChildByTag(CMUtility::kWaitingTag), nullptr);
    EXPECT_NE(item(welcome, CMWelcomeScreen::kSinglePlayerTag), nullptr);
    EXPECT_EQ(events("alert").back()["message"].asString(),
              "Unable to conenct to server, Check your internet connection");
}

TEST_F(WelcomeLivesShop, TheCountdownStartsAtZeroAndCountsEverySecond) {
    context.prefs->setInt(PrefKey::kLives, 0);
    context.prefs->setInt(PrefKey::kWaitingTime, 0);
    context.setGameOverTimeAgo(0);
    showScene(CMWelcomeScreen::createScene());
    auto* welcome = screen<CMWelcomeScreen>();
    EXPECT_EQ(labelText(welcome, CMWelcomeScreen::kLivesCountTag), "0");
    EXPECT_EQ(
        labelText(welcome, CMWelcomeScreen::kMinutesTag) + labelText(welcome, CMWelcomeScreen::kSecondsTag),
        "00:00");
    context.runFrames(61);
    EXPECT_EQ(
        labelText(welcome, CMWelcomeScreen::kMinutesTag) + labelText(welcome, CMWelcomeScreen::kSecondsTag),
        "04:59");
    context.runFrames(60 * 299);
    EXPECT_EQ(CMUtility::getNumberOfLives(), 1) << "a life back after five minutes";
    context.runFrames(61);
    EXPECT_EQ(labelText(welcome, CMWelcomeScreen::kLivesCountTag), "1");
}

TEST_F(WelcomeLivesShop, TheShopsVideoGivesALifeAndTheInvitationIsForFacebookPlayers) {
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
    EXPECT_EQ(context.prefs->getInt(PrefKey::kVideoCount, 3), 2);

    logIn(9, UserLogin::Facebook);
    showScene(CMWelcomeScreen::createScene());  // the way back in, as a player comes
    showScene(CMShopScreen::createScene());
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
