#pragma once
// CMAntagonistBoomerang: a spinning boomerang. It flies 1.5 view widths to the left in 5 s, comes
// back from just beyond the view's left edge and flies 5 widths to the right in 8 s, then goes.
// Its body follows the sprite. It splits the plain ball in two; the shielded ball removes it.

#include <string>

#include "gameplay/CMAntagonistBaseClass.h"

class b2Body;

namespace engine {
class FiniteTimeAction;
}

class CMAntagonistBoomerang : public CMAntagonistBaseClass {
public:
    static constexpr const char* kFirstFrame = "boomerang.png";
    static constexpr float kOutSeconds = 5.0f;
    static constexpr float kBackSeconds = 8.0f;

    static CMAntagonistBoomerang* create(engine::Vec2 position, CMGameLayer* layer, int startFlag);
    ~CMAntagonistBoomerang() override;
    std::string typeName() const override { return "CMAntagonistBoomerang"; }

    /// The sprite, its spin, the flight, and the body: dynamic at (x, y), a box of W/2 × H/2.
    /// The start flag is kept and has no further effect.
    bool initWithGameLayer(engine::Vec2 position, CMGameLayer* layer, int startFlag);
    /// Out: a move by (−1.5w, 0) over 5 s.
    engine::FiniteTimeAction* moveBoomrang();
    /// Back: a move by (5w, 0) over 8 s.
    engine::FiniteTimeAction* moveBoomerangBack();
    /// Puts the sprite just beyond the view's left edge: (ball x − 0.23w − W/2, its own y).
    void resetBoomerangPosition(int unused);

    b2Body* getBody() const { return body_; }
    int getStartFlag() const { return startFlag_; }

private:
    CMAntagonistBoomerang() = default;
    b2Body* body_ = nullptr;
    int startFlag_ = 0;
};
