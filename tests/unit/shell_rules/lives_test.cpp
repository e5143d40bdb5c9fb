// The lives clock: the common credit rule and each variant of it, the two countdowns, spending,
// and the rewarded-video allowance across the hour.

#include <gtest/gtest.h>

#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell_context.hpp"

namespace {

constexpr double kNow = 1'700'000'000.0;
constexpr long kNowSeconds = 1'700'000'000;

// Builds a state whose time point lies secondsAgo before now. A negative value puts it in the
// future, which is how the set-back clock cases are made.
LivesState stateAgo(int lives, int waited, int waiting, long secondsAgo) {
    return LivesState{lives, waited, waiting, kNowSeconds - secondsAgo};
}

struct CreditCase {
    const char* what;
    const CreditRule* rule;
    LivesState before;
    int lives, waited, waiting;
    bool recorded;
};

// With the clock set back, a small negative total is stored, 50 - 100 = -50, but under the common
// rule a full period back, 50 - 400 = -350, leaves the waited time at 50. Launch stores it even
// then: 100 - 400 = -300. The welcome rule sets the waited time to 0 when it starts a wait, so 250
// waited and 100 s away give 100, not 350.
TEST(LivesCredit, EachRuleFromOneTable) {
    using namespace CreditRules;
    // In the row names S is the waited time, N the waiting flag and n the number of whole 300 s
    // periods in S plus the time away. Common rule: 120 + 500 = 620 gives two lives and leaves 20.
    // A sum of exactly 10 lives counts as a cap there and resets S and N, while launch and game
    // layer still add at 10 and keep the rest: 9 lives with 250 + 100 = 350 give 10 and leave 50.
    const CreditCase cases[] = {
        // The common rule (game over).
        {"9 lives start the clock", &kGameOver, stateAgo(9, 0, 0, 100), 9, 100, 1, true},
        {"9 lives and a full period", &kGameOver, stateAgo(9, 0, 0, 300), 10, 0, 0, true},
        {"S 120, 500 s away", &kGameOver, stateAgo(5, 120, 1, 500), 7, 20, 1, true},
        {"8 lives, n = 3 caps and resets", &kGameOver, stateAgo(8, 0, 1, 900), 10, 0, 0, true},
        {"sum of exactly 9 adds", &kGameOver, stateAgo(7, 10, 1, 600), 9, 10, 1, true},
        {"sum of exactly 10 caps", &kGameOver, stateAgo(7, 0, 1, 900), 10, 0, 0, true},
        {"not waiting: nothing but the time", &kGameOver, stateAgo(5, 50, 0, 1000), 5, 50, 0, true},
        {"clock set back a little", &kGameOver, stateAgo(5, 50, 1, -100), 5, -50, 1, true},
        {"clock set back a period: S kept", &kGameOver, stateAgo(5, 50, 1, -400), 5, 50, 1, true},
        // Launch: only below ten lives, ignores N, caps past ten keeping S and N.
        {"launch, 1000 s away", &kLaunch, stateAgo(5, 0, 0, 1000), 8, 100, 0, true},
        {"launch, 2000 s away", &kLaunch, stateAgo(5, 0, 1, 2000), 10, 0, 1, true},
        {"launch, sum of exactly 10 adds", &kLaunch, stateAgo(8, 0, 1, 600), 10, 0, 1, true},
        {"launch, sum of 10 adds and keeps the rest", &kLaunch, stateAgo(8, 40, 1, 620), 10, 60, 1, true},
        {"launch, cap keeps S", &kLaunch, stateAgo(9, 40, 1, 700), 10, 40, 1, true},
        {"launch with ten lives: nothing", &kLaunch, stateAgo(10, 30, 0, 5000), 10, 30, 0, false},
        {"launch, under a period", &kLaunch, stateAgo(5, 100, 0, 50), 5, 150, 0, true},
        {"launch, clock set back", &kLaunch, stateAgo(5, 100, 1, -400), 5, -300, 1, true},
        // Return to the game layer: always runs, ignores N.
        {"game layer, 250 s with S 100", &kGameLayerReturn, stateAgo(5, 100, 1, 250), 6, 50, 1, true},
        {"game layer, sum of 10 keeps the rest", &kGameLayerReturn, stateAgo(9, 250, 1, 100), 10, 50, 1,
         true},
        {"game layer, sum of 11 caps keeping S", &kGameLayerReturn, stateAgo(9, 250, 1, 400), 10, 250, 1,
         true},
        {"game layer with ten lives", &kGameLayerReturn, stateAgo(10, 0, 0, 400), 10, 0, 0, true},
        {"game layer, ten lives, under a period", &kGameLayerReturn, stateAgo(10, 0, 0, 40), 10, 40, 0, true},
        // Welcome screen: the prelude, then the common rule.
        {"welcome, negative lives", &kWelcomeScreen, stateAgo(-2, 80, 0, 0), 0, 0, 1, true},
        {"welcome, one below zero", &kWelcomeScreen, stateAgo(-1, 80, 0, 0), 0, 0, 1, true},
        {"welcome, nine lives start a fresh wait", &kWelcomeScreen, stateAgo(9, 250, 0, 100), 9, 100, 1,
         true},
        {"welcome starts a fresh wait", &kWelcomeScreen, stateAgo(4, 250, 0, 100), 4, 100, 1, true},
        {"welcome, ten lives stop the wait", &kWelcomeScreen, stateAgo(10, 120, 1, 900), 10, 120, 0, true},
        {"welcome, waiting, credits", &kWelcomeScreen, stateAgo(3, 200, 1, 700), 6, 0, 1, true},
    };
    for (const CreditCase& c : cases) {
        LivesState state = c.before;
        LivesClock::credit(state, kNow, *c.rule);
        EXPECT_EQ(state.lives, c.lives) << c.what;
        EXPECT_EQ(state.waited, c.waited) << c.what;
        EXPECT_EQ(state.waiting, c.waiting) << c.what;
        EXPECT_EQ(state.recordedAt, c.recorded ? kNowSeconds : c.before.recordedAt) << c.what;
    }
}

// A time point of 0 makes the time away the whole of now, 1.7 billion seconds or over five million
// periods, so the cap gives ten lives. The waiting flag is 1 because the common rule credits a
// player with 2 lives only while waiting.
TEST(LivesCredit, AMissingTimePointFillsTheLives) {
    for (const CreditRule* rule :
         {&CreditRules::kGameOver, &CreditRules::kLaunch, &CreditRules::kWelcomeScreen}) {
        LivesState state{2, 0, 1, 0};
        LivesClock::credit(state, kNow, *rule);
        EXPECT_EQ(state.lives, 10) << rule->name;
    }
}

TEST(LivesCredit, AccumulateOnlyWhileWaiting) {
    LivesState waiting = stateAgo(6, 40, 1, 100);
    // The fraction is dropped: 100.75 s away adds 100 to the 40 waited, and the time point is
    // stored as whole seconds.
    LivesClock::accumulate(waiting, kNow + 0.75);
    EXPECT_EQ(waiting, (LivesState{6, 140, 1, kNowSeconds}));
    LivesState idle = stateAgo(10, 0, 0, 100);
    LivesClock::accumulate(idle, kNow);
    EXPECT_EQ(idle, stateAgo(10, 0, 0, 100));
}

TEST(LivesCredit, NineLivesAtGameOverThenAnyCreditingScreenFiveMinutesLater) {
    ShellContext context;
    CMUtility::setNumberOflives(9);
    context.setGameOverTimeAgo(0);
    // No time has passed, but at nine lives this rule starts the wait. The 300 s that follow then
    // make one full period, so the welcome rule reaches ten and clears the flag.
    LivesClock::creditStored(CreditRules::kGameOver);
    EXPECT_EQ(context.prefs->getInt("LifeCounterNeeded"), 1);
    context.clock().advance(300);
    LivesClock::creditStored(CreditRules::kWelcomeScreen);
    EXPECT_EQ(CMUtility::getNumberOfLives(), 10);
    EXPECT_EQ(context.prefs->getInt("LifeCounterNeeded"), 0);
}

TEST(LivesSpending, TheClockStartsWhenTheFirstLifeOfAFullSetGoes) {
    ShellContext context;
    context.setGameOverTimeAgo(5000);
    const std::string old = CMUtility::getGameOverTime();
    LivesClock::storeLivesAfterDeath(9, 8);
    // From 9 to 8 a wait is already under way, so moving the time point would throw away its
    // progress; the step from 10 to 9 starts a new wait and sets it.
    EXPECT_EQ(CMUtility::getNumberOfLives(), 8);
    EXPECT_EQ(CMUtility::getGameOverTime(), old);
    LivesClock::storeLivesAfterDeath(10, 9);
    EXPECT_EQ(CMUtility::getGameOverTime(), CMUtility::getCurrentTime());
}

// A grant that leaves the player short of ten lives, while no life is being waited for, starts the
// wait from now; at ten it leaves the time point alone.
TEST(LivesSpending, AServerGrantRecordsTheTimeOnlyBelowTenLives) {
    struct Case {
        int lives, grant, waiting;
        bool recorded;
    };
    // 8 + 1 = 9 with no wait records the time; 8 + 2 = 10 does not, and 5 + 3 = 8 does not because
    // a wait is already running. The sum is not capped: 9 + 2 is stored as 11.
    for (const Case& c : {Case{8, 1, 0, true}, Case{8, 2, 0, false}, Case{9, 2, 0, false},
                          Case{5, 3, 1, false}, Case{0, 9, 0, true}}) {
        ShellContext context;
        CMUtility::setNumberOflives(c.lives);
        context.prefs->setInt("LifeCounterNeeded", c.waiting);
        context.setGameOverTimeAgo(5000);
        const std::string old = CMUtility::getGameOverTime();
        LivesClock::addServerLives(c.grant);
        EXPECT_EQ(CMUtility::getNumberOfLives(), c.lives + c.grant);
        EXPECT_EQ(CMUtility::getGameOverTime(), c.recorded ? CMUtility::getCurrentTime() : old)
            << c.lives << " + " << c.grant;
    }
}

TEST(LivesSpending, ServerGrantsNeverGoBelowZero) {
    ShellContext context;
    CMUtility::setNumberOflives(2);
    LivesClock::addServerLives(-5);
    EXPECT_EQ(CMUtility::getNumberOfLives(), 0);
    // 2 - 5 is stored as 0, not -3, so a grant of 3 now gives 3 and not 0.
    LivesClock::addServerLives(3);
    EXPECT_EQ(CMUtility::getNumberOfLives(), 3);
    EXPECT_EQ(CMUtility::getGameOverTime(), CMUtility::getCurrentTime());
}

TEST(WelcomeCountdown, FromNothingWaitedToTenLives) {
    LivesState state{0, 0, 1, kNowSeconds};
    WelcomeLifeCountdown countdown;
    ASSERT_TRUE(countdown.begin(state));
    // Seconds until ten lives: 300 less the waited time for the next life, plus 300 for each one
    // after it up to ten. From no lives and nothing waited that is 300 + 9 * 300.
    EXPECT_EQ(countdown.remaining(), 3000);

    double now = kNow;
    WelcomeTick tick = countdown.tick(state, now);  // counted at once, as the screen enters
    // The tick shows the count before lowering it, modulo 300: 3000 reads as 0:00, and the next,
    // 2999, as 299 s or 4:59.
    EXPECT_EQ(tick.minutes, 0);
    EXPECT_EQ(tick.seconds, 0);
    EXPECT_TRUE(tick.refreshLives);
    EXPECT_EQ(state.waited, 1);
    tick = countdown.tick(state, now += 1);
    EXPECT_EQ(tick.minutes, 4);
    EXPECT_EQ(tick.seconds, 59);
    EXPECT_FALSE(tick.refreshLives);

    std::vector<int> livesAtReturn;
    // Two ticks were made by hand above. Showing 3000 down to 0 inclusive takes 3001 in all; the
    // limit of 4000 ends the loop if finished is never set.
    int ticks = 2;
    while (!tick.finished && ticks < 4000) {
        tick = countdown.tick(state, now += 1);
        ++ticks;
        if (tick.lifeReturned) livesAtReturn.push_back(state.lives);
    }
    EXPECT_TRUE(tick.finished);
    EXPECT_EQ(livesAtReturn, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(state.lives, 10);
    EXPECT_EQ(state.waiting, 0);
    EXPECT_EQ(ticks, 3001);
}

TEST(WelcomeCountdown, NotWaitingMeansNoCountdownAndLeavingClearsTheWait) {
    LivesState full{10, 75, 0, kNowSeconds};
    WelcomeLifeCountdown countdown;
    EXPECT_FALSE(countdown.begin(full));
    bool update = true;
    countdown.leave(full, kNow, update);
    EXPECT_EQ(full.waited, 0);
    EXPECT_TRUE(update);
}

TEST(WelcomeCountdown, LeavingSavesTheProgressOnlyWhenFlagged) {
    LivesState state{7, 100, 1, kNowSeconds};
    WelcomeLifeCountdown countdown;
    ASSERT_TRUE(countdown.begin(state));  // c = 200 + 600
    countdown.tick(state, kNow);          // c = 799, S = 1
    bool update = false;
    state.waited = 55;
    countdown.leave(state, kNow + 3, update);
    EXPECT_EQ(state.waited, 55);
    update = true;
    countdown.leave(state, kNow + 3, update);
    EXPECT_FALSE(update);
    // 799 % 300 = 199 s remain for the next life, so 101 have been waited. The save comes from the
    // counter, not from the 3 s that passed since the tick, and it clears the flag.
    EXPECT_EQ(state.waited, 300 - 799 % 300);
    EXPECT_EQ(state.recordedAt, kNowSeconds + 3);
}

TEST(NoLivesCountdown, TenSecondsLeftReturnsALifeTenSecondsLater) {
    LivesState state{0, 290, 0, kNowSeconds};
    double now = kNow;
    // 300 - 290 leaves 10 s. The first tick comes at the same instant and still shows 10, so ten
    // more one-second ticks are needed.
    EXPECT_EQ(LivesClock::beginNoLivesWait(state, now), 10);
    NoLivesTick tick = LivesClock::noLivesTick(state, now);
    EXPECT_EQ(tick.minutes, 0);
    EXPECT_EQ(tick.seconds, 10);
    EXPECT_FALSE(tick.stop);
    EXPECT_EQ(state.waiting, 1);
    int seconds = 0;
    while (!tick.stop && seconds < 400) {
        tick = LivesClock::noLivesTick(state, now += 1);
        ++seconds;
    }
    EXPECT_EQ(seconds, 10);
    EXPECT_TRUE(tick.lifeReturned);
    EXPECT_TRUE(tick.livesAvailable);
    EXPECT_EQ(state.lives, 1);
    EXPECT_EQ(state.waited, 1);
    EXPECT_EQ(state.waiting, 0);
}

TEST(NoLivesCountdown, ALifeFromElsewhereEndsTheWait) {
    LivesState state{0, 100, 0, kNowSeconds};
    LivesClock::beginNoLivesWait(state, kNow);
    state.lives = 1;  // a rewarded video arrived
    // The life did not come from this wait, so the tick stops and reports lives available but not
    // a returned life. 300 - 100 leaves 200, and one second later 199.
    const NoLivesTick tick = LivesClock::noLivesTick(state, kNow + 1);
    EXPECT_TRUE(tick.stop);
    EXPECT_TRUE(tick.livesAvailable);
    EXPECT_FALSE(tick.lifeReturned);
    EXPECT_EQ(state.waiting, 0);
    EXPECT_EQ(tick.secondsLeft, 199);
}

TEST(RewardedVideos, ThreeAnHour) {
    ShellContext context;
    CMUtility::setNumberOflives(4);
    for (int video = 0; video < 3; ++video) {
        bool refused = true;
        ASSERT_TRUE(LivesClock::videoAllowed(context.now(), &refused)) << video;
        EXPECT_FALSE(refused);
        CMUtility::afterAdcolony();
        context.clock().advance(60);
    }
    EXPECT_EQ(CMUtility::getNumberOfLives(), 7);
    EXPECT_EQ(context.prefs->getInt("VideoCount", 3), 0);
    const int spentAt = context.prefs->getInt("VideoOverTime");
    // The clock moved on 60 s after the third video, so the hour counts from one minute before
    // now.
    EXPECT_EQ(spentAt, static_cast<int>(context.now() - 60));

    struct Case {
        double secondsAfterSpent;
        bool allowed;
    };
    // Order matters: the hour must be exceeded, so 3600 is still refused, and the allowed call at
    // 3601 comes last because it refills the count to three.
    for (const Case& c : {Case{10, false}, Case{3600, false}, Case{3601, true}}) {
        bool refused = false;
        const bool allowed = LivesClock::videoAllowed(spentAt + c.secondsAfterSpent, &refused);
        EXPECT_EQ(allowed, c.allowed) << c.secondsAfterSpent;
        EXPECT_EQ(refused, !c.allowed) << c.secondsAfterSpent;
    }
    EXPECT_EQ(context.prefs->getInt("VideoCount", 3), 3);
}

}  // namespace
