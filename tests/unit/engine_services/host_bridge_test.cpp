/*
 * Checks the two-way traffic between the game and its host. Outgoing messages pass through send()
 * to an attached TestHost as JSON, while incoming calls are put on a MainQueue and reach the
 * selector handler only when a test drains it. The fixture records what the handler receives and
 * what an observer sees, so a test can compare both lists before and after drain().
 */
#include "engine/services/host_bridge.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/main_queue.hpp"
#include "test_support.hpp"

namespace {

using engine::HostBridge;
using engine::HostCrossing;
using engine::HostDirection;
using engine::MainQueue;
using engine::TestHost;
using engine::Value;

// Holds copies of what the observer was given, so the tests can compare a crossing after the
// callback has returned.
struct Recorded {
    HostDirection direction;
    std::string name;
    Value params;
    std::string json;
};

struct BridgeFixture : ::testing::Test {
    MainQueue queue;
    // Declared after queue because members are initialised in declaration order and destroyed in
    // reverse: the bridge needs the queue when it is built and goes away before it.
    HostBridge bridge{queue};
    std::vector<HostCrossing> delivered;
    std::vector<Recorded> observed;

    BridgeFixture() {
        bridge.setSelectorHandler([this](const HostCrossing& call) { delivered.push_back(call); });
        bridge.addObserver([this](HostDirection d, const HostCrossing& c, const std::string& json) {
            observed.push_back({d, c.name, c.params, json});
        });
    }
};

TEST_F(BridgeFixture, MessagesCrossAsJsonAndAnswersArriveOnTheMainLoop) {
    TestHost host(bridge);
    host.answer("checkNetwork", "callForNetworkStatus", Value::object().set("Connection", "true"));
    host.echo("callRootViewControllerToCallBack", "callBackToMainLayer");

    bridge.send("checkNetwork");
    bridge.send("callRootViewControllerToCallBack", Value::object().set("buttonPressedInfo", 104));
    ASSERT_EQ(host.received().size(), 2u);
    EXPECT_EQ(host.received()[0].name, "checkNetwork");
    EXPECT_TRUE(host.received()[0].params.isNull());
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[0].json, R"({"calling_method_name":"checkNetwork","calling_method_params":null})");
    EXPECT_EQ(
        observed[1].json,
        R"({"calling_method_name":"callRootViewControllerToCallBack","calling_method_params":{"buttonPressedInfo":104}})");
    EXPECT_TRUE(delivered.empty()) << "answers must not arrive inside send()";

    // drain() returns the number of tasks it ran, here one for each of the two answers that the
    // host gave.
    EXPECT_EQ(queue.drain(), 2u);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].name, "callForNetworkStatus");
    EXPECT_EQ(delivered[0].params["Connection"].asString(), "true");
    EXPECT_EQ(delivered[1].name, "callBackToMainLayer");
    EXPECT_EQ(delivered[1].params["buttonPressedInfo"].asInt(), 104);
    // Observers see both directions: two messages going out during send(), then two answers coming
    // in during drain(), which puts the first answer at index 2.
    ASSERT_EQ(observed.size(), 4u);
    EXPECT_EQ(observed[2].direction, HostDirection::fromHost);
    EXPECT_EQ(observed[2].name, "callForNetworkStatus");
    EXPECT_EQ(observed[0].direction, HostDirection::toHost);
}

TEST_F(BridgeFixture, CallsFromHostThreadsRunOnTheDrainingThread) {
    std::thread::id ranOn;
    // Replaces the handler set by the fixture, so it has to fill delivered itself besides noting
    // the thread it runs on.
    bridge.setSelectorHandler([&](const HostCrossing& call) {
        ranOn = std::this_thread::get_id();
        delivered.push_back(call);
    });
    std::thread hostThread([&] {
        for (int i = 0; i < 50; ++i) bridge.callSelector("AdNetworkCalled", Value(i));
    });
    // Joining first means that all 50 calls have been made, so an empty list proves that none was
    // delivered on the host thread.
    hostThread.join();
    EXPECT_TRUE(delivered.empty());
    queue.drain();
    ASSERT_EQ(delivered.size(), 50u);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(delivered[static_cast<std::size_t>(i)].params.asInt(), i) << "in calling order";
}

TEST_F(BridgeFixture, MalformedCrossingsAreLoggedAndDropped) {
    // Each text fails at a different point: no text, cut-off JSON, an array instead of an object,
    // no name, a name that is a number, and a bare string.
    const std::vector<std::string> bad = {
        "",
        "{",
        "[1,2]",
        R"({"calling_method_params":{}})",
        R"({"calling_method_name":42})",
        R"("just a string")",
    };
    services_test::LogCapture logs;
    engine::resetStrictProblems();
    for (const auto& text : bad) bridge.callSelectorJson(text);
    // Parameters may be left out altogether; the crossing is then accepted and its params are
    // null, whereas a missing name is refused.
    bridge.callSelectorJson(R"({"calling_method_name":"replaceNewScene"})");
    queue.drain();
    ASSERT_EQ(delivered.size(), 1u) << "only the well-formed crossing arrives";
    EXPECT_EQ(delivered[0].name, "replaceNewScene");
    EXPECT_TRUE(delivered[0].params.isNull());
    EXPECT_EQ(logs.lines().size(), bad.size());
    engine::resetStrictProblems();
}

TEST_F(BridgeFixture, CrossingTextRoundTripsAwkwardValues) {
    // Covers quotes, a backslash, control characters, an array of mixed types with a null, and a
    // key and value in multi-byte UTF-8, all of which must survive encoding.
    const Value params = Value::object()
                             .set("AlertViewTitle", "Say \"hi\" \\ \n\t\x01")
                             .set("nested", Value::array().push(1).push(2.5).push(Value()).push(false))
                             .set("\xC3\xA9", "\xE2\x9C\x93");
    const auto decoded = HostBridge::decode(HostBridge::encode("rateIt", params));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->name, "rateIt");
    EXPECT_EQ(decoded->params, params);
}

TEST(HostBridge, CallsQueuedWhenTheBridgeGoesAreDropped) {
    MainQueue queue;
    int delivered = 0;
    {
        HostBridge bridge(queue);
        bridge.setSelectorHandler([&](const HostCrossing&) { ++delivered; });
        bridge.callSelector("handlePushNotification");
        services_test::LogCapture logs;
        bridge.send("setBadge");  // no host attached: logged, nothing else happens
        EXPECT_TRUE(logs.contains("setBadge"));
    }
    // The queued task outlives the bridge and still counts as run, so drain() returns 1, but the
    // handler must not be called any more.
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(delivered, 0);
}

}  // namespace
