#include "gameplay/CMBallClass.h"

int CMBallClass::ballCounter = 1;

CMBallClass::~CMBallClass() = default;

CMBallClass* CMBallClass::create(CMGameLayer* layer, const std::string& name, engine::Vec2 position, int tag,
                                 int gravityScale) {
    auto* ball = new CMBallClass();
    return engine::finishCreate(
        ball, ball->init() && ball->initBallWithGameLayer(layer, name, position, tag, gravityScale));
}

bool CMBallClass::initBallWithGameLayer(CMGameLayer* layer, const std::string&, engine::Vec2, int, int) {
    gameLayer_ = layer;
    return true;
}

void CMBallClass::createBallBody(engine::Vec2, int) {}
void CMBallClass::resetBallSpeed(float, float) {}
void CMBallClass::dumpBallVelocity(b2Body*, float) {}
bool CMBallClass::getBallStuckInRampOrNot() {
    return false;
}
void CMBallClass::ballCollisionWithBomb() {}
void CMBallClass::ballCollisionWithWind(int, CMAntagonistBaseClass*) {}
void CMBallClass::resetState(engine::Sprite*) {}
void CMBallClass::randomVelocity(int) {}
void CMBallClass::resetWindVariable(CMAntagonistBaseClass*, engine::Sprite*) {}
void CMBallClass::ballCollisionWithBoomerang() {}
void CMBallClass::removeOldBall(engine::Node*, CMUserData*) {}
void CMBallClass::performRepelAction(b2Body*, b2Body*) {}
void CMBallClass::addGameOverScreen() {}
void CMBallClass::setEffectsVisible(bool) {}
