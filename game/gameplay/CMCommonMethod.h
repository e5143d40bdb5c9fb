#pragma once
// CMCommonMethod: the two body-making functions every body of the run goes through.
//
// Positions arrive in world points and leave in metres (32 points a metre): this is the one place
// where a body's position crosses between the two.

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

class CMGameLayer;
class CMUserData;

class CMCommonMethod {
public:
    /// Filter of a fresh fixture definition; callers overwrite the category afterwards. No category
    /// is ever masked out, so every fixture collides with every other.
    static constexpr uint16 kDefaultCategoryBits = 0x0001;
    static constexpr uint16 kCollideWithAll = 0xFFFF;

    /// A body of `type` at (x, y) world points in the world of the layer's camera layer: angle 0,
    /// awake, active, sleeping allowed, not a bullet, free to rotate, gravity scale 1, carrying
    /// `userData`. nullptr when the layer has no world.
    static b2Body* createBody(b2BodyType type, float x, float y, CMUserData* userData, CMGameLayer* layer);

    /// A fixture definition of `shape` with those values, category 1, mask 0xFFFF, group 0.
    static b2FixtureDef createFixtureDefinition(b2Shape* shape, float restitution, float density,
                                                float friction, bool isSensor);
};
