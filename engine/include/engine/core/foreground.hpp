#pragma once
// The return to the foreground: the app (or, on the desktop, the window's focus) is back after a
// stay in the background. The application object announces it once the frame loop runs again;
// whatever must not simply carry on where it was when the player looked away (a run in play)
// listens, and answers in its own way.
//
//   // in a layer's onEnter():
//   returnId_ = Foreground::current().listen([this] { pauseTheRun(); });
//   // in its onExit():
//   Foreground::current().remove(returnId_);

#include <functional>
#include <utility>
#include <vector>

namespace engine {

class Foreground {
public:
    using Listener = std::function<void()>;

    /// The foreground of the current engine context (provided with the core).
    static Foreground& current();

    /// Adds a listener; returns its id for remove().
    int listen(Listener listener);
    /// Removes a listener by id; unknown ids are ignored.
    void remove(int id);
    /// Tells every listener, in the order they came; a listener may add or remove listeners.
    void announceReturn();
    std::size_t listenerCount() const { return listeners_.size(); }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
