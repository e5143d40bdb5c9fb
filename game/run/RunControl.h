#pragma once
// RunControl: what the overlays of a run (HUD, start screen, pause, game over) may ask of the run
// they belong to. The game layer implements it; the overlays stand below the gameplay folder and
// know the run only through this and its RunState.

#include "run/RunState.h"

class ReplayRecorder;

namespace engine {
class Node;
}

/// Handed from the game layer to the game-over layer; every end of a run passes the first value.
enum GameOverType : int { kGameOverTypeDefault = 0 };

/// What the pause layer shows: the "Ball Unlocked" pop-up or the pause menu.
enum PausedPopUpType : int { kPausedPopUpBallUnlocked = 0, kPausedPopUpPauseMenu = 1 };

class RunControl {
public:
    /// The run's state, owned by the run; valid as long as the run is.
    virtual RunState& runState() = 0;
    /// The ball's sprite, or nullptr before the ball is made.
    virtual engine::Node* ballSprite() = 0;
    /// The run's replay as it records, or nullptr for a run that records none.
    virtual ReplayRecorder* recorder() const = 0;

    /// Starts or resumes the run: the tick every frame, the time scale back to 1.
    virtual void initilatizeGameComponents() = 0;
    virtual void addPauseLayer(PausedPopUpType type) = 0;
    virtual void addGameOverLayerAfterBallUnlocked(GameOverType type, bool flag) = 0;
    /// The lives timer of a run opened with no life left.
    virtual void updateGameLives(float dt) = 0;
    virtual void unloadGameSounds() = 0;
    virtual void unloadGamePlaySpritesheets() = 0;

    /// The start screen `screen` leaves the run: it is no longer shown, nor held by the run.
    virtual void startScreenLeft(engine::Node* screen) = 0;
    /// The pause button takes the start screen away when it is still shown.
    virtual void dismissStartScreen() = 0;
    /// The pause layer `layer` leaves the run and is no longer held by it.
    virtual void pauseLayerLeft(engine::Node* layer) = 0;

protected:
    ~RunControl() = default;
};
