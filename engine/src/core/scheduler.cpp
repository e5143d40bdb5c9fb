/*
 * Calls per-frame updates and keyed timers, grouped in one entry per target. update() advances the
 * tick, runs the updates by priority and then the timers, entry by entry. Callbacks may schedule
 * and unschedule, because removal during a tick only sets flags and the objects stay allocated
 * until compact() runs after the tick. Work armed during a tick starts on the next one. A paused
 * entry outlives its work, so the pause is still known when something is scheduled later.
 */
#include "engine/core/scheduler.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/services.hpp"

namespace engine {
namespace {

// A timer is due when its elapsed time reaches the threshold within this fraction of it. Float
// inputs (1/60 as a float, 0.1 as a float, a scaled step) round by less than 1e-7 relative, so a
// threshold that is a whole number of steps fires on that step, never one step late.
constexpr double kRelativeTolerance = 1e-5;

bool isDue(double elapsed, double threshold) {
    // For a threshold of 0.1 anything from 0.099999 up is due. Since elapsed can thus be just
    // short of the threshold, update() clamps the remainder at zero.
    return elapsed >= threshold * (1.0 - kRelativeTolerance);
}

}  // namespace

struct Scheduler::Timer {
    Callback callback;
    std::string key;
    double interval = 0.0;
    double delay = 0.0;
    // Calls after the first: 0 means one call, 2 means three.
    unsigned repeat = 0;
    unsigned fired = 0;
    double elapsed = 0.0;
    // Handed to the callback as its step. It restarts at zero on each call, while elapsed keeps a
    // remainder.
    double sinceLastCall = 0.0;
    bool useDelay = false;
    bool removed = false;
    std::uint64_t armedAfter = 0;  // runs only on ticks after this one
};

struct Scheduler::Update {
    Callback callback;
    Entry* entry = nullptr;
    int priority = 0;
    std::uint64_t order = 0;
    bool removed = false;
    std::uint64_t armedAfter = 0;
};

struct Scheduler::Entry {
    void* target = nullptr;
    std::vector<std::unique_ptr<Timer>> timers;
    std::unique_ptr<Update> update;                       // the live one, if any
    std::vector<std::unique_ptr<Update>> retiredUpdates;  // removed during a tick, freed by compact()
    bool paused = false;
    bool removed = false;

    bool hasLiveWork() const {
        if (update && !update->removed) return true;
        return std::any_of(timers.begin(), timers.end(), [](const auto& t) { return !t->removed; });
    }
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler& Scheduler::current() {
    return Services::current().get<Scheduler>();
}

Scheduler::Entry* Scheduler::findEntry(const void* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

// The paused argument counts only for a new or revived entry; a live entry keeps its own state.
// Entries are allocated one by one, so the returned reference survives growth of entries_.
Scheduler::Entry& Scheduler::entryFor(void* target, bool paused) {
    if (Entry* existing = findEntry(target)) {
        // An entry emptied during this tick (and so not yet compacted) stands for a target with
        // nothing scheduled: it takes the caller's paused state like a new one.
        if (existing->removed) {
            existing->removed = false;
            existing->paused = paused;
        }
        return *existing;
    }
    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->paused = paused;
    Entry& ref = *entry;
    entries_.push_back(std::move(entry));
    byTarget_[target] = &ref;
    return ref;
}

// A timer with the same key on this target is replaced, and its elapsed time is lost.
void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    assert(callback && "schedule() needs a callback");
    assert(target != nullptr && "schedule() needs a target");
    Entry& entry = entryFor(target, paused);
    for (auto& timer : entry.timers) {
        if (!timer->removed && timer->key == key) {
            // The old timer may be the one running right now: retire it rather than reassign its
            // callback under its own feet.
            timer->removed = true;
            dirty_ = true;
        }
    }
    auto timer = std::make_unique<Timer>();
    timer->callback = std::move(callback);
    timer->key = key;
    timer->interval = std::max(0.0f, interval);
    timer->delay = std::max(0.0f, delay);
    // A positive delay stands in for the interval once: delay 2 and interval 0.5 call at 2, 2.5, 3
    // and so on.
    timer->useDelay = delay > 0.0f;
    timer->repeat = repeat;
    // During tick 7 this stores 7, and update() skips the timer while armedAfter >= ticks_, so it
    // first gains time in tick 8.
    timer->armedAfter = ticks_;
    entry.timers.push_back(std::move(timer));
    // Only after the new timer is in place: compacting earlier could free an entry left with no
    // live work, and the reference to it would dangle.
    if (!ticking_ && dirty_) compact();
}

void Scheduler::schedule(Callback callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(std::move(callback), target, interval, kRepeatForever, 0.0f, paused, key);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    Entry* entry = findEntry(target);
    if (entry == nullptr) return;
    for (auto& timer : entry->timers) {
        if (!timer->removed && timer->key == key) {
            timer->removed = true;
            dirty_ = true;
        }
    }
    // Comes last, as this may free the entry.
    removeEntryIfIdle(*entry);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    const Entry* entry = findEntry(target);
    if (entry == nullptr) return false;
    return std::any_of(entry->timers.begin(), entry->timers.end(),
                       [&](const auto& t) { return !t->removed && t->key == key; });
}

void Scheduler::scheduleUpdate(Callback callback, void* target, int priority, bool paused) {
    assert(callback && "scheduleUpdate() needs a callback");
    Entry& entry = entryFor(target, paused);
    if (entry.update) {
        entry.update->removed = true;
        // Moved aside, not destroyed: this may be the update whose callback is running, and
        // updates_ still holds its raw pointer.
        entry.retiredUpdates.push_back(std::move(entry.update));
        dirty_ = true;
    }
    auto update = std::make_unique<Update>();
    update->callback = std::move(callback);
    update->entry = &entry;
    update->priority = priority;
    update->order = nextOrder_++;
    update->armedAfter = ticks_;
    // Lower priorities run first and equal ones in order of scheduling; inserting at this position
    // keeps updates_ sorted.
    const auto position = std::upper_bound(
        updates_.begin(), updates_.end(), update.get(), [](const Update* a, const Update* b) {
            return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
        });
    updates_.insert(position, update.get());
    entry.update = std::move(update);
    if (!ticking_ && dirty_) compact();
}

void Scheduler::unscheduleUpdate(void* target) {
    Entry* entry = findEntry(target);
    if (entry == nullptr || !entry->update) return;
    entry->update->removed = true;
    entry->retiredUpdates.push_back(std::move(entry->update));
    dirty_ = true;
    removeEntryIfIdle(*entry);
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    const Entry* entry = findEntry(target);
    return entry != nullptr && entry->update && !entry->update->removed;
}

void Scheduler::unscheduleAllForTarget(void* target) {
    Entry* entry = findEntry(target);
    if (entry == nullptr) return;
    for (auto& timer : entry->timers) timer->removed = true;
    if (entry->update) {
        entry->update->removed = true;
        entry->retiredUpdates.push_back(std::move(entry->update));
    }
    // A paused entry would count as worth keeping, so the pause is dropped to let the idle check
    // remove it.
    entry->paused = false;
    dirty_ = true;
    removeEntryIfIdle(*entry);
}

void Scheduler::unscheduleAll() {
    for (auto& entry : entries_) {
        for (auto& timer : entry->timers) timer->removed = true;
        if (entry->update) {
            entry->update->removed = true;
            entry->retiredUpdates.push_back(std::move(entry->update));
        }
        entry->paused = false;
        // A callback that schedules again in this tick revives the entry through entryFor(), with
        // the paused state it passes.
        entry->removed = true;
    }
    dirty_ = true;
    if (!ticking_) compact();
}

void Scheduler::pauseTarget(void* target) {
    // Creates an entry for an unknown target, so the pause also holds for work scheduled later,
    // even with paused = false.
    entryFor(target, true).paused = true;
}

void Scheduler::resumeTarget(void* target) {
    Entry* entry = findEntry(target);
    if (entry == nullptr) return;
    entry->paused = false;
    // An entry kept only for its pause has no further use now.
    removeEntryIfIdle(*entry);
}

bool Scheduler::isTargetPaused(const void* target) const {
    const Entry* entry = findEntry(target);
    return entry != nullptr && entry->paused;
}

bool Scheduler::hasTarget(const void* target) const {
    const Entry* entry = findEntry(target);
    return entry != nullptr && !entry->removed;
}

void Scheduler::setTimeScale(float scale) {
    // Zero and negative scales stop time, as does NaN; updates still run, with a step of 0.
    timeScale_ = scale > 0.0f ? scale : 0.0f;
}

void Scheduler::removeEntryIfIdle(Entry& entry) {
    if (entry.paused || entry.hasLiveWork()) return;
    entry.removed = true;
    dirty_ = true;
    if (!ticking_) compact();
}

void Scheduler::compact() {
    // The raw pointers go first; the entries own the updates they point to and free them below.
    std::erase_if(updates_, [](const Update* u) { return u->removed; });
    for (auto& entry : entries_) {
        std::erase_if(entry->timers, [](const auto& t) { return t->removed; });
        entry->retiredUpdates.clear();
        if (!entry->paused && !entry->hasLiveWork()) entry->removed = true;
    }
    for (auto& entry : entries_) {
        // The index is cleared before the entries it points to are destroyed.
        if (entry->removed) byTarget_.erase(entry->target);
    }
    std::erase_if(entries_, [](const auto& e) { return e->removed; });
    dirty_ = false;
}

void Scheduler::update(float realDt) {
    assert(!ticking_ && "Scheduler::update() called from inside a scheduled callback");
    ticking_ = true;
    ++ticks_;
    const double dt = static_cast<double>(realDt) * static_cast<double>(timeScale_);
    const float frameDt = static_cast<float>(dt);

    // Nothing is freed while ticking, so these pointers stay valid; updates scheduled meanwhile
    // are not in the copy and wait for the next tick.
    const std::vector<Update*> updates = updates_;
    for (Update* update : updates) {
        // Checked just before each call, since an earlier callback may have removed or paused this
        // one.
        if (update->removed || update->entry->paused || update->armedAfter >= ticks_) continue;
        update->callback(frameDt);
    }

    // Callbacks can append entries and timers and make the vectors reallocate, hence indexes and
    // counts fixed beforehand instead of iterators.
    const std::size_t entryCount = entries_.size();
    for (std::size_t i = 0; i < entryCount; ++i) {
        Entry& entry = *entries_[i];
        const std::size_t timerCount = entry.timers.size();
        for (std::size_t j = 0; j < timerCount; ++j) {
            // A paused target's timers gain no time, so they resume where they stopped.
            if (entry.paused || entry.removed) break;
            Timer& timer = *entry.timers[j];
            if (timer.removed || timer.armedAfter >= ticks_) continue;

            timer.elapsed += dt;
            timer.sinceLastCall += dt;
            const double threshold = timer.useDelay ? timer.delay : timer.interval;
            if (!isDue(timer.elapsed, threshold)) continue;

            // Keep the phase for the next call, but never owe more than one call (no bursts).
            timer.elapsed = std::max(0.0, timer.elapsed - threshold);
            if (timer.interval <= 0.0) {
                timer.elapsed = 0.0;
            } else if (isDue(timer.elapsed, timer.interval)) {
                // Interval 1 and a step of 3.4: 2.4 is left after the subtraction and 0.4 after
                // fmod, so one call is made, with 3.4 as its step.
                timer.elapsed = std::fmod(timer.elapsed, timer.interval);
            }
            timer.useDelay = false;
            const float callDt = static_cast<float>(timer.sinceLastCall);
            timer.sinceLastCall = 0.0;
            ++timer.fired;
            if (timer.repeat != kRepeatForever && timer.fired > timer.repeat) {
                // Retired before the call, so the callback may schedule the same key again.
                timer.removed = true;
                dirty_ = true;
            }
            // The timer's state is settled before the call and not touched after it, so the
            // callback may unschedule or replace its own timer.
            timer.callback(callDt);
        }
    }

    ticking_ = false;
    if (dirty_) compact();
}

}  // namespace engine
