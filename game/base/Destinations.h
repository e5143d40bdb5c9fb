#pragma once
// The screens a screen leads to when they stand in a folder above its own: the welcome screen, the
// race lobby, the ball selection and a new run. The application registers one maker for each at
// start (CMScreenLinks::connectScreens), and the screens below ask here for the scene instead of
// including the header of the screen they open, so the folders of the game keep one order and
// each destination is built in one place.
//
//   destinations::setRun([](int ball) { return CMGameLayer::createScene(ball); });
//   ...
//   engine::Scene* next = destinations::run(ballIndex);  // nullptr when nobody registered a run

#include <functional>

namespace engine {
class Scene;
}

namespace destinations {

using SceneMaker = std::function<engine::Scene*()>;
/// A maker taking one number: the ball of a run, the mode of the ball selection.
using NumberedSceneMaker = std::function<engine::Scene*(int)>;

void setWelcome(SceneMaker maker);
void setRaceLobby(SceneMaker maker);
void setBallSelection(NumberedSceneMaker maker);
void setRun(NumberedSceneMaker maker);

// Each builds a new, autoreleased scene, or returns nullptr when no maker is registered or the
// maker could not build one. None of them shows the scene.

engine::Scene* welcome();
engine::Scene* raceLobby();
/// The ball selection in `mode` (2: race mode, after the versus screen).
engine::Scene* ballSelection(int mode);
/// A run of single play or a race (as CMUtility::gameType says) with ball `ball` (1 to 10).
engine::Scene* run(int ball);

}  // namespace destinations
