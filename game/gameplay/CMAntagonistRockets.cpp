/*
 * Builds the rocket's sprite, looping animation and sensor body, then gives the body its one push
 * to the left. With gravity off, that velocity needs no renewal.
 */
#include "gameplay/CMAntagonistRockets.h"

#include <box2d/b2_body.h>

#include "gameplay/CMGameLayer.h"
#include "gameplay/HazardBody.h"
#include "shell/CMUtility.h"

CMAntagonistRockets::~CMAntagonistRockets() = default;

CMAntagonistRockets* CMAntagonistRockets::create(engine::Vec2 position, CMGameLayer* layer) {
    auto* rocket = new CMAntagonistRockets();
    return engine::finishCreate(rocket, rocket->initWithGameLayer(position, layer));
}

bool CMAntagonistRockets::initWithGameLayer(engine::Vec2 position, CMGameLayer* layer) {
    CMUserData* sprite =
        CMAntagonistBaseClass::initWithGameLayer(kFirstFrame, position, layer, kAntagonistRockets);
    if (sprite == nullptr) return false;
    CMUtility::playAnimation("Rocket", 8, 2.0f, sprite, true, 0);
    const engine::Size size = sprite->getContentSize();
    // These are half extents: a 100 × 40 picture gives 40 × 18, a box of 80 × 36 that is a little
    // smaller than the picture.
    body_ = createHazardBody({.position = position,
                              .gravityScale = 0,
                              .sensor = true,
                              .halfSize = {0.4f * size.width, 0.45f * size.height}},
                             sprite, layer);
    if (body_ == nullptr) return false;
    addVelocity(body_);
    return true;
}

// Needs the body to exist, so it runs last. In a view 1000 wide with a ball speed of 2, the rocket
// gets 0.005 · 1000 · 2 = 10 m/s. Without a game layer, ball 1 sets the speed.
void CMAntagonistRockets::addVelocity(b2Body* body) {
    // Rockets fly faster with the faster balls.
    const int ball = gameLayer_ != nullptr ? gameLayer_->runState().ballIndex : 1;
    const float speed = 0.005f * CMUtility::getVisibleSize().width * CMUtility::getLevelBallSpeed(ball);
    body->SetLinearVelocity({-speed, 0});
    body->SetAwake(true);
}
