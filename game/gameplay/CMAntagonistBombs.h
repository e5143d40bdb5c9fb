#pragma once
// CMAntagonistBombs: a floating bomb. It hovers (gravity scale 0) and drifts left at 0.1 m/s with
// its six-frame float animation until the ball meets it (it explodes; the plain ball dies when the
// explosion ends) or it falls out of sight behind the ball.

#include <string>

#include "gameplay/CMAntagonistBaseClass.h"

class b2Body;

class CMAntagonistBombs : public CMAntagonistBaseClass {
public:
    static constexpr const char* kFirstFrame = "floatingBomb_0.png";

    /// An autoreleased bomb at `position` (world points); nullptr when its picture is missing.
    static CMAntagonistBombs* create(const std::string& frame, engine::Vec2 position, CMGameLayer* layer);
    ~CMAntagonistBombs() override;
    std::string typeName() const override { return "CMAntagonistBombs"; }

    /// The sprite, its animation and the body: dynamic at (x, y − H/2), a sensor circle of 0.4·W.
    bool initWithGameLayer(const std::string& frame, engine::Vec2 position, CMGameLayer* layer);

    b2Body* getBody() const { return body_; }

private:
    CMAntagonistBombs() = default;
    b2Body* body_ = nullptr;  // in the camera layer's world; destroyed by its tick
};
