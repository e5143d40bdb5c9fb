#pragma once
// CMAntagonistRockets: a rocket flying left in a straight line (gravity scale 0) at a speed that
// grows with the ball being played, until it meets the ball (it explodes; the plain ball dies when
// the explosion ends) or leaves the view.

#include <string>

#include "gameplay/CMAntagonistBaseClass.h"

class b2Body;

class CMAntagonistRockets : public CMAntagonistBaseClass {
public:
    static constexpr const char* kFirstFrame = "Rocket0.png";

    static CMAntagonistRockets* create(engine::Vec2 position, CMGameLayer* layer);
    ~CMAntagonistRockets() override;
    std::string typeName() const override { return "CMAntagonistRockets"; }

    /// The sprite, its animation and the body: dynamic at (x, y), a sensor box of 0.4·W × 0.45·H.
    bool initWithGameLayer(engine::Vec2 position, CMGameLayer* layer);
    /// Sets the flight velocity once: (−0.005·w·getLevelBallSpeed(ball index), 0) m/s.
    void addVelocity(b2Body* body);

    b2Body* getBody() const { return body_; }

private:
    CMAntagonistRockets() = default;
    b2Body* body_ = nullptr;
};
