#include "overlays/CMPauseLayer.h"

CMPauseLayer* CMPauseLayer::initWithGameLayer(CMGameLayer* gameLayer, PausedPopUpType type) {
    auto* layer = new CMPauseLayer();
    if (!layer->initLayer(gameLayer, type)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CMPauseLayer::initLayer(CMGameLayer* gameLayer, PausedPopUpType type) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    type_ = type;
    return true;
}

void CMPauseLayer::onExit() {
    CMLayer::onExit();
}
void CMPauseLayer::addPauseLayerComponents() {}
void CMPauseLayer::menuCallBack(engine::Ref*) {}
void CMPauseLayer::timerOfThreeSeconds(float) {}
void CMPauseLayer::removePauseLayer() {}
void CMPauseLayer::showNextBallUnlockedPopUp() {}
void CMPauseLayer::addParticleEffect() {}
void CMPauseLayer::serverResponseComplete(int) {}
void CMPauseLayer::serverListenerResponseFaliure(int) {}
void CMPauseLayer::continueRun() {}
void CMPauseLayer::quitRun() {}
void CMPauseLayer::askToQuitRace() {}
void CMPauseLayer::confirmRaceQuit() {}
void CMPauseLayer::leaveRunForMenus() {}
