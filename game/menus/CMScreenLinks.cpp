/*
 * Builds the scenes and the profile card that other screens ask for, and swaps scenes on the
 * stage, holding no state of its own.
 */
#include "menus/CMScreenLinks.h"

#include "base/Destinations.h"

#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "gameplay/CMGameLayer.h"
#include "menus/CMLevelSelectionScreen.h"
#include "menus/CMWelcomeScreen.h"
#include "races/CMProfilePicLayer.h"
#include "races/CMRaceScreen.h"
#include "races/CMScore.h"

namespace CMScreenLinks {

engine::Scene* gameScene(int ball) {
    return CMGameLayer::createScene(ball);
}

engine::Scene* raceLobbyScene() {
    return CMRaceScreen::createScene();
}

engine::Scene* scoresScene() {
    return CMScore::createScene();
}

engine::Node* profileCard(CMProfileData* profile) {
    CMProfilePicLayer* card = CMProfilePicLayer::create();
    if (card != nullptr) card->initWithProfileLayer(profile);
    return card;
}

void connectScreens() {
    // Functions are handed over, not scenes, so no scene is built by registering them.
    destinations::setWelcome(CMWelcomeScreen::createScene);
    destinations::setRaceLobby(raceLobbyScene);
    destinations::setBallSelection(CMLevelSelectionScreen::createScene);
    destinations::setRun(gameScene);
}

bool replaceWith(engine::Scene* scene) {
    if (scene == nullptr) return false;
    auto& stage = engine::Services::current().get<engine::Stage>();
    // With no running scene there is nothing to replace, so the first scene has to be started
    // instead.
    if (stage.getRunningScene() == nullptr) {
        stage.runWithScene(scene);
    } else {
        stage.replaceScene(scene);
    }
    return true;
}

}  // namespace CMScreenLinks
