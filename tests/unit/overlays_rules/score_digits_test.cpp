// The HUD's score box widens when the score first reaches 10, 100 and 10,000, and only then.

#include <gtest/gtest.h>

#include <vector>

#include "overlays/CMHudLayer.h"

namespace {

TEST(ScoreBoxWidening, WidensOnceAtEachNewThreshold) {
    const struct {
        const char* name;
        std::vector<int> scores;  // one update each
        std::vector<int> widensAt;
        int digits;
    } climbs[] = {
        {"below ten nothing changes", {0, 1, 5, 9}, {}, 1},
        {"ten widens once, staying there does not", {9, 10, 10, 11, 99}, {10}, 2},
        {"a hundred widens again", {10, 50, 99, 100, 101}, {10, 100}, 3},
        {"then ten thousand, not a thousand", {10, 100, 999, 1000, 9999, 10000}, {10, 100, 10000}, 4},
        {"rolling back leaves the box wide", {10, 100, 50, 5, 0}, {10, 100}, 3},
        // One threshold an update: a jump past two of them widens on two updates.
        {"a jump takes one threshold an update", {0, 150, 150}, {150, 150}, 3},
    };
    for (const auto& climb : climbs) {
        SCOPED_TRACE(climb.name);
        ScoreDigits digits;
        std::vector<int> widened;
        for (int score : climb.scores) {
            if (digits.update(score)) widened.push_back(score);
        }
        EXPECT_EQ(widened, climb.widensAt);
        EXPECT_EQ(digits.count, climb.digits);
        EXPECT_EQ(digits.shown, climb.digits);
    }
}

TEST(ScoreBoxScale, GrowsByHalfADigitOverThreePercentOfTheWidth) {
    EXPECT_FLOAT_EQ(ScoreDigits::boxScaleX(2, 1136.0f), 1.0f + 1.0f / (0.03f * 1136.0f));
    EXPECT_GT(ScoreDigits::boxScaleX(4, 1136.0f), ScoreDigits::boxScaleX(3, 1136.0f));
    EXPECT_GT(ScoreDigits::boxScaleX(3, 960.0f), ScoreDigits::boxScaleX(3, 1136.0f))
        << "a narrower screen widens more";
}

}  // namespace
