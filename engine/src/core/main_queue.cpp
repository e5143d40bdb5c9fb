/*
 * Queues tasks from several threads and runs them on the thread that calls drain().
 * markFrameBoundary() fixes how many tasks the next drain takes.
 */
#include "engine/core/main_queue.hpp"

#include <iterator>

namespace engine {

void MainQueue::post(Task task) {
    std::lock_guard lock(mutex_);
    // With 3 tasks at the mark, a worker's post lands at index 3; a post from the marking thread
    // then goes in before it and raises the limit to 4, so the worker's task waits for a later
    // drain.
    if (drainLimit_ <= tasks_.size() && std::this_thread::get_id() == markedBy_) {
        // The main loop's own work keeps its place ahead of the workers' late arrivals.
        tasks_.insert(tasks_.begin() + static_cast<std::ptrdiff_t>(drainLimit_), std::move(task));
        ++drainLimit_;
        return;
    }
    tasks_.push_back(std::move(task));
}

std::size_t MainQueue::drain() {
    std::vector<Task> batch;
    {
        std::lock_guard lock(mutex_);
        if (drainLimit_ >= tasks_.size()) {
            batch.swap(tasks_);
        } else {
            const auto cut = tasks_.begin() + static_cast<std::ptrdiff_t>(drainLimit_);
            batch.assign(std::make_move_iterator(tasks_.begin()), std::make_move_iterator(cut));
            tasks_.erase(tasks_.begin(), cut);
        }
        // The largest value means no mark: the next drain takes everything.
        drainLimit_ = static_cast<std::size_t>(-1);
    }
    // Run without the lock, so a task may post again; that post waits for a later drain.
    for (auto& task : batch) task();
    return batch.size();
}

void MainQueue::markFrameBoundary() {
    std::lock_guard lock(mutex_);
    drainLimit_ = tasks_.size();
    markedBy_ = std::this_thread::get_id();
}

std::size_t MainQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace engine
