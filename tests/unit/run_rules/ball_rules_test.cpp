// The ball's rules on plain values: the speed level and cap, the ramp push and the spikes'
// bounce. Every number is the rule's own, written here; each boundary is tried on both sides.

#include <gtest/gtest.h>

#include "run/RunRules.h"

namespace {

// Feeds plain numbers to the RunRules functions for ball movement and compares the answers with
// tables, with no physics world or scene. One group goes from the choice of speed level to the
// size of the cap and its effect on a velocity; the other from the strength of a ramp push to
// whether it applies and the speed it gives. Nothing is carried between tests, so their order is
// free.
TEST(RunRulesSpeed, TheCapIsReadAtTwiceTheLevelAloneAndAtTheBestsVariationInARace) {
    struct Case {
        const char* what;
        bool race;
        int level;
        int variation;
        int speedLevel;
    };
    // The input that must be ignored is chosen to show if it leaks in: level 10 with variation 7
    // gives 20, and a race at level 4 with variation 5 gives 5, not 8.
    const Case cases[] = {
        {"single play, level 1", false, 1, 7, 2},
        {"single play, level 10", false, 10, 7, 20},
        {"a race ignores the level", true, 4, 5, 5},
        {"a race at the lowest variation", true, 1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunRules::speedLevel(c.race, c.level, c.variation), c.speedLevel) << c.what;
}

TEST(RunRulesSpeed, TheLimitIsAHundredthOfTheScreenForEachUnitOfBallSpeed) {
    // 1000 / 100 * 2 = 20. A ball speed of zero gives a limit of zero, with no minimum.
    EXPECT_FLOAT_EQ(RunRules::speedLimit(1000.0f, 2.0f), 20.0f);
    EXPECT_FLOAT_EQ(RunRules::speedLimit(480.0f, 2.5f), 12.0f);
    EXPECT_FLOAT_EQ(RunRules::speedLimit(1000.0f, 0.0f), 0.0f);
}

TEST(RunRulesSpeed, AcrossAndUpTheCapHoldsAndFallingMayBeTwiceAsFast) {
    struct Case {
        const char* what;
        engine::Vec2 velocity;
        engine::Vec2 capped;
    };
    // A cap of 10 m/s.
    const Case cases[] = {
        {"just short of the cap to the right", {9.99f, 0.0f}, {9.99f, 0.0f}},
        {"just past it to the right", {10.01f, 0.0f}, {10.0f, 0.0f}},
        {"just short of it to the left", {-9.99f, 0.0f}, {-9.99f, 0.0f}},
        {"just past it to the left", {-10.01f, 0.0f}, {-10.0f, 0.0f}},
        {"just short of it rising", {0.0f, 9.99f}, {0.0f, 9.99f}},
        {"just past it rising", {0.0f, 10.01f}, {0.0f, 10.0f}},
        {"falling just short of twice the cap", {0.0f, -19.99f}, {0.0f, -19.99f}},
        {"falling just past twice the cap", {0.0f, -20.01f}, {0.0f, -20.0f}},
        {"both at once", {-30.0f, 30.0f}, {-10.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        const engine::Vec2 capped = RunRules::cappedVelocity(c.velocity, 10.0f);
        EXPECT_FLOAT_EQ(capped.x, c.capped.x) << c.what;
        EXPECT_FLOAT_EQ(capped.y, c.capped.y) << c.what;
    }
}

TEST(RunRulesPush, TheShieldAndATabletPushHarder) {
    struct Case {
        bool shielded;
        bool pad;
        float push;
    };
    // The two bonuses add up: 0.0003 to start with, 0.0002 more on a tablet and 0.0005 more with
    // the shield, which makes 0.001 for both.
    const Case cases[] = {
        {false, false, 0.0003f},
        {false, true, 0.0005f},
        {true, false, 0.0008f},
        {true, true, 0.001f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RunRules::rampPush(c.shielded, c.pad), c.push) << c.shielded << ", " << c.pad;
}

TEST(RunRulesPush, ALandingPushesTheWayTheBallMovedUnlessItHasNotMovedOrTheRunIsStraight) {
    struct Case {
        const char* what;
        bool straight;
        float dx;
        bool pushes;
    };
    // There is no dead zone: a move of 0.001 is enough, and only exactly zero has no direction to
    // push in.
    const Case cases[] = {
        {"moved right", false, 0.001f, true},
        {"moved left", false, -0.001f, true},
        {"did not move", false, 0.0f, false},
        {"a straight-line run", true, 2.0f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(RunRules::rampPushes(c.straight, c.dx), c.pushes) << c.what;

    // A push of 0.0003 on a screen 1,000 points wide at a ball speed of 2 is 0.6 m/s.
    EXPECT_FLOAT_EQ(RunRules::pushedSpeedX(3.0f, 2.0f, 0.0003f, 1000.0f, 2.0f), 3.6f);
    // Only the sign of the move counts, not its size: 3.0 - 0.6 = 2.4 for a move of -2.
    EXPECT_FLOAT_EQ(RunRules::pushedSpeedX(3.0f, -2.0f, 0.0003f, 1000.0f, 2.0f), 2.4f);
    // 0.001 * 500 * 2 = 1, taken off a speed that is already negative, so the ball speeds up to
    // the left.
    EXPECT_FLOAT_EQ(RunRules::pushedSpeedX(-1.0f, -0.5f, 0.001f, 500.0f, 2.0f), -2.0f);
}

TEST(RunRulesSpikes, TheSpikesBounceAShieldedBallAndHoldAPlainOne) {
    // Restitution is the share of the approach speed given back, so 0 leaves no bounce at all.
    EXPECT_FLOAT_EQ(RunRules::spikesRestitution(true), 0.8f);
    EXPECT_FLOAT_EQ(RunRules::spikesRestitution(false), 0.0f);
}

}  // namespace
