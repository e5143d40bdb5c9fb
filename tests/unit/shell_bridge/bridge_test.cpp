// The host bridge's routing rules and the application object's launch, background and return.

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/services/audio.hpp"
#include "shell/AppDelegate.h"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"
#include "shell/SharedNode.h"
#include "shell_context.hpp"

namespace {

// Shared set-up for the bridge tests. Member order matters: host is built from context.bridge, so
// context must come first and is destroyed last. The constructor body then puts a scene on stage
// and runs one frame, so each test starts with a running scene.
class BridgeTest : public ::testing::Test {
protected:
    ShellContext context;
    engine::TestHost host{*context.bridge};

    BridgeTest() {
        scene = engine::Scene::create();
        context.stage().runWithScene(scene);
        context.runFrames(1);
    }
    /// A node on stage, as a registering screen is.
    engine::Node* makeNode() {
        auto* node = engine::Node::create();
        scene->addChild(node);
        return node;
    }
    engine::Scene* scene = nullptr;
};

TEST_F(BridgeTest, MessagesCrossAsNamedJsonWithNullOrAMap) {
    CMHostBridge::sendMessageWithParams("checkNetwork");
    CMHostBridge::sendMessageWithParams(
        "rateIt", engine::Value::object().set("AlertViewTitle", "Rate").set("AlertViewMessage", "Like it?"));
    ASSERT_EQ(host.received().size(), 2u);
    EXPECT_EQ(host.received()[0].name, "checkNetwork");
    EXPECT_TRUE(host.received()[0].params.isNull());
    EXPECT_EQ(host.received()[1].params["AlertViewTitle"].asString(), "Rate");
    // Leaving the params out must give an explicit null in the JSON, not a missing key or an empty
    // map.
    EXPECT_EQ(engine::HostBridge::encode("checkNetwork", engine::Value()),
              R"({"calling_method_name":"checkNetwork","calling_method_params":null})");
}

// Two groups register the same selector name. Only the earlier entry gets the call; once its group
// is removed, the later one takes its place, so the recorded calls go from welcome to game.
TEST_F(BridgeTest, TheFirstEntryWinsAndRemovedGroupsStopReceiving) {
    std::vector<std::string> calls;
    engine::Node* first = makeNode();
    engine::Node* second = makeNode();
    // Builds a labelled handler. The inner lambda copies who, since the outer call has returned by
    // the time a message arrives, but holds calls by reference so that both handlers write to one
    // list.
    auto handler = [&](const char* who) {
        return [&calls, who](engine::Node*, const engine::Value& params) {
            calls.push_back(std::string(who) + ":" + params["Connection"].asString());
        };
    };
    CMHostBridge::addSelector("CMWelcomeScreen", "callForNetworkStatus", handler("welcome"), first);
    CMHostBridge::addSelector("CMGameLayer", "callForNetworkStatus", handler("game"), second);

    context.bridge->callSelector("callForNetworkStatus", engine::Value::object().set("Connection", "true"));
    context.runFrames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"welcome:true"}));

    CMHostBridge::removeSelectorGroup("CMWelcomeScreen");
    EXPECT_EQ(CMHostBridge::shared().countInGroup("CMWelcomeScreen"), 0u);
    context.bridge->callSelector("callForNetworkStatus", engine::Value::object().set("Connection", "false"));
    context.runFrames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"welcome:true", "game:false"}));
}

// Delivery is deferred: callSelector returns before the handler has run, and the frames that
// follow run it once, passing the node given at registration.
TEST_F(BridgeTest, DeliveryIsAnActionOnTheEntrysNodeOnTheMainLoop) {
    engine::Node* target = makeNode();
    engine::Node* sender = nullptr;
    int calls = 0;
    CMHostBridge::addSelector(
        "CMShopScreen", "AdNetworkCalled",
        [&](engine::Node* node, const engine::Value&) {
            sender = node;
            ++calls;
        },
        target);
    context.bridge->callSelector("AdNetworkCalled");
    EXPECT_EQ(calls, 0) << "never inside the host's call";
    context.runFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, target);
}

TEST_F(BridgeTest, ACallNobodyRegisteredIsLoggedAndDropped) {
    std::vector<std::string> lines;
    engine::setLogSink([&](engine::LogLevel, const std::string& line) { lines.push_back(line); });
    CMHostBridge::shared();
    context.bridge->callSelector("replaceNewScene");
    context.runFrames(2);
    // Done before the assertions: a failing ASSERT leaves the test at once, and the sink would
    // then keep a reference to a dead vector.
    engine::setLogSink({});
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("replaceNewScene"), std::string::npos);
}

TEST_F(BridgeTest, SharedNodeRegistersItsHandlerOnce) {
    SharedNode* node = SharedNode::getInstance();
    EXPECT_EQ(SharedNode::getInstance(), node);
    EXPECT_EQ(CMHostBridge::shared().countInGroup("SharedNode"), 1u);
    // Delivery runs on the entry's node, so the node has to be on stage before the host calls.
    scene->addChild(node);
    std::vector<std::string> lines;
    engine::setLogSink([&](engine::LogLevel, const std::string& line) { lines.push_back(line); });
    context.bridge->callSelector("handlePushNotification", engine::Value::object().set("alert", "hi"));
    context.runFrames(2);
    engine::setLogSink({});
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(lines.empty()) << "routed to the node's handler, which does nothing: " << lines.front();
    EXPECT_EQ(node->getParent(), scene);
}

// ---- The application object ---------------------------------------------------------------------

class AppTest : public BridgeTest {
protected:
    // Counts calls of the second factory below, as lobbyBuilt does for the third; the first is not
    // counted. The counters add up over a whole test, so a screen rebuilt twice would read 2.
    int welcomeBuilt = 0;
    int lobbyBuilt = 0;
    AppDelegate app{AppDelegate::Screens{[] { return engine::Scene::create(); },
                                         [this] {
                                             ++welcomeBuilt;
                                             return engine::Scene::create();
                                         },
                                         [this] {
                                             ++lobbyBuilt;
                                             return engine::Scene::create();
                                         }}};

    std::vector<std::string> sent() const {
        std::vector<std::string> names;
        for (const auto& crossing : host.received()) names.push_back(crossing.name);
        return names;
    }
};

// Launch turns time away into lives, one for each 300 s, and keeps the rest as waited time. From 5
// lives, 1000 s is 3 periods and 100 s: 8 lives, 100 waited. 2000 s is 6 periods, and 5 + 6 passes
// ten, so lives stop at 10 and the waited time stays at its old 0, not 200. 200 s is under a
// period, so it is only kept.
TEST(AppLaunch, CreditsLivesEarnedWhileClosed) {
    struct Case {
        int away;
        int lives;
        int waited;
    };
    for (const Case& c : {Case{1000, 8, 100}, Case{2000, 10, 0}, Case{200, 5, 200}}) {
        ShellContext context;
        engine::TestHost host(*context.bridge);
        AppDelegate app({[] { return engine::Scene::create(); }, {}, {}});
        CMUtility::setNumberOflives(5);
        context.prefs->setInt("WaitingTimeForLife", 0);
        context.setGameOverTimeAgo(c.away);
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_EQ(CMUtility::getNumberOfLives(), c.lives) << c.away;
        EXPECT_EQ(context.prefs->getInt("WaitingTimeForLife"), c.waited) << c.away;
        // The time point moves to now along with the credit; otherwise the next credit would count
        // the same absence again.
        EXPECT_EQ(CMUtility::getGameOverTime(), CMUtility::getCurrentTime());
    }
}

// No lives are set here, so the launch sees the ten of a fresh install. The time point must stay
// put and the waited time must not even be written, which has() shows where a read of 0 would not.
TEST_F(AppTest, LaunchWithTenLivesComputesNoCredit) {
    context.setGameOverTimeAgo(4000);
    const std::string before = CMUtility::getGameOverTime();
    app.applicationDidFinishLaunching();
    EXPECT_EQ(CMUtility::getNumberOfLives(), 10);
    EXPECT_EQ(CMUtility::getGameOverTime(), before);
    EXPECT_FALSE(context.prefs->has("WaitingTimeForLife"));
}

TEST_F(AppTest, LaunchSendsItsHostMessagesInOrderAndRunsTheFirstScreen) {
    app.applicationDidFinishLaunching();
    EXPECT_EQ(sent(), (std::vector<std::string>{"cancelLifeNotification", "preLoadAds", "preLoadAdColony",
                                                "initGoogleAdMob"}));
    EXPECT_NE(context.stage().getRunningScene(), nullptr);
    EXPECT_TRUE(context.prefs->getBool("keyForBackgroundMusic"));
    // The fallback passed is true, so reading false proves that launch stored the value.
    EXPECT_FALSE(context.prefs->getBool("DisableMenuItemTouch", true));
    EXPECT_TRUE(context.prefs->isSecret("facebooktoken"));
}

TEST_F(AppTest, BackgroundAsksForTheLivesNotificationAndReturnCancelsIt) {
    app.applicationDidFinishLaunching();
    // Drops the launch messages, so sent() below holds only those of the trip to the background
    // and back.
    host.clear();
    CMUtility::setNumberOflives(5);
    context.prefs->setInt("LifeCounterNeeded", 1);
    context.prefs->setInt("WaitingTimeForLife", 20);
    // With the time point at now, only the 90 s spent away count: 20 + 90 = 110 waited.
    context.setGameOverTimeAgo(0);
    app.applicationDidEnterBackground();
    EXPECT_FALSE(context.stage().isLoopRunning());
    context.clock().advance(90);
    app.applicationWillEnterForeground();
    EXPECT_TRUE(context.stage().isLoopRunning());
    EXPECT_EQ(sent(),
              (std::vector<std::string>{"scheduleNotificationForLivesToComeback", "cancelLifeNotification"}));
    EXPECT_EQ(context.prefs->getInt("WaitingTimeForLife"), 110);
    EXPECT_FALSE(context.prefs->getBool("WelcomeScreenUpdate", true));
}

// The notification is asked for below ten lives, and only with the setting exactly on.
TEST_F(AppTest, TheLivesNotificationNeedsFewerThanTenLivesAndTheSettingOn) {
    app.applicationDidFinishLaunching();
    struct Case {
        int lives;
        float setting;
        bool asked;
    };
    for (const Case& c : {Case{9, 1.0f, true}, Case{10, 1.0f, false}, Case{11, 1.0f, false},
                          Case{0, 1.0f, true}, Case{4, 0.0f, false}, Case{9, 0.5f, false}}) {
        // Each round ends with a return to the foreground, which sends a cancel; clearing here
        // keeps it out of the next round's comparison.
        host.clear();
        CMUtility::setNumberOflives(c.lives);
        CMUtility::setNotificationValue(c.setting);
        app.applicationDidEnterBackground();
        const std::vector<std::string> expected =
            c.asked ? std::vector<std::string>{"scheduleNotificationForLivesToComeback"}
                    : std::vector<std::string>{};
        EXPECT_EQ(sent(), expected) << c.lives << " lives, setting " << c.setting;
        app.applicationWillEnterForeground();
    }
}

// With the gameLayer flag set, the return credits lives: 100 + 250 = 350 s gives one life and
// leaves 50.
TEST_F(AppTest, ReturningToARunningGameCreditsByItsOwnRule) {
    app.applicationDidFinishLaunching();
    context.prefs->setBool("gameLayer", true);
    CMUtility::setNumberOflives(5);
    context.prefs->setInt("WaitingTimeForLife", 100);
    context.setGameOverTimeAgo(0);
    app.applicationDidEnterBackground();
    context.clock().advance(250);
    host.clear();
    app.applicationWillEnterForeground();
    EXPECT_EQ(CMUtility::getNumberOfLives(), 6);
    EXPECT_EQ(context.prefs->getInt("WaitingTimeForLife"), 50);
    EXPECT_TRUE(sent().empty()) << "the game layer's return sends no cancel";
}

// The WelcomeScreen value picks the screen to rebuild: 1 the welcome screen, 2 the race lobby, 0
// and 3 neither. The counters run on across rounds, so the expected pairs are totals: 1 and 0,
// then 1 and 1, where they stay.
TEST_F(AppTest, ReturningRebuildsTheWelcomeScreenOrRaceLobbyOnly) {
    app.applicationDidFinishLaunching();
    for (const auto& [flag, welcome, lobby] :
         {std::tuple{1, 1, 0}, std::tuple{2, 1, 1}, std::tuple{0, 1, 1}, std::tuple{3, 1, 1}}) {
        context.prefs->setInt("WelcomeScreen", flag);
        app.applicationDidEnterBackground();
        app.applicationWillEnterForeground();
        EXPECT_EQ(welcomeBuilt, welcome) << flag;
        EXPECT_EQ(lobbyBuilt, lobby) << flag;
    }
}

TEST(AppMusic, StartsAtLaunchOnlyWhenExactlyOnAndResumesWhenNotOff) {
    struct Case {
        float setting;
        bool playingAfterLaunch;
        bool playingAfterReturn;
    };
    // At 0.5 launch starts nothing because the setting is not exactly 1, and the return has no
    // music to resume even though the setting is not off.
    for (const Case& c : {Case{1.0f, true, true}, Case{0.0f, false, false}, Case{0.5f, false, false}}) {
        ShellContext fresh;
        fresh.files->setResourceRoot(TUMBLIX_ASSET_DIR);
        auto& audio = fresh.services.provide(std::make_unique<engine::Audio>(*fresh.files, /*silent=*/true));
        engine::TestHost quiet(*fresh.bridge);
        AppDelegate launched({[] { return engine::Scene::create(); }, {}, {}});
        CMUtility::setMusicValue(c.setting);
        launched.applicationDidFinishLaunching();
        EXPECT_EQ(audio.isMusicPlaying(), c.playingAfterLaunch) << c.setting;
        launched.applicationDidEnterBackground();
        EXPECT_FALSE(audio.isMusicPlaying()) << c.setting;
        launched.applicationWillEnterForeground();
        EXPECT_EQ(audio.isMusicPlaying(), c.playingAfterReturn) << c.setting;
    }
}

}  // namespace
