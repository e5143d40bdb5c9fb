#pragma once
// Scheduler: timers and per-frame updates for targets (a Node, or any object used as an owner).
//
// Time: update(realDt) scales realDt by the global time scale; timers, updates and actions all see
// scaled time. Elapsed time is accumulated in double precision, and a timer is due once its
// elapsed time reaches its interval within a relative tolerance of 1e-5, so an interval that is a
// whole number of frames fires on exactly that frame however the float inputs round (for example
// an interval of 0.00001 scaled seconds at a time scale of 0.00001 fires every 60th frame).
//
// Catch-up: a timer fires at most once per tick. When a tick brings more than one interval (a long
// frame, or the time scale jumping up) the whole intervals beyond the first are dropped and the
// remainder kept, so a burst of calls never happens; the callback's dt is the scaled time since it
// last fired (or since it was scheduled).
//
// Order within a tick: per-frame updates by ascending priority (the action manager runs first, at
// kSystemPriority), ties in order of scheduling; then timers, by target in order of first
// scheduling, and within a target in order of scheduling. Timers and updates scheduled during a
// tick first run on the next tick; ones removed during a tick never run again, not even later in
// the same tick. Paused targets are skipped (their time does not advance).

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

/// Repeat count meaning "until unscheduled".
inline constexpr unsigned kRepeatForever = UINT_MAX - 1;

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    /// Priority of the engine's own per-frame work (the action manager): before everything else.
    static constexpr int kSystemPriority = INT_MIN;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// The scheduler of Services::current().
    static Scheduler& current();

    /// Schedules (or re-schedules: same key and target replace the callback and restart the
    /// timing) a timer: first call after `delay` (or one `interval` when delay is 0), then every
    /// `interval` scaled seconds (0 = every tick), `repeat` + 1 calls in all. `paused` applies
    /// only when the target has nothing scheduled yet; otherwise the target's state holds.
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    /// Repeats forever, no delay.
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    /// Calls `callback(dt)` every tick; one update per target (scheduling again replaces it).
    void scheduleUpdate(Callback callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(const void* target) const;

    /// Every timer and the update of the target.
    void unscheduleAllForTarget(void* target);
    /// Everything, the system update included.
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;
    /// Whether anything is scheduled for the target (or its paused state is being kept).
    bool hasTarget(const void* target) const;

    /// Global time scale (1 = real time); must be >= 0.
    void setTimeScale(float scale);
    float getTimeScale() const { return timeScale_; }

    /// One tick: advances everything by realDt × time scale.
    void update(float realDt);

private:
    struct Timer;
    struct Update;
    struct Entry;

    Entry& entryFor(void* target, bool paused);
    Entry* findEntry(const void* target) const;
    void removeEntryIfIdle(Entry& entry);
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;  // in order of first scheduling
    std::unordered_map<const void*, Entry*> byTarget_;
    std::vector<Update*> updates_;  // sorted by priority, then order of scheduling
    float timeScale_ = 1.0f;
    bool ticking_ = false;
    bool dirty_ = false;
    std::uint64_t ticks_ = 0;
    std::uint64_t nextOrder_ = 0;
};

}  // namespace engine
