#include "gameplay/CMBackground.h"

#include <cstdio>

#include "shell/CMUtility.h"

CMBackground* CMBackground::create(CMGameLayer* gameLayer) {
    auto* layer = new CMBackground();
    return engine::finishCreate(layer, layer->initWithGameLayer(gameLayer));
}

bool CMBackground::initWithGameLayer(CMGameLayer* gameLayer) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    return true;
}

void CMBackground::onExit() {
    CMLayer::onExit();
    removeAllChildren();
}

int CMBackground::pictureNumber(int level) {
    return CMUtility::gameType == 1 ? CMUtility::raceType : level;
}

std::string CMBackground::groundPicture(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "gameBackground_%d.jpeg", number);
    return name;
}

std::string CMBackground::skyPicture(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "sky_%d.jpeg", number);
    return name;
}

std::string CMBackground::spikesPicture(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d.png", "spikes_", CMUtility::getSpikesNumber(number));
    return name;
}

void CMBackground::addSpikesOnbackground(int) {}
void CMBackground::moveBackground() {}
void CMBackground::addCheckeredLine() {}
void CMBackground::moveCheckeredLine() {}
void CMBackground::unscheduleAllCallBacks() {
    unscheduleAllCallbacks();
}
engine::Sprite* CMBackground::makeTile(const std::string&, engine::Vec2, int) {
    return nullptr;
}
void CMBackground::moveColumn(bool) {}
