#pragma once
// The report's "game" section: the live state of the run on stage (score, distance, lives,
// level, health, ball, frozen, shielded). Absent while no run is on stage.

#include "engine/core/value.hpp"

class CMGameLayer;

namespace engine {
class Scene;
}

namespace harness {

/// The game layer of the running scene, or nullptr when no run is on stage.
CMGameLayer* runningGameLayer(const engine::Scene* scene);

/// The section for `layer`; null for no layer.
engine::Value gameSection(const CMGameLayer* layer);

}  // namespace harness
