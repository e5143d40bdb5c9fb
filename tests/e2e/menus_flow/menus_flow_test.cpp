// The game through its menus, as a person first meets it, against the embedded reference server:
// a fresh install opens on the loading screen, logs in as a guest under a typed name, goes from
// the welcome screen through the help pages (the first run) to the ball selection and a run of
// ball 1; the next launch goes straight to the welcome screen, which a trip to the background
// rebuilds. The settings persist across launches, and a user name the server must refuse comes
// back as its message in the alert.

#include <gtest/gtest.h>

#include <fstream>

#include "menus_script.hpp"

namespace {

using menus_flow::eventsOf;
using menus_flow::labelSaying;
using menus_flow::nodeTagged;
using menus_flow::readJson;
using menus_flow::screens;
using menus_flow::Script;

using menus_flow::FirstLaunch;

constexpr int kHeart = 100013;
constexpr int kLivesCount = 100012;

class MenusFlow : public menus_flow::Launches {};

TEST_F(MenusFlow, AFreshInstallLogsInAndReachesARunAndTheNextLaunchOpensOnWelcome) {
    const auto first =
        launch("first", FirstLaunch::kFrames,
               {"--input", menus_flow::firstLaunchScript().write(dir.file("first-input.json")), "--dump",
                std::to_string(FirstLaunch::kWelcome) + ":" + dir.file("welcome.json"), "--dump",
                std::to_string(FirstLaunch::kHelpLastPage) + ":" + dir.file("help6.json")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const engine::Value run = readJson(report("first"));
    EXPECT_EQ(screens(run),
              (std::vector<std::string>{"CMLoadingScreen", "CMLoginScreen", "CMWelcomeScreen", "CMHelpScreen",
                                        "CMLevelSelectionScreen", "CMGameLayer"}));
    const auto shown = eventsOf(run, "scene");
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1]["frame"].asInt(), FirstLaunch::kLoginShown) << "three seconds of splash";

    // The typed name went to the server; the unlocked balls were fetched, then the badge.
    std::vector<long long> kinds;
    for (const auto& request : eventsOf(run, "request")) kinds.push_back(request["kind"].asInt());
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(std::vector<long long>(kinds.begin(), kinds.begin() + 3), (std::vector<long long>{1, 11, 17}));
    EXPECT_EQ(eventsOf(run, "request")[0]["body"]["username"].asString(), "Alice");
    for (const auto& tap : eventsOf(run, "tap")) EXPECT_FALSE(tap.has("error")) << tap.toJson();
    EXPECT_TRUE(eventsOf(run, "alert").empty());
    // Every button press clicked: guest, Login, Single Player, forward, Play (the second Play
    // press was ignored, silently; the edit box is no button).
    int clicks = 0;
    for (const auto& sound : eventsOf(run, "sound")) clicks += sound["name"].asString() == "Button03.ogg";
    EXPECT_EQ(clicks, 5);

    // The welcome screen showed the lives; the help pages ended on the sixth.
    const engine::Value welcome = readJson(dir.file("welcome.json"));
    ASSERT_TRUE(nodeTagged(welcome, kHeart, "Sprite"));
    const auto* lives = nodeTagged(welcome, kLivesCount, "Label");
    ASSERT_TRUE(lives);
    EXPECT_EQ((*lives)["text"].asString(), "10");
    EXPECT_TRUE(labelSaying(welcome, "Single Player"));
    const engine::Value help = readJson(dir.file("help6.json"));
    const auto* pages = menus_flow::findNode(
        help, [](const engine::Value& n) { return n["type"].asString() == "PageScrollLayer"; });
    ASSERT_TRUE(pages);
    EXPECT_DOUBLE_EQ((*pages)["position"].items()[0].asReal(), -5.0 * 1136);

    const engine::Value prefs = run["prefs"];
    EXPECT_EQ(prefs["KEY_LOGIN"], engine::Value(true));
    EXPECT_EQ(prefs["KEY_LOGIN_TYPE"], engine::Value(1));
    EXPECT_EQ(prefs["GuestName"], engine::Value("Alice"));
    EXPECT_EQ(prefs["GuestAlreadyRegistered"], engine::Value(true));
    EXPECT_EQ(prefs["CompletedFirstRun"], engine::Value(true));
    EXPECT_EQ(prefs["CurrentBallKey"], engine::Value(1));
    EXPECT_EQ(run["scene"].asString(), "CMGameLayer");
    ASSERT_TRUE(run.has("game"));
    EXPECT_EQ(run["game"]["ball"].asInt(), 1);

    // The next launch: no login; a trip to the background rebuilds the welcome screen.
    Script again;
    again.app(220, "background").app(230, "foreground");
    const auto second = launch("second", 260, {"--input", again.write(dir.file("second-input.json"))});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const engine::Value next = readJson(report("second"));
    EXPECT_EQ(screens(next),
              (std::vector<std::string>{"CMLoadingScreen", "CMWelcomeScreen", "CMWelcomeScreen"}));
    for (const auto& request : eventsOf(next, "request"))
        EXPECT_NE(request["kind"].asInt(), 1) << "no new login";
}

TEST_F(MenusFlow, FacebookLoginUsesTheDesktopHostsDevelopmentIdentity) {
    constexpr int kFacebook = 1134;
    std::ofstream(dir.file("host.json"))
        << R"({"identity": {"name": "Ada", "id": "1000001", "token": "dev-token"}})";
    Script script;
    script.tap(200, kFacebook);
    const auto result = launch(
        "facebook", 240, {"--input", script.write(dir.file("fb.json")), "--host", dir.file("host.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const engine::Value run = readJson(report("facebook"));
    EXPECT_EQ(screens(run),
              (std::vector<std::string>{"CMLoadingScreen", "CMLoginScreen", "CMWelcomeScreen"}));
    const auto requests = eventsOf(run, "request");
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0]["kind"].asInt(), 0);
    EXPECT_EQ(requests[0]["body"]["firstName"].asString(), "Ada");
    EXPECT_EQ(requests[0]["body"]["facebookId"].asString(), "1000001");
    EXPECT_EQ(requests[0]["body"]["facebookAccessToken"].asString(), "<secret>")
        << "the token is never shown";
    EXPECT_EQ(requests[1]["kind"].asInt(), 11);
    const engine::Value prefs = run["prefs"];
    EXPECT_EQ(prefs["KEY_LOGIN_TYPE"], engine::Value(0));
    EXPECT_EQ(prefs["KEY_FACEBOOK_ID"], engine::Value("1000001"));
    EXPECT_EQ(prefs["facebooktoken"], engine::Value("<secret>"));
    EXPECT_EQ(testsupport::readFile(report("facebook")).find("dev-token"), std::string::npos);
}

// With no scripted identity the host hands over the development identity it derives for this user;
// the embedded server takes that one, and no other.
TEST_F(MenusFlow, FacebookLoginWithTheDerivedDevelopmentIdentityReachesTheWelcomeScreen) {
    constexpr int kFacebook = 1134;
    Script script;
    script.tap(200, kFacebook);
    const auto result = launch("facebook-derived", 240, {"--input", script.write(dir.file("fb.json"))});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const engine::Value run = readJson(report("facebook-derived"));
    EXPECT_EQ(screens(run),
              (std::vector<std::string>{"CMLoadingScreen", "CMLoginScreen", "CMWelcomeScreen"}));
    const auto requests = eventsOf(run, "request");
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0]["kind"].asInt(), 0);
    EXPECT_EQ(requests[1]["kind"].asInt(), 11) << "the login was taken";
    EXPECT_EQ(run["prefs"]["KEY_LOGIN_TYPE"], engine::Value(0));
}

TEST_F(MenusFlow, RaceOpensTheLobbyWhichAReturnFromTheBackgroundRebuilds) {
    constexpr int kRace = 1040;
    Script script;
    script.guestLogin(200, "Cy");
    script.tap(240, kRace).app(280, "background").app(290, "foreground");
    const auto result = launch("race", 300, {"--input", script.write(dir.file("race.json"))});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const engine::Value run = readJson(report("race"));
    EXPECT_EQ(screens(run), (std::vector<std::string>{"CMLoadingScreen", "CMLoginScreen", "CMWelcomeScreen",
                                                      "CMRaceScreen", "CMRaceScreen"}));
    // Opening the races clears the badge on the server first (kind 16, with the notification setting).
    bool badgeCleared = false;
    for (const auto& request : eventsOf(run, "request")) {
        if (request["kind"].asInt() == 16)
            badgeCleared = request["body"]["getNotifications"].asString() == "1";
    }
    EXPECT_TRUE(badgeCleared);
    EXPECT_EQ(run["prefs"]["WelcomeScreen"], engine::Value(2));
}

TEST_F(MenusFlow, SettingsPersistAcrossLaunches) {
    // Logged in, so that the server keeps the notification setting too.
    Script login;
    login.guestLogin(200, "Bea");
    ASSERT_EQ(launch("login", 240, {"--input", login.write(dir.file("login.json"))}).exitCode, 0);

    // Music, sound and notifications switched off: the toggles in the settings' switch menu.
    constexpr int kBase = 13, kSwitches = 14;
    Script settings;
    settings.tap(5, 1, {kBase, kSwitches}).tap(10, 2, {kBase, kSwitches}).tap(15, 3, {kBase, kSwitches});
    const auto off =
        launch("off", 40, {"--scene", "settings", "--input", settings.write(dir.file("settings.json"))});
    ASSERT_EQ(off.exitCode, 0) << off.err;
    const engine::Value offRun = readJson(report("off"));
    ASSERT_FALSE(eventsOf(offRun, "request").empty());
    EXPECT_EQ(eventsOf(offRun, "request").back()["body"]["getNotifications"].asString(), "0");
    int clicks = 0;
    for (const auto& sound : eventsOf(offRun, "sound")) clicks += sound["name"].asString() == "Button03.ogg";
    EXPECT_EQ(clicks, 2) << "the sound switch silenced the click after its own";

    const auto later = launch("later", 5, {"--scene", "settings"});
    ASSERT_EQ(later.exitCode, 0) << later.err;
    const engine::Value prefs = readJson(report("later"))["prefs"];
    EXPECT_EQ(prefs["Music_Value_"], engine::Value(0.0));
    EXPECT_EQ(prefs["Sound_Value_"], engine::Value(0.0));
    EXPECT_EQ(prefs["Notification_Value_"], engine::Value(0.0));
}

TEST_F(MenusFlow, AUserNameTheServerMustRefuseComesBackInTheAlert) {
    struct Case {
        const char* name;
        std::string typed;
        const char* message;
    };
    const Case cases[] = {
        {"ten thousand characters", std::string(10000, 'x'),
         "The user name is too long (at most 30 characters)"},
        {"only control characters", "\x01\x02\x1b", "Please enter a user name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.guestLogin(5, c.typed);
        const auto result =
            launch(c.name, 40, {"--scene", "login", "--input", script.write(dir.file("bad.json"))});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const engine::Value run = readJson(report(c.name));
        const auto requests = eventsOf(run, "request");
        ASSERT_EQ(requests.size(), 1u);
        const std::string sent = requests[0]["body"]["username"].asString();
        EXPECT_EQ(sent.find_first_of("\x01\x02\x1b"), std::string::npos) << "control characters never leave";
        const auto alerts = eventsOf(run, "alert");
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]["title"].asString(), "Alert!");
        EXPECT_EQ(alerts[0]["message"].asString(), c.message);
        EXPECT_EQ(screens(run).back(), "CMLoginScreen");
        EXPECT_EQ(run["prefs"]["KEY_LOGIN"].asBool(false), false);
    }
}

}  // namespace
