#pragma once
// The application object: what the platform calls when the process has finished launching, when
// the app goes to the background and when it comes back. It credits lives earned while the app was
// closed, configures resources, sounds and the user record, runs the first screen, and keeps the
// lives clock and the visible screen right across background periods.
//
// It works on the current engine context, which must hold the core (Stage, Scheduler, Clock...),
// Preferences, Files, and, when present, Audio and the HostBridge transport.

#include <functional>
#include <string>

namespace engine {
class Scene;
}

/// Display attributes, set before the display exists.
struct DisplayAttributes {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

class AppDelegate {
public:
    /// Builds a screen's scene (autoreleased), or returns nullptr when it cannot.
    using SceneMaker = std::function<engine::Scene*()>;

    /// The screens the application object starts or rebuilds. `first` is the loading screen in a
    /// normal start (the harness passes the screen its --scene names); `welcome` and `raceLobby`
    /// are rebuilt on return from the background while they were showing.
    struct Screens {
        SceneMaker first;
        SceneMaker welcome;
        SceneMaker raceLobby;
    };

    static constexpr const char* kWindowTitle = "My Game";

    explicit AppDelegate(Screens screens);

    static DisplayAttributes initGLContextAttrs() { return {}; }

    /// Start-up; returns true (success) to the platform.
    bool applicationDidFinishLaunching();
    /// The app leaves the screen: saves the lives clock, asks for the lives notification, stops
    /// the frame loop and the music.
    void applicationDidEnterBackground();
    /// The app is back: credits lives, restarts the frame loop, rebuilds the welcome screen or race
    /// lobby when one was showing, resumes the music, and then announces the return
    /// (engine::Foreground), so a run in play pauses.
    void applicationWillEnterForeground();

    Screens& screens() { return screens_; }

private:
    void runOrReplace(const SceneMaker& maker, const char* what);

    Screens screens_;
};
