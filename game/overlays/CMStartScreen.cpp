#include "overlays/CMStartScreen.h"

CMStartScreen* CMStartScreen::initWithGameLayer(CMGameLayer* gameLayer) {
    auto* layer = new CMStartScreen();
    if (!layer->initLayer(gameLayer)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CMStartScreen::initLayer(CMGameLayer* gameLayer) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    return true;
}

void CMStartScreen::menuCallBack(engine::Ref*) {}
void CMStartScreen::timerOfThreeSeconds(float) {}
void CMStartScreen::startGame() {}
