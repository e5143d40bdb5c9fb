#include "gameplay/CMCameraLayer.h"

#include <box2d/box2d.h>

#include "gameplay/CMAntagonistSpikes.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMUserData.h"

CMCameraLayer::~CMCameraLayer() = default;

CMCameraLayer* CMCameraLayer::create(CMGameLayer* gameLayer) {
    auto* layer = new CMCameraLayer();
    return engine::finishCreate(layer, layer->initWithGameLayer(gameLayer));
}

bool CMCameraLayer::initWithGameLayer(CMGameLayer* gameLayer) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    return true;
}

void CMCameraLayer::onEnter() {
    CMLayer::onEnter();
    world_ = std::make_unique<b2World>(b2Vec2(0.0f, kGravityY));
}

void CMCameraLayer::onExit() {
    CMLayer::onExit();
    removeAllChildren();
    spikes_ = nullptr;
    world_.reset();
}

void CMCameraLayer::scheduleTick() {
    schedule([this](float dt) { tick(dt); }, "tick");
}

void CMCameraLayer::unscheduleAllCallBacks() {
    unscheduleAllCallbacks();
}
bool CMCameraLayer::isTickScheduled() const {
    return isScheduled("tick");
}

void CMCameraLayer::tick(float dt) {
    if (world_) world_->Step(dt, kVelocityIterations, kPositionIterations);
}

void CMCameraLayer::moveCamera() {}
bool CMCameraLayer::isAntagonistUserDataOutOfScreen(CMUserData*) {
    return false;
}
void CMCameraLayer::addSpikesBodyInCameraLayer() {}
void CMCameraLayer::applyTransformToSpikesBody(float) {}
void CMCameraLayer::rotateElectricEffect() {}
void CMCameraLayer::walkBodies() {}
void CMCameraLayer::followBody(b2Body*, CMUserData*) {}
void CMCameraLayer::removeMarkedBody(b2Body*, CMUserData*) {}
void CMCameraLayer::updateLiveBody(b2Body*, CMUserData*) {}
void CMCameraLayer::ballFrame(b2Body*, CMUserData*) {}
void CMCameraLayer::plainBallFrame(b2Body*) {}
void CMCameraLayer::shieldedBallFrame(b2Body*) {}
void CMCameraLayer::drainHealth() {}
void CMCameraLayer::raceFinishLine() {}
void CMCameraLayer::moveBallEffects() {}
