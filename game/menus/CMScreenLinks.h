#pragma once
// The screens the menus lead to but do not build themselves: the run (the game layer with a ball
// index) and the races' lobby, scores screen and player-profile card. Every menu reaches them
// through these functions, so each destination is wired in exactly one place; and the screens in
// the folders below (the overlays of a run, the races) reach the welcome screen, the race lobby,
// the ball selection and a new run through the makers connectScreens() registers.

namespace engine {
class Node;
class Scene;
}  // namespace engine
class CMProfileData;

namespace CMScreenLinks {

/// A new scene holding a run of single play or a race with `ball` (1 to 10).
engine::Scene* gameScene(int ball);
/// A new scene holding the race lobby (`CMRaceScreen`).
engine::Scene* raceLobbyScene();
/// A new scene holding the leaderboards (`CMScore`).
engine::Scene* scoresScene();
/// The modal card showing a player's profile (`CMProfilePicLayer`), not yet added anywhere.
engine::Node* profileCard(CMProfileData* profile);

/// Registers the makers of the welcome screen, the race lobby, the ball selection and a run with
/// base/Destinations.h, for the screens that may not include the menus'.
void connectScreens();

/// Replaces the running scene with `scene` at the end of the frame; false (nothing happens)
/// when `scene` is null.
bool replaceWith(engine::Scene* scene);

}  // namespace CMScreenLinks
