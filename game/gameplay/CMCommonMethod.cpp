/*
 * Fills in Box2D definitions from plain numbers: one function creates a body at once in the world
 * behind a layer, the other only returns a fixture definition and attaches nothing.
 */
#include "gameplay/CMCommonMethod.h"

#include <box2d/b2_world.h>

#include <cstdint>

#include "gameplay/CMCameraLayer.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMUserData.h"

b2Body* CMCommonMethod::createBody(b2BodyType type, float x, float y, CMUserData* userData,
                                   CMGameLayer* layer) {
    if (layer == nullptr || layer->cameraLayer() == nullptr) return nullptr;
    b2World* world = layer->cameraLayer()->getWorld();
    if (world == nullptr) return nullptr;

    b2BodyDef def;
    def.type = type;
    // Box2D positions are in metres: at 32 points a metre, x = 320 gives 10.
    def.position.Set(x / CMCameraLayer::kPointsPerMetre, y / CMCameraLayer::kPointsPerMetre);
    def.angle = 0;
    def.allowSleep = true;
    def.awake = true;
    def.enabled = true;
    def.bullet = false;
    def.fixedRotation = false;
    def.gravityScale = 1;
    // Box2D stores just the address and never frees it, so the user data must stay alive while it
    // is read through the body.
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(userData);
    return world->CreateBody(&def);
}

b2FixtureDef CMCommonMethod::createFixtureDefinition(b2Shape* shape, float restitution, float density,
                                                     float friction, bool isSensor) {
    b2FixtureDef def;
    // Only the pointer is kept; the shape must live until the fixture is created, when Box2D
    // clones it.
    def.shape = shape;
    def.restitution = restitution;
    def.density = density;
    def.friction = friction;
    def.isSensor = isSensor;
    def.filter.categoryBits = kDefaultCategoryBits;
    def.filter.maskBits = kCollideWithAll;
    def.filter.groupIndex = 0;
    return def;
}
