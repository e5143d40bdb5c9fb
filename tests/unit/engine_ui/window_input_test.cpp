// The window backend's input: real SDL events (mouse, typed text, keys, window state) reach the
// touch dispatcher, the focused edit box and the backend's callbacks. The events are pushed
// into SDL's own queue, so the path under test is the one a person at the keyboard takes.
// SDL_VIDEODRIVER=dummy (set for every test) opens the window without a display.

#include <SDL2/SDL.h>  // the test feeds SDL's event queue; the engine keeps SDL out of its headers
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/backend.hpp"
#include "engine/ui/edit_box.hpp"
#include "engine/ui/text_input.hpp"
#include "edit_box_recorder.hpp"
#include "ui_world.hpp"

namespace engine {
namespace {

using testing::UiWorld;
using Recorder = testing::EditBoxRecorder;

class WindowInputTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;

    void SetUp() override {
        window_ = Backend::createWindow(kWidth, kHeight, "window input test");
        if (!window_) GTEST_SKIP() << "no window can be opened here";
        window_->attach(Stage::current());
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own opening events
    }
    void TearDown() override { window_.reset(); }

    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    /// A left click at window pixel (x, y), y pointing down as SDL reports it.
    void click(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        push(e);
        e.type = SDL_MOUSEBUTTONUP;
        push(e);
    }
    void type(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        push(e);
    }
    void key(SDL_Keycode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        push(e);
    }
    void windowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(id);
        push(e);
    }

    UiWorld world{kWidth, kHeight};
    std::unique_ptr<Backend> window_;
    Recorder recorder;
};

TEST_F(WindowInputTest, KeyboardTypesIntoTheBoxTheMouseFocused) {
    EditBox* box = EditBox::create(Size(200, 40), nullptr);
    box->setPosition(100, 100);  // world (0..200, 80..120): window rows 200..240
    box->setDelegate(&recorder);
    world.scene->addChild(box);
    std::vector<Key> keys;
    BackendCallbacks callbacks;
    callbacks.onKey = [&](Key k) { keys.push_back(k); };
    window_->setCallbacks(callbacks);

    type("lost");  // no box has the focus yet
    click(100, kHeight - 100);
    ASSERT_TRUE(window_->pollEvents());
    ASSERT_TRUE(box->isEditing());
    EXPECT_TRUE(SDL_IsTextInputActive()) << "a focused box turns the platform's text entry on";

    type("Jo");
    type("\xC3\xAB!");
    key(SDLK_BACKSPACE);
    key(SDLK_RETURN);
    ASSERT_TRUE(window_->pollEvents());

    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"begin", "changed:Jo", "changed:Jo\xC3\xAB!", "changed:Jo\xC3\xAB",
                                        "end:Jo\xC3\xAB", "return:Jo\xC3\xAB"}));
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(SDL_IsTextInputActive()) << "Return ends the entry and turns text input off";
    EXPECT_EQ(keys, (std::vector<Key>{Key::backspace, Key::enter}));
}

TEST_F(WindowInputTest, MinimiseRestoreAndQuitReachTheCallbacksOnce) {
    std::vector<std::string> calls;
    BackendCallbacks callbacks;
    callbacks.onQuit = [&] { calls.push_back("quit"); };
    callbacks.onMinimise = [&] { calls.push_back("minimise"); };
    callbacks.onRestore = [&] { calls.push_back("restore"); };
    window_->setCallbacks(callbacks);

    windowEvent(SDL_WINDOWEVENT_RESTORED);  // not minimised: nothing to restore
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);  // some window managers say it twice
    ASSERT_TRUE(window_->pollEvents());
    EXPECT_EQ(calls, (std::vector<std::string>{"minimise"}));

    windowEvent(SDL_WINDOWEVENT_SHOWN);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(window_->pollEvents());
    EXPECT_EQ(calls, (std::vector<std::string>{"minimise", "restore"}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(window_->pollEvents());
    EXPECT_TRUE(window_->quitRequested());
    EXPECT_EQ(calls, (std::vector<std::string>{"minimise", "restore", "quit"}));
}

TEST_F(WindowInputTest, MouseIsTouchZeroInDesignPoints) {
    std::vector<std::string> seen;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* t, TouchEvent*) {
        seen.push_back("began " + std::to_string(t->getId()) + " " +
                       std::to_string(static_cast<int>(t->getLocation().x)) + "," +
                       std::to_string(static_cast<int>(t->getLocation().y)));
        return true;
    };
    listener->onTouchMoved = [&](Touch* t, TouchEvent*) {
        seen.push_back("moved " + std::to_string(static_cast<int>(t->getLocation().x)));
    };
    listener->onTouchEnded = [&](Touch*, TouchEvent*) { seen.push_back("ended"); };
    world.touches().addEventListenerWithFixedPriority(listener, 1);

    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;  // moving without a button held is no touch
    e.motion.x = 5;
    e.motion.y = 5;
    push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 40;
    e.button.y = kHeight - 30;
    push(e);
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 60;
    e.motion.y = kHeight - 30;
    push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;  // the right button is not a second touch
    e.button.button = SDL_BUTTON_RIGHT;
    push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 60;
    e.button.y = kHeight - 30;
    push(e);
    ASSERT_TRUE(window_->pollEvents());
    EXPECT_EQ(seen, (std::vector<std::string>{"began 0 40,30", "moved 60", "ended"}));
    EXPECT_EQ(world.touches().activeTouchCount(), 0u);
}

}  // namespace
}  // namespace engine
