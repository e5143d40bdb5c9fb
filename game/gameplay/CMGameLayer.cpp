#include "gameplay/CMGameLayer.h"

#include "engine/core/scene.hpp"
#include "engine/core/touch.hpp"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMCameraLayer.h"
#include "shell/CMUtility.h"

float CMGameLayer::previousX = 0;

engine::Scene* CMGameLayer::createScene(int ballIndex) {
    auto* scene = engine::Scene::create();
    if (auto* layer = CMGameLayer::create(ballIndex)) scene->addChild(layer);
    return scene;
}

CMGameLayer* CMGameLayer::create(int ballIndex) {
    auto* layer = new CMGameLayer();
    return engine::finishCreate(layer, layer->initWithBallIndex(ballIndex));
}

CMGameLayer::~CMGameLayer() = default;

bool CMGameLayer::initWithBallIndex(int index) {
    if (!CMLayer::init()) return false;
    ballIndex = index;
    CMUtility::ballSelectForGamePlay = index;
    cameraLayer = CMCameraLayer::create(this);
    addChild(cameraLayer, kCameraLayerZ, kCameraLayerTag);
    return true;
}

void CMGameLayer::onEnter() {
    CMLayer::onEnter();
}
void CMGameLayer::onExit() {
    CMLayer::onExit();
}

bool CMGameLayer::onTouchBegan(engine::Touch*, engine::TouchEvent*) {
    return false;
}
void CMGameLayer::onTouchMoved(engine::Touch*, engine::TouchEvent*) {}
void CMGameLayer::onTouchEnded(engine::Touch*, engine::TouchEvent*) {}
void CMGameLayer::setWaitingTimeForTouchMove(float) {}
void CMGameLayer::initilatizeGameComponents() {
    cameraLayer->scheduleTick();
}
void CMGameLayer::createRampsAndDeflectors(float, bool) {}
void CMGameLayer::autoCorrectFeatureImplementation(PointArray*, int) {}
void CMGameLayer::drawInitialRampBody(engine::Vec2, engine::Vec2, engine::Vec2, engine::Vec2, int) {}
void CMGameLayer::addBallInGameLayer(engine::Vec2, int) {}
void CMGameLayer::addCreatedBodiesInDeletionArray() {}
void CMGameLayer::calculateDistance(PointArray*) {}
void CMGameLayer::calculateDistanceTravelledByBall(b2Body*) {}
void CMGameLayer::changeNewBackground() {}
void CMGameLayer::changeTexture(int) {}
void CMGameLayer::uploadNextTexture(int) {}
void CMGameLayer::removePreviousTexture(int) {}
void CMGameLayer::fadeImage(int) {}
void CMGameLayer::preloadGameSounds() {}
void CMGameLayer::unloadGameSounds() {}
void CMGameLayer::loadGamePlaySpritesheets() {}
void CMGameLayer::unloadGamePlaySpritesheets() {}
void CMGameLayer::setCharboostVariable(const std::string&) {}

PointArray* CMGameLayer::keepPointArray(PointArray* array) {
    if (array != nullptr) keptPointArrays_.emplace_back(array);
    return array;
}

void CMGameLayer::addTouchListener() {}
void CMGameLayer::addStartOrLivesBox() {}
void CMGameLayer::addBallEffects() {}
void CMGameLayer::finishStroke(engine::Vec2) {}
void CMGameLayer::stopIdleTimer() {}
void CMGameLayer::recordRamp(const char*, int, bool) {}
