/*
 * Brings stored preference numbers back into a fixed table of inclusive ranges. Each present key
 * is read, clamped and written back only when the clamped value differs, so a store already in
 * range is left untouched.
 */
#include "shell/PrefRanges.h"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/services/preferences.hpp"
#include "shell/CMUtility.h"
#include "shell/LivesClock.h"
#include "shell/PrefKeys.h"

namespace {

constexpr int kGenerateLifeCycle = PrefDefault::kGenerateLife;  // the counter runs 3, 2, 1, 0, 3, ...

// A row without .highest is bounded by INT_MAX, so for the won-race count only a negative value
// changes. Each row needs lowest ≤ highest, as std::clamp requires.
constexpr PrefRange kRanges[] = {
    {.key = PrefKey::kLives, .lowest = 0, .highest = LivesClock::kMaxLives},
    {.key = PrefKey::kCurrentBall, .lowest = 1, .highest = CMUtility::kBallCount},
    {.key = PrefKey::kVideoCount, .lowest = 0, .highest = LivesClock::kVideosPerWindow},
    {.key = PrefKey::kGenerateLife, .lowest = 0, .highest = kGenerateLifeCycle},
    {.key = PrefKey::kGameWon, .lowest = 0},
};

}  // namespace

std::span<const PrefRange> PrefRanges::all() {
    return kRanges;
}

int PrefRanges::repairStored(std::span<const PrefRange> ranges) {
    auto& prefs = engine::Services::current().get<engine::Preferences>();
    int repaired = 0;
    for (const PrefRange& range : ranges) {
        if (!prefs.has(range.key)) continue;
        const int stored = prefs.getInt(range.key);
        // A stored 12 lives becomes 10, and -3 becomes 0.
        const int kept = std::clamp(stored, range.lowest, range.highest);
        if (kept == stored) continue;
        engine::log(engine::LogLevel::warning, "prefs", "stored %s %d lies outside %d to %d; %d is used",
                    range.key, stored, range.lowest, range.highest, kept);
        prefs.setInt(range.key, kept);
        ++repaired;
    }
    return repaired;
}
