/*
 * Leaves a run by asking the registered destination for a scene and handing it to the stage; the
 * three exits share replaceWith, so they fail alike.
 */
#include "overlays/RunExits.h"

#include "base/Destinations.h"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/services/audio.hpp"
#include "shell/CMUtility.h"

namespace {

engine::Scene* replaceWith(engine::Scene* scene, const char* what) {
    // Returning before the stage is touched leaves the running scene in place.
    if (scene == nullptr) {
        engine::log(engine::LogLevel::error, "RunExits", "no scene for the %s", what);
        return nullptr;
    }
    engine::Stage::current().replaceScene(scene);
    return scene;
}

}  // namespace

namespace RunExits {

engine::Scene* toWelcomeScreen() {
    return replaceWith(destinations::welcome(), "welcome screen");
}

engine::Scene* toRaceLobby() {
    return replaceWith(destinations::raceLobby(), "race lobby");
}

engine::Scene* toNewRun(int ballIndex) {
    return replaceWith(destinations::run(ballIndex), "new run");
}

void playMenuMusic() {
    auto* audio = engine::Services::current().tryGet<engine::Audio>();
    if (audio == nullptr) return;
    // The run's music stops even when the music setting is 0; the setting only decides whether the
    // menu track follows.
    audio->stopMusic();
    if (CMUtility::getMusicValue() != 0.0f) audio->playMusic("menu.ogg", true);
}

}  // namespace RunExits
