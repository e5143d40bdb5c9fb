#pragma once
// CMAntagonistWind: a gust that sweeps from the right edge of the view to beyond its left edge in
// five seconds along one of three cubic Bézier paths drawn at birth, with a particle effect. Its
// body follows the sprite. It catches the plain ball, spins it up through itself and throws it
// (never a death); the shielded ball blows it away.

#include <string>

#include "gameplay/CMAntagonistBaseClass.h"

class b2Body;

namespace engine {
class FiniteTimeAction;
}

class CMAntagonistWind : public CMAntagonistBaseClass {
public:
    static constexpr const char* kFirstFrame = "wind_0.png";
    static constexpr float kFlightSeconds = 5.0f;
    static constexpr int kEffectZ = 2;

    static CMAntagonistWind* create(engine::Vec2 position, CMGameLayer* layer);
    ~CMAntagonistWind() override;
    std::string typeName() const override { return "CMAntagonistWind"; }

    /// The sprite, its animation and effect, the flight, and the body: dynamic at (x, y), a box of
    /// W/2 × H/2 that is not a sensor.
    bool initWithGameLayer(engine::Vec2 position, CMGameLayer* layer);
    /// The 5-second flight of path `type` (1, 2 or 3), measured from the ball where it is now.
    engine::FiniteTimeAction* getBezierPath(int type);

    /// The path type drawn at birth.
    int getPathType() const { return pathType_; }
    b2Body* getBody() const { return body_; }

private:
    CMAntagonistWind() = default;
    b2Body* body_ = nullptr;
    int pathType_ = 1;
};
