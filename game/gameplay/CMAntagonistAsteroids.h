#pragma once
// CMAntagonistAsteroids: one asteroid of a falling group of three. It falls under gravity while
// moving left, a sensor in collision group −1, so the three never collide with each other. The
// ball makes it explode (the plain ball bounces back, and dies when the explosion ends); the
// spikes or leaving the view remove it.

#include <cstdint>
#include <string>

#include "gameplay/CMAntagonistBaseClass.h"

class b2Body;

class CMAntagonistAsteroids : public CMAntagonistBaseClass {
public:
    static constexpr const char* kMeasuredFrame = "asteroid_1_1.png";
    static constexpr int16_t kGroupIndex = -1;

    /// An asteroid whose frames are `prefix` 0 to 4 (prefix "asteroid_1_" or "asteroid_2_").
    static CMAntagonistAsteroids* create(const std::string& prefix, engine::Vec2 position,
                                         CMGameLayer* layer);
    ~CMAntagonistAsteroids() override;
    std::string typeName() const override { return "CMAntagonistAsteroids"; }

    /// The sprite, its animation and the body: dynamic at (x, y − 0.3·H), velocity
    /// (−0.01·w + half the ball's vx, 0) m/s, a sensor circle of W/2.
    bool initWithGameLayer(const std::string& prefix, engine::Vec2 position, CMGameLayer* layer);

    b2Body* getBody() const { return body_; }

private:
    CMAntagonistAsteroids() = default;
    b2Body* body_ = nullptr;
};
