// Scheduler: intervals, delays, repeats, the global time scale, pausing, priorities and changes
// made from inside callbacks. All timing is counted in 60 Hz frames.

#include <ostream>
#include <string>
#include <vector>

#include "core_fixture.hpp"

namespace {

using coretest::CoreFixture;
using engine::kRepeatForever;

// The cases hand callbacks to the scheduler under a target address and a string key, step time
// frame by frame, then compare what was recorded. Most read the stage's frame count inside the
// callback, which is already 1 during the first tick, so expected lists are 1-based. The stage
// drives the scheduler through runFrames; the cases that need an odd time step call update
// themselves. TimerTable reuses firingFrames for its table of intervals, repeats and delays.
class SchedulerTest : public CoreFixture {
protected:
    /// Frames (1-based) on which the owner's timer fired during `frames` frames.
    std::vector<int> firingFrames(float interval, unsigned repeat, float delay, int frames) {
        // The callback holds a reference to this local, so the frames have to run before the
        // function returns.
        std::vector<int> fired;
        scheduler().schedule([&](float) { fired.push_back(static_cast<int>(stage().getFrameCount())); },
                             &owner, interval, repeat, delay, false, "timer");
        runFrames(frames);
        return fired;
    }

    // Only the address matters: it is the target that timers are filed under, and the value is not
    // read.
    int owner = 0;
};

struct TimerCase {
    const char* name;
    float interval;
    // Counts the calls after the first, so 2 means three calls and 0 means one.
    unsigned repeat;
    // Takes the place of the first interval when above zero: a delay of 1.0 with an interval of
    // 0.25 fires on frames 60 and 75, not 75 and 90.
    float delay;
    int frames;
    std::vector<int> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimerCase; failures then show the case name.
void PrintTo(const TimerCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already brings its own test base, so the parameter comes in through
// WithParamInterface, which adds GetParam without a second base.
class TimerTable : public SchedulerTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerTable, FiresOnExactFrames) {
    const TimerCase& c = GetParam();
    EXPECT_EQ(firingFrames(c.interval, c.repeat, c.delay, c.frames), c.expected) << c.name;
}

// Expected frames are seconds times 60: 0.1 s is 6 frames, so 20 frames hold calls on 6, 12 and
// 18, and the next would be 24. The 200-frame cases run well past the last expected call, to show
// that a limited repeat really ends.
INSTANTIATE_TEST_SUITE_P(
    Timers, TimerTable,
    ::testing::Values(
        TimerCase{"every frame", 0.0f, kRepeatForever, 0.0f, 4, {1, 2, 3, 4}},
        TimerCase{"tenth of a second", 0.1f, kRepeatForever, 0.0f, 20, {6, 12, 18}},
        TimerCase{"half second three times", 0.5f, 2, 0.0f, 200, {30, 60, 90}},
        TimerCase{"once after a second", 0.0f, 0, 1.0f, 200, {60}},
        TimerCase{"delay then interval", 0.25f, 1, 1.0f, 200, {60, 75}},
        TimerCase{
            "shorter than a frame fires once a frame", 1.0f / 240.0f, kRepeatForever, 0.0f, 3, {1, 2, 3}},
        TimerCase{"third of a second", 1.0f / 3.0f, kRepeatForever, 0.0f, 61, {20, 40, 60}}),
    coretest::caseName<TimerCase>);

TEST_F(SchedulerTest, TinyIntervalUnderTinyTimeScaleFiresOncePerRealSecond) {
    // A run held still: scale 0.00001; a countdown timer of 0.00001 scaled seconds.
    scheduler().setTimeScale(0.00001f);
    // A frame adds 0.00001/60 scaled seconds, so one interval takes 60 frames. The 59 extra frames
    // stop just short of frame 5460, where a 91st call would be due.
    const std::vector<int> fired = firingFrames(0.00001f, kRepeatForever, 0.0f, 60 * 90 + 59);
    ASSERT_EQ(fired.size(), 90u);
    for (std::size_t i = 0; i < fired.size(); ++i) EXPECT_EQ(fired[i], 60 * static_cast<int>(i + 1));
}

TEST_F(SchedulerTest, TimeScaleJumpDoesNotBurst) {
    scheduler().setTimeScale(0.00001f);
    int calls = 0;
    scheduler().schedule([&](float) { ++calls; }, &owner, 0.00001f, false, "countdown");
    // Thirty frames at this scale make up half of the interval, so nothing is due yet.
    runFrames(30);
    EXPECT_EQ(calls, 0);
    // Back to real time: the timer now owes thousands of intervals per frame, and fires once.
    scheduler().setTimeScale(1.0f);
    runFrames(3);
    EXPECT_EQ(calls, 3);
}

// Every whole number of frames, at every time scale the game uses, fires on exactly that frame:
// the sums of float frame times land a hair short of the interval often enough that an exact
// comparison would fire one frame late.
TEST_F(SchedulerTest, WholeFrameIntervalsFireOnTheirFrameAtEveryTimeScale) {
    // The smallest scale makes intervals tiny, so a fixed tolerance in seconds that suits scale 1
    // could swamp them and fire early; the check catches early and late calls alike.
    for (const float scale : {1.0f, 0.5f, 0.3f, 0.00001f}) {
        for (int frames = 1; frames <= 90; ++frames) {
            scheduler().setTimeScale(scale);
            // The interval is in scaled seconds: 30 frames at scale 0.5 give 0.25, and each update
            // adds 1/120.
            const float interval = static_cast<float>(frames) / 60.0f * scale;
            int firstFire = 0;
            int tick = 0;
            scheduler().schedule([&](float) { firstFire = firstFire ? firstFire : tick; }, &owner, interval,
                                 false, "timer");
            // Drives the scheduler directly, with tick as the frame number the callback reads. The
            // loop goes one frame past the expected one, so a late call shows up as frames + 1
            // instead of 0.
            for (tick = 1; tick <= frames + 1 && !firstFire; ++tick) scheduler().update(1.0f / 60.0f);
            // The callback refers to firstFire and tick, which end with this pass, so the timer
            // has to go before the next pass begins.
            scheduler().unschedule("timer", &owner);
            EXPECT_EQ(firstFire, frames) << "interval of " << frames << " frames at time scale " << scale;
        }
    }
}

// One long frame (the app came back after ten seconds) owes a 0.5 s timer twenty calls; it makes
// one, and the timer then keeps its normal pace instead of firing every frame to catch up.
TEST_F(SchedulerTest, LongFrameFiresOnceThenKeepsThePace) {
    int calls = 0;
    scheduler().schedule([&](float) { ++calls; }, &owner, 0.5f, false, "timer");
    scheduler().update(10.0f);
    EXPECT_EQ(calls, 1);
    // Sixty frames hold two intervals of 0.5 s, so the total is 1 + 2 = 3. A timer paying off its
    // debt would add a call on each frame.
    runFrames(60);
    EXPECT_EQ(calls, 3);
}

// A timer scheduled from a per-frame update, or onto a target that already has timers later in the
// tick, still waits for the next tick.
TEST_F(SchedulerTest, TimersScheduledDuringATickArmOnTheNextTick) {
    int later = 0;
    std::vector<int> fromUpdate, ontoLaterTarget;
    // At 100 s this cannot fire within four frames; it is there so that &later is already a known
    // target when the callback adds to it.
    scheduler().schedule([](float) {}, &later, 100.0f, false, "keeps-the-target");
    scheduler().scheduleUpdate(
        [&](float) {
            // The update runs on each frame, so without this guard it would schedule the timer
            // again on later ticks and spoil the expected single entry.
            if (stage().getFrameCount() != 1) return;
            scheduler().schedule(
                [&](float) { fromUpdate.push_back(static_cast<int>(stage().getFrameCount())); }, &owner, 0.0f,
                0, 0.0f, false, "from-update");
        },
        &owner, 0, false);
    scheduler().schedule(
        [&](float) {
            scheduler().schedule(
                [&](float) { ontoLaterTarget.push_back(static_cast<int>(stage().getFrameCount())); }, &later,
                0.0f, 0, 0.0f, false, "onto-later");
        },
        &owner, 0.0f, 0, 0.0f, false, "outer");
    runFrames(4);
    // With no interval and no delay the timer is due at once, so only the wait for the next tick
    // puts it on frame 2 instead of 1.
    EXPECT_EQ(fromUpdate, (std::vector<int>{2}));
    EXPECT_EQ(ontoLaterTarget, (std::vector<int>{2}));
}

TEST_F(SchedulerTest, CallbackReceivesTimeSinceItsLastCall) {
    std::vector<float> dts;
    scheduler().schedule([&](float dt) { dts.push_back(dt); }, &owner, 0.5f, false, "timer");
    // At scale 2 thirty frames are one scaled second, so the timer fires twice. Each call gets the
    // 0.5 scaled seconds since the one before, not the 1/30 of a single frame.
    scheduler().setTimeScale(2.0f);
    runFrames(30);
    ASSERT_EQ(dts.size(), 2u);
    EXPECT_NEAR(dts[0], 0.5f, 1e-5f);
    EXPECT_NEAR(dts[1], 0.5f, 1e-5f);
}

TEST_F(SchedulerTest, UnschedulingInsideCallbacks) {
    int a = 0, b = 0, self = 0;
    int ownerB = 0;
    // Scheduled first, so it runs before B in the same tick, and cancels B before B's turn.
    scheduler().schedule(
        [&](float) {
            ++a;
            // Has to work within the running tick, or b would reach 1. From the second frame on
            // the key is already gone, and asking again must do no harm.
            scheduler().unschedule("b", &ownerB);
        },
        &owner, 0.0f, false, "a");
    scheduler().schedule([&](float) { ++b; }, &ownerB, 0.0f, false, "b");
    scheduler().schedule(
        [&](float) {
            ++self;
            // Removes the timer whose callback is running; "a" sits on the same target and has to
            // survive it.
            scheduler().unschedule("self", &owner);
        },
        &owner, 0.0f, false, "self");
    runFrames(5);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(self, 1);
    EXPECT_FALSE(scheduler().isScheduled("self", &owner));
    EXPECT_TRUE(scheduler().isScheduled("a", &owner));
}

TEST_F(SchedulerTest, UnscheduleAllFromInsideACallbackStopsTheRestOfTheTick) {
    int first = 0, second = 0;
    scheduler().schedule(
        [&](float) {
            ++first;
            // Both timers share this target, and "second" is still waiting for its turn in the
            // same tick, so it must be skipped there too.
            scheduler().unscheduleAllForTarget(&owner);
        },
        &owner, 0.0f, false, "first");
    scheduler().schedule([&](float) { ++second; }, &owner, 0.0f, false, "second");
    runFrames(3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(SchedulerTest, SchedulingInsideACallbackStartsOnTheNextTick) {
    std::vector<int> innerFrames;
    scheduler().schedule(
        [&](float) {
            scheduler().schedule(
                [&](float) { innerFrames.push_back(static_cast<int>(stage().getFrameCount())); }, &owner,
                0.0f, 1, 0.0f, false, "inner");
        },
        &owner, 0.0f, 0, 0.0f, false, "outer");
    runFrames(5);
    // The outer timer runs once, on frame 1. The inner one has a repeat of 1, so it makes two
    // calls, on frames 2 and 3.
    EXPECT_EQ(innerFrames, (std::vector<int>{2, 3}));
}

TEST_F(SchedulerTest, TargetEmptiedDuringATickTakesThePausedStateOfItsNextTimer) {
    int other = 0;
    int otherCalls = 0;
    scheduler().schedule([&](float) { ++otherCalls; }, &other, 0.0f, false, "running");
    scheduler().schedule(
        [&](float) {
            scheduler().unscheduleAllForTarget(&other);
            // The target has just lost its last timer in mid-tick. If it kept its old running
            // state, this paused timer would fire on frames 2 and 3 and the count would be 3.
            scheduler().schedule([&](float) { ++otherCalls; }, &other, 0.0f, true, "waiting");
        },
        &owner, 0.0f, 0, 0.0f, false, "swap");
    runFrames(3);
    EXPECT_EQ(otherCalls, 1);  // the first tick's "running" only
    EXPECT_TRUE(scheduler().isTargetPaused(&other));
}

TEST_F(SchedulerTest, NodeTakenOffStageByATimerKeepsNewTimersWaiting) {
    engine::Scene* scene = startScene();
    // Held by the test, so that the node outlives its removal from the scene and can be added
    // back.
    engine::RefPtr<engine::Node> leaving(engine::Node::create());
    scene->addChild(leaving);
    // Gives the node a timer before it leaves, so the scheduler already knows it as a target.
    leaving->schedule([](float) {}, "busy");
    int offStageCalls = 0;
    scene->scheduleOnce(
        [&](float) {
            leaving->removeFromParent();
            leaving->scheduleOnce([&](float) { ++offStageCalls; }, 0.0f, "later");
        },
        0.0f, "remove");
    runFrames(5);
    EXPECT_FALSE(leaving->isRunning());
    EXPECT_EQ(offStageCalls, 0);
    // Going back on stage lets the waiting timer run, and it fires on the very next frame.
    scene->addChild(leaving);
    runFrames(1);
    EXPECT_EQ(offStageCalls, 1);
}

TEST_F(SchedulerTest, OnceTimerMayScheduleItsOwnKeyAgain) {
    std::vector<int> frames;
    // A named std::function captured by reference, because the callback has to pass itself to
    // schedule again.
    std::function<void(float)> again = [&](float) {
        frames.push_back(static_cast<int>(stage().getFrameCount()));
        // The key still belongs to the timer that is finishing, so its clean-up must not take the
        // new one with it. Each link waits 0.1 s, or 6 frames, and the third call ends the chain.
        if (frames.size() < 3) scheduler().schedule(again, &owner, 0.0f, 0, 0.1f, false, "chain");
    };
    scheduler().schedule(again, &owner, 0.0f, 0, 0.1f, false, "chain");
    runFrames(30);
    EXPECT_EQ(frames, (std::vector<int>{6, 12, 18}));
}

TEST_F(SchedulerTest, ReschedulingAKeyReplacesTheTimer) {
    int oldCalls = 0, newCalls = 0;
    scheduler().schedule([&](float) { ++oldCalls; }, &owner, 0.0f, false, "k");
    runFrames(2);
    scheduler().schedule([&](float) { ++newCalls; }, &owner, 0.5f, false, "k");
    // The new timer counts from zero, so its 30 frames bring one call, while the old callback
    // stays at the two it made before.
    runFrames(30);
    EXPECT_EQ(oldCalls, 2);
    EXPECT_EQ(newCalls, 1);
}

TEST_F(SchedulerTest, PausedTargetDoesNotAdvance) {
    std::vector<int> fired;
    scheduler().schedule([&](float) { fired.push_back(static_cast<int>(stage().getFrameCount())); }, &owner,
                         0.5f, false, "timer");
    runFrames(10);
    scheduler().pauseTarget(&owner);
    EXPECT_TRUE(scheduler().isTargetPaused(&owner));
    runFrames(60);
    scheduler().resumeTarget(&owner);
    runFrames(30);
    // The 10 frames before the pause still count: 10 + 60 paused + 20 more gives frame 90.
    EXPECT_EQ(fired, (std::vector<int>{90}));
}

TEST_F(SchedulerTest, TargetScheduledPausedWaitsForResume) {
    int calls = 0;
    scheduler().schedule([&](float) { ++calls; }, &owner, 0.0f, true, "timer");
    runFrames(3);
    EXPECT_EQ(calls, 0);
    scheduler().resumeTarget(&owner);
    runFrames(3);
    EXPECT_EQ(calls, 3);
}

TEST_F(SchedulerTest, UpdatesRunByPriorityThenTimers) {
    std::vector<std::string> order;
    int a = 0, b = 0, c = 0, d = 0;
    // Scheduled first and expected last; the updates are also added out of priority order, so the
    // result cannot come from the order of the calls.
    scheduler().schedule([&](float) { order.push_back("timer"); }, &d, 0.0f, false, "t");
    scheduler().scheduleUpdate([&](float) { order.push_back("p5"); }, &a, 5, false);
    scheduler().scheduleUpdate([&](float) { order.push_back("p-1"); }, &b, -1, false);
    scheduler().scheduleUpdate([&](float) { order.push_back("p0"); }, &c, 0, false);
    runFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"p-1", "p0", "p5", "timer"}));
}

TEST_F(SchedulerTest, UpdatesSeeScaledTime) {
    std::vector<float> dts;
    scheduler().scheduleUpdate([&](float dt) { dts.push_back(dt); }, &owner, 0, false);
    scheduler().setTimeScale(0.5f);
    runFrames(1);
    scheduler().setTimeScale(-3.0f);  // clamped to 0
    runFrames(1);
    ASSERT_EQ(dts.size(), 2u);
    EXPECT_FLOAT_EQ(dts[0], 0.5f / 60.0f);
    // At scale 0 updates are still called, with a step of zero, which is why two values were
    // recorded.
    EXPECT_EQ(dts[1], 0.0f);
    EXPECT_EQ(scheduler().getTimeScale(), 0.0f);
}

TEST_F(SchedulerTest, UnscheduleUpdateFromItsOwnCallback) {
    int calls = 0;
    scheduler().scheduleUpdate(
        [&](float) {
            ++calls;
            scheduler().unscheduleUpdate(&owner);
        },
        &owner, 0, false);
    runFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(scheduler().isUpdateScheduled(&owner));
    // The update was all this target had, so the scheduler must drop the target as well.
    EXPECT_FALSE(scheduler().hasTarget(&owner));
}

}  // namespace
