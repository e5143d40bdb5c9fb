#pragma once
// BallForecast: where the ball will go over the next second or so, as a player reckons it from what
// the screen shows — the ball's place and speed, the ramp drawn, the hazards and packs and how they
// move. It is plain arithmetic on those values: the ball flies under gravity, lands on a ramp it
// falls onto, rolls along it and leaves it at its end; a thing it passes close to is met. The
// autoplayer asks it what each stroke it might draw would lead to and draws the best.

#include <vector>

#include "engine/core/types.hpp"

namespace harness {

/// Something on the field the ball may meet: where it is and how it moves, per frame.
struct FieldThing {
    engine::Vec2 at;
    engine::Vec2 step;  // world points per frame
    float fall = 0;     // points per frame², downwards (a falling asteroid)
    float radius = 0;   // how near its centre something may come before it touches
    int kind = 0;

    engine::Vec2 atFrame(int frame) const {
        const auto t = static_cast<float>(frame);
        return {at.x + step.x * t, at.y + step.y * t - 0.5f * fall * t * t};
    }
};

/// A ramp: its points left to right, and from which frame each piece (points k to k + 1) is solid.
/// A ramp being drawn grows a piece a frame; a ramp already there is solid at once.
struct ForecastRamp {
    std::vector<engine::Vec2> points;
    std::vector<int> solidFrom;  // one per piece; empty means every piece is solid from frame 0
    float push = 0;              // the push to the right a landing gives, points per frame

    bool solidAt(std::size_t piece, int frame) const {
        return solidFrom.empty() || (piece < solidFrom.size() && solidFrom[piece] <= frame);
    }
};

struct ForecastBall {
    engine::Vec2 at;
    engine::Vec2 step;  // points per frame
    float radius = 0;
    float gravity = 0;   // points per frame²
    float maxSpeed = 0;  // the speed cap per axis (falling may be twice as fast); 0 for none
    float floor = 0;     // the ball's centre below this line is on the spikes
};

/// What the forecast saw happen; frames are counted from now (1 = the next frame), -1 for never.
struct Forecast {
    int hitFrame = -1;  // the first hazard met
    int hitKind = 0;
    int spikesFrame = -1;
    int packFrame = -1;  // the first pack met
    int packKind = -1;
    int rampLostFrame = -1;          // a hazard or pack touched the ramp, which then goes
    float lowest = 0;                // the ball's lowest centre over the frames followed
    engine::Vec2 end;                // where the ball is at the last frame followed (or when it met a hazard)
    std::vector<engine::Vec2> path;  // the ball's centre, frame by frame
};

/// Follows the ball for `frames` frames over `ramp` among `hazards` and `packs`.
Forecast forecastBall(const ForecastBall& ball, const ForecastRamp& ramp,
                      const std::vector<FieldThing>& hazards, const std::vector<FieldThing>& packs,
                      int frames);

}  // namespace harness
