// The desktop host: scripted and desktop answers to every host message, the network check against
// a real HTTP server on loopback, the simulated rewarded video, and the journal of crossings.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "engine/core/scene.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/services/http_client.hpp"
#include "engine/ui/label.hpp"
#include "host/desktop_host.hpp"
#include "host/device_identity.hpp"
#include "host/host_script.hpp"
#include "shell/CMHostBridge.h"
#include "shell_context.hpp"

namespace {

using engine::Value;

TEST(HostScript, MalformedScriptsAreClearErrors) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // The misspelt member shows that unknown names are refused and quoted, not ignored. A member
    // inside an object is reported with its path, as in identity.age. An empty network list is an
    // error as well, since it would leave no answer to repeat, and so is a video of 0 frames.
    const Case cases[] = {{"{", "not valid JSON"},
                          {"[true]", "top level"},
                          {R"({"netwrok": true})", "netwrok"},
                          {R"({"network": "up"})", "network"},
                          {R"({"network": []})", "network"},
                          {R"({"video": "maybe"})", "video"},
                          {R"({"identity": {"name": "Ada"}})", "identity"},
                          {R"({"identity": {"name": "Ada", "id": "1", "age": 3}})", "identity.age"},
                          {R"({"videoFrames": 0})", "videoFrames"},
                          {R"({"notificationsAllowed": "yes"})", "notificationsAllowed"},
                          {R"({"country": 44})", "country"}};
    for (const Case& c : cases) {
        // Made anew for each case, so a message left by the case before cannot pass the check.
        std::string error;
        EXPECT_FALSE(host::parseHostScript(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(host::loadHostScript("/nonexistent/host.json", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(HostScript, ReadsEveryMember) {
    std::string error;
    // Network and video are given as lists here, one entry for each call. Other tests give network
    // a single value, which is accepted too.
    const auto script = host::parseHostScript(
        R"({"network": [true, false], "identity": {"name": "Ada", "id": "77", "token": "t"},
            "pushToken": "p", "country": "FR", "advertisingId": "a", "video": ["skipped", "watched"],
            "videoFrames": 30, "notificationsAllowed": false})",
        &error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->network, (std::vector<bool>{true, false}));
    EXPECT_EQ(script->identity->id, "77");
    EXPECT_EQ(script->videos,
              (std::vector<host::VideoOutcome>{host::VideoOutcome::skipped, host::VideoOutcome::watched}));
    EXPECT_EQ(script->videoFrames, 30);
    EXPECT_EQ(script->notificationsAllowed, false);
}

TEST(DeviceIdentity, CountryFromLocaleAndStableDerivation) {
    // The country is the part after the underscore, in capitals and without the encoding:
    // pt_br.utf8 gives BR. A locale with no such part, an empty one and one that ends at the
    // underscore all fall back to US.
    const std::pair<const char*, const char*> locales[] = {
        {"en_GB.UTF-8", "GB"}, {"fr_FR", "FR"}, {"pt_br.utf8", "BR"}, {"C", "US"}, {"", "US"}, {"de_", "US"}};
    for (const auto& [locale, country] : locales)
        EXPECT_EQ(host::countryFromLocale(locale), country) << locale;
    // Two derivations from equal input have to agree, since nothing random may enter. The third
    // changes only the user name, which is enough to change the id.
    const auto a = host::deriveIdentity("ada", "en_GB.UTF-8");
    const auto b = host::deriveIdentity("ada", "en_GB.UTF-8");
    const auto c = host::deriveIdentity("bob", "en_GB.UTF-8");
    EXPECT_EQ(a.facebookId, b.facebookId);
    EXPECT_EQ(a.pushToken, b.pushToken);
    EXPECT_NE(a.facebookId, c.facebookId);
    // The identifiers of one user also differ among themselves, so a value used in the wrong place
    // shows up.
    EXPECT_NE(a.pushToken, a.advertisingId);
}

// Each test gets a fresh context with a scene on its stage, and makes its own host once it knows
// the script it needs.
class DesktopHostTest : public ::testing::Test {
protected:
    ShellContext context;
    // Pairs of selector name and parameters, in order of arrival. One list serves all selectors,
    // so its size also shows answers that were not expected among those listened for.
    std::vector<std::pair<std::string, Value>> answers;
    // A plain pointer, as the scene holds the node once it is added as a child. It is the node on
    // whose behalf the selectors and the touch listener are registered.
    engine::Node* target = nullptr;

    DesktopHostTest() {
        auto* scene = engine::Scene::create();
        context.stage().runWithScene(scene);
        target = engine::Node::create();
        scene->addChild(target);
        // Runs a frame with the node already in the scene, before any test body starts.
        context.runFrames(1);
    }

    // Empty text leaves the default settings in place. Text that is not empty has to be a valid
    // script, because the parsed result is dereferenced whatever the expectation says. The host
    // belongs to the caller and goes at the end of the test body, before the context whose
    // services it was given.
    std::unique_ptr<host::DesktopHost> makeHost(const std::string& scriptText, std::string serverUrl = {}) {
        host::HostScript script;
        if (!scriptText.empty()) {
            std::string error;
            auto parsed = host::parseHostScript(scriptText, &error);
            EXPECT_TRUE(parsed) << error;
            script = *parsed;
        }
        host::DesktopHostConfig config;
        config.serverBaseUrl = std::move(serverUrl);
        // The file lies in the context's own directory, so hosts made one after another in a test
        // share it, while the user's real identity file is left alone.
        config.identityPath = (context.dir / "identity.json").string();
        return std::make_unique<host::DesktopHost>(context.services, config, script);
    }
    // Registers under the group "Test", the name needed to remove the listeners again. The
    // selector is copied into a string because the callback outlives this call.
    void listen(const char* selector) {
        CMHostBridge::addSelector(
            "Test", selector,
            [this, name = std::string(selector)](engine::Node*, const Value& params) {
                answers.emplace_back(name, params);
            },
            target);
    }
    void send(const char* message, const Value& params = Value()) {
        CMHostBridge::sendMessageWithParams(message, params);
        // Gives answers that are delivered in a later frame the chance to arrive. That is enough
        // for scripted answers, while a real HTTP request needs waitForAnswers as well.
        context.runFrames(2);
    }
    /// Frames until `count` answers arrived (an HTTP answer comes from a worker), bounded.
    void waitForAnswers(std::size_t count) {
        // Frames have to go on running while it waits, because the worker's result is delivered
        // through the main queue. The limit is 500 rounds of 10 ms, about 5 seconds. Running out
        // is not a failure here, so callers check the count themselves.
        for (int i = 0; i < 500 && answers.size() < count; ++i) {
            context.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

TEST_F(DesktopHostTest, ScriptedNetworkPerCallWithTheLastRepeating) {
    auto desktop = makeHost(R"({"network": [true, false]})");
    listen("callForNetworkStatus");
    // Three checks against a list of two: true, false, and then false again, because the last
    // entry repeats.
    for (int i = 0; i < 3; ++i) send("checkNetwork");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].second["Connection"].asString(), "true");
    EXPECT_EQ(answers[1].second["Connection"].asString(), "false");
    EXPECT_EQ(answers[2].second["Connection"].asString(), "false");
}

TEST_F(DesktopHostTest, NetworkCheckAsksTheGameServer) {
    // The client gets the main queue, so its answers reach the game on the thread that runs the
    // frames.
    context.services.provide(std::make_unique<engine::HttpClient>(context.services.mainQueue()));
    httplib::Server server;
    server.set_keep_alive_max_count(1);  // so stop() need not wait out an idle connection
    server.Get("/health", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/plain");
    });
    // The system picks a free port, so test runs side by side do not collide. Binding happens
    // before the thread starts, which makes the port known here.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // Waits for at most about a second until the server is up. Without this, the check could run
    // too early, and so could stop(), which has an effect only on a running server.
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    listen("callForNetworkStatus");
    // The address ends in a slash, so the host also has to cope with that when it adds the path of
    // the check.
    auto desktop = makeHost("", "http://127.0.0.1:" + std::to_string(port) + "/");
    send("checkNetwork");
    waitForAnswers(1);
    // The order matters: listening blocks its thread until stop() is called, so joining first
    // would wait for ever. The answer has to be in before either step.
    server.stop();
    serving.join();
    // The server is gone now: the same check says offline.
    send("checkNetwork");
    // Waits for two answers in total, as the first is still in the list.
    waitForAnswers(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].second["Connection"].asString(), "true");
    EXPECT_EQ(answers[1].second["Connection"].asString(), "false");
}

// An empty address leaves nothing to ask, so the answer is there after the two frames of send,
// without a wait for a worker.
TEST_F(DesktopHostTest, NoServerConfiguredMeansOffline) {
    auto desktop = makeHost("");
    listen("callForNetworkStatus");
    send("checkNetwork");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].second["Connection"].asString(), "false");
}

TEST_F(DesktopHostTest, AnswersTheDeviceAndLoginMessages) {
    auto desktop = makeHost(R"({"pushToken": "tok-1", "country": "NZ", "advertisingId": "ad-9"})");
    for (const char* selector : {"callBackToMainLayer", "setTokenIDOfPhone", "getCountryCode",
                                 "setAdvertisementID", "replaceNewScene", "loginDetailViaFacebook"}) {
        listen(selector);
    }
    send("callRootViewControllerToCallBack", Value::object().set("buttonPressedInfo", 104));
    send("getTokenIDOfPhone");
    send("callForCountryCode");
    send("getDeviceAdvertisementID");
    send("setBadge");
    send("facebookLogin");
    // Six messages give six answers, and the indices below follow the order of sending. The fifth
    // place, that of setBadge, holds replaceNewScene.
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(answers[0].first, "callBackToMainLayer");
    EXPECT_EQ(answers[0].second["buttonPressedInfo"].asInt(), 104);
    EXPECT_EQ(answers[1].second["TOKEN_ID"].asString(), "tok-1");
    EXPECT_EQ(answers[2].second["countryCode"].asString(), "NZ");
    EXPECT_EQ(answers[3].second["Advertisement_ID"].asString(), "ad-9");
    EXPECT_EQ(answers[4].first, "replaceNewScene");
    const Value& login = answers[5].second;
    // No identity is scripted here, so the name comes from the operating system's user. The id and
    // the access token are generated, which is why they are only required not to be empty.
    EXPECT_EQ(login["name"].asString(), host::osUserName());
    EXPECT_FALSE(login["id"].asString().empty());
    EXPECT_FALSE(login["FB_ACCESS_TOKEN"].asString().empty());
}

TEST_F(DesktopHostTest, GeneratedIdentifiersAreStoredAndStable) {
    std::string firstToken;
    // Each round makes a new host on the same identity file, as two starts of the game would. The
    // first host is gone before the second is made.
    for (int run = 0; run < 2; ++run) {
        answers.clear();
        // Drops the listeners of the round before, so that each round works with its own pair and
        // the count of 2 holds.
        CMHostBridge::removeSelectorGroup("Test");
        auto desktop = makeHost("");
        listen("setTokenIDOfPhone");
        listen("loginDetailViaFacebook");
        send("getTokenIDOfPhone");
        send("facebookLogin");
        ASSERT_EQ(answers.size(), 2u);
        // Token and id are joined into one string, so a change in either makes the second round
        // fail. In the first round the comparison below is with itself.
        if (run == 0)
            firstToken = answers[0].second["TOKEN_ID"].asString() + answers[1].second["id"].asString();
        EXPECT_EQ(answers[0].second["TOKEN_ID"].asString() + answers[1].second["id"].asString(), firstToken);
    }
    EXPECT_TRUE(std::filesystem::exists(context.dir / "identity.json"));
}

TEST_F(DesktopHostTest, ScriptedIdentityAndNoNotificationPermission) {
    auto desktop = makeHost(R"({"identity": {"name": "Ada", "id": "4242", "token": "secret-t"},
                                "notificationsAllowed": false})");
    EXPECT_FALSE(desktop->notificationsAllowed());
    listen("loginDetailViaFacebook");
    listen("setTokenIDOfPhone");
    send("facebookLogin");
    send("getTokenIDOfPhone");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].second["name"].asString(), "Ada");
    EXPECT_EQ(answers[0].second["id"].asString(), "4242");
    EXPECT_EQ(answers[0].second["FB_ACCESS_TOKEN"].asString(), "secret-t");
    // With notifications refused, the phone's token is this fixed text and not a generated one.
    // The request is still answered, so the game is not left waiting.
    EXPECT_EQ(answers[1].second["TOKEN_ID"].asString(), "123456789");
    // The journal shows the crossing but not the credential.
    bool sawLogin = false;
    // The loop proves nothing if the login was never recorded, so sawLogin is checked after it.
    for (const Value& event : context.journal->eventsOfType("host-in")) {
        if (event["name"].asString() != "loginDetailViaFacebook") continue;
        sawLogin = true;
        EXPECT_EQ(event["params"]["FB_ACCESS_TOKEN"].asString(), "<secret>");
    }
    EXPECT_TRUE(sawLogin);
    // Searches the whole report as text, because the token could also turn up in another event or
    // under another name.
    EXPECT_EQ(context.journal->report(0).toJson().find("secret-t"), std::string::npos);
}

TEST_F(DesktopHostTest, RewardedVideoOverlayEndsInTheReward) {
    // Each request takes the next outcome from the list: the first video is watched, the second
    // skipped.
    auto desktop = makeHost(R"({"video": ["watched", "skipped"], "videoFrames": 30})");
    listen("AdNetworkCalled");
    listen("resumeBackGroundMusic");
    send("showAdColonyAd");
    EXPECT_TRUE(desktop->isShowingVideo());
    EXPECT_NE(context.stage().getRunningScene()->getChildByName("rewarded video"), nullptr);
    // The two frames in send and these 40 make 42, past the video's 30, so the overlay has ended
    // and removed itself.
    context.runFrames(40);
    EXPECT_FALSE(desktop->isShowingVideo());
    EXPECT_EQ(context.stage().getRunningScene()->getChildByName("rewarded video"), nullptr);
    // Both selectors are listened for, so a count of 1 also shows that a watched video does not
    // bring the music message as well.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, "AdNetworkCalled");

    send("showAdColonyAd");
    context.runFrames(40);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].first, "resumeBackGroundMusic")
        << "a skipped video earns nothing but the music back";
}

TEST_F(DesktopHostTest, TheVideoOverlayShowsItsProgressAndBlocksTheScreen) {
    auto desktop = makeHost(R"({"videoFrames": 120})");
    int pressedBeneath = 0;
    auto* touchable = engine::EventListenerTouchOneByOne::create();
    // Claims each touch that gets through and counts it. The listener belongs to a node of the
    // game scene, under the overlay.
    touchable->onTouchBegan = [&](engine::Touch*, engine::TouchEvent*) {
        ++pressedBeneath;
        return true;
    };
    engine::TouchDispatcher::current().addEventListenerWithSceneGraphPriority(touchable, target);

    send("showAdColonyAd");
    engine::Node* overlay = context.stage().getRunningScene()->getChildByName("rewarded video");
    ASSERT_NE(overlay, nullptr);
    // The cast gives null both for a missing child and for one of another type, and the assertion
    // below catches either.
    auto* backdrop = dynamic_cast<engine::LayerColor*>(overlay->getChildByName("backdrop"));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getContentSize(), context.stage().getVisibleSize());
    EXPECT_LT(backdrop->getColor().r + backdrop->getColor().g + backdrop->getColor().b, 60)
        << "a dark screen";
    EXPECT_GT(backdrop->getOpacity(), 200);
    engine::Node* progress = overlay->getChildByName("progress");
    auto* countdown = dynamic_cast<engine::Label*>(overlay->getChildByName("countdown"));
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(countdown->hasFont());

    const float early = progress->getScaleX();
    const std::string earlyText = countdown->getString();
    // Two of the 120 frames have run by now. The 118 left are about 1.97 s at 60 frames a second,
    // shown as 2.
    EXPECT_EQ(earlyText, "Video ends in 2 s");
    context.runFrames(60);
    EXPECT_GT(progress->getScaleX(), early);
    // After 2 + 60 frames the bar stands at 62 / 120, about 0.52, so the tolerance covers the
    // frames that send runs.
    EXPECT_NEAR(progress->getScaleX(), 0.5f, 0.05f);
    EXPECT_EQ(countdown->getString(), "Video ends in 1 s");

    engine::TouchDispatcher::current().touchBegan(0, {10, 10});
    engine::TouchDispatcher::current().touchEnded(0, {10, 10});
    EXPECT_EQ(pressedBeneath, 0) << "the video takes every touch";
    // Brings the total to 132 frames, past the 120 of the video.
    context.runFrames(70);
    EXPECT_FALSE(desktop->isShowingVideo());
    // The same spot as before, with the overlay gone: now the touch reaches the listener. This
    // shows that the zero above was the overlay's doing and not a listener that never worked.
    engine::TouchDispatcher::current().touchBegan(1, {10, 10});
    EXPECT_EQ(pressedBeneath, 1);
}

TEST_F(DesktopHostTest, LoggedMessagesUnknownMessagesAndTheJournal) {
    auto desktop = makeHost("");
    // Messages with nothing to do on a desktop are recorded as known. They must not count as
    // errors, which are kept for names the host does not recognise.
    for (const char* message :
         {"showBannerAd", "hideBannerAd", "showInterstialad", "rateIt", "facebookInviteFriends",
          "scheduleNotificationForLivesToComeback", "cancelLifeNotification"}) {
        send(message);
    }
    EXPECT_EQ(desktop->logged().size(), 7u);
    EXPECT_TRUE(desktop->errors().empty());
    send("launchRockets");
    ASSERT_EQ(desktop->errors().size(), 1u);
    EXPECT_EQ(desktop->errors()[0], "launchRockets");
    const auto out = context.journal->eventsOfType("host-out");
    // Seven known messages and the unknown one: the journal records what was sent, whether or not
    // the host understands it.
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0]["name"].asString(), "showBannerAd");
    // A message sent without parameters is journaled with a null value, not an empty object.
    EXPECT_TRUE(out[0]["params"].isNull());
}

TEST(DesktopHostCreate, AMalformedScriptFileIsAnError) {
    ShellContext context;
    const auto path = context.dir / "host.json";
    // The word maybe stands without quotes, so the text is not JSON at all and fails before any
    // member is looked at.
    context.files->writeText(path.string(), "{\"network\": maybe}");
    std::string error;
    host::DesktopHostConfig config;
    config.scriptPath = path.string();
    EXPECT_EQ(host::DesktopHost::create(context.services, config, &error), nullptr);
    EXPECT_NE(error.find("host script"), std::string::npos);
    // Writes valid text to the same path, so the success below shows that the content caused the
    // refusal and not the path or the configuration.
    context.files->writeText(path.string(), "{\"network\": false}");
    EXPECT_NE(host::DesktopHost::create(context.services, config, &error), nullptr);
}

}  // namespace
