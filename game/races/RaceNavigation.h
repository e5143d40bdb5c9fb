#pragma once
// Where the race and score screens lead: a new scene replacing the running one, and the screens of
// other subsystems they open (the welcome screen, the ball selection in race mode).
//
// The screens of the menus come from the makers the application registered (base/Destinations.h),
// so the races need not know how those are built; a destination nobody registered is logged and
// the current screen stays, which a test notices by the scene not changing.

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace race_navigation {

/// Replaces the running scene at the end of the frame (nothing when `scene` is null).
void show(engine::Scene* scene);
/// The welcome screen (the back and close buttons of these screens).
void toWelcome();
/// The ball selection screen in `mode` (2: race mode, after the versus screen).
void toBallSelection(int mode);

/// Takes `node` out of its parent, keeping it alive to the end of the frame: a widget may remove
/// itself from inside its own callback (a button press, a server answer) and then return there.
void removeLater(engine::Node* node);

/// Puts the push-notification node back into `screen`: helpers that derive from the base layer
/// but are never shown themselves (the game chart, the drop-down lists) take it in their own
/// initialisation, and it must stay on the stage to receive its calls.
void returnSharedNodeTo(engine::Node* screen);

}  // namespace race_navigation
