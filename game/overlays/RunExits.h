#pragma once
// Where a run leads when the player leaves it: a new scene replacing the running one at the end
// of the frame. The overlays (HUD, pause, game over) reach the menus and the next run through
// these, which take the scenes from the makers the application registered (base/Destinations.h).

namespace engine {
class Scene;
}

namespace RunExits {

// Each returns the new scene (it takes the stage at the end of the frame), or nullptr, logged,
// when it cannot be built or no maker is registered; the player then stays where they are.

/// The welcome screen.
engine::Scene* toWelcomeScreen();
/// The race lobby.
engine::Scene* toRaceLobby();
/// A new run with the same ball (single play or race, as CMUtility::gameType says).
engine::Scene* toNewRun(int ballIndex);

/// The music of the menus: the run's music stops, "menu.ogg" loops when the music setting is on.
void playMenuMusic();

}  // namespace RunExits
