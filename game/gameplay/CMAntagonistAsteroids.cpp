/*
 * Builds one asteroid in two stages: the base class makes the tagged sprite in the camera layer,
 * then a circular sensor body is made from that sprite's size and the ball's current speed.
 * Initialisation succeeds only when both exist.
 */
#include "gameplay/CMAntagonistAsteroids.h"

#include <box2d/b2_body.h>

#include "gameplay/CMBallClass.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/HazardBody.h"
#include "shell/CMUtility.h"

CMAntagonistAsteroids::~CMAntagonistAsteroids() = default;

CMAntagonistAsteroids* CMAntagonistAsteroids::create(const std::string& prefix, engine::Vec2 position,
                                                     CMGameLayer* layer) {
    auto* asteroid = new CMAntagonistAsteroids();
    return engine::finishCreate(asteroid, asteroid->initWithGameLayer(prefix, position, layer));
}

bool CMAntagonistAsteroids::initWithGameLayer(const std::string& prefix, engine::Vec2 position,
                                              CMGameLayer* layer) {
    // The qualified name is needed because this class's own initWithGameLayer hides the base's.
    CMUserData* sprite =
        CMAntagonistBaseClass::initWithGameLayer(prefix + "0.png", position, layer, kAntagonistAsteroids);
    if (sprite == nullptr) return false;
    CMUtility::playAnimation(prefix, 4, 0.05f, sprite, true, 0);
    // The size sets the body's radius and offset: a sprite 100 wide and 100 high at y 500 gets a
    // radius of 50 and a centre at y 470.
    const engine::Size size = sprite->getContentSize();
    // Stays 0 without a ball body. The ball's speed is sampled once, at creation: in a view 1000
    // wide with the ball at 6 m/s, the asteroid starts at −10 + 3 = −7 m/s.
    float ballVx = 0;
    if (layer != nullptr && layer->ball() != nullptr && layer->ball()->getBody() != nullptr) {
        ballVx = layer->ball()->getBody()->GetLinearVelocity().x;
    }
    // The group's three share the negative group index: they never touch each other.
    body_ = createHazardBody({.position = {position.x, position.y - 0.3f * size.height},
                              .gravityScale = 1,
                              .velocity = {-0.01f * CMUtility::getVisibleSize().width + ballVx / 2, 0},
                              .restitution = 1,
                              .density = 50,
                              .sensor = true,
                              .categoryBits = 0xFFAA,
                              .groupIndex = kGroupIndex,
                              .shape = HazardBodyDef::Shape::Circle,
                              .radius = size.width / 2},
                             sprite, layer);
    return body_ != nullptr;
}
