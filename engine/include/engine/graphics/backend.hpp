#pragma once
// Backends: where frames go and where input comes from.
//
//   Backend::createHeadless(w, h)          no window, no video device: software rendering into
//                                          memory; frames run as fast as the caller asks.
//   Backend::createWindow(w, h, title)     a desktop window with an accelerated renderer; frames
//                                          are paced to 60 a second by paceFrame().
//
// Both draw the same way (one renderer implementation), so a scene looks the same in both.
// attach(stage) makes the backend the stage's frame: the stage's frame size becomes the
// backend's, and every frame the running scene is drawn (and, in a window, shown).
//
// Input (window only): pollEvents() turns the mouse into touch id 0 (began / moved while held /
// ended) on the context's TouchDispatcher, in design points; typed text, Backspace and Return go
// to the context's TextInput; quitting, minimising and restoring reach the callbacks.

#include <functional>
#include <memory>
#include <string>

#include "engine/graphics/renderer.hpp"

namespace engine {

class Stage;
class Scene;

/// Keys the backend reports besides text.
enum class Key { unknown, backspace, enter, escape, tab, left, right, up, down, back };

struct BackendCallbacks {
    std::function<void()> onQuit;
    /// The window was minimised (the app goes to the background) / restored.
    std::function<void()> onMinimise;
    std::function<void()> onRestore;
    /// A key went down (after the TextInput got its share).
    std::function<void(Key)> onKey;
};

class Backend {
public:
    struct Impl;  // backend-defined

    /// A headless backend of `width` × `height` pixels; nullptr (logged) if it cannot be made.
    static std::unique_ptr<Backend> createHeadless(int width, int height);
    /// A window; nullptr (logged) when no window can be opened here.
    static std::unique_ptr<Backend> createWindow(int width, int height, const std::string& title);

    explicit Backend(std::unique_ptr<Impl> impl);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    bool isHeadless() const;
    Renderer& renderer();
    int width() const { return const_cast<Backend*>(this)->renderer().width(); }
    int height() const { return const_cast<Backend*>(this)->renderer().height(); }

    /// Sets the stage's frame size to the backend's and installs the stage's draw hook.
    void attach(Stage& stage);
    /// Draws `scene` and shows it (window) — what the draw hook does each frame.
    void presentScene(Scene& scene);
    /// Frames presented so far.
    std::uint64_t presentedFrames() const { return presented_; }

    void setCallbacks(BackendCallbacks callbacks) { callbacks_ = std::move(callbacks); }
    /// Handles pending window events; false once quitting was asked for. Headless: always true.
    bool pollEvents();
    bool quitRequested() const { return quit_; }
    /// Window: sleeps so that frames follow each other at 60 a second. Headless: returns at once.
    void paceFrame();

    /// The last frame presented as RGBA pixels (top row first).
    Image captureImage() const;
    /// Writes the last frame as a PNG; false (logged) on failure.
    bool captureScreenshot(const std::string& path) const;

private:
    std::unique_ptr<Impl> impl_;
    BackendCallbacks callbacks_;
    std::uint64_t presented_ = 0;
    bool quit_ = false;
    bool mouseDown_ = false;
    bool minimised_ = false;
};

}  // namespace engine
