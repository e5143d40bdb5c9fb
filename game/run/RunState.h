#pragma once
// RunState: what one run of the ball knows about itself, as plain values — the ball played, score
// and ink, lives and level, the stroke being drawn, the camera's position, the run's flags and the
// race clock. The game layer owns the run's state; the tick, the contact listener, the HUD and the
// run's end are handed it and read and write it there. The objects of the run (the world, the
// ball, the ramps, hazards and packs, the overlays) are not part of it: they stay with the game
// layer and its camera layer.
//
// Units: distance and score in score units (one is 10 m, 320 points, of progress to the right);
// camera position and ink in points.

/// A run's state. Zero-initialised fields mean "nothing yet"; the defaults are a run's start.
struct RunState {
    /// The score at which the first ball is unlocked, before the unlock table is read.
    static constexpr int kFirstUnlockDistance = 70;

    /// The ball being played, 1 to 10.
    int ballIndex = 1;

    // Score, ink and lives.
    float distance = 0;  ///< never below 0
    int score = 0;       ///< the whole part of distance
    int ink = 0;         ///< stroke length in points drawn since the HUD last drained the bar
    int lives = 0;       ///< the run's copy of the life count
    int level = 1;       ///< background level 1 to 10; also the index of the next ball to unlock
    int nextUnlockDistance = kFirstUnlockDistance;
    bool newBallUnlocked = false;  ///< this run passed the distance that unlocks a ball not yet owned
    bool healthOver = false;       ///< the run ends because the health bar emptied
    int serverRequest = 12;        ///< the request that saves an unlock

    // Camera position in world points (added to touch locations).
    float cameraX = 0;
    float cameraY = 0;

    // The stroke being drawn.
    int activeTouch = -1;  ///< the drawing finger's id, -1 for none
    int nextPoint = 0;     ///< the first raw point not yet smoothed
    int idleTicks = 0;     ///< idle-timer firings since the last move
    bool obstacleHit = false;
    bool strokeDone = false;
    bool strokeBlocked = false;
    bool straight = false;  ///< the last finished stroke was a straight line

    // Run flags.
    bool frozen = false;  ///< paused, ending or respawning: touches refused, pause and end ignored
    bool startScreenShown = false;
    bool windReady = true;
    bool ballDisabled = false;  ///< a hazard struck the ball: contacts ignored
    /// The single-play run has lost its ball: a later death costs no life and ends nothing.
    bool ballLost = false;
    bool shieldPackPresent = false;
    float rampPush = 0;       ///< horizontal push of each ramp contact
    int extraSpawnDelay = 0;  ///< frames added to the hazard interval

    // The tags the run's first ramp and first hazard got. The tag counters rise for the whole
    // process; the run's events give tags counted from these, so a run reports the same whether
    // it is the process's first or its hundredth.
    int firstRampTag = 0;
    int firstHazardTag = 0;

    // Races.
    int raceSeconds = 0;
    bool raceFinished = false;
    bool raceClockRunning = false;
};
