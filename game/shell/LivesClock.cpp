/*
 * Keeps the player's lives and the clock that gives them back, one for every W seconds waited, and
 * also rations rewarded videos. The time waited is a stored number of seconds plus the time since
 * a recorded point, so code that folds elapsed time into the number must then move the point, or
 * the same seconds count twice. The stored operations load a LivesState, change a copy and save
 * the differences. The countdowns for the no-lives and welcome screens work on a state passed in
 * and leave saving to their caller.
 */
#include "shell/LivesClock.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "engine/core/clock.hpp"
#include "engine/core/services.hpp"
#include "engine/services/preferences.hpp"
#include "shell/PrefKeys.h"

namespace CreditRules {

// Fields not named in these rules take the defaults declared in CreditRule, so changing a default
// there changes the rules that omit it.
const CreditRule kGameOver{.name = "game over"};

// Launch and the game layer's return ignore N and only cap when the sum passes ten, leaving S and N
// as they were; a negative t (a clock set backwards) is stored as the wait.
const CreditRule kLaunch{.name = "launch",
                         .onlyBelowFullLives = true,
                         .startsClockAtNineLives = false,
                         .onlyWhileWaiting = false,
                         .capResetsClock = false,
                         .storesWaitWhenNotPositive = true};

// Matches the launch rule except that onlyBelowFullLives stays at its default.
const CreditRule kGameLayerReturn{.name = "return to the game layer",
                                  .startsClockAtNineLives = false,
                                  .onlyWhileWaiting = false,
                                  .capResetsClock = false,
                                  .storesWaitWhenNotPositive = true};

const CreditRule kWelcomeScreen{.name = "welcome screen", .welcomePrelude = true};

}  // namespace CreditRules

namespace {

constexpr int W = LivesClock::kSecondsPerLife;

// Looked up on each call rather than kept, so the store of the current engine context is used even
// after the context is replaced.
engine::Preferences& prefs() {
    return engine::Services::current().get<engine::Preferences>();
}

// The stored time point: a decimal number; empty or not a number reads as 0.
long parseTimePoint(const std::string& text) {
    long value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && *begin == ' ') ++begin;
    // from_chars accepts neither leading spaces nor a plus sign, so both are skipped by hand.
    if (begin != end && *begin == '+') ++begin;
    // Parsing stops at the first non-digit, so "12abc" gives 12. A number too large for long
    // reports an error and reads as 0.
    auto [ptr, ec] = std::from_chars(begin, end, value);
    (void)ptr;
    return ec == std::errc() ? value : 0;
}

long wholeSeconds(double now) {
    return static_cast<long>(std::floor(now));
}

}  // namespace

// The recorded point is a whole second, so no fraction is lost over repeated folds: recording at
// 10.9 stores 10, and at 12.3 the elapsed time is 2. The result is negative when the clock was set
// back.
long LivesClock::elapsed(const LivesState& state, double now) {
    return static_cast<long>(now - static_cast<double>(state.recordedAt));
}

void LivesClock::record(LivesState& state, double now) {
    state.recordedAt = wholeSeconds(now);
}

// Adds to the wait without granting lives, so waited may grow past W; credit later turns it into
// lives.
void LivesClock::accumulate(LivesState& state, double now) {
    if (state.waiting == 0) return;
    state.waited = static_cast<int>(state.waited + elapsed(state, now));
    record(state, now);
}

// A rule limited to fewer than ten lives does nothing at all at ten: not even the time is recorded.
bool LivesClock::ruleRuns(const LivesState& state, const CreditRule& rule) {
    return !rule.onlyBelowFullLives || state.lives <= kMaxLives - 1;
}

void LivesClock::credit(LivesState& state, double now, const CreditRule& rule) {
    if (!ruleRuns(state, rule)) return;
    // Must run before the credit below, since it decides whether the clock is on. Zeroing waited
    // drops only the stored seconds; the time since recordedAt still counts.
    if (rule.welcomePrelude) {
        if (state.lives < 0) state.lives = 0;
        if (state.lives < kMaxLives && state.waiting == 0) {
            state.waited = 0;
            state.waiting = 1;
        }
        if (state.lives >= kMaxLives) state.waiting = 0;
    }
    if (rule.startsClockAtNineLives && state.lives == kMaxLives - 1) state.waiting = 1;

    if (!rule.onlyWhileWaiting || state.waiting != 0) {
        const long t = state.waited + elapsed(state, now);
        // With W at 600, 3 lives, 500 seconds waited and 800 elapsed, t is 1300 and n is 2: lives
        // become 5 and 100 seconds remain towards the next.
        const long n = t / W;
        if (n >= 1) {
            // With 8 lives and n of 2, a rule that resets the clock counts as capped and stops it
            // at ten. Without the reset, lives reach ten but the remainder is kept and the clock
            // state stays.
            const bool capped =
                rule.capResetsClock ? state.lives + n >= kMaxLives : state.lives + n > kMaxLives;
            if (!capped) {
                state.lives = static_cast<int>(state.lives + n);
                state.waited = static_cast<int>(t % W);
            } else {
                state.lives = kMaxLives;
                if (rule.capResetsClock) {
                    state.waited = 0;
                    state.waiting = 0;
                }
            }
        } else if (n == 0 || rule.storesWaitWhenNotPositive) {
            state.waited = static_cast<int>(t);
        }
    }
    // Recorded even when the clock is off, so that idle time is not later taken for waiting.
    record(state, now);
}

int LivesClock::beginNoLivesWait(LivesState& state, double now) {
    const long t = state.waited + elapsed(state, now);
    // For t of 0 or more this lies between 1 and W: at an exact multiple of W it is W, not 0.
    const int c = static_cast<int>(W - t % W);
    state.waited = static_cast<int>(t);
    record(state, now);
    return c;
}

NoLivesTick LivesClock::noLivesTick(LivesState& state, double now) {
    NoLivesTick tick;
    state.waiting = 1;
    const long t = state.waited + elapsed(state, now);
    const int c = static_cast<int>(W - t % W);
    state.waited = W - c % W;
    record(state, now);
    tick.secondsLeft = c;

    // True only when t is an exact multiple of W, where c equals W. The wait restarts at 1 because
    // a t of 0 would meet this test again and return another life on the next tick.
    if (c % W == 0) {
        state.waited = 1;
        record(state, now);
        state.lives += 1;
        tick.lifeReturned = true;
        tick.refreshTimer = true;
        tick.stop = true;
    }
    // Also reached when the state came in with lives already, not just after the return above.
    // Either way the clock is switched off.
    if (state.lives > 0) {
        record(state, now);
        if (c > 0) tick.refreshTimer = true;
        state.waiting = 0;
        tick.livesAvailable = true;
        tick.stop = true;
    } else {
        tick.minutes = c / 60;
        tick.seconds = c % 60;
        tick.refreshTimer = true;
    }
    return tick;
}

LivesState LivesClock::load() {
    const auto& store = prefs();
    LivesState state;
    state.lives = store.getInt(PrefKey::kLives, PrefDefault::kLives);
    state.waited = store.getInt(PrefKey::kWaitingTime, 0);
    state.waiting = store.getInt(PrefKey::kLifeCounterNeeded, 0);
    state.recordedAt = parseTimePoint(store.getString(PrefKey::kGameOverTime));
    return state;
}

void LivesClock::save(const LivesState& before, const LivesState& after) {
    auto& store = prefs();
    if (after.lives != before.lives) store.setInt(PrefKey::kLives, after.lives);
    if (after.waited != before.waited) store.setInt(PrefKey::kWaitingTime, after.waited);
    if (after.waiting != before.waiting) store.setInt(PrefKey::kLifeCounterNeeded, after.waiting);
    // An absent time point is written even if its value equals the 0 that load reads for it. The
    // other fields are written only when changed, so untouched preferences are not rewritten.
    if (after.recordedAt != before.recordedAt || !store.has(PrefKey::kGameOverTime)) {
        store.setString(PrefKey::kGameOverTime, std::to_string(after.recordedAt));
    }
}

double LivesClock::now() {
    return engine::Services::current().get<engine::Clock>().now();
}

void LivesClock::accumulateStored() {
    const LivesState before = load();
    // Returning here, before save, keeps an absent time point absent while the clock is off.
    if (before.waiting == 0) return;
    LivesState after = before;
    accumulate(after, now());
    save(before, after);
}

void LivesClock::creditStored(const CreditRule& rule) {
    const LivesState before = load();
    // Not even an absent time point is written when the rule does not run.
    if (!ruleRuns(before, rule)) return;
    LivesState after = before;
    credit(after, now(), rule);
    save(before, after);
}

void LivesClock::storeLivesAfterDeath(int previousLives, int lives) {
    const LivesState before = load();
    LivesState after = before;
    after.lives = lives;
    // The wait for a new life begins with the loss that leaves ten. Later losses keep the old
    // point, so a wait in progress is not restarted.
    if (previousLives == kMaxLives && lives == kMaxLives - 1) record(after, now());
    save(before, after);
}

// Restarts the wait from now; lives and the waiting flag stay as they are.
void LivesClock::resetStored() {
    const LivesState before = load();
    LivesState after = before;
    after.waited = 0;
    record(after, now());
    save(before, after);
}

void LivesClock::addServerLives(int count) {
    const LivesState before = load();
    LivesState after = before;
    // Summed wide, so no grant can overflow: never below 0, no upper clamp beyond what an int holds.
    const long long sum = static_cast<long long>(before.lives) + count;
    after.lives = static_cast<int>(std::clamp<long long>(sum, 0, INT_MAX));
    // With the clock off, the point moves up to now so that earlier idle time does not count once
    // waiting starts. A running clock keeps its point and its progress.
    if (after.waiting == 0 && after.lives <= kMaxLives - 1) record(after, now());
    save(before, after);
}

bool LivesClock::videoAllowed(double now, bool* refused) {
    auto& store = prefs();
    if (refused != nullptr) *refused = false;
    if (store.getInt(PrefKey::kVideoCount, PrefDefault::kVideoCount) <= 0) {
        const long since = wholeSeconds(now) - store.getInt(PrefKey::kVideoOverTime, 0);
        // Strictly greater: at exactly kVideoWindowSeconds the video is still refused. The refill
        // is stored here, which is why the count is read again below; creditVideo is what uses it
        // up.
        if (since > kVideoWindowSeconds) {
            store.setInt(PrefKey::kVideoCount, kVideosPerWindow);
        } else if (refused != nullptr) {
            *refused = true;
        }
    }
    return store.getInt(PrefKey::kVideoCount, PrefDefault::kVideoCount) > 0;
}

void LivesClock::creditVideo(double now) {
    auto& store = prefs();
    const int videos = store.getInt(PrefKey::kVideoCount, PrefDefault::kVideoCount) - 1;
    store.setInt(PrefKey::kVideoCount, videos);
    store.setInt(PrefKey::kLives, store.getInt(PrefKey::kLives, PrefDefault::kLives) + 1);
    // The window starts when the last video of the batch is credited, not the first.
    if (videos == 0) store.setInt(PrefKey::kVideoOverTime, static_cast<int>(wholeSeconds(now)));
}

bool WelcomeLifeCountdown::begin(const LivesState& state) {
    if (state.waiting == 0) return false;
    // Seconds until ten lives: the rest of the current wait plus W for each further life. With W
    // at 600, 100 waited and 7 lives, that is 500 + 1200 = 1700.
    remaining_ = (W - state.waited) + W * (LivesClock::kMaxLives - 1 - state.lives);
    return true;
}

// Each call counts as one second, whatever now says; now only sets the recorded point.
WelcomeTick WelcomeLifeCountdown::tick(LivesState& state, double now) {
    WelcomeTick tick;
    const int before = remaining_;
    remaining_ -= 1;
    const int c = remaining_;
    state.waited = W - c % W;
    LivesClock::record(state, now);

    const int shown = before % W;
    tick.minutes = shown / 60;
    tick.seconds = shown % 60;
    tick.barPercent = 100.0f - 100.0f * static_cast<float>(c % W) / static_cast<float>(W);
    const float barBefore = 100.0f - 100.0f * static_cast<float>(before % W) / static_cast<float>(W);
    // True on the tick after one that ended on a multiple of W, so the lives display refreshes one
    // tick after the life is added.
    tick.refreshLives = barBefore >= 100.0f;

    // Starting from 1700 with W at 600, lives return at 1200, 600 and 0, the last one being the
    // tenth.
    if (c % W == 0) {
        LivesClock::record(state, now);
        state.lives += 1;
        tick.lifeReturned = true;
    }
    // Waits for c below 0, one tick past the tenth life, so the refresh for that life is still
    // reported before the countdown finishes.
    if (c < 0 && state.lives >= LivesClock::kMaxLives) {
        LivesClock::record(state, now);
        state.waiting = 0;
        tick.finished = true;
    }
    return tick;
}

// With the clock off, no partial wait is carried over. Otherwise the flag lets the remaining time
// be written back once: it is cleared here, and further calls change nothing until it is set
// again.
void WelcomeLifeCountdown::leave(LivesState& state, double now, bool& welcomeScreenUpdate) const {
    if (state.waiting == 0) {
        state.waited = 0;
        return;
    }
    if (welcomeScreenUpdate) {
        welcomeScreenUpdate = false;
        state.waited = W - remaining_ % W;
        LivesClock::record(state, now);
    }
}
