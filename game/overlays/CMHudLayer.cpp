#include "overlays/CMHudLayer.h"

#include <cstdio>

CMHudLayer* CMHudLayer::initWithGameLayer(CMGameLayer* gameLayer) {
    auto* layer = new CMHudLayer();
    if (!layer->initLayer(gameLayer)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CMHudLayer::initLayer(CMGameLayer* gameLayer) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    return true;
}

void CMHudLayer::onEnter() {
    CMLayer::onEnter();
}
void CMHudLayer::onExit() {
    CMLayer::onExit();
}
void CMHudLayer::updateScoreLabel(int) {}
void CMHudLayer::updateProgressBar(int) {}
void CMHudLayer::resetProgress() {}
void CMHudLayer::updateLifeLabel(int) {}
void CMHudLayer::addTimeLeftLabel() {}
void CMHudLayer::updateTimerLabel(int, int) {}
void CMHudLayer::getUnlockDistanceForNextBall() {}
int CMHudLayer::getDigitCount() {
    return digitCount_;
}
void CMHudLayer::menuCallBack(engine::Ref*) {}
float CMHudLayer::getPercentage() const {
    return 100.0f;
}
void CMHudLayer::setPercentage(float) {}
void CMHudLayer::updateRaceClock(int) {}

std::string CMHudLayer::formatRaceClock(int seconds) {
    char text[32];
    const int hours = seconds / 3600;
    if (hours == 0) {
        std::snprintf(text, sizeof text, "%.2d : %.2d", (seconds % 3600) / 60, seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%.2d : %.2d : %.2d", hours, (seconds % 3600) / 60, seconds % 60);
    }
    return text;
}

void CMHudLayer::serverResponseComplete(int) {}
void CMHudLayer::serverListenerResponseFaliure(int) {}
