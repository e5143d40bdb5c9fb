#pragma once
// Work handed to the main loop from worker threads (HTTP completions, decoded textures, host
// calls). Any thread may post; only the main loop drains, once per frame, in posting order.

#include <functional>
#include <mutex>
#include <thread>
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

    /// Called on the main loop: the next drain runs the tasks posted before this call and those
    /// the main loop itself posts meanwhile; what worker threads post after it waits for the drain
    /// after that. A headless run marks the queue between frames, after waiting for its workers,
    /// so an answer to a request made by a frame's input arrives on the next frame however fast
    /// the worker was, as an answer to a request made during the frame does.
    void markFrameBoundary();

private:
    mutable std::mutex mutex_;
    std::vector<Task> tasks_;
    // How many of tasks_ the next drain may run; unlimited unless a boundary was marked.
    std::size_t drainLimit_ = static_cast<std::size_t>(-1);
    std::thread::id markedBy_;
};

}  // namespace engine
