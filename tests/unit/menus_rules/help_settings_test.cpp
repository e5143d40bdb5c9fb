// The help pages (swipes, buttons and where leaving them leads), the settings switches with their
// float rules, and logout when nobody is logged in.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/touch.hpp"
#include "engine/services/audio.hpp"
#include "engine/ui/menu_item.hpp"
#include "menu_world.hpp"
#include "menus/CMHelpScreen.h"
#include "menus/CMSettingScreen.h"
#include "menus/PageScrollLayer.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"

namespace {

// Drives the help pages and the settings screen with simulated touches and presses, then checks
// the page or face shown, the screen on stage, the stored preferences and the requests and alerts
// recorded by the host. The page arithmetic is tested alone first, then again through dispatched
// touches. Tests that depend on a preference, a login or the device's permission set it before
// showing the scene, and the table-driven ones show a new scene for each row. Recorded events and
// sounds add up within a test, so the checks compare totals or look at the last entry.
class HelpAndSettings : public menus_test::MenuWorld {
protected:
    CMHelpScreen* openHelp() {
        showScene(CMHelpScreen::createScene());
        return screen<CMHelpScreen>();
    }
    /// A finger dragged across the pages by `distance` points (negative: to the left), then the
    /// page turn (if any) played out.
    void swipe(float distance) {
        auto& touches = engine::TouchDispatcher::current();
        const engine::Vec2 start{480, 320};
        // The finger passes through the halfway point before lifting, so the layer sees a drag and
        // not just a press and a release. The end point carries the full distance.
        touches.touchBegan(0, start);
        touches.touchMoved(0, start + engine::Vec2{distance / 2, 0});
        touches.touchEnded(0, start + engine::Vec2{distance, 0});
        // The tests read the page and its position straight after a swipe, so the slide must have
        // finished by then.
        context.runFrames(40);
    }
    /// The back (6) or forward (7) button of the page on show.
    void pressOnPage(CMHelpScreen* help, int tag) {
        // currentPage() counts from 1 and the children from 0: page 4 is child 3. The search
        // starts at that page because the same two tags are used on different pages, and a search
        // from the screen could reach another page's button.
        engine::Node* page = help->pages()->getChildren()[help->pages()->currentPage() - 1];
        press(page, tag);
    }
};

TEST(PageSwipe, OnlyASwipeBeyondASixthOfThePageTurnsIt) {
    struct Case {
        int current;
        float sixths;  // the swipe in sixths of the page width...
        float extra;   // ...and points more
        int next;
    };
    // At width 960 the limit is 160 points: a swipe of -160 stays on page 1, and -160.5 turns to
    // page 2. A swipe to the right goes back. However long the swipe, it turns one page at most
    // (half a width from page 6 leads to 5), and the first and last pages hold at the ends.
    const Case cases[] = {
        {1, -1, 0, 1}, {1, -1, -0.5f, 2}, {3, 1, 0, 3},  {3, 1, 0.5f, 2}, {6, -6, 0, 6},
        {1, 6, 0, 1},  {6, 3, 0, 5},      {2, -3, 0, 3}, {4, 0, 0, 4},
    };
    for (float width : {960.0f, 1136.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "page " << c.current << ", " << c.sixths << " sixths and "
                                            << c.extra << " points of " << width);
            // Dividing first makes a single sixth exactly the float width / 6, so the rows on the
            // limit are not moved off it by rounding, even at 1136, which 6 does not divide
            // evenly.
            const float distance = c.sixths * (width / 6) + c.extra;
            EXPECT_EQ(PageScrollLayer::pageAfterSwipe(c.current, 6, distance, width), c.next);
        }
    }
}

TEST_F(HelpAndSettings, SwipesTurnThePagesAndASixthDoesNot) {
    CMHelpScreen* help = openHelp();
    PageScrollLayer* pages = help->pages();
    const float width = pages->pageWidth();
    EXPECT_EQ(pages->currentPage(), 1);
    swipe(-width / 6);
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_FLOAT_EQ(pages->getPositionX(), 0.0f) << "slid back";
    for (int page = 2; page <= 6; ++page) {
        swipe(-width / 3);
        EXPECT_EQ(pages->currentPage(), page);
        // Page 1 rests at 0 and each later page one width further left, so page 3 rests at minus
        // two widths.
        EXPECT_FLOAT_EQ(pages->getPositionX(), (1.0f - static_cast<float>(page)) * width);
    }
    swipe(-width / 3);
    EXPECT_EQ(pages->currentPage(), 6) << "no page after the last";
    swipe(width / 2);
    EXPECT_EQ(pages->currentPage(), 5);
    EXPECT_EQ(onStage(), "CMHelpScreen");
}

TEST_F(HelpAndSettings, LeavingTheHelpPagesLeadsOnAsCloseDoes) {
    struct Case {
        const char* name;
        int page;
        int button;
        bool completed;
        bool singlePlay;
        const char* next;
    };
    // Once the first run is completed, leaving leads to the welcome screen whatever singlePlay
    // says, as the third row shows. Before that, singlePlay chooses between ball selection and the
    // race. The last two rows press a button that has a neighbouring page to go to, so the help
    // stays on stage.
    const Case cases[] = {
        {"close", 3, CMHelpScreen::kCloseTag, true, true, "CMWelcomeScreen"},
        {"back on the first page", 1, CMHelpScreen::kBackTag, true, true, "CMWelcomeScreen"},
        {"forward on the last page", 6, CMHelpScreen::kForwardTag, true, false, "CMWelcomeScreen"},
        {"first run before single play", 6, CMHelpScreen::kForwardTag, false, true, "CMLevelSelectionScreen"},
        {"first run before a race", 1, CMHelpScreen::kBackTag, false, false, "CMRaceScreen"},
        {"back on a later page", 4, CMHelpScreen::kBackTag, true, true, "CMHelpScreen"},
        {"forward on an earlier page", 5, CMHelpScreen::kForwardTag, false, true, "CMHelpScreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both preferences are written for every row, because leaving the help sets the first-run
        // flag, and a later row that needs it unset would otherwise inherit it.
        context.prefs->setBool(PrefKey::kCompletedFirstRun, c.completed);
        context.prefs->setBool(PrefKey::kBeginWithGamePlay, c.singlePlay);
        CMHelpScreen* help = openHelp();
        help->pages()->launchPage(c.page);
        // The close button is looked up from the screen itself, the other two from the page on
        // show.
        if (c.button == CMHelpScreen::kCloseTag) {
            press(help, c.button);
        } else {
            pressOnPage(help, c.button);
        }
        context.runFrames(1);
        EXPECT_EQ(onStage(), c.next);
        // The conversion to std::string makes this compare the text; two plain C strings would be
        // compared by address.
        if (std::string(c.next) != "CMHelpScreen") {
            EXPECT_TRUE(context.prefs->getBool(PrefKey::kCompletedFirstRun));
        } else {
            // The help pointer is read again only in this branch, where its screen is still on
            // stage. Forward from page 5 must give 6, and back from page 4 must give 3.
            EXPECT_EQ(help->pages()->currentPage(),
                      c.page + (c.button == CMHelpScreen::kForwardTag ? 1 : -1));
        }
    }
    // One sound for each of the seven rows, counted over the whole test, so a new row changes this
    // number.
    EXPECT_EQ(soundsPlayed("Button03.ogg"), 7);
}

TEST_F(HelpAndSettings, SwitchesFollowTheFloatRules) {
    struct Case {
        const char* key;
        int tag;
        float stored;
        float after;
    };
    // Music counts as on whenever it is not 0; sound only at exactly 1.
    const Case cases[] = {
        {PrefKey::kMusic, CMSettingScreen::kMusicTag, 1.0f, 0.0f},
        {PrefKey::kMusic, CMSettingScreen::kMusicTag, 0.0f, 1.0f},
        {PrefKey::kMusic, CMSettingScreen::kMusicTag, 0.5f, 0.0f},
        {PrefKey::kSound, CMSettingScreen::kSoundTag, 1.0f, 0.0f},
        {PrefKey::kSound, CMSettingScreen::kSoundTag, 0.0f, 1.0f},
        {PrefKey::kSound, CMSettingScreen::kSoundTag, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.stored);
        // Stored before the scene is created, so that the switch starts from this value. The two
        // 0.5 rows tell the rules apart: music goes to 0, sound goes to 1.
        context.prefs->setFloat(c.key, c.stored);
        showScene(CMSettingScreen::createScene());
        auto* settings = screen<CMSettingScreen>();
        engine::MenuItemToggle* toggle =
            c.tag == CMSettingScreen::kMusicTag ? settings->musicSwitch() : settings->soundSwitch();
        ASSERT_NE(toggle, nullptr);
        tapOn(toggle);
        EXPECT_EQ(context.prefs->getFloat(c.key, -1.0f), c.after);
        // Each switch lists its off face first: the face shown is the new value.
        EXPECT_EQ(toggle->getSelectedIndex(), c.after != 0.0f ? 1u : 0u) << "the switch shows the new value";
    }
}

TEST_F(HelpAndSettings, TheMusicSwitchStartsAndStopsTheMenuMusic) {
    // The audio service has to be in place before the screen is shown and the switch tapped; the
    // reference is kept to ask it what is playing.
    auto& audio = context.services.provide(std::make_unique<engine::Audio>(*context.files, /*silent=*/true));
    if (!audio.isAvailable()) GTEST_SKIP() << "no audio driver here, not even the dummy one";
    // Starting from off means the first tap must start the music and the second must stop it.
    context.prefs->setFloat(PrefKey::kMusic, 0.0f);
    showScene(CMSettingScreen::createScene());
    auto* settings = screen<CMSettingScreen>();
    EXPECT_FALSE(audio.isMusicPlaying());
    tapOn(settings->musicSwitch());
    EXPECT_TRUE(audio.isMusicPlaying());
    tapOn(settings->musicSwitch());
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(context.prefs->getFloat(PrefKey::kMusic, -1.0f), 0.0f);
}

TEST_F(HelpAndSettings, NotificationsNeedTheDevicesPermission) {
    CMUtility::DeviceNotificationStatus = 0.0f;
    showScene(CMSettingScreen::createScene());
    auto* settings = screen<CMSettingScreen>();
    tapOn(settings->notificationSwitch());
    EXPECT_EQ(settings->notificationSwitch()->getSelectedIndex(), 0u) << "forced off";
    // Stops the test here if no alert was recorded, since back() on an empty list is undefined.
    ASSERT_FALSE(events("alert").empty());
    EXPECT_EQ(events("alert").back()["title"].asString(), "Notificaton Alert!");
    EXPECT_TRUE(requestKinds().empty());

    CMUtility::DeviceNotificationStatus = 1.0f;
    logIn(3, UserLogin::Guest);
    showScene(CMSettingScreen::createScene());
    // A new scene was shown, so the pointer is fetched again before the second tap.
    settings = screen<CMSettingScreen>();
    tapOn(settings->notificationSwitch());  // stored on: switching off
    // The whole list is compared: the refused tap sent nothing, so this must be the only request
    // so far.
    ASSERT_EQ(requestKinds(), (std::vector<long long>{kRequestGetNotifications}));
    EXPECT_EQ(events("request").back()["body"]["getNotifications"].asString(), "0");
}

TEST_F(HelpAndSettings, LogoutWithNobodyLoggedInSendsNothing) {
    struct Case {
        const char* name;
        bool loggedIn;
        UserLogin type;
        bool sends;
    };
    const Case cases[] = {
        {"logged out from settings before", false, UserLogin::None, false},
        {"never logged in", false, UserLogin::Facebook, false},
        {"a guest", true, UserLogin::Guest, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests from earlier rows stay in the record, so each row is measured against the count
        // just before it.
        const std::size_t before = events("request").size();
        // The user id is 12 in every row, so the outcome depends on the login status and not on a
        // missing id. The Facebook row shows that a login type alone does not make a logout go
        // out.
        User::shared()->setUserDetails(c.loggedIn ? LoginStatus::LoggedIn : LoginStatus::LoggedOut, 12,
                                       c.type, "Ann", "", "", "", "");
        showScene(CMSettingScreen::createScene());
        press(screen<CMSettingScreen>(), CMSettingScreen::kLogoutTag);
        const auto requests = events("request");
        EXPECT_EQ(requests.size(), before + (c.sends ? 1 : 0));
        if (c.sends) {
            EXPECT_EQ(requests.back()["kind"].asInt(), kRequestLogout);
            EXPECT_EQ(requests.back()["body"]["userId"].asString(), "12");
        } else {
            ASSERT_FALSE(events("message-box").empty());
            EXPECT_EQ(events("message-box").back()["title"].asString(), "Alert!");
            EXPECT_EQ(events("message-box").back()["message"].asString(), "You are not Logged In");
            // The refused logout also leaves the login type at None, even in the row that began
            // with Facebook.
            EXPECT_EQ(User::shared()->getuserLoginType(), static_cast<int>(UserLogin::None));
        }
        // Holds whether or not a request was sent. The fallback of -1 makes a key that was never
        // written fail the check.
        EXPECT_EQ(context.prefs->getInt("UserId", -1), 0);
    }
}

}  // namespace
