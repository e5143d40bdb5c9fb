#pragma once
// A race time as the screens print it: the HUD's running clock, the game-over box, the race chart
// and the result pop-up all show the same text for the same seconds.

#include <string>

/// A race time in whole seconds, split the way the screens print it.
struct RaceClock {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    bool hasHours() const { return hours >= 1; }

    /// Integer division: hours = t / 3600, minutes = (t mod 3600) / 60, seconds = (t mod 3600)
    /// mod 60. A negative time is no time a race takes: it splits as zero.
    static RaceClock split(int seconds);
    /// "MM : SS" below an hour, "HH : MM : SS" from an hour on (each part at least two digits).
    static std::string format(int seconds);
};
