#include "menus/CMScreenLinks.h"

#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "gameplay/CMGameLayer.h"

namespace {

engine::Scene* notBuiltYet(const char* screen) {
    engine::log(engine::LogLevel::warning, "CMScreenLinks", "the %s is not part of this build", screen);
    return nullptr;
}

}  // namespace

namespace CMScreenLinks {

// The run's layer is built by its own static scene-creation function with the ball index.
engine::Scene* gameScene(int ball) { return CMGameLayer::createScene(ball); }

// The race screens belong to the races; their scene-creation functions go here.
engine::Scene* raceLobbyScene() {
    return notBuiltYet("race lobby");
}

engine::Scene* scoresScene() {
    return notBuiltYet("scores screen");
}

engine::Node* profileCard(CMProfileData* profile) {
    (void)profile;
    notBuiltYet("player profile card");
    return nullptr;
}

bool replaceWith(engine::Scene* scene) {
    if (scene == nullptr) return false;
    auto& stage = engine::Services::current().get<engine::Stage>();
    if (stage.getRunningScene() == nullptr) {
        stage.runWithScene(scene);
    } else {
        stage.replaceScene(scene);
    }
    return true;
}

}  // namespace CMScreenLinks
