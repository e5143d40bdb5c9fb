/*
 * Splits whole seconds into clock parts and prints them; format leaves negative times to split.
 */
#include "shell/RaceClock.h"

#include <cstdio>

RaceClock RaceClock::split(int seconds) {
    const int t = seconds < 0 ? 0 : seconds;
    // 3725 gives 1, 2 and 5, printed "01 : 02 : 05".
    return RaceClock{t / 3600, (t % 3600) / 60, (t % 3600) % 60};
}

std::string RaceClock::format(int seconds) {
    const RaceClock clock = split(seconds);
    char text[48];
    if (clock.hasHours()) {
        std::snprintf(text, sizeof text, "%.2d : %.2d : %.2d", clock.hours, clock.minutes, clock.seconds);
    } else {
        std::snprintf(text, sizeof text, "%.2d : %.2d", clock.minutes, clock.seconds);
    }
    return text;
}
