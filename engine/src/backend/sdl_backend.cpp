// Backends over SDL: the headless software frame and the desktop window.

#include <SDL.h>

#include "backend/sdl_impl.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/ui/text_input.hpp"

namespace engine {

namespace {

constexpr const char* kTag = "backend";

Key keyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_BACKSPACE: return Key::backspace;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::enter;
        case SDLK_ESCAPE: return Key::escape;
        case SDLK_TAB: return Key::tab;
        case SDLK_LEFT: return Key::left;
        case SDLK_RIGHT: return Key::right;
        case SDLK_UP: return Key::up;
        case SDLK_DOWN: return Key::down;
        case SDLK_AC_BACK: return Key::back;
        default: return Key::unknown;
    }
}

}  // namespace

Backend::Impl::~Impl() {
    if (stage) stage->setDrawHook({});
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
    if (videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Backend::Backend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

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
    auto impl = std::make_unique<Impl>();
    impl->renderer = std::make_unique<Renderer>(std::move(r));
    return std::make_unique<Backend>(std::move(impl));
}

std::unique_ptr<Backend> Backend::createWindow(int width, int height, const std::string& title) {
    if (width <= 0 || height <= 0) {
        logFault(kTag, "window needs a positive size");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log(LogLevel::error, kTag, "no video: %s", SDL_GetError());
        return nullptr;
    }
    impl->videoInitialised = true;
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_SHOWN);
    if (!impl->window) {
        log(LogLevel::error, kTag, "cannot open a window: %s", SDL_GetError());
        return nullptr;
    }
    auto r = std::make_unique<Renderer::Impl>();
    r->width = width;
    r->height = height;
    r->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r->renderer) r->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!r->renderer) {
        log(LogLevel::error, kTag, "cannot make a window renderer: %s", SDL_GetError());
        return nullptr;
    }
    r->frameTarget = SDL_CreateTexture(r->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!r->frameTarget) {
        log(LogLevel::error, kTag, "cannot make the frame target: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(r->frameTarget, SDL_BLENDMODE_NONE);
    impl->renderer = std::make_unique<Renderer>(std::move(r));
    return std::make_unique<Backend>(std::move(impl));
}

bool Backend::isHeadless() const { return impl_->window == nullptr; }

Renderer& Backend::renderer() { return *impl_->renderer; }

void Backend::attach(Stage& stage) {
    stage.setFrameSize(static_cast<float>(width()), static_cast<float>(height()));
    stage.setDrawHook([this](Scene& scene) { presentScene(scene); });
    impl_->stage = &stage;
    if (impl_->window && Services::hasCurrent()) {
        TextInput::current().setActiveHandler([](bool active) {
            if (active) SDL_StartTextInput();
            else SDL_StopTextInput();
        });
        SDL_StopTextInput();
    }
}

void Backend::presentScene(Scene& scene) {
    Renderer& r = *impl_->renderer;
    r.drawScene(scene);
    ++presented_;
    if (!impl_->window) return;
    SDL_Renderer* sdl = r.impl().renderer;
    SDL_SetRenderTarget(sdl, nullptr);
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_RenderCopy(sdl, r.impl().frameTarget, nullptr, nullptr);
    SDL_RenderPresent(sdl);
    r.impl().currentTarget = nullptr;
}

bool Backend::pollEvents() {
    if (!impl_->window) return !quit_;
    TouchDispatcher* touches = Services::hasCurrent() ? Services::current().tryGet<TouchDispatcher>() : nullptr;
    Stage* stage = impl_->stage;
    auto world = [&](int x, int y) {
        const Vec2 screen{static_cast<float>(x), static_cast<float>(y)};
        return stage ? stage->convertScreenToWorld(screen) : Vec2{screen.x, static_cast<float>(height()) - screen.y};
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                if (callbacks_.onQuit) callbacks_.onQuit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimised_) {
                    minimised_ = true;
                    if (callbacks_.onMinimise) callbacks_.onMinimise();
                } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                           minimised_) {
                    minimised_ = false;
                    if (callbacks_.onRestore) callbacks_.onRestore();
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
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
                if (Services::hasCurrent()) {
                    if (key == Key::backspace) TextInput::current().deleteBackward();
                    else if (key == Key::enter) TextInput::current().returnKey();
                }
                if (callbacks_.onKey) callbacks_.onKey(key);
                break;
            }
            default: break;
        }
    }
    return !quit_;
}

void Backend::paceFrame() {
    if (!impl_->window) return;
    // Frame slots of 1/60 s on the performance counter; a late frame starts a new schedule
    // instead of rushing to catch up.
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t slot = frequency / 60;
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (impl_->nextFrameTicks == 0 || now > impl_->nextFrameTicks + slot) impl_->nextFrameTicks = now;
    impl_->nextFrameTicks += slot;
    while (now < impl_->nextFrameTicks) {
        const std::uint64_t remainingMs = (impl_->nextFrameTicks - now) * 1000 / frequency;
        if (remainingMs > 1) SDL_Delay(static_cast<Uint32>(remainingMs - 1));
        now = SDL_GetPerformanceCounter();
    }
}

Image Backend::captureImage() const { return impl_->renderer->readPixels(); }

bool Backend::captureScreenshot(const std::string& path) const {
    if (presented_ == 0) {
        logFault(kTag, "screenshot " + path + ": no frame drawn yet");
        return false;
    }
    return captureImage().writePng(path, PngChannels::rgb);
}

}  // namespace engine
