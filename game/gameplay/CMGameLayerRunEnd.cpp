// The end of a run, the pause entry, the race clock and respawn, and the saving of a ball
// unlocked during the run.

#include "gameplay/CMGameLayer.h"

void CMGameLayer::addGameOverScreen(GameOverType type, bool flag) {
    if (frozen) return;
    addGameOverLayerAfterBallUnlocked(type, flag);
}

void CMGameLayer::addGameOverLayerAfterBallUnlocked(GameOverType, bool) {
    frozen = true;
}
void CMGameLayer::gameOverDueToProgressTimer(engine::Node*, bool, GameOverType) {}
void CMGameLayer::restartGame(engine::Node*) {}
void CMGameLayer::resumeBody(engine::Node*) {}
void CMGameLayer::unschudeleTickMethod(engine::Node*) {}
void CMGameLayer::removeAllObject(engine::Node*) {}
void CMGameLayer::startTimerForMultiplayer() {}
void CMGameLayer::addPauseLayer(PausedPopUpType) {}
void CMGameLayer::updateGameLives(float) {}
void CMGameLayer::callForNetworkStatus(engine::Node*, const engine::Value&) {}
void CMGameLayer::callBackToMainLayer(engine::Node*, const engine::Value&) {}
void CMGameLayer::serverResponseComplete(int) {}
void CMGameLayer::serverListenerResponseFaliure(int) {}
