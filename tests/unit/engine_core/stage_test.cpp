// Stage: scene replacement at the end of the frame, the frame loop (main queue, pause, stopped
// loop, draw hook, clock, frame numbers) and screen-to-world conversion.

#include <string>
#include <vector>

#include "core_fixture.hpp"
#include "engine/core/back_button.hpp"
#include "engine/core/journal.hpp"

namespace {

using namespace engine;
using coretest::CoreFixture;
using coretest::ProbeNode;

// Base for the stage cases. Scenes built by probeScene write their entering and leaving into one
// shared list, so a test can check the order across several scenes; the clock, scheduler and
// services come from CoreFixture.
class StageTest : public CoreFixture {
protected:
    /// A scene whose root probe records its notifications into `events` under `name`.
    Scene* probeScene(const std::string& name, int* destroyed = nullptr) {
        Scene* scene = Scene::create();
        // The counter, when given, goes up as the probe is destroyed; the scene owns the probe, so
        // this tells when the scene itself is freed.
        ProbeNode* probe = ProbeNode::create(destroyed);
        probe->onEnterHook = [this, name](ProbeNode*) { events.push_back(name + " enter"); };
        probe->onExitHook = [this, name](ProbeNode*) { events.push_back(name + " exit"); };
        scene->addChild(probe);
        return scene;
    }

    // Shared by all the probe scenes of a test, in the order things happened.
    std::vector<std::string> events;
};

TEST_F(StageTest, ReplacementTakesEffectAtTheEndOfTheFrame) {
    RefPtr<Scene> first = probeScene("first");  // held to inspect it after it has left
    stage().runWithScene(first);
    EXPECT_EQ(events, (std::vector<std::string>{"first enter"}));

    Scene* second = probeScene("second");
    std::vector<Scene*> runningDuringTick;
    std::vector<Scene*> drawn;
    // Shows which scene is running during the tick: still the old one, since the swap comes after
    // the tick and before the draw.
    first->schedule([&](float) { runningDuringTick.push_back(stage().getRunningScene()); }, "watch");
    stage().setDrawHook([&](Scene& scene) { drawn.push_back(&scene); });
    stage().replaceScene(second);
    // Asking for a replacement changes nothing by itself; the swap waits for runFrame.
    EXPECT_EQ(stage().getRunningScene(), first);
    stage().runFrame();

    EXPECT_EQ(runningDuringTick, (std::vector<Scene*>{first.get()}));
    EXPECT_EQ(drawn, (std::vector<Scene*>{second}));  // the new scene draws on that same frame
    EXPECT_EQ(stage().getRunningScene(), second);
    EXPECT_EQ(events, (std::vector<std::string>{"first enter", "first exit", "second enter"}));
    EXPECT_FALSE(first->isScheduled("watch")) << "the old scene is cleaned up";
}

TEST_F(StageTest, ReplacementRequestedDuringTheTickAppliesThatFrame) {
    stage().runWithScene(probeScene("a"));
    Scene* next = probeScene("b");
    // The stage gets this scene only when the timer fires, so the test keeps its own reference
    // until then; the release at the end balances it.
    next->retain();
    stage().getRunningScene()->scheduleOnce([&](float) { stage().replaceScene(next); }, 0.0f, "go");
    stage().runFrame();
    EXPECT_EQ(stage().getRunningScene(), next);
    next->release();
}

TEST_F(StageTest, LastReplacementInAFrameWinsAndTheOtherIsFreed) {
    int destroyed = 0;
    stage().runWithScene(probeScene("a"));
    // Replaced before the frame runs, so this scene does not enter at all and is freed by the end
    // of that frame.
    stage().replaceScene(probeScene("b", &destroyed));
    stage().replaceScene(probeScene("c"));
    stage().runFrame();
    EXPECT_EQ(events, (std::vector<std::string>{"a enter", "a exit", "c enter"}));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(StageTest, SceneAskingForAnotherWhileEnteringGetsItNextFrame) {
    stage().runWithScene(probeScene("a"));
    Scene* loading = Scene::create();
    ProbeNode* probe = ProbeNode::create();
    probe->onEnterHook = [&](ProbeNode*) {
        events.push_back("loading enter");
        // Asked for while the stage is in the middle of swapping scenes. The request has to
        // survive that swap and wait for the next one, so "loading" stays for a whole frame.
        stage().replaceScene(probeScene("welcome"));
    };
    loading->addChild(probe);
    stage().replaceScene(loading);
    stage().runFrame();
    EXPECT_EQ(stage().getRunningScene(), loading);
    stage().runFrame();
    // There is no "loading exit" because this probe was built by hand without an exit hook.
    EXPECT_EQ(events, (std::vector<std::string>{"a enter", "a exit", "loading enter", "welcome enter"}));
}

TEST_F(StageTest, ScenesAndLayersTakeTheVisibleSize) {
    stage().setFrameSize(1920.0f, 1080.0f);
    // Set before the scene and layers are created; they are expected to take the design size, not
    // the 1920 by 1080 of the frame.
    stage().setDesignResolution(960.0f, 640.0f);
    EXPECT_EQ(Scene::create()->getContentSize(), Size(960.0f, 640.0f));
    EXPECT_EQ(Layer::create()->getContentSize(), Size(960.0f, 640.0f));
    EXPECT_EQ(Layer::create()->getAnchorPoint(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(Layer::create()->typeName(), "Layer");
}

TEST_F(StageTest, ScreenPixelsStretchToDesignPointsWithYUp) {
    stage().setFrameSize(1920.0f, 1080.0f);
    stage().setDesignResolution(960.0f, 640.0f);
    EXPECT_EQ(stage().getVisibleSize(), Size(960.0f, 640.0f));
    EXPECT_EQ(stage().getVisibleOrigin(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(stage().convertScreenToWorld({0.0f, 0.0f}), Vec2(0.0f, 640.0f));
    EXPECT_EQ(stage().convertScreenToWorld({1920.0f, 1080.0f}), Vec2(960.0f, 0.0f));
    // Each axis has its own factor: x is 480 * 960 / 1920 = 240, and y is 640 - 270 * 640 / 1080 =
    // 480, flipped because screen y grows downwards.
    EXPECT_EQ(stage().convertScreenToWorld({480.0f, 270.0f}), Vec2(240.0f, 480.0f));
    EXPECT_EQ(stage().convertWorldToScreen({240.0f, 480.0f}), Vec2(480.0f, 270.0f));
}

TEST_F(StageTest, FrameOrderQueueThenTickThenDrawThenFrameEnd) {
    startScene();
    std::vector<std::string> order;
    int owner = 0;
    scheduler().schedule([&](float) { order.push_back("tick"); }, &owner, 0.0f, false, "t");
    stage().setDrawHook([&](Scene&) { order.push_back("draw"); });
    stage().onFrameEnd([&](std::uint64_t frame) { order.push_back("end " + std::to_string(frame)); });
    // Posted last but expected first, as the queue is drained before the scheduler ticks.
    services.mainQueue().post([&] { order.push_back("queue"); });
    stage().runFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"queue", "tick", "draw", "end 1"}));
}

TEST_F(StageTest, ClockAdvancesExactlyOneSixtiethPerFrame) {
    EXPECT_EQ(clock().now(), coretest::kStartTime);
    runFrames(600);
    // Compared exactly on purpose: a clock that kept adding a rounded 1/60 could drift away from
    // 10.0 over 600 frames.
    EXPECT_EQ(clock().now(), coretest::kStartTime + 10.0);
    EXPECT_EQ(stage().getFrameCount(), 600u);
    clock().advance(300.0);
    // The 600 frames gave 10 seconds and the manual step adds 300.
    EXPECT_EQ(clock().nowSeconds(), static_cast<std::int64_t>(coretest::kStartTime) + 310);
}

TEST_F(StageTest, PauseFreezesTicksButKeepsDrawing) {
    startScene();
    int ticks = 0, draws = 0, owner = 0;
    scheduler().schedule([&](float) { ++ticks; }, &owner, 0.0f, false, "t");
    stage().setDrawHook([&](Scene&) { ++draws; });
    stage().pause();
    runFrames(3);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(draws, 3);
    stage().resume();
    runFrames(1);
    // The three paused frames are not made up for after resume, so there is one tick, not four.
    EXPECT_EQ(ticks, 1);
}

TEST_F(StageTest, StoppedLoopRunsNothingButFramesAndClockGoOn) {
    startScene();
    int ticks = 0, draws = 0, queued = 0, owner = 0;
    std::vector<std::uint64_t> ends;
    scheduler().schedule([&](float) { ++ticks; }, &owner, 0.0f, false, "t");
    stage().setDrawHook([&](Scene&) { ++draws; });
    const int listener = stage().onFrameEnd([&](std::uint64_t frame) { ends.push_back(frame); });
    stage().stopLoop();
    // Posted while the loop is stopped: it must be held, not dropped, and it runs on the first
    // frame after startLoop.
    services.mainQueue().post([&] { ++queued; });
    Node::create();  // autoreleased: still drained while stopped
    runFrames(4);
    // Counts cannot go below zero, so a sum of zero proves that none of the three ran.
    EXPECT_EQ(ticks + draws + queued, 0);
    EXPECT_EQ(services.get<AutoreleasePool>().size(), 0u);
    EXPECT_EQ(clock().now(), coretest::kStartTime + 4.0 / 60.0);
    EXPECT_EQ(ends, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    stage().startLoop();
    stage().removeFrameEndListener(listener);
    runFrames(1);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(ticks, 1);
    // The fifth frame did run, but the listener was removed before it.
    EXPECT_EQ(ends.size(), 4u);
}

TEST_F(StageTest, JournalIsStampedWithTheFrameNumber) {
    // Provided before any frame runs, so the events recorded in the ticks land in this journal.
    auto& journal = services.provide<Journal>(std::make_unique<Journal>());
    int owner = 0;
    // The callback gives only the event name; the frame number is added by the journal. A repeat
    // of 1 makes two events, and the third frame adds none.
    scheduler().schedule([&](float) { journal.record("tick"); }, &owner, 0.0f, 1, 0.0f, false, "t");
    runFrames(3);
    const auto ticks = journal.eventsOfType("tick");
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0]["frame"].asInt(), 1);
    EXPECT_EQ(ticks[1]["frame"].asInt(), 2);
}

TEST_F(StageTest, EndTakesTheSceneOffTheStage) {
    int destroyed = 0;
    stage().runWithScene(probeScene("a", &destroyed));
    // The frame drains the autorelease pool, which leaves the stage as the holder of the scene, so
    // end can free it.
    runFrames(1);
    stage().end();
    // The exit is there without another frame: end does not wait for the end-of-frame swap.
    EXPECT_EQ(events, (std::vector<std::string>{"a enter", "a exit"}));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(stage().getRunningScene(), nullptr);
}

// A service provided lazily after the core (as the text input and the font cache are) must still
// exist when a node that uses it leaves the stage at teardown.
TEST(StageTeardown, NodesLeaveTheStageBeforeAnyServiceGoesEvenOnesProvidedAfterTheCore) {
    // Writes to the log when destroyed, so its end can be ordered against the node's exit.
    struct LateService {
        explicit LateService(std::vector<std::string>& log) : log_(log) {}
        ~LateService() { log_.push_back("late service destroyed"); }
        std::vector<std::string>& log_;
    };
    // Declared outside the inner block because the hook and the service destructor write to it
    // while the services are torn down.
    std::vector<std::string> log;
    {
        Services services;
        installCore(services);
        Scene* scene = Scene::create();
        ProbeNode* user = ProbeNode::create();
        user->onExitHook = [&log](ProbeNode*) {
            log.push_back(Services::current().tryGet<LateService>() != nullptr ? "exit saw the service"
                                                                               : "exit after the service");
        };
        scene->addChild(user);
        services.get<Stage>().runWithScene(scene);
        services.get<Stage>().runFrame();
        // Provided last, after the stage. Plain destruction in reverse order would take it away
        // first, and the node leaving with the stage would no longer find it.
        services.provide(std::make_unique<LateService>(log));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"exit saw the service", "late service destroyed"}));
}

}  // namespace

namespace {

// Handlers form a stack, and one that returns true takes the press, so older ones do not see it.
// The test makes its own services, which BackButton::current relies on.
TEST(BackButtonRouting, TheNewestHandlerThatTakesThePressWinsAndAScreenMayAskToQuit) {
    engine::Services services;
    engine::installCore(services);
    auto& back = engine::BackButton::current();
    std::vector<std::string> pressed;
    EXPECT_FALSE(back.press()) << "nobody takes it";
    const int menu = back.push([&] {
        pressed.push_back("menu");
        return true;
    });
    // Declared before the push because the handler captures it by reference and needs the id that
    // push returns only afterwards.
    int dialog = 0;
    dialog = back.push([&] {
        pressed.push_back("dialog closes");
        back.remove(dialog);  // a handler may remove itself while the press is on its way
        return true;
    });
    EXPECT_TRUE(back.press());
    // The dialog removed itself during the first press, so this one reaches the menu below it.
    EXPECT_TRUE(back.press());
    EXPECT_EQ(pressed, (std::vector<std::string>{"dialog closes", "menu"}));
    back.remove(menu);
    back.push([&] {
        // On the first press the last entry is "menu", so the handler only adds its own; the
        // second press finds that entry and asks to quit.
        if (!pressed.empty() && pressed.back() == "welcome asks") back.requestQuit();
        pressed.push_back("welcome asks");
        return true;
    });
    back.press();
    EXPECT_FALSE(back.quitRequested()) << "the first press on the welcome screen only asks";
    back.press();
    EXPECT_TRUE(back.quitRequested());
}

}  // namespace
