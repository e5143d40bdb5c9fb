// The rules of a run on plain values: score from progress, ink and the health it drains, the level
// check, the race's finish line, the shield's stages and the stuck test. Every number is the
// rule's own, written here; each boundary is tried just short of it and just past it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "run/RunRules.h"

namespace {

// Runs the rules that decide how a run scores, drains its health, levels up and ends, each on
// hand-made input without a game scene. Score and level live in a RunState that the rules change
// in place, and the stuck test keeps its count in a variable owned by the caller. The other rules
// only turn values into an answer. Most tables sit close to a limit, because whether the limit
// itself is included differs from rule to rule.
TEST(RunRulesScore, ProgressToTheRightCountsTenMetresAUnitAndNeverGoesBelowZero) {
    struct Case {
        const char* what;
        float distanceBefore;
        float dxMetres;
        float distance;
        int score;
    };
    // The distance moves by a tenth of the metres and the score is its whole part: 5 - 20 / 10 =
    // 3, and 12.5 scores 12. The score is therefore not a best mark and falls when the ball rolls
    // back. 5 - 6 would be -1 and is held at 0.
    const Case cases[] = {
        {"just short of ten metres scores nothing yet", 0.0f, 9.9f, 0.99f, 0},
        {"ten metres and a little are one unit", 0.0f, 10.1f, 1.01f, 1},
        {"rolling back lowers the distance", 5.0f, -20.0f, 3.0f, 3},
        {"rolling back to the start is zero", 5.0f, -50.0f, 0.0f, 0},
        {"rolling back past the start stops at zero", 5.0f, -60.0f, 0.0f, 0},
        {"standing still keeps the score", 12.5f, 0.0f, 12.5f, 12},
    };
    for (const Case& c : cases) {
        RunState run;
        run.distance = c.distanceBefore;
        RunRules::advance(run, c.dxMetres);
        // The distance is a float sum, so it is compared with a tolerance. The cases stay 0.01
        // away from a whole unit, where rounding could tip the score.
        EXPECT_NEAR(run.distance, c.distance, 1e-4f) << c.what;
        EXPECT_EQ(run.score, c.score) << c.what;
    }
}

TEST(RunRulesInk, EachSegmentCountsItsWholePoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<engine::Vec2> points;
        int ink;
    };
    // Lengths are cut to whole points before they are added, so two segments of 0.6 give 0 and not
    // 1. A point that is not a number spoils both segments that touch it, and its neighbours are
    // not joined across the gap: the 7 points from the first to the third point count as 0. Such a
    // length has to be left out before it becomes an int, as that conversion is undefined.
    const Case cases[] = {
        {"no points", {}, 0},
        {"one point", {{3, 4}}, 0},
        {"a 3-4-5 segment", {{0, 0}, {3, 4}}, 5},
        {"just short of five points", {{0, 0}, {0, 4.9f}}, 4},
        {"each segment is cut on its own", {{0, 0}, {0.6f, 0}, {1.2f, 0}}, 0},
        {"segments add", {{0, 0}, {3, 4}, {3, 14}}, 15},
        {"a segment of no finite length counts nothing", {{0, 0}, {nan, 0}, {0, 7}}, 0},
        {"the finite segments beside it still count", {{0, 0}, {0, 6}, {nan, 0}}, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(RunRules::inkOf(c.points), c.ink) << c.what;
}

TEST(RunRulesHealth, EightScreenWidthsOfInkEmptyAFullBar) {
    struct Case {
        const char* what;
        float percent;
        int ink;
        float after;
    };
    // A screen 1,000 points wide: a full bar is 8,000 points of ink, one percent 80.
    const Case cases[] = {
        {"80 points cost one percent", 100.0f, 80, 99.0f},
        {"no ink costs nothing", 42.0f, 0, 42.0f},
        {"8,000 points empty a full bar", 100.0f, 8000, 0.0f},
        {"just short of it leaves a sliver", 100.0f, 7920, 1.0f},
        {"more than the bar holds stops at zero", 50.0f, 8000, 0.0f},
        {"an empty bar stays empty", 0.0f, 800, 0.0f},
        {"a bar below zero is left as it is", -5.0f, 800, -5.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RunRules::drained(c.percent, c.ink, 1000.0f), c.after, 1e-3f) << c.what;
}

TEST(RunRulesHealth, TheBarWarnsBelowSixteenPercent) {
    EXPECT_TRUE(RunRules::lowHealth(15.99f));
    EXPECT_TRUE(RunRules::lowHealth(0.0f));
    // The limit itself is not low: exactly 16 gives no warning.
    EXPECT_FALSE(RunRules::lowHealth(16.0f));
    EXPECT_FALSE(RunRules::lowHealth(16.01f));
}

TEST(RunRulesHealth, TheWarningSoundsOnTheFirstLowDrainAndEverySixtiethAfter) {
    struct Case {
        int lowDrains;
        bool sounds;
    };
    // The number is how many low drains came before this one, so the first passes 0 and sounds at
    // once, then 60 and 120.
    const Case cases[] = {{0, true},   {1, false},   {59, false}, {60, true},
                          {61, false}, {119, false}, {120, true}};
    for (const Case& c : cases)
        EXPECT_EQ(RunRules::warningSounds(c.lowDrains), c.sounds) << "drain " << c.lowDrains;
}

TEST(RunRulesHealth, TheBarIsEmptyAtZeroOrBelow) {
    EXPECT_FALSE(RunRules::healthEmpty(0.01f));
    EXPECT_TRUE(RunRules::healthEmpty(0.0f));
    // Values below zero must count as empty too, because drained returns a negative bar unchanged.
    EXPECT_TRUE(RunRules::healthEmpty(-0.01f));
}

TEST(RunRulesLevel, AScorePastTheNextLevelRaisesTheLevelUpToTen) {
    struct Case {
        const char* what;
        int score;
        int level;
        bool raised;
        int levelAfter;
    };
    // The next level begins past a score of 100.
    const Case cases[] = {
        {"at the next level's score: not yet", 100, 1, false, 1},
        {"one past it: the next level", 101, 1, true, 2},
        {"just short of the last level", 101, 9, true, 10},
        {"the last level stays the last", 5000, 10, false, 10},
    };
    for (const Case& c : cases) {
        RunState run;
        run.score = c.score;
        run.level = c.level;
        EXPECT_EQ(RunRules::levelUp(run, 100), c.raised) << c.what;
        EXPECT_EQ(run.level, c.levelAfter) << c.what;
    }
}

TEST(RunRulesRace, TheFinishLineShowsTwoUnitsBeforeTheRaceDistance) {
    EXPECT_FALSE(RunRules::finishLineShows(27, 30));
    // 30 - 2 = 28 is included, and the answer stays true past the race distance.
    EXPECT_TRUE(RunRules::finishLineShows(28, 30));
    EXPECT_TRUE(RunRules::finishLineShows(31, 30));
}

TEST(RunRulesRace, TheTickLooksForTheBallAtTheDistanceAndTheClockPastIt) {
    EXPECT_FALSE(RunRules::tickChecksFinish(29, 30));
    EXPECT_TRUE(RunRules::tickChecksFinish(30, 30));
    EXPECT_TRUE(RunRules::tickChecksFinish(31, 30));
    // At exactly 30 only the tick looks for the ball; the clock joins in from 31.
    EXPECT_FALSE(RunRules::clockChecksFinish(30, 30));
    EXPECT_TRUE(RunRules::clockChecksFinish(31, 30));
}

TEST(RunRulesRace, TheBallFinishesAtTheLinesNearEdge) {
    // A line 40 points wide centred at 1,000: its near edge is at 980.
    EXPECT_FALSE(RunRules::reachedFinishLine(979.5f, 1000.0f, 40.0f));
    // Half the width is taken from the centre, 1000 - 40 / 2 = 980, and touching that edge already
    // counts.
    EXPECT_TRUE(RunRules::reachedFinishLine(980.0f, 1000.0f, 40.0f));
    EXPECT_TRUE(RunRules::reachedFinishLine(980.5f, 1000.0f, 40.0f));
}

TEST(RunRulesShield, EachFrameOfTheShieldHasItsStage) {
    using Stage = RunRules::ShieldStage;
    struct Case {
        int frame;
        Stage stage;
    };
    // Each stage starts on its boundary frame: capped for 180 frames from 600, free again for 20
    // from 780, hidden for 40 from 800, and over from 840 on. Free occurs twice, so the stage
    // alone does not tell how far the shield has run.
    const Case cases[] = {
        {1, Stage::kFree},   {599, Stage::kFree}, {600, Stage::kCapped}, {779, Stage::kCapped},
        {780, Stage::kFree}, {799, Stage::kFree}, {800, Stage::kHidden}, {839, Stage::kHidden},
        {840, Stage::kOver}, {841, Stage::kOver},
    };
    for (const Case& c : cases) EXPECT_EQ(RunRules::shieldStage(c.frame), c.stage) << "frame " << c.frame;
}

TEST(RunRulesStuck, SlowMeansBothSpeedsWithinTheirShareOfTheScreen) {
    // On a 1,000 × 500 screen: at most 0.7 m/s across and 0.525 m/s up or down.
    const engine::Size visible{1000.0f, 500.0f};
    struct Case {
        float vx, vy;
        bool slow;
    };
    // Magnitudes are compared, so direction does not matter, and one speed over its limit is
    // enough to make the ball not slow. The limits are 0.0007 of the width and 0.00105 of the
    // height; the cases keep off the exact values, where float rounding would decide.
    const Case cases[] = {
        {0.0f, 0.0f, true},    {0.69f, 0.0f, true}, {0.71f, 0.0f, false}, {-0.69f, 0.0f, true},
        {-0.71f, 0.0f, false}, {0.0f, 0.52f, true}, {0.0f, 0.53f, false}, {0.0f, -0.53f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunRules::isSlow(c.vx, c.vy, visible), c.slow) << c.vx << ", " << c.vy;
}

// Frames of the stuck test, in order: the frame on which the ball became stuck (from 1), or 0.
int stuckOnFrame(const std::vector<bool>& slowFrames, bool hasRamp = true) {
    // Starts at zero for each sequence and is handed to stuckAfterFrame every time, which updates
    // it; that is how slow frames add up between calls.
    int count = 0;
    for (std::size_t i = 0; i < slowFrames.size(); ++i) {
        // The last argument says the ball is not stuck yet. The index is raised by one so that 0
        // can mean never.
        if (RunRules::stuckAfterFrame(count, slowFrames[i], hasRamp, false)) return static_cast<int>(i) + 1;
    }
    return 0;
}

TEST(RunRulesStuck, ThirtySlowFramesInARowOnARampMakeTheBallStuck) {
    EXPECT_EQ(stuckOnFrame(std::vector<bool>(29, true)), 0);
    EXPECT_EQ(stuckOnFrame(std::vector<bool>(30, true)), 30);

    std::vector<bool> interrupted(29, true);
    interrupted.push_back(false);  // one moving frame starts the count again
    interrupted.insert(interrupted.end(), 30, true);
    // 29 slow frames, one moving and 30 slow make 60. If the moving frame only paused the count,
    // the ball would be stuck on frame 31.
    EXPECT_EQ(stuckOnFrame(interrupted), 60);

    EXPECT_EQ(stuckOnFrame(std::vector<bool>(30, true), false), 0) << "no ramp, no stuck ball";
}

TEST(RunRulesStuck, AStuckBallCountsNoFurther) {
    // One more slow frame on a ramp would reach 30, but for a ball that is already stuck the
    // answer is false and the count goes back to 0.
    int count = 29;
    EXPECT_FALSE(RunRules::stuckAfterFrame(count, true, true, true));
    EXPECT_EQ(count, 0);
}

}  // namespace
