// Race times as every screen prints them: the HUD, the game-over box and the race chart share it.

#include <gtest/gtest.h>

#include "shell/RaceClock.h"

namespace {

TEST(RaceClock, PrintsMinutesAndSecondsBelowAnHourAndHoursFromOne) {
    const struct {
        int seconds;
        const char* text;
        bool hours;
    } cases[] = {
        {0, "00 : 00", false},
        {59, "00 : 59", false},
        {60, "01 : 00", false},
        {65, "01 : 05", false},
        {3599, "59 : 59", false},
        {3600, "01 : 00 : 00", true},
        {3601, "01 : 00 : 01", true},
        {3725, "01 : 02 : 05", true},
        {36000, "10 : 00 : 00", true},
        {400000, "111 : 06 : 40", true},
        // A negative time is no race time: it reads as zero, never as "00 : -05".
        {-1, "00 : 00", false},
        {-5, "00 : 00", false},
        {-3725, "00 : 00", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RaceClock::format(c.seconds), c.text) << c.seconds;
        EXPECT_EQ(RaceClock::split(c.seconds).hasHours(), c.hours) << c.seconds;
    }
    const RaceClock clock = RaceClock::split(3725);
    EXPECT_EQ(clock.hours, 1);
    EXPECT_EQ(clock.minutes, 2);
    EXPECT_EQ(clock.seconds, 5);
}

}  // namespace
