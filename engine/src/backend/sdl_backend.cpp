// Backends over SDL: the headless software frame and the desktop window.

#include <SDL.h>

#include <cmath>
#include <filesystem>

#include <algorithm>
#include <cstdio>
#include "backend/sdl_impl.hpp"

#include "engine/core/back_button.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/ui/text_input.hpp"

namespace engine {

namespace {

// Draws the engine's scenes through SDL, into a memory surface or a window, and turns window
// events into touches, text, key calls and background changes. attach() hooks presentScene() to
// the stage, so each scene the stage draws goes through the renderer at a fixed frame size and,
// with a window, is then scaled into a letterbox. Pointer positions travel the other way: window
// units, output pixels, frame, world. Without a window, polling reads no SDL events, and pacing
// and the window calls do nothing.
constexpr const char* kTag = "backend";

// Both Enter keys give one value, so the keypad's also works in Alt+Enter. Unlisted keys become
// unknown and still reach onKey.
Key keyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_BACKSPACE:
            return Key::backspace;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::enter;
        case SDLK_ESCAPE:
            return Key::escape;
        case SDLK_TAB:
            return Key::tab;
        case SDLK_LEFT:
            return Key::left;
        case SDLK_RIGHT:
            return Key::right;
        case SDLK_UP:
            return Key::up;
        case SDLK_DOWN:
            return Key::down;
        case SDLK_AC_BACK:
            return Key::back;
        case SDLK_F11:
            return Key::f11;
        case SDLK_F12:
            return Key::f12;
        default:
            return Key::unknown;
    }
}

// The window's icon: the game's ball, drawn here so the window needs no file to show it.
void setWindowIcon(SDL_Window* window) {
    constexpr int kSide = 64;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_RGBA32);
    // The icon is optional: if the surface cannot be made, the window simply keeps its default
    // one.
    if (icon == nullptr) return;
    auto* pixels = static_cast<std::uint8_t*>(icon->pixels);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Samples the pixel centre, mapped to -1..1 across the icon: x = 0 gives about -0.98
            // and x = 63 about 0.98.
            const float dx = (x + 0.5f) / kSide * 2 - 1;
            const float dy = (y + 0.5f) / kSide * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            // A highlight centred up and to the left of the middle (y grows downwards). It falls
            // from 1 to 0 over a distance of 1 / 2.2, about 0.45 of the radius.
            const float shine = std::max(
                0.0f, 1 - std::sqrt((dx + 0.35f) * (dx + 0.35f) + (dy + 0.35f) * (dy + 0.35f)) * 2.2f);
            // Rows are stepped by pitch, in bytes, because a surface may pad its rows beyond width
            // * 4.
            std::uint8_t* p = pixels + y * icon->pitch + x * 4;
            // Distance inside the circle of radius 0.97, in pixels (32 to a unit), clamped to
            // 0..1. The rim therefore fades over one pixel instead of showing steps.
            const float edge = std::clamp((0.97f - r) * kSide / 2, 0.0f, 1.0f);
            // The base colour 240, 120, 30 rises to white at full shine: 240 + 15, 120 + 135 and
            // 30 + 225 are all 255.
            p[0] = static_cast<std::uint8_t>(std::min(255.0f, 240 + 15 * shine));
            p[1] = static_cast<std::uint8_t>(std::min(255.0f, 120 + 135 * shine));
            p[2] = static_cast<std::uint8_t>(std::min(255.0f, 30 + 225 * shine));
            p[3] = static_cast<std::uint8_t>(255 * edge);
        }
    }
    // SDL keeps its own copy of the icon, so the surface can be freed straight away.
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// SDL's own messages go through the engine's log, so --log-level governs them too.
void routeSdlLog(void*, int, SDL_LogPriority priority, const char* message) {
    // SDL priorities grow with severity, so critical also lands on error, and verbose falls
    // through to debug.
    const LogLevel level = priority >= SDL_LOG_PRIORITY_ERROR  ? LogLevel::error
                           : priority >= SDL_LOG_PRIORITY_WARN ? LogLevel::warning
                           : priority >= SDL_LOG_PRIORITY_INFO ? LogLevel::info
                                                               : LogLevel::debug;
    // The message is passed as an argument, not as the format, so a percent sign in it is printed
    // as it stands.
    log(level, "sdl", "%s", message);
}

}  // namespace

// Finds the largest centred box with the frame's aspect. A 960x640 frame in a 1920x1200 window:
// 1920 * 640 exceeds 1200 * 960, so the height limits; the box is 1200 high, 1200 * 960 / 640 =
// 1800 wide, and starts at x = 60, y = 0.
Letterbox Letterbox::fit(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
    Letterbox box;
    box.frameWidth = frameWidth;
    box.frameHeight = frameHeight;
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return box;
    // Compare the aspects exactly in integers: the side that limits the scale fills the window.
    if (static_cast<long long>(windowWidth) * frameHeight <=
        static_cast<long long>(windowHeight) * frameWidth) {
        box.width = windowWidth;
        // The product is widened before multiplying so it cannot overflow int. The division rounds
        // down, so the box never exceeds the window.
        box.height = static_cast<int>(static_cast<long long>(windowWidth) * frameHeight / frameWidth);
    } else {
        box.height = windowHeight;
        box.width = static_cast<int>(static_cast<long long>(windowHeight) * frameWidth / frameHeight);
    }
    // An odd leftover pixel goes to the right or bottom bar, since the halves round down.
    box.x = (windowWidth - box.width) / 2;
    box.y = (windowHeight - box.height) / 2;
    return box;
}

// The inverse of fit(): with its 1800x1200 box at x = 60, pixel (960, 600) becomes frame point
// (480, 320). Points on the bars are clamped to the nearest frame edge, so a drag that leaves the
// picture still yields a usable position.
Vec2 Letterbox::toFrame(Vec2 windowPoint) const {
    // Guards the divisions below: a very flat frame can round to a zero side, as 1000x1 in a
    // 100x100 window does.
    if (width <= 0 || height <= 0) return windowPoint;
    const float fx =
        (windowPoint.x - static_cast<float>(x)) * static_cast<float>(frameWidth) / static_cast<float>(width);
    const float fy = (windowPoint.y - static_cast<float>(y)) * static_cast<float>(frameHeight) /
                     static_cast<float>(height);
    return {std::clamp(fx, 0.0f, static_cast<float>(frameWidth)),
            std::clamp(fy, 0.0f, static_cast<float>(frameHeight))};
}

// The order matters: the draw hook captures the Backend, so it goes first, while the attached
// stage must still exist. The renderer draws to the window and goes before it, and the video
// subsystem closes last, only if this object started it.
Backend::Impl::~Impl() {
    if (stage) stage->setDrawHook({});
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
    if (videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Backend::Backend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Drops the handler attach() installed, so a later focus change does not call SDL's text input
// after the window is gone. This body runs before impl_ is destroyed.
Backend::~Backend() {
    if (impl_ && impl_->window && Services::hasCurrent()) {
        if (auto* input = Services::current().tryGet<TextInput>()) input->setActiveHandler({});
    }
}

std::unique_ptr<Backend> Backend::createHeadless(int width, int height) {
    if (width <= 0 || height <= 0) {
        logFault(kTag, "headless frame needs a positive size");
        return nullptr;
    }
    auto r = std::make_unique<Renderer::Impl>();
    r->width = width;
    r->height = height;
    r->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!r->surface) {
        logFault(kTag, std::string("cannot make the headless frame: ") + SDL_GetError());
        return nullptr;
    }
    r->renderer = SDL_CreateSoftwareRenderer(r->surface);
    if (!r->renderer) {
        logFault(kTag, std::string("cannot make the software renderer: ") + SDL_GetError());
        return nullptr;
    }
    // Always set for the software renderer here; createWindow() sets it only when SDL reports a
    // software renderer.
    r->snapRectangles = true;
    auto impl = std::make_unique<Impl>();
    impl->renderer = std::make_unique<Renderer>(std::move(r));
    return std::make_unique<Backend>(std::move(impl));
}

std::unique_ptr<Backend> Backend::createWindow(int width, int height, const std::string& title,
                                               std::string* why) {
    // The reason goes to the caller when it asks for it (to say it in its own words), else to the log.
    auto fail = [why](const char* what) {
        // SDL_GetError() holds the latest error, so fail() has to be called right after the step
        // that failed, before other SDL calls can replace the text.
        const std::string reason = std::string(what) + ": " + SDL_GetError();
        if (why != nullptr)
            *why = reason;
        else
            log(LogLevel::error, kTag, "%s", reason.c_str());
        return std::unique_ptr<Backend>();
    };
    if (width <= 0 || height <= 0) {
        logFault(kTag, "window needs a positive size");
        return nullptr;
    }
    // Declared before r, so on a failed return r is destroyed first, and the window and video
    // subsystem that impl closes go after it.
    auto impl = std::make_unique<Impl>();
    // Installed before video starts, so messages from the start-up itself reach the engine's log.
    SDL_LogSetOutputFunction(routeSdlLog, nullptr);
    // With an X display and no Wayland one, go straight to X: trying Wayland first only makes its
    // client library complain on standard error.
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    // A driver named in SDL_VIDEODRIVER wins over this choice. An empty WAYLAND_DISPLAY counts as
    // unset.
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr && (wayland == nullptr || *wayland == '\0') &&
        SDL_getenv("DISPLAY") != nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail("no video");
    }
    impl->videoInitialised = true;
    // Without a display SDL falls back to a driver that shows nothing; a player would see no
    // window at all. Those drivers are taken only when asked for by name (the tests do).
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        // SDL itself reported no failure here, so the text is set by hand for fail() to pick up.
        SDL_SetError("no display found, only SDL's %s driver", driver.c_str());
        return fail("no video");
    }
    log(LogLevel::info, kTag, "video driver %s", driver.c_str());
    impl->window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        return fail("cannot open a window");
    }
    // A quarter of the frame each way, 240x160 for 960x640, and at least 1 because tiny sizes
    // divide to 0.
    SDL_SetWindowMinimumSize(impl->window, std::max(1, width / 4), std::max(1, height / 4));
    setWindowIcon(impl->window);
    auto r = std::make_unique<Renderer::Impl>();
    r->width = width;
    r->height = height;
    // Acceleration is preferred but can be given up; render-to-texture cannot, because every frame
    // is drawn into frameTarget first.
    r->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r->renderer) r->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!r->renderer) {
        return fail("cannot make a window renderer");
    }
    SDL_RendererInfo info{};
    r->snapRectangles =
        SDL_GetRendererInfo(r->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // The target keeps the frame's size for good; resizing the window changes only how it is
    // copied out.
    r->frameTarget =
        SDL_CreateTexture(r->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!r->frameTarget) {
        return fail("cannot make the frame target");
    }
    // The finished frame replaces what is beneath it, so leftover alpha in its pixels does not let
    // the black clear show through.
    SDL_SetTextureBlendMode(r->frameTarget, SDL_BLENDMODE_NONE);
    impl->renderer = std::make_unique<Renderer>(std::move(r));
    return std::make_unique<Backend>(std::move(impl));
}

bool Backend::isHeadless() const {
    return impl_->window == nullptr;
}

Renderer& Backend::renderer() {
    return *impl_->renderer;
}

void Backend::attach(Stage& stage) {
    stage.setFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    // The hook holds this Backend's address until the Impl destructor clears it.
    stage.setDrawHook([this](Scene& scene) { presentScene(scene); });
    impl_->stage = &stage;
    if (impl_->window && Services::hasCurrent()) {
        TextInput::current().setActiveHandler([](bool active) {
            if (active)
                SDL_StartTextInput();
            else
                SDL_StopTextInput();
        });
        // SDL may start with text input already on; it stays off until a client takes the focus.
        SDL_StopTextInput();
    }
}

void Backend::presentScene(Scene& scene) {
    Renderer& r = *impl_->renderer;
    r.drawScene(scene);
    // Counted for headless frames too: screenshots are refused while this is 0.
    ++presented_;
    if (!impl_->window) return;
    SDL_Renderer* sdl = r.impl().renderer;
    // Back from the frame texture to the window itself, with no clip left over from the scene, or
    // the clear and copy below could miss parts of it.
    SDL_SetRenderTarget(sdl, nullptr);
    SDL_RenderSetClipRect(sdl, nullptr);
    const Letterbox box = letterbox();
    const SDL_Rect target{box.x, box.y, box.width, box.height};
    // Clears the whole window to black each time, since the copy covers only the letterbox and the
    // bars would otherwise keep old contents.
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    SDL_RenderCopy(sdl, r.impl().frameTarget, nullptr, &target);
    SDL_RenderPresent(sdl);
    r.impl().currentTarget = nullptr;
}

// Measured in output pixels and computed afresh on each call, so a resize needs no event handling.
// Headless, the frame is fitted to itself and the box is the full frame at (0, 0).
Letterbox Backend::letterbox() const {
    int outW = width();
    int outH = height();
    if (impl_->window) SDL_GetRendererOutputSize(impl_->renderer->impl().renderer, &outW, &outH);
    return Letterbox::fit(width(), height(), outW, outH);
}

void Backend::resizeWindow(int width, int height) {
    if (impl_->window) SDL_SetWindowSize(impl_->window, width, height);
}

bool Backend::isFullscreen() const {
    // SDL's desktop-fullscreen value includes the plain fullscreen bit, so either kind of
    // fullscreen counts.
    return impl_->window && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Backend::toggleFullscreen() {
    if (!impl_->window) return;
    SDL_SetWindowFullscreen(impl_->window, isFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Compares the state before and after, so the callbacks run only on a change: an event that leaves
// inBackground() as it was calls neither.
void Backend::setBackground(bool minimised, bool unfocused) {
    const bool was = inBackground();
    minimised_ = minimised;
    unfocused_ = unfocused;
    if (!was && inBackground() && callbacks_.onMinimise) callbacks_.onMinimise();
    if (was && !inBackground() && callbacks_.onRestore) callbacks_.onRestore();
}

void Backend::saveScreenshotFromKey() {
    const std::string folder = screenshotFolder_.empty() ? "." : screenshotFolder_;
    // A folder that cannot be made is not reported here; it shows up when writing the file fails.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    char name[64];
    // Frame count, then press count: the first press at frame 42 gives tumblix-000042-1.png. The
    // second number keeps two presses on the same frame apart.
    std::snprintf(name, sizeof name, "/tumblix-%06llu-%llu.png", static_cast<unsigned long long>(presented_),
                  static_cast<unsigned long long>(++screenshotsTaken_));
    const std::string path = folder + name;
    // A press before the first frame has nothing to save: it is answered as not saved, and is no
    // fault of the run (a capture the command line asks for is, and captureScreenshot says so).
    if (presented_ == 0) log(LogLevel::info, kTag, "F12 before the first frame: nothing to save yet");
    const bool saved = presented_ > 0 && captureScreenshot(path);
    if (saved) log(LogLevel::info, kTag, "screenshot saved to %s", path.c_str());
    // The callback runs either way; an empty path tells it that nothing was saved.
    if (callbacks_.onScreenshot) callbacks_.onScreenshot(saved ? path : std::string());
}

bool Backend::pollEvents() {
    if (!impl_->window) return !quit_;
    TouchDispatcher* touches =
        Services::hasCurrent() ? Services::current().tryGet<TouchDispatcher>() : nullptr;
    Stage* stage = impl_->stage;
    // Mouse points come in window coordinates; the renderer's output may have more pixels (HiDPI).
    auto world = [&](int x, int y) {
        // Starting at 1 and dividing by at least 1 avoids a division by zero for a window without
        // size. With an 800-wide window and 1600 output pixels, x = 400 becomes pixel 800.
        int windowW = 1, windowH = 1, outW = 1, outH = 1;
        SDL_GetWindowSize(impl_->window, &windowW, &windowH);
        SDL_GetRendererOutputSize(impl_->renderer->impl().renderer, &outW, &outH);
        const Vec2 pixel{
            static_cast<float>(x) * static_cast<float>(outW) / static_cast<float>(std::max(1, windowW)),
            static_cast<float>(y) * static_cast<float>(outH) / static_cast<float>(std::max(1, windowH))};
        const Vec2 screen = letterbox().toFrame(pixel);
        // Without a stage only the y axis is flipped, since world y grows upwards: y = 100 in a
        // 640-high frame becomes 540.
        return stage ? stage->convertScreenToWorld(screen)
                     : Vec2{screen.x, static_cast<float>(height()) - screen.y};
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // The loop still drains the remaining events; the caller learns of the quit from
                // the return value.
                quit_ = true;
                if (callbacks_.onQuit) callbacks_.onQuit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    // Each event changes one of the two reasons and passes the other on as it was,
                    // so regaining focus does not cancel a minimise.
                    setBackground(true, unfocused_);
                } else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                           e.window.event == SDL_WINDOWEVENT_SHOWN) {
                    setBackground(false, unfocused_);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    setBackground(minimised_, true);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    setBackground(minimised_, false);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // The left button plays a single finger with id 0. mouseDown_ pairs each begin
                // with one end and lets moves through only in between.
                if (e.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
                    mouseDown_ = true;
                    if (touches) touches->touchBegan(0, world(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_ && touches) touches->touchMoved(0, world(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    if (touches) touches->touchEnded(0, world(e.button.x, e.button.y));
                }
                break;
            case SDL_TEXTINPUT:
                if (Services::hasCurrent()) TextInput::current().insertText(e.text.text);
                break;
            case SDL_KEYDOWN: {
                const Key key = keyOf(e.key.keysym.sym);
                const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                // Tested before the text input below, so Alt+Enter does not also press Return in
                // an edit box. These shortcuts leave the switch here and never reach onKey.
                if (key == Key::f11 || (key == Key::enter && alt)) {
                    // Key repeats are ignored, or holding the key would flip the mode over and
                    // over.
                    if (e.key.repeat == 0) toggleFullscreen();
                    break;
                }
                if (key == Key::f12) {
                    if (e.key.repeat == 0) saveScreenshotFromKey();
                    break;
                }
                if (Services::hasCurrent()) {
                    // Backspace and Enter act on repeats as well, so holding Backspace keeps
                    // deleting; Escape and Back act once per press.
                    if (key == Key::backspace)
                        TextInput::current().deleteBackward();
                    else if (key == Key::enter)
                        TextInput::current().returnKey();
                    else if ((key == Key::escape || key == Key::back) && e.key.repeat == 0) {
                        if (auto* back = Services::current().tryGet<BackButton>()) back->press();
                    }
                }
                if (callbacks_.onKey) callbacks_.onKey(key);
                break;
            }
            default:
                break;
        }
    }
    return !quit_;
}

void Backend::paceFrame() {
    if (!impl_->window) return;
    // Frame slots of 1/60 s on the performance counter; a late frame starts a new schedule
    // instead of rushing to catch up.
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t slot = frequency / kFramesPerSecond;
    std::uint64_t now = SDL_GetPerformanceCounter();
    // With slots of 16666 ticks and a deadline of 100000, arriving at 110000 keeps the schedule
    // and waits until 116666. Arriving at 120000 is more than a slot late, so the schedule
    // restarts and the wait ends at 136666. Zero means no frame has been paced yet.
    if (impl_->nextFrameTicks == 0 || now > impl_->nextFrameTicks + slot) impl_->nextFrameTicks = now;
    impl_->nextFrameTicks += slot;
    while (now < impl_->nextFrameTicks) {
        const std::uint64_t remainingMs = (impl_->nextFrameTicks - now) * 1000 / frequency;
        // SDL_Delay() can oversleep, so it is asked for a millisecond less than remains, and the
        // loop spins through the rest on the counter.
        if (remainingMs > 1) SDL_Delay(static_cast<Uint32>(remainingMs - 1));
        now = SDL_GetPerformanceCounter();
    }
}

Image Backend::captureImage() const {
    return impl_->renderer->readPixels();
}

bool Backend::captureScreenshot(const std::string& path) const {
    if (presented_ == 0) {
        logFault(kTag, "screenshot " + path + ": no frame drawn yet");
        return false;
    }
    // Only the colour channels are written, so the frame's alpha cannot make the picture
    // see-through. A failed write comes back as false.
    return captureImage().writePng(path, PngChannels::rgb);
}

}  // namespace engine
