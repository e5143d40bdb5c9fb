// The window backend's input: real SDL events (mouse, typed text, keys, window state) reach the
// touch dispatcher, the focused edit box and the backend's callbacks. The events are pushed
// into SDL's own queue, so the path under test is the one a person at the keyboard takes.
// SDL_VIDEODRIVER=dummy (set for every test) opens the window without a display.
//
// Each case is a list of batches of events, each batch taken by one pollEvents, and the log that
// must come of them: the edit box's calls ("begin", "changed:TEXT", ...), the callbacks ("key
// backspace", "minimise", ...), the touches ("touch began ID X,Y", ...) and, after each poll, the
// state it leaves ("polled: text entry off, 0 touches", or "stopped: quit requested").

#include <SDL2/SDL.h>  // the test feeds SDL's event queue; the engine keeps SDL out of its headers
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "edit_box_recorder.hpp"
#include "engine/graphics/backend.hpp"
#include "engine/ui/edit_box.hpp"
#include "engine/ui/text_input.hpp"
#include "ui_world.hpp"

namespace engine {
namespace {

using testing::UiWorld;

constexpr int kWidth = 480;
constexpr int kHeight = 320;

using Events = std::vector<SDL_Event>;

/// A button going down or up at window pixel (x, y), y pointing down as SDL reports it.
SDL_Event button(Uint32 type, Uint8 which, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}
SDL_Event key(SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    return e;
}
SDL_Event window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}
SDL_Event quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

std::string keyName(Key k) {
    switch (k) {
        case Key::backspace:
            return "backspace";
        case Key::enter:
            return "enter";
        default:
            return "other";
    }
}

struct InputCase {
    const char* name;
    bool withBox;  // an edit box at world (0..200, 80..120): window rows 200..240
    std::vector<Events> polls;
    std::vector<std::string> log;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

const InputCase kCases[] = {
    {"KeyboardTypesIntoTheBoxTheMouseFocused",
     true,
     {{text("lost"),  // no box has the focus yet
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, kHeight - 100),
       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, kHeight - 100)},
      {text("Jo"), text("\xC3\xAB!"), key(SDLK_BACKSPACE), key(SDLK_RETURN)}},
     {"begin",                             // the box takes the click: no other listener sees it
      "polled: text entry on, 0 touches",  // a focused box turns the platform's text entry on
      "changed:Jo", "changed:Jo\xC3\xAB!", "changed:Jo\xC3\xAB", "key backspace", "end:Jo\xC3\xAB",
      "return:Jo\xC3\xAB", "key enter",
      "polled: text entry off, 0 touches"}},  // Return ends the entry and turns text input off
    {"MinimiseRestoreAndQuitReachTheCallbacksOnce",
     false,
     {{window(SDL_WINDOWEVENT_RESTORED),  // not minimised: nothing to restore
       window(SDL_WINDOWEVENT_MINIMIZED),
       window(SDL_WINDOWEVENT_MINIMIZED)},  // some window managers say it twice
      {window(SDL_WINDOWEVENT_SHOWN), window(SDL_WINDOWEVENT_RESTORED)},
      {quit()}},
     {"minimise", "polled: text entry off, 0 touches", "restore", "polled: text entry off, 0 touches", "quit",
      "stopped: quit requested"}},
    {"MouseIsTouchZeroInDesignPoints",
     false,
     {{motion(5, 5),  // moving without a button held is no touch
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 40, kHeight - 30), motion(60, kHeight - 30),
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT),  // the right button is not a second touch
       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 60, kHeight - 30)}},
     {"touch began 0 40,30", "touch moved 60", "touch ended", "polled: text entry off, 0 touches"}},
    {"ATouchHeldAcrossPollsStaysHeld",
     false,
     {{button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, kHeight - 20)},
      {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, kHeight - 20)}},
     {"touch began 0 10,20", "polled: text entry off, 1 touches", "touch ended",
      "polled: text entry off, 0 touches"}},
};

class WindowInput : public ::testing::TestWithParam<InputCase> {
protected:
    void SetUp() override {
        window_ = Backend::createWindow(kWidth, kHeight, "window input test");
        if (!window_) GTEST_SKIP() << "no window can be opened here";
        window_->attach(Stage::current());
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own opening events
    }
    void TearDown() override { window_.reset(); }

    /// Everything the window's input gives, in one log (the recorder's).
    void listen(bool withBox) {
        if (withBox) {
            EditBox* box = EditBox::create(Size(200, 40), nullptr);
            box->setPosition(100, 100);
            box->setDelegate(&recorder_);
            world_.scene->addChild(box);
        }
        BackendCallbacks callbacks;
        callbacks.onQuit = [this] { log("quit"); };
        callbacks.onMinimise = [this] { log("minimise"); };
        callbacks.onRestore = [this] { log("restore"); };
        callbacks.onKey = [this](Key k) { log("key " + keyName(k)); };
        window_->setCallbacks(callbacks);

        auto* touches = EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [this](Touch* t, TouchEvent*) {
            log("touch began " + std::to_string(t->getId()) + " " +
                std::to_string(static_cast<int>(t->getLocation().x)) + "," +
                std::to_string(static_cast<int>(t->getLocation().y)));
            return true;
        };
        touches->onTouchMoved = [this](Touch* t, TouchEvent*) {
            log("touch moved " + std::to_string(static_cast<int>(t->getLocation().x)));
        };
        touches->onTouchEnded = [this](Touch*, TouchEvent*) { log("touch ended"); };
        world_.touches().addEventListenerWithFixedPriority(touches, 1);
    }

    void poll(const Events& events) {
        for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        if (!window_->pollEvents()) {
            log(window_->quitRequested() ? "stopped: quit requested" : "stopped");
            return;
        }
        log(std::string("polled: text entry ") + (SDL_IsTextInputActive() ? "on" : "off") + ", " +
            std::to_string(world_.touches().activeTouchCount()) + " touches");
    }

    void log(const std::string& line) { recorder_.calls.push_back(line); }
    const std::vector<std::string>& logged() const { return recorder_.calls; }

private:
    UiWorld world_{kWidth, kHeight};
    std::unique_ptr<Backend> window_;
    testing::EditBoxRecorder recorder_;
};

TEST_P(WindowInput, GivesTheLoggedOutcome) {
    const InputCase& c = GetParam();
    listen(c.withBox);
    for (const Events& batch : c.polls) poll(batch);
    EXPECT_EQ(logged(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InputCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace engine
