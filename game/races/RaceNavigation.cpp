/*
 * Switches scenes and moves nodes between parents without freeing them on the way. toWelcome() and
 * toBallSelection() fetch a scene and hand it to show(), which starts the stage if no scene is
 * running yet.
 */
#include "races/RaceNavigation.h"

#include "base/Destinations.h"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "shell/SharedNode.h"

namespace race_navigation {
void show(engine::Scene* scene) {
    if (scene == nullptr) return;
    auto& stage = engine::Services::current().get<engine::Stage>();
    if (stage.getRunningScene() == nullptr) {
        stage.runWithScene(scene);
    } else {
        stage.replaceScene(scene);
    }
}

void toWelcome() {
    engine::Scene* welcome = destinations::welcome();
    if (welcome == nullptr) {
        engine::log(engine::LogLevel::error, "races", "no welcome screen to go back to");
        return;
    }
    show(welcome);
}

void toBallSelection(int mode) {
    engine::Scene* selection = destinations::ballSelection(mode);
    if (selection == nullptr) {
        engine::log(engine::LogLevel::error, "races", "no ball selection screen for mode %d", mode);
        return;
    }
    show(selection);
}

void removeLater(engine::Node* node) {
    if (node == nullptr || node->getParent() == nullptr) return;
    // Paired with the autorelease() below, which gives this reference back later instead of at
    // once.
    node->retain();
    node->removeFromParent();
    node->autorelease();
}

void returnSharedNodeTo(engine::Node* screen) {
    if (screen == nullptr) return;
    SharedNode* node = SharedNode::getInstance();
    if (node->getParent() == screen) return;
    // Leaving the old parent drops its reference; this one bridges the gap until addChild() takes
    // a new one.
    node->retain();
    node->removeFromParentAndCleanup(false);
    screen->addChild(node);
    node->release();
}

}  // namespace race_navigation
