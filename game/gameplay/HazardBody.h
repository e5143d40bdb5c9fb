#pragma once
// The body of a hazard or pack from a small definition: where, how it moves at birth, its one
// fixture and its shape. Sizes arrive in points (from the sprite's picture) and become metres
// here, at 32 points a metre.

#include <box2d/b2_body.h>

#include <cstdint>

#include "engine/core/types.hpp"

class CMGameLayer;
class CMUserData;

struct HazardBodyDef {
    enum class Shape { Circle, Box };

    engine::Vec2 position{};  ///< world points
    float gravityScale = 1;
    b2Vec2 velocity{0, 0};  ///< m/s; a body with a speed is woken
    float restitution = 0;
    float density = 0;
    float friction = 0;
    bool sensor = false;
    uint16_t categoryBits = 1;
    int16_t groupIndex = 0;
    Shape shape = Shape::Box;
    float radius = 0;         ///< points, circles
    engine::Size halfSize{};  ///< points, boxes
};

/// A dynamic body in the layer's world carrying `userData`; nullptr when the layer has no world.
b2Body* createHazardBody(const HazardBodyDef& def, CMUserData* userData, CMGameLayer* layer);
