#pragma once
// The back button: the phone's back key, and Escape on the desktop. A press goes to the handler
// pushed last; a handler that returns false passes it on to the one before. Screens react in
// their own way (a run pauses, a menu goes back, the welcome screen asks to quit); the engine
// only routes the press.
//
//   // in a screen's onEnter():
//   backId_ = BackButton::current().push([this] { goBack(); return true; });
//   // in its onExit():
//   BackButton::current().remove(backId_);
//
// A press nobody handles returns false; the host then does nothing. A screen that ends the app
// on back (the welcome screen, on a second press) calls requestQuit(): the host's loop stops
// after the frame, as when the window is closed.

#include <functional>
#include <vector>

namespace engine {

class BackButton {
public:
    using Handler = std::function<bool()>;

    /// The back button of the current engine context (provided with the core).
    static BackButton& current();

    /// Adds a handler on top; returns its id for remove().
    int push(Handler handler);
    /// Removes a handler by id; unknown ids are ignored.
    void remove(int id);
    /// Offers the press to the handlers, newest first; true when one took it.
    bool press();

    /// Asks the host to end the app after this frame.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int nextId_ = 1;
    bool quitRequested_ = false;
};

}  // namespace engine
