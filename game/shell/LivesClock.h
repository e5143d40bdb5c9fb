#pragma once
// The lives clock: at most ten lives, one back every 300 seconds, on a clock that runs while the
// app is closed.
//
// The clock is four preference values: L lives now, S seconds already waited toward the next life
// as of the time point T, and N, set while a life is being waited for. Several places bring the clock
// up to date ("credit"); they share one rule and differ in a few explicit ways, listed in CreditRule.
// Each rule is a pure function of a LivesState and the current time, so it can be tested without a
// store; the *Stored helpers load the state, apply the rule and write back what changed.
//
// In the comments below d is now − T truncated to whole seconds, and "record now" means T := now.

#include <string>

/// The lives clock as held in the preference store.
struct LivesState {
    int lives = 10;       ///< L, "keyForNumberOfLivesUsed"
    int waited = 0;       ///< S, "WaitingTimeForLife"
    int waiting = 0;      ///< N, "LifeCounterNeeded" (0/1)
    long recordedAt = 0;  ///< T, "keyForGameOverTime" (Unix seconds)

    friend bool operator==(const LivesState&, const LivesState&) = default;
};

/// How one place that credits lives differs from the common rule (the one the game-over layer uses).
struct CreditRule {
    const char* name;
    /// Runs only while L ≤ 9 (otherwise nothing happens, not even recording the time).
    bool onlyBelowFullLives = false;
    /// Step 1 of the common rule: L exactly 9 starts the clock (N := 1).
    bool startsClockAtNineLives = true;
    /// Credits only while N is set; otherwise credits regardless of N.
    bool onlyWhileWaiting = true;
    /// The welcome screen's prelude: L < 0 becomes 0; L < 10 with N = 0 starts a fresh wait
    /// (S := 0, N := 1); L ≥ 10 clears N.
    bool welcomePrelude = false;
    /// Reaching ten lives: true, L + n ≥ 10 gives L = 10, S = 0, N = 0; false, only L + n > 10 caps,
    /// at L = 10 with S and N left as they were (L + n = 10 adds normally).
    bool capResetsClock = true;
    /// No life earned: true, n ≤ 0 stores t as S; false, only n = 0 does.
    bool storesWaitWhenNotPositive = false;
};

namespace CreditRules {
/// The common rule: creating the game-over layer.
extern const CreditRule kGameOver;
/// Launch of the app (credits lives earned while it was closed).
extern const CreditRule kLaunch;
/// Return from the background while the game layer is on stage.
extern const CreditRule kGameLayerReturn;
/// The welcome screen entering the stage.
extern const CreditRule kWelcomeScreen;
}  // namespace CreditRules

/// One second of the welcome screen's countdown, as the screen shows it.
struct WelcomeTick {
    int minutes = 0;            ///< shown as "%02d:"
    int seconds = 0;            ///< shown as "%02d"
    float barPercent = 0;       ///< the lives bar
    bool refreshLives = false;  ///< the bar was full before this second: show L again
    bool lifeReturned = false;  ///< a life came back this second (time labels refreshed)
    bool finished = false;      ///< all ten lives are back: hide the time labels, stop
};

/// One second of the countdown of a run opened with no lives (the HUD's lives box).
struct NoLivesTick {
    int secondsLeft = 0;  ///< c, seconds to the next life
    int minutes = 0;
    int seconds = 0;
    bool lifeReturned = false;    ///< a full period passed: one life back
    bool livesAvailable = false;  ///< L > 0: the box turns into "Continue" / "Quit"
    bool refreshTimer = false;    ///< the timer label shows secondsLeft
    bool stop = false;            ///< the countdown ends
};

class LivesClock {
public:
    static constexpr int kSecondsPerLife = 300;
    static constexpr int kMaxLives = 10;
    static constexpr int kVideosPerWindow = 3;
    static constexpr int kVideoWindowSeconds = 3600;

    // Pure rules.
    /// d: now − T truncated to whole seconds.
    static long elapsed(const LivesState& state, double now);
    /// T := now (whole seconds).
    static void record(LivesState& state, double now);
    /// If N ≠ 0: S := S + d; record now. (Background, return outside the game layer, leaving the
    /// game-over layer.)
    static void accumulate(LivesState& state, double now);
    /// Brings the lives up to date by `rule`.
    /// Whether `rule` applies at all to `state` (a rule limited to L ≤ 9 does nothing at ten).
    static bool ruleRuns(const LivesState& state, const CreditRule& rule);
    static void credit(LivesState& state, double now, const CreditRule& rule);
    /// A run opened with no lives: S := S + d, record now; returns the seconds to the next life.
    static int beginNoLivesWait(LivesState& state, double now);
    /// One second of the no-lives countdown (run once at once, then every second).
    static NoLivesTick noLivesTick(LivesState& state, double now);

    // The store. Every write goes straight to the preference store of the current engine context.
    static LivesState load();
    /// Writes the members of `after` that differ from `before`.
    static void save(const LivesState& before, const LivesState& after);
    /// The engine clock, Unix seconds.
    static double now();
    static void accumulateStored();
    static void creditStored(const CreditRule& rule);
    /// Stores the lives left after a death; from 10 to 9 the clock starts counting from now.
    static void storeLivesAfterDeath(int previousLives, int lives);
    /// Login and logout: S := 0, record now.
    static void resetStored();
    /// A server answer granting lives: L := L + count, kept within 0 and INT_MAX; if N is 0 and L ≤ 9,
    /// record now.
    static void addServerLives(int count);

    // Rewarded videos: three in each hour.
    /// May a video be offered now; refills the allowance when the hour since it ran out is over.
    /// *refused is set when the allowance is spent (the caller says so to the player).
    static bool videoAllowed(double now, bool* refused);
    /// A finished video: one life, one video less; the hour starts when the last one is spent.
    static void creditVideo(double now);
};

/// The welcome screen's countdown to ten lives.
class WelcomeLifeCountdown {
public:
    /// Starts after the welcome screen's credit; false (and nothing to run) when N is 0.
    /// c := (W − S) + W × (9 − L).
    bool begin(const LivesState& state);
    /// One second; the first is run at once by the screen as it sets the countdown up.
    WelcomeTick tick(LivesState& state, double now);
    /// The welcome screen leaves the stage. `welcomeScreenUpdate` is the "WelcomeScreenUpdate" flag;
    /// it is cleared when the countdown's progress is saved.
    void leave(LivesState& state, double now, bool& welcomeScreenUpdate) const;
    /// c: seconds until all ten lives are back.
    int remaining() const { return remaining_; }

private:
    int remaining_ = 0;
};
