#pragma once
// Stage: runs the scene on show and the frame loop.
//
// One frame (runFrame) is one fixed step of 1/60 s:
//   1. drain the context's MainQueue (worker results, host calls),
//   2. tick the scheduler (and through it the action manager) by 1/60 s × its time scale,
//      unless the stage is paused,
//   3. apply a pending scene replacement (the old scene leaves the stage and is cleaned up, the
//      new one enters),
//   4. draw the running scene through the draw hook,
//   5. drain the autorelease pool,
//   6. advance the clock by exactly 1/60 s and call the frame-end listeners.
// While the loop is stopped (app in the background) a frame only does steps 5 and 6: nothing
// ticks, nothing is drawn, queued work waits, but frame numbers and the clock go on.
//
// Coordinates: the design resolution is stretched over the whole frame (x and y scale may differ);
// the visible size is the design resolution and the visible origin is (0,0).

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"

namespace engine {

class Scene;
class Services;

class Stage {
public:
    /// Fixed frame step in seconds.
    static constexpr float kFrameInterval = 1.0f / kFramesPerSecond;
    /// The frame and design size until someone sets them, in points.
    static constexpr Size kDefaultFrameSize{960.0f, 640.0f};

    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    /// The stage of Services::current().
    static Stage& current();

    /// Shows the first scene now (it enters the stage at once). With a scene already running it
    /// behaves as replaceScene.
    void runWithScene(Scene* scene);
    /// Replaces the running scene at the end of the current (or next) frame's tick, before
    /// drawing. A later call in the same frame wins; the scene it displaces never enters the
    /// stage. Without a running scene this is runWithScene. A scene that enters or leaves during
    /// the replacement and asks for another one gets it at the next frame.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return running_.get(); }
    /// The scene waiting to replace the running one, if any.
    Scene* getPendingScene() const { return pending_.get(); }
    /// Takes the running scene off the stage (onExit + cleanup) and drops any pending one.
    void end();

    /// The window or headless surface size in pixels.
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frameSize_; }
    /// Design resolution in points, stretched over the frame. Defaults to the frame size.
    void setDesignResolution(float width, float height);
    Size getVisibleSize() const { return designSize_; }
    Vec2 getVisibleOrigin() const { return {0.0f, 0.0f}; }
    /// Pixels per point on each axis.
    float getScaleX() const;
    float getScaleY() const;
    /// A frame pixel position (origin top-left, y down) to design points (origin bottom-left, y up).
    Vec2 convertScreenToWorld(const Vec2& screenPixels) const;
    Vec2 convertWorldToScreen(const Vec2& worldPoint) const;

    /// Freezes timers and actions; drawing and queued work continue.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    /// Stops / restarts the whole frame loop (see the frame description above).
    void stopLoop();
    void startLoop();
    bool isLoopRunning() const { return loopRunning_; }

    /// Runs one frame.
    void runFrame();
    /// Frames run so far; during a frame, that frame's number (the first frame is 1).
    std::uint64_t getFrameCount() const { return frameCount_; }
    /// Whether runFrame is executing (input that arrives in a frame belongs to it; between frames,
    /// to the next).
    bool isInFrame() const { return inFrame_; }

    /// The renderer draws the running scene here, once per frame.
    void setDrawHook(std::function<void(Scene&)> hook) { drawHook_ = std::move(hook); }
    /// Called after every frame with its number. Returns an id for removeFrameEndListener.
    int onFrameEnd(std::function<void(std::uint64_t frame)> listener);
    void removeFrameEndListener(int id);

private:
    void applyPendingScene();
    void finishFrame(Services* services);
    Services* context() const;

    Services* services_ = nullptr;  // the context this stage was made in
    RefPtr<Scene> running_;
    RefPtr<Scene> pending_;
    Size frameSize_ = kDefaultFrameSize;
    Size designSize_ = kDefaultFrameSize;
    bool designSet_ = false;
    bool paused_ = false;
    bool loopRunning_ = true;
    bool inFrame_ = false;
    std::uint64_t frameCount_ = 0;
    std::function<void(Scene&)> drawHook_;
    std::vector<std::pair<int, std::function<void(std::uint64_t)>>> frameEndListeners_;
    int nextListenerId_ = 1;
};

}  // namespace engine
