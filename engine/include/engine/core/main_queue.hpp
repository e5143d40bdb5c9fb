#pragma once
// Work handed to the main loop from worker threads (HTTP completions, decoded textures, host
// calls). Any thread may post; only the main loop drains, once per frame, in posting order.

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainQueue {
public:
    using Task = std::function<void()>;

    /// Thread-safe. The task runs on the main loop during a later (or the current) drain.
    void post(Task task);

    /// Main loop only. Runs every task posted before the call, in order; tasks posted while
    /// draining run at the next drain, so a task that posts again cannot starve the frame.
    /// Returns how many ran.
    std::size_t drain();

    /// Tasks waiting; a snapshot for tests and for "wait until idle" loops.
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
};

}  // namespace engine
