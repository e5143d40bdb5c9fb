#include "overlays/CMGameOverLayer.h"

CMGameOverLayer* CMGameOverLayer::initWithGameLayer(CMGameLayer* gameLayer, GameOverType type, bool) {
    auto* layer = new CMGameOverLayer();
    if (!layer->initLayer(gameLayer, type)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CMGameOverLayer::initLayer(CMGameLayer* gameLayer, GameOverType type) {
    if (!CMLayer::init()) return false;
    gameLayer_ = gameLayer;
    type_ = type;
    return true;
}

void CMGameOverLayer::onEnter() {
    CMLayer::onEnter();
}
void CMGameOverLayer::onExit() {
    CMLayer::onExit();
}
void CMGameOverLayer::sendChallenegToOpponent() {}
void CMGameOverLayer::callForNetworkStatus(engine::Node*, const engine::Value&) {}
void CMGameOverLayer::callBackToMainLayer(engine::Node*, const engine::Value&) {}
void CMGameOverLayer::serverResponseComplete(int) {}
void CMGameOverLayer::serverListenerResponseFaliure(int) {}
void CMGameOverLayer::addGameOverComponents() {}
void CMGameOverLayer::addMenuItems() {}
void CMGameOverLayer::addPicsNDetails(engine::Node*, int, const std::string&) {}
void CMGameOverLayer::addParticleEffect(float) {}
void CMGameOverLayer::showAdvertisement(int) {}
void CMGameOverLayer::menuCallback(engine::Ref*) {}
void CMGameOverLayer::AdNetworkCalled(engine::Node*, const engine::Value&) {}
void CMGameOverLayer::storeBestScore(bool) {}
void CMGameOverLayer::sendRaceResult() {}
void CMGameOverLayer::showResults() {}
void CMGameOverLayer::showSinglePlayResult() {}
void CMGameOverLayer::showFinishedRace() {}
void CMGameOverLayer::showChallengeSent() {}
std::string CMGameOverLayer::noConnectionMessage() const {
    return {};
}
