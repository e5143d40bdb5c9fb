#pragma once
// CMAntagonistSpikes: the static strip along the bottom of the world that kills the plain ball.
// Its picture is drawn by the background; this object is the body only (an empty user-data sprite
// of kind 1002), moved sideways with the background scroll so it always lies under the ball.

#include <string>

#include "gameplay/CMAntagonistBaseClass.h"

class b2Body;

class CMAntagonistSpikes : public CMAntagonistBaseClass {
public:
    /// An autoreleased spikes object measured on the picture `picture` at x = position.x.
    static CMAntagonistSpikes* create(const std::string& picture, engine::Vec2 position, CMGameLayer* layer);
    ~CMAntagonistSpikes() override;
    std::string typeName() const override { return "CMAntagonistSpikes"; }

    /// The body: static at (x, H/2) with a box of half-extents W and 0.1·H of the picture.
    bool initWithGameLayer(const std::string& picture, engine::Vec2 position, CMGameLayer* layer);

    b2Body* getBody() const { return body_; }

private:
    CMAntagonistSpikes() = default;
    b2Body* body_ = nullptr;  // in the camera layer's world; destroyed with it
};
