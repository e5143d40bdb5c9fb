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
//
// The window is resizable: the frame keeps its aspect and is letterboxed (bars at the sides or
// above and below), and mouse points are mapped through the letterbox. F11 and Alt+Enter toggle
// fullscreen. Escape (and a phone's back key) press the context's BackButton. Losing the focus
// sends the app to the background as minimising does, and it returns when both the focus and
// the window are back (onMinimise / onRestore, once each way). F12 writes a screenshot into the
// screenshot folder and reports its path through onScreenshot.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/types.hpp"
#include "engine/graphics/renderer.hpp"

namespace engine {

class Stage;
class Scene;

/// Keys the backend reports besides text.
enum class Key { unknown, backspace, enter, escape, tab, left, right, up, down, back, f11, f12 };

/// Where the frame lies in a window of another size: scaled to fit, aspect kept, centred.
struct Letterbox {
    int x = 0, y = 0, width = 0, height = 0;
    int frameWidth = 0, frameHeight = 0;

    static Letterbox fit(int frameWidth, int frameHeight, int windowWidth, int windowHeight);
    /// A window pixel as a frame pixel (outside the frame: clamped to its edge).
    Vec2 toFrame(Vec2 windowPoint) const;
};

struct BackendCallbacks {
    std::function<void()> onQuit;
    /// The window was minimised (the app goes to the background) / restored.
    std::function<void()> onMinimise;
    std::function<void()> onRestore;
    /// A key went down (after the TextInput got its share).
    std::function<void(Key)> onKey;
    /// F12 wrote a screenshot at this path (empty when it could not be written).
    std::function<void(const std::string&)> onScreenshot;
};

class Backend {
public:
    struct Impl;  // backend-defined

    /// A headless backend of `width` × `height` pixels; nullptr (logged) if it cannot be made.
    static std::unique_ptr<Backend> createHeadless(int width, int height);
    /// A window; nullptr when no window can be opened here, with the reason in *why (logged
    /// when `why` is null).
    static std::unique_ptr<Backend> createWindow(int width, int height, const std::string& title,
                                                 std::string* why = nullptr);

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

    void setCallbacks(BackendCallbacks callbacks) { callbacks_ = std::move(callbacks); }
    /// Handles pending window events; false once quitting was asked for. Headless: always true.
    bool pollEvents();
    bool quitRequested() const { return quit_; }
    /// Window: sleeps so that frames follow each other at 60 a second. Headless: returns at once.
    void paceFrame();

    /// Where F12 writes its screenshots (created when needed).
    void setScreenshotFolder(std::string folder) { screenshotFolder_ = std::move(folder); }
    /// Window: the letterbox of the frame in the window's drawable area as it is now.
    Letterbox letterbox() const;
    /// Window: resizes it as a player dragging its edge would (the frame stays letterboxed).
    void resizeWindow(int width, int height);
    bool isFullscreen() const;
    void toggleFullscreen();
    /// True while the app is in the background (minimised or without the focus).
    bool inBackground() const { return minimised_ || unfocused_; }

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
    bool unfocused_ = false;
    std::string screenshotFolder_;
    std::uint64_t screenshotsTaken_ = 0;

    void setBackground(bool minimised, bool unfocused);
    void saveScreenshotFromKey();
};

}  // namespace engine
