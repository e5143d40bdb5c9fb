// The desktop window as a player uses it: the frame letterboxed in a window of any shape (and
// mouse points mapped through it), focus and minimising as one background state, Escape as the
// back button, F12 as a screenshot. Runs under SDL's dummy video driver; events are SDL's own.

#include <SDL.h>

#include "engine/core/back_button.hpp"
#include "engine/core/log.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/layer_color.hpp"
#include "gfx_fixture.hpp"

using namespace engine;
using namespace gfxtest;

namespace {

struct LetterboxCase {
    int windowWidth, windowHeight;
    Letterbox expected;  // x, y, width, height
};

TEST(Letterbox, TheFrameKeepsItsAspectCentredInAnyWindow) {
    const std::vector<LetterboxCase> cases = {
        {1136, 640, {0, 0, 1136, 640}},     // the design size
        {2272, 1280, {0, 0, 2272, 1280}},   // twice as large
        {1136, 1000, {0, 180, 1136, 640}},  // taller: bars above and below
        {2000, 640, {432, 0, 1136, 640}},   // wider: bars at the sides
        {568, 640, {0, 160, 568, 320}},     // narrow and tall
    };
    for (const auto& c : cases) {
        const Letterbox box = Letterbox::fit(1136, 640, c.windowWidth, c.windowHeight);
        EXPECT_EQ(box.x, c.expected.x) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(box.y, c.expected.y) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(box.width, c.expected.width) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(box.height, c.expected.height) << c.windowWidth << "x" << c.windowHeight;
        // The aspect is kept to a pixel.
        EXPECT_NEAR(static_cast<double>(box.width) / box.height, 1136.0 / 640.0, 2.0 / box.height);
    }
}

TEST(Letterbox, WindowPointsMapThroughTheBarsOntoTheFrame) {
    const Letterbox box = Letterbox::fit(1136, 640, 2000, 640);  // bars of 432 at each side
    const std::vector<std::pair<Vec2, Vec2>> cases = {
        {{432, 0}, {0, 0}},          // the frame's top-left corner
        {{1000, 320}, {568, 320}},   // the centre
        {{1568, 640}, {1136, 640}},  // the bottom-right corner
        {{100, 300}, {0, 300}},      // on a bar: clamped to the frame's edge
    };
    for (const auto& [window, frame] : cases) {
        const Vec2 mapped = box.toFrame(window);
        EXPECT_FLOAT_EQ(mapped.x, frame.x) << window.x << "," << window.y;
        EXPECT_FLOAT_EQ(mapped.y, frame.y) << window.x << "," << window.y;
    }
    const Letterbox scaled = Letterbox::fit(1136, 640, 2272, 1600);  // twice the size, bars above and below
    const Vec2 centre = scaled.toFrame({1136, 800});
    EXPECT_FLOAT_EQ(centre.x, 568);
    EXPECT_FLOAT_EQ(centre.y, 320);
}

class WindowTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        window_ = Backend::createWindow(200, 100, "window test");
        if (!window_) GTEST_SKIP() << "no window can be opened here";
        window_->attach(stage());
        BackendCallbacks callbacks;
        callbacks.onMinimise = [this] { ++backgrounds_; };
        callbacks.onRestore = [this] { ++foregrounds_; };
        callbacks.onKey = [this](Key key) { keys_.push_back(key); };
        callbacks.onScreenshot = [this](const std::string& path) { screenshots_.push_back(path); };
        window_->setCallbacks(std::move(callbacks));
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        window_->pollEvents();
        backgrounds_ = foregrounds_ = 0;
    }

    void TearDown() override {
        window_.reset();
        GfxTest::TearDown();
    }

    void windowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(id);
        SDL_PushEvent(&e);
        window_->pollEvents();
    }

    void keyDown(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
        window_->pollEvents();
    }

    std::unique_ptr<Backend> window_;
    int backgrounds_ = 0;
    int foregrounds_ = 0;
    std::vector<Key> keys_;
    std::vector<std::string> screenshots_;
};

TEST_F(WindowTest, FocusLossAndMinimisingAreOneBackgroundEnteredAndLeftOnce) {
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(backgrounds_, 1) << "losing the focus pauses as minimising does";
    EXPECT_TRUE(window_->inBackground());
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_EQ(backgrounds_, 1) << "already in the background";
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(foregrounds_, 0) << "still minimised";
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(foregrounds_, 1);
    EXPECT_FALSE(window_->inBackground());

    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(backgrounds_, 2);
    EXPECT_EQ(foregrounds_, 2);
}

TEST_F(WindowTest, EscapeAndTheBackKeyPressTheBackButton) {
    std::vector<std::string> pressed;
    auto& back = BackButton::current();
    back.push([&pressed] {
        pressed.push_back("menu");
        return true;
    });
    const int top = back.push([&pressed] {
        pressed.push_back("dialog");
        return false;  // passes it on
    });
    keyDown(SDLK_ESCAPE);
    EXPECT_EQ(pressed, (std::vector<std::string>{"dialog", "menu"}));
    back.remove(top);
    keyDown(SDLK_AC_BACK);
    EXPECT_EQ(pressed, (std::vector<std::string>{"dialog", "menu", "menu"}));
    ASSERT_EQ(keys_.size(), 2u);
    EXPECT_EQ(keys_[0], Key::escape);
}

TEST_F(WindowTest, F12WritesAPngOfTheFrameIntoTheScreenshotFolder) {
    Scene* scene = newScene();
    scene->addChild(LayerColor::create(Color4B(200, 30, 40, 255)));
    stage().runFrame();
    const auto folder = dir_ / "shots";
    window_->setScreenshotFolder(folder.string());
    keyDown(SDLK_F12);
    ASSERT_EQ(screenshots_.size(), 1u);
    ASSERT_FALSE(screenshots_[0].empty());
    EXPECT_EQ(screenshots_[0].rfind(folder.string(), 0), 0u) << screenshots_[0];
    const auto shot = Image::load(screenshots_[0]);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 200);
    EXPECT_EQ(shot->height(), 100);
    EXPECT_EQ(shot->pixels()[0], 200);
    EXPECT_EQ(shot->pixels()[1], 30);
    EXPECT_TRUE(keys_.empty()) << "F12 is the window's own key";
}

// A press before the first frame is answered as not saved, writes nothing and is no fault of the
// run (in strict mode a fault fails it).
TEST_F(WindowTest, F12BeforeTheFirstFrameSavesNothingAndIsNoFault) {
    const auto folder = dir_ / "shots";
    window_->setScreenshotFolder(folder.string());
    const int faults = strictProblemCount();
    keyDown(SDLK_F12);
    EXPECT_EQ(screenshots_, std::vector<std::string>{""});
    EXPECT_EQ(strictProblemCount(), faults);
    EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder));
}

TEST_F(WindowTest, AResizedWindowKeepsTheAspectAndMapsTheMouseThroughTheBars) {
    Letterbox box = window_->letterbox();
    EXPECT_EQ(box.width, 200);
    EXPECT_EQ(box.height, 100);
    EXPECT_FALSE(window_->isFullscreen());

    window_->resizeWindow(400, 100);  // twice as wide: bars of 100 pixels at each side
    SDL_PumpEvents();
    window_->pollEvents();
    box = window_->letterbox();
    if (box.width == 200 && box.x == 0) GTEST_SKIP() << "this video driver does not resize windows";
    EXPECT_EQ(box.x, 100);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.width, 200);
    EXPECT_EQ(box.height, 100);

    Scene* scene = newScene();
    std::vector<Vec2> touched;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&touched](Touch* touch, TouchEvent*) {
        touched.push_back(touch->getLocation());
        return true;
    };
    TouchDispatcher::current().addEventListenerWithSceneGraphPriority(listener, scene);
    stage().runFrame();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 300;  // the frame's right edge...
    e.button.y = 25;   // ...a quarter down
    SDL_PushEvent(&e);
    window_->pollEvents();
    ASSERT_EQ(touched.size(), 1u);
    // Frame pixel (200, 25) of a 200 x 100 frame showing a 100 x 100 design: x 100, y 75 (y up).
    EXPECT_FLOAT_EQ(touched[0].x, 100);
    EXPECT_FLOAT_EQ(touched[0].y, 75);
}

}  // namespace
