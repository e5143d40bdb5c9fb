/*
 * Switches scenes through two stored factories, and moves nodes between parents without letting
 * their reference count reach zero.
 */
#include "races/RaceNavigation.h"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "shell/SharedNode.h"

namespace race_navigation {
namespace {

// Created on first use, so it can be set during static initialisation in whatever order that runs.
// Until then it is empty, which toWelcome tests.
SceneMaker& welcomeMaker() {
    static SceneMaker maker;
    return maker;
}

ModeSceneMaker& ballSelectionMaker() {
    static ModeSceneMaker maker;
    return maker;
}

}  // namespace

void setWelcome(SceneMaker maker) {
    welcomeMaker() = std::move(maker);
}
void setBallSelection(ModeSceneMaker maker) {
    ballSelectionMaker() = std::move(maker);
}

void show(engine::Scene* scene) {
    if (scene == nullptr) return;
    auto& stage = engine::Services::current().get<engine::Stage>();
    // With no scene running there is nothing to replace, so the first one starts the stage.
    if (stage.getRunningScene() == nullptr) {
        stage.runWithScene(scene);
    } else {
        stage.replaceScene(scene);
    }
}

void toWelcome() {
    if (!welcomeMaker()) {
        engine::log(engine::LogLevel::error, "races", "no welcome screen to go back to");
        return;
    }
    show(welcomeMaker()());
}

void toBallSelection(int mode) {
    if (!ballSelectionMaker()) {
        engine::log(engine::LogLevel::error, "races", "no ball selection screen for mode %d", mode);
        return;
    }
    show(ballSelectionMaker()(mode));
}

void removeLater(engine::Node* node) {
    if (node == nullptr || node->getParent() == nullptr) return;
    // The parent's reference may be the last one. This extra one covers the removal, and
    // autorelease gives it back later.
    node->retain();
    node->removeFromParent();
    node->autorelease();
}

void returnSharedNodeTo(engine::Node* screen) {
    if (screen == nullptr) return;
    SharedNode* node = SharedNode::getInstance();
    if (node->getParent() == screen) return;
    // Held across the move, since between the two parents nothing else need own the node. Passing
    // false keeps its scheduled work.
    node->retain();
    node->removeFromParentAndCleanup(false);
    screen->addChild(node);
    node->release();
}

}  // namespace race_navigation
