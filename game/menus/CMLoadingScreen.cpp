/*
 * Shows a splash picture for a fixed time, then reloads the stored user and replaces the scene
 * according to the login state.
 */
#include "menus/CMLoadingScreen.h"

#include "menus/CMLoginScreen.h"
#include "menus/CMScreenLinks.h"
#include "menus/CMWelcomeScreen.h"
#include "shell/CMUtility.h"
#include "shell/User.h"

CMLoadingScreen* CMLoadingScreen::create() {
    auto* screen = new CMLoadingScreen();
    return engine::finishCreate(screen, screen->init());
}

engine::Scene* CMLoadingScreen::createScene() {
    return sceneWith(create());
}

void CMLoadingScreen::onEnter() {
    CMLayer::onEnter();
    const engine::Size visible = CMUtility::getVisibleSize();
    addBackground("LoadingScreen.jpeg", {visible.width / 2, visible.height / 2}, this, 0, 0);
    // The delay lets the splash be seen before the scene is replaced.
    scheduleOnce([this](float) { loadTexture(); }, kSplashSeconds, "loadTexture");
}

void CMLoadingScreen::loadTexture() {
    // Must come first, as the login status tested next belongs to the record loaded here.
    User::shared()->getUserDetails();
    CMScreenLinks::replaceWith(User::shared()->getUserLoginStatus() ? CMWelcomeScreen::createScene()
                                                                    : CMLoginScreen::createScene());
}
