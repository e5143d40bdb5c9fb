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
// Its plan: tap the start screen; follow the ball, the hazards and the packs over the next
// second (the forecast, from where each was seen this frame and the last); when that
// shows the ball meeting a hazard, dropping low, or passing a pack by, weigh a spread of strokes —
// ramps, left to right, under where the ball will be, that catch it and throw it lower, level or
// higher — and draw the one whose forecast is best: alive, moving on, high above the spikes,
// taking the pack, spending little ink (ink is health: it glances at the health bar; drawing is
// free while the shield shows, and hazards harmless until it is about to go). Tap "Play Again"
// (and the other buttons that end a run) and play the next run.
//
// Its own choices (small variations of each stroke) come from a generator seeded with the run's
// seed, so an autoplayed run replays byte for byte.

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ball_forecast.hpp"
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
    /// Something of the play field on show: where it is, how big, what it is.
    struct Seen {
        engine::Vec2 at;
        engine::Size size;
        int kind = 0;
        int tag = 0;
    };

    /// What the player sees of the play field this frame, in world points.
    struct View {
        engine::Vec2 cameraOrigin;  // world point at the screen's bottom-left
        engine::Vec2 ball;
        bool ballSeen = false;
        bool shielded = false;  // the shield shows around the ball
        std::vector<Seen> hazards;
        std::vector<Seen> packs;
        float ballRadius = 0;
    };

    /// A touch being played out over frames, in world points (converted at each frame).
    struct Stroke {
        std::vector<engine::Vec2> points;
        std::size_t next = 0;
        bool screenPoints = false;  // taps on buttons are placed on screen, not in the world
    };

    /// A stroke the player might draw now, and how good what the forecast says it leads to is.
    struct Choice {
        std::vector<engine::Vec2> points;
        double value = 0;
    };

    bool pressButton(engine::Scene* scene, engine::TouchDispatcher& touches);
    bool seeField(engine::Scene* scene, View* view);
    void playField(const View& view, engine::TouchDispatcher& touches);
    void continueStroke(const View* view, engine::TouchDispatcher& touches);
    void tap(engine::Vec2 screenPoint);
    void draw(const View& view, const std::vector<engine::Vec2>& points, engine::TouchDispatcher& touches);
    /// The things on show with the motion each made since the last frame (matched by their tag).
    std::vector<FieldThing> track(const std::vector<Seen>& seen, std::map<int, engine::Vec2>& before) const;
    ForecastBall ballNow(const View& view) const;
    /// How good a forecast is: alive, moving on, high enough, taking packs, spending little ink.
    double valueOf(const Forecast& forecast, const View& view, float ink) const;
    /// The best stroke to draw now among a spread of catches and throws.
    Choice bestChoice(const View& view, const std::vector<FieldThing>& hazards,
                      const std::vector<FieldThing>& packs);
    /// Whether a stroke's points stay on screen while they are drawn.
    bool drawable(const View& view, const std::vector<engine::Vec2>& points) const;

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
    engine::Vec2 ballVelocity_;      // world points per frame
    float health_ = 100;             // the health bar's fill, percent
    float topSpeed_ = 0;             // the fastest the ball has gone across in this run
    std::uint64_t shieldSince_ = 0;  // frame the shield was first seen, 0 without one
    std::uint64_t lastChoiceFrame_ = 0;
    std::map<int, engine::Vec2> lastHazards_;  // by tag
    std::map<int, engine::Vec2> lastPacks_;
    std::vector<engine::Vec2> lastRamp_;  // world points of the last stroke drawn
    int stillFrames_ = 0;
    int strokes_ = 0;
    int taps_ = 0;
    static constexpr int kTouchId = 7;
};

}  // namespace harness
