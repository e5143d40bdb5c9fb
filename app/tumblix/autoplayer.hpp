#pragma once
// Autoplayer: a player that plays by itself (--autoplay).
//
// It plays the way a person does: it looks at the screen and touches it. Each frame, before the
// stage runs, it reads what is on show — the ball, the hazards and the packs of the play field
// (their pictures and where they are on screen), the start screen, the buttons of the overlays by
// their captions — and answers with touches (began, moved, ended at screen points) through the
// touch dispatcher, the same way the window's mouse does. It never reads the physics world or the
// game's state.
//
// Its plan: tap the start screen; watch the ball fall; when the ball's path would drop it low,
// draw a curved ramp, left to right, under where the ball will be, that catches it and throws it
// on to the right; keep strokes short (ink is health) and out of the way of hazards; tap
// "Play Again" (and the other buttons that end a run) and play the next run.
//
// Its own choices (small variations of each stroke) come from a generator seeded with the run's
// seed, so an autoplayed run replays byte for byte.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "engine/graphics/camera.hpp"

namespace engine {
class Node;
class Scene;
class TouchDispatcher;
}  // namespace engine

namespace harness {

class Autoplayer {
public:
    explicit Autoplayer(std::uint64_t seed);

    /// Looks at the scene on show and touches the screen for this frame.
    void beforeFrame(engine::Scene* scene, engine::TouchDispatcher& touches);

    int strokesDrawn() const { return strokes_; }
    int taps() const { return taps_; }

private:
    /// What the player sees of the play field this frame, in world points.
    struct View {
        engine::Vec2 cameraOrigin;  // world point at the screen's bottom-left
        engine::Vec2 ball;
        bool ballSeen = false;
        std::vector<engine::Vec2> hazards;
        std::vector<engine::Size> hazardSizes;
        std::vector<int> hazardKinds;
        std::vector<engine::Vec2> packs;
        float ballRadius = 0;
    };

    /// A touch being played out over frames, in world points (converted at each frame).
    struct Stroke {
        std::vector<engine::Vec2> points;
        std::size_t next = 0;
        bool screenPoints = false;  // taps on buttons are placed on screen, not in the world
    };

    bool pressButton(engine::Scene* scene, engine::TouchDispatcher& touches);
    bool seeField(engine::Scene* scene, View* view);
    void playField(const View& view, engine::TouchDispatcher& touches);
    std::optional<Stroke> planRamp(const View& view);
    void continueStroke(const View* view, engine::TouchDispatcher& touches);
    void tap(engine::Vec2 screenPoint);
    /// How far each hazard of the view moved since the last frame (matched by nearness).
    std::vector<engine::Vec2> hazardVelocities(const View& view);
    /// A jump over the first hazard the ball would meet in the next second, if any.
    std::optional<Stroke> planDodge(const View& view, const std::vector<engine::Vec2>& steps);
    /// A short ramp under the ball that throws it at a pack ahead it would pass beneath.
    std::optional<Stroke> planReach(const View& view);
    /// The height of the last ramp drawn at x, or -1 outside it.
    float rampHeightAt(float x) const;

    std::mt19937 random_;
    std::optional<Stroke> stroke_;
    std::uint64_t frame_ = 0;
    std::uint64_t lastStrokeFrame_ = 0;
    std::uint64_t lastButtonFrame_ = 0;
    std::uint64_t lastVideoFrame_ = 0;
    std::uint64_t fieldSince_ = 0;           // frame the current run's field was first seen
    engine::RefPtr<engine::Camera> camera_;  // the world camera of the run on show
    bool sameRun_ = false;
    engine::Vec2 lastBall_;
    bool lastBallSeen_ = false;
    engine::Vec2 ballVelocity_;  // world points per frame
    std::vector<engine::Vec2> lastHazards_;
    std::vector<engine::Vec2> lastRamp_;  // world points of the last stroke drawn
    int stillFrames_ = 0;
    int strokes_ = 0;
    int taps_ = 0;
    static constexpr int kTouchId = 7;
};

}  // namespace harness
