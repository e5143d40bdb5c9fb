// The welcome and login screens' rules: the badge on "Race", every button's click, the push token
// and country code the host hands over, and the failure paths of a login, each of which leads on.

#include <gtest/gtest.h>

#include "engine/graphics/sprite.hpp"
#include "engine/ui/edit_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/text_input.hpp"
#include "engine/ui/text_layout.hpp"
#include "menu_world.hpp"
#include "menus/CMLoginScreen.h"
#include "menus/CMWelcomeScreen.h"
#include "menus/PushToken.h"
#include "online/ServerRequest.h"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"

namespace {

using menus_test::findTagged;

// These tests check what the welcome and login screens do with taps, host answers, typed names and
// failed requests. Most show a screen, act on it through a button, a host call or a direct call of
// its handler, and then read the stage, the preferences, the shared user or the run journal. Scene
// changes and host calls take effect on a later frame, so frames are run before their results are
// checked. Preferences and the logged-in user carry over between the rounds of a loop, so rounds
// that depend on them set them anew.
class WelcomeAndLogin : public menus_test::MenuWorld {};

TEST_F(WelcomeAndLogin, TheBadgeShowsItsNumberSqueezedAbove99AndNothingAtZero) {
    struct Case {
        int badge;
        bool circle;
        const char* text;
    };
    // 99 is the last number drawn at the fixed scale and 100 the first to be squeezed, so both
    // sides of the limit are covered, as are zero and one.
    const Case cases[] = {{0, false, ""},   {1, true, "1"},     {5, true, "5"},
                          {99, true, "99"}, {100, true, "100"}, {150, true, "150"}};
    showScene(CMWelcomeScreen::createScene());
    auto* welcome = screen<CMWelcomeScreen>();
    ASSERT_NE(welcome, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badge);
        // Called again and again on the same screen, so each call must also replace the previous
        // badge; the Race button is therefore looked up afresh every time.
        welcome->addWelcomeScreenComponents(c.badge);
        engine::MenuItem* race = item(welcome, CMWelcomeScreen::kRaceTag);
        ASSERT_NE(race, nullptr);
        auto* circle = dynamic_cast<engine::Sprite*>(race->getChildByTag(CMWelcomeScreen::kBadgeCircleTag));
        ASSERT_EQ(circle != nullptr, c.circle);
        // With no circle there is no number to look at.
        if (!c.circle) continue;
        auto* number = dynamic_cast<engine::Label*>(circle->getChildByTag(CMWelcomeScreen::kBadgeNumberTag));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->getString(), c.text);
        const engine::Size box = circle->getContentSize();
        const engine::Rect shown = number->getBoundingBox();
        if (c.badge > 99) {
            // Width and height are each fitted to nine tenths of the circle, with half a unit of
            // tolerance: a circle 40 wide allows 35.5 to 36.5.
            EXPECT_NEAR(shown.size.width, 0.9f * box.width, 0.5f);
            EXPECT_NEAR(shown.size.height, 0.9f * box.height, 0.5f);
        } else {
            EXPECT_FLOAT_EQ(number->getScale(), 0.8f * CMUtility::getScaleFactor());
        }
    }
}

TEST_F(WelcomeAndLogin, EveryButtonClicksButTheTitleAndBackground) {
    showScene(CMWelcomeScreen::createScene());
    auto* welcome = screen<CMWelcomeScreen>();
    // The title is a menu item like the buttons, so the press is recorded even though it makes no
    // sound.
    press(welcome, CMWelcomeScreen::kTitleTag);
    EXPECT_EQ(welcome->lastPressedTag(), CMWelcomeScreen::kTitleTag);
    tapAt({10, 630});  // the background's corner, clear of every button
    EXPECT_EQ(welcome->lastPressedTag(), CMWelcomeScreen::kBackgroundTag);
    // Checked after both silent presses and before Race, so the single click counted below can
    // only be Race's.
    EXPECT_EQ(soundsPlayed("Button03.ogg"), 0);
    press(welcome, CMWelcomeScreen::kRaceTag);  // stays here: it only asks for the network
    EXPECT_EQ(soundsPlayed("Button03.ogg"), 1);
    EXPECT_EQ(welcome->pendingStep(), 16);  // open the races once the network answers
    // Race sets 1 here; single player sets 0, as the next test checks.
    EXPECT_EQ(CMUtility::gameType, 1);
}

TEST_F(WelcomeAndLogin, SinglePlayerShowsTheHelpPagesUntilTheyWereCompleted) {
    for (bool completed : {false, true}) {
        SCOPED_TRACE(completed);
        // Set before the screen is shown and pressed: false must lead to the help pages, true
        // straight to the level selection.
        context.prefs->setBool(PrefKey::kCompletedFirstRun, completed);
        showScene(CMWelcomeScreen::createScene());
        press(screen<CMWelcomeScreen>(), CMWelcomeScreen::kSinglePlayerTag);
        context.runFrames(1);
        EXPECT_EQ(onStage(), completed ? "CMLevelSelectionScreen" : "CMHelpScreen");
        // Holds on both routes, whether or not the help pages come first.
        EXPECT_TRUE(context.prefs->getBool(PrefKey::kBeginWithGamePlay));
        EXPECT_EQ(CMUtility::gameType, 0);
    }
}

TEST_F(WelcomeAndLogin, OnlyARealPushTokenMarksTheTokenObtained) {
    struct Case {
        const char* token;
        bool obtained;
    };
    // Length alone does not decide: nine digits are refused and ten accepted, yet the six
    // characters of "c0ffee" pass because they are not all digits.
    for (const Case& c :
         {Case{"", false}, Case{"123456789", false}, Case{"1234567890", true}, Case{"c0ffee", true}}) {
        SCOPED_TRACE(c.token);
        // Cleared for each row, so that a true afterwards can only come from this store.
        context.prefs->setBool(PrefKey::kDeviceTokenValue, false);
        EXPECT_EQ(PushToken::store(c.token), c.obtained);
        // The text is kept even when it does not count as a real token; only the flag tells the
        // two apart.
        EXPECT_EQ(CMUtility::getDeviceToken(), c.token);
        EXPECT_EQ(context.prefs->getBool(PrefKey::kDeviceTokenValue, false), c.obtained);
    }
    // The login screen takes the host's answer by the same rule, and asks again on the next visit.
    startHost(R"({"pushToken": "123456789"})");
    context.prefs->setBool(PrefKey::kDeviceTokenValue, false);
    // Counts over the whole journal, so the total must equal the number of visits: 1 after the
    // first, 2 after the second.
    auto asked = [this] {
        int count = 0;
        for (const auto& event : events("host-out")) count += event["name"].asString() == "getTokenIDOfPhone";
        return count;
    };
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        showScene(CMLoginScreen::createScene());
        context.runFrames(3);
        EXPECT_EQ(asked(), visit);
        EXPECT_EQ(CMUtility::getDeviceToken(), "123456789");
        // The flag stays false, which is why the next visit has to ask again.
        EXPECT_FALSE(context.prefs->getBool(PrefKey::kDeviceTokenValue, false));
    }
}

TEST_F(WelcomeAndLogin, ACountryCodeOfOneCharacterIsIgnored) {
    showScene(CMLoginScreen::createScene());
    hostCalls("getCountryCode", engine::Value::Object{{"countryCode", "U"}});
    // A single space is what is stored before a code has arrived, so finding it still there shows
    // that "U" was dropped.
    EXPECT_EQ(CMUtility::getCountryCode(), " ");
    hostCalls("getCountryCode", engine::Value::Object{{"countryCode", ""}});
    EXPECT_EQ(CMUtility::getCountryCode(), " ");
    // Two characters are enough, and the refused answers before it do not block a later good one.
    hostCalls("getCountryCode", engine::Value::Object{{"countryCode", "IN"}});
    EXPECT_EQ(CMUtility::getCountryCode(), "IN");
}

TEST_F(WelcomeAndLogin, EveryLoginFailureLeadsOn) {
    struct Case {
        int kind;
        const char* screen;
        int shownTag;  // a widget of the box the player sees afterwards
    };
    // A failed ball check still lets the player in, a failed guest login brings the name box back,
    // and a failed login returns to the choice with the Facebook button.
    const Case cases[] = {
        {kRequestCheckUnlockedBalls, "CMWelcomeScreen", CMWelcomeScreen::kHeartTag},
        {kRequestGuestLogin, "CMLoginScreen", CMLoginScreen::kUserNameTag},
        {kRequestLogin, "CMLoginScreen", CMLoginScreen::kFacebookTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        logIn(4, UserLogin::Guest);
        showScene(CMLoginScreen::createScene());
        auto* login = screen<CMLoginScreen>();
        // Added by hand because no real request is made; the failure handler must remove it.
        CMUtility::addWatingScreen(login);
        ServerListener::getInstance()->hasServerMessage = false;
        login->serverListenerResponseFaliure(c.kind);
        EXPECT_EQ(login->getChildByTag(CMUtility::kWaitingTag), nullptr);
        ASSERT_FALSE(events("alert").empty());
        EXPECT_EQ(events("alert").back()["title"].asString(), "No Internet Connection");
        EXPECT_EQ(events("alert").back()["message"].asString(),
                  "Unable to connect to the internet. Please try again.");
        // The change of scene, where there is one, happens on this frame. From here on the search
        // starts at the running scene, as `login` may no longer be on stage.
        context.runFrames(1);
        EXPECT_EQ(onStage(), c.screen);
        engine::Scene* scene = context.stage().getRunningScene();
        EXPECT_NE(findTagged(scene, c.shownTag), nullptr);
    }
}

TEST_F(WelcomeAndLogin, TheUserNameBoxNeitherCrashesOnNorPassesOnBadText) {
    showScene(CMLoginScreen::createScene());
    auto* login = screen<CMLoginScreen>();
    // Opens the name box directly, without going through the guest button and its network check.
    login->showGuestLoginPopUp();
    context.runFrames(1);
    auto* box = dynamic_cast<engine::EditBox*>(findTagged(login, CMLoginScreen::kUserNameTag));
    ASSERT_NE(box, nullptr);
    struct Case {
        const char* name;
        std::string typed;
        std::string stored;
    };
    // The first letter is raised and control characters are dropped, so "bo", 01, "b", 07, 1b
    // becomes "Bob". The literal is split because a "b" right after \x01 would be read as another
    // hex digit. Bytes that are not UTF-8 are taken as code points: ff becomes U+00FF, stored as
    // c3 bf.
    const Case cases[] = {
        {"ten thousand characters", std::string(10000, 'a'), "A" + std::string(9999, 'a')},
        {"control characters",
         "bo\x01"
         "b\x07\x1b",
         "Bob"},
        {"invalid UTF-8", "x\xff\xfe", "X\xc3\xbf\xc3\xbe"},
        {"a quotation mark", "a\"b", "A\"b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the box, so the previous row's name is not part of this one.
        box->setText("");
        box->beginEditing();
        engine::TextInput::current().insertText(c.typed);
        // Return ends the edit, and the name must be in the preferences right after it.
        engine::TextInput::current().returnKey();
        const std::string stored = context.prefs->getString(PrefKey::kGuestName);
        EXPECT_EQ(stored, c.stored);
        // Decoding and encoding again gives the same bytes only if the stored text was valid.
        EXPECT_EQ(engine::encodeUtf8(engine::decodeUtf8(stored)), stored) << "valid UTF-8";
        // The request that carries it is one well-formed object holding the same name.
        online::RequestArguments args;
        args[0] = stored;
        // Parsing the body back shows that the name was escaped properly; the quotation mark in
        // a"b would otherwise end the string early.
        auto body = engine::Value::parseJson(online::requestBody(kRequestGuestLogin, args));
        ASSERT_TRUE(body);
        EXPECT_EQ((*body)["username"].asString(), stored);
    }
}

TEST_F(WelcomeAndLogin, TheSecondGuestVisitLogsInWithTheStoredName) {
    // Both values are needed for the short way: the flag says a guest exists, and the name is what
    // gets sent.
    context.prefs->setBool(PrefKey::kGuestAlreadyRegistered, true);
    context.prefs->setString(PrefKey::kGuestName, "Zoe");
    showScene(CMLoginScreen::createScene());
    auto* login = screen<CMLoginScreen>();
    press(login, CMLoginScreen::kGuestTag);
    // The press only notes the choice; nothing is sent until the network answer arrives.
    EXPECT_EQ(login->pendingChoice(), CMLoginScreen::kGuestLoginTag);
    EXPECT_EQ(findTagged(login, CMLoginScreen::kUserNameTag), nullptr) << "no pop-up";
    // No host is started in this test, so the answer is handed in by hand. "Connection" is the
    // text "true", not a boolean.
    hostCalls("callForNetworkStatus", engine::Value::Object{{"Connection", "true"}});
    // Comparing the whole list shows that exactly one request went out.
    ASSERT_EQ(requestKinds(), (std::vector<long long>{kRequestGuestLogin}));
    EXPECT_EQ(events("request").back()["body"]["username"].asString(), "Zoe");
    EXPECT_NE(login->getChildByTag(CMUtility::kWaitingTag), nullptr);
}

TEST_F(WelcomeAndLogin, BackFromTheGuestBoxLogsTheStoredUserOut) {
    // Starts from a Facebook user with an id and a name, so every field checked below has
    // something to lose.
    logIn(9, UserLogin::Facebook, "Kim");
    showScene(CMLoginScreen::createScene());
    auto* login = screen<CMLoginScreen>();
    login->showGuestLoginPopUp();
    press(login, CMLoginScreen::kBackTag);
    User* user = User::shared();
    EXPECT_FALSE(user->getUserLoginStatus());
    EXPECT_EQ(user->getUserID(), 0);
    // A logged-out user falls back to the guest type; the getter gives an int, hence the cast.
    EXPECT_EQ(user->getuserLoginType(), static_cast<int>(UserLogin::Guest));
    EXPECT_EQ(user->getUserName(), "");
    // Back also returns to the login choices on the same screen.
    EXPECT_NE(findTagged(login, CMLoginScreen::kFacebookTag), nullptr);
}

}  // namespace
