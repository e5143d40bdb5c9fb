#pragma once
// The ranges the game keeps its stored numbers in, and the repair of a store that holds one
// outside them (written by hand, by a damaged file or by another build).
//
// The rules that change these numbers keep them in range, but none of them looks at a value it
// did not make: ten lives are never credited past ten, so a stored 2147483647 would be played as
// two billion lives. At launch, before any rule runs, each stored value outside its range is set
// to the nearest value inside it, with one log line for each.
//
//   PrefRanges::repairStored();   // in applicationDidFinishLaunching, before the launch credit

#include <climits>
#include <span>

/// One stored int and the values the game keeps it within (both ends included).
struct PrefRange {
    const char* key;
    int lowest;
    int highest = INT_MAX;
};

class PrefRanges {
public:
    /// Lives 0–10, the chosen ball 1–10, the rewarded videos left 0–3, the life-pack run counter
    /// 0–3 and the won-race count from 0 up.
    static std::span<const PrefRange> all();
    /// Sets each stored value of `ranges` that lies outside its range to the nearest end, logging
    /// a warning for each; absent keys stay absent. Returns how many were repaired.
    static int repairStored(std::span<const PrefRange> ranges = all());
};
