#pragma once
// The screens the binary can start on by name (--scene NAME[:ARG]).

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace harness {

/// Builds the scene for a --scene value, or the normal first screen (the loading screen) for an
/// empty one.
using SceneMaker = std::function<engine::Scene*()>;

/// nullopt, with one line in *error listing the known names, when the name is unknown or its
/// argument is malformed.
std::optional<SceneMaker> sceneMakerFor(const std::string& sceneFlag, std::string* error);

/// Every name --scene accepts.
std::vector<std::string> knownSceneNames();

}  // namespace harness
