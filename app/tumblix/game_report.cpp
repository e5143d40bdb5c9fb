/*
 * Searches a scene's direct children for the run's layer and turns that layer's live state into a
 * report object. With no scene or no such child the lookup gives nullptr, which the section
 * builder turns into an empty value.
 */
#include "game_report.hpp"

#include <cmath>

#include "engine/core/scene.hpp"
#include "engine/core/scheduler.hpp"
#include "gameplay/CMBallClass.h"
#include "gameplay/CMGameLayer.h"
#include "gameplay/CMUserData.h"
#include "overlays/CMHudLayer.h"

namespace harness {
namespace {

// Keeps two decimals, halves going away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double rounded(float value) {
    return std::round(static_cast<double>(value) * 100.0) / 100.0;
}

}  // namespace

CMGameLayer* runningGameLayer(const engine::Scene* scene) {
    if (scene == nullptr) return nullptr;
    for (engine::Node* child : scene->getChildren()) {
        if (auto* layer = dynamic_cast<CMGameLayer*>(child)) return layer;
    }
    return nullptr;
}

engine::Value gameSection(const CMGameLayer* layer) {
    if (layer == nullptr) return {};
    // The ball and its sprite are each tested before the kind is read; without either, shielded is
    // reported as false.
    const bool shielded = layer->ball() && layer->ball()->getSprite() != nullptr &&
                          layer->ball()->getSprite()->getKind() == BodyKind::kShieldedBall;
    return engine::Value(engine::Value::Object{
        {"score", layer->runState().score},
        {"distance", rounded(layer->runState().distance)},
        {"lives", layer->runState().lives},
        {"level", layer->runState().level},
        {"health", layer->hud() != nullptr ? rounded(layer->hud()->getPercentage()) : 0.0},
        {"ball", layer->runState().ballIndex},
        {"frozen", layer->runState().frozen},
        {"shielded", shielded},
        // The engine's time scale: 0.00001 while the run is held still (start screen, pause).
        {"timeScale", static_cast<double>(engine::Scheduler::current().getTimeScale())},
    });
}

}  // namespace harness
