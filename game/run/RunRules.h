#pragma once
// The rules of a run, as pure functions of plain values: the score from the ball's progress, the
// ink a stroke costs and the health it drains, the level check, the race's finish line, the
// shield's stages, the ball's gravity, speed cap and ramp push, and the stuck test. Each can be tested
// without a world; the game layer, its camera layer, the ball and the HUD apply them to the run's state and
// to their nodes.
//
// Units: progress in metres, score in score units (10 m each), ink and sizes in points, health in
// percent of a full bar, time in frames (60 a second).

#include <span>

#include "engine/core/types.hpp"
#include "run/RunState.h"

namespace RunRules {

// ---- Score ------------------------------------------------------------------------------------

/// Score units per metre of progress to the right.
inline constexpr float kScorePerMetre = 0.1f;
/// The ball moved `dxMetres` to the right since the previous frame (left is negative): the
/// distance follows, never below 0, and the score is its whole part.
void advance(RunState& run, float dxMetres);

// ---- Ink and health ---------------------------------------------------------------------------

/// Ink worth this many visible widths empties a full bar.
inline constexpr float kInkWidthsPerBar = 8.0f;
/// Below this percentage the bar warns (blinks, with the warning sound).
inline constexpr float kLowHealthPercent = 16.0f;
/// The ink of a piece of stroke: the whole points of each segment's length (segments of no finite
/// length count nothing).
int inkOf(std::span<const engine::Vec2> points);
/// The bar after `ink` is drained from `percent` on a screen `visibleWidth` points wide, never
/// below 0. An empty bar stays as it is.
float drained(float percent, int ink, float visibleWidth);
/// The bar warns at `percent`.
bool lowHealth(float percent);
/// While the bar warns, the warning sound plays on the first drain and on every 60th after it.
inline constexpr int kLowHealthSoundEvery = 60;
/// The sound plays on this drain, the `lowDrains`-th in a row below the warning level (from 0).
bool warningSounds(int lowDrains);
/// The bar is empty at `percent`: the run ends (or, in a race, the ball respawns).
bool healthEmpty(float percent);

// ---- Levels -----------------------------------------------------------------------------------

inline constexpr int kMaxLevel = 10;
/// The level check: a score past `nextLevelScore` below the last level raises the level by one.
/// True when it did.
bool levelUp(RunState& run, int nextLevelScore);

// ---- Races ------------------------------------------------------------------------------------

/// The finish line appears this many score units before the race distance.
inline constexpr int kFinishLineLead = 2;
/// The finish line is put up (or moved along) once the score is this close to the race distance.
bool finishLineShows(int score, int raceDistance);
/// The tick looks for the ball at the line once the score has reached the race distance, the race
/// clock once a second once the score has passed it.
bool tickChecksFinish(int score, int raceDistance);
bool clockChecksFinish(int score, int raceDistance);
/// The ball at `ballX` has reached a line centred at `lineX`, `lineWidth` wide: at least at its
/// near edge.
bool reachedFinishLine(float ballX, float lineX, float lineWidth);

// ---- Shield -----------------------------------------------------------------------------------

/// What the shield does on the n-th frame the ball wears it (counted from 1).
enum class ShieldStage {
    kFree,    ///< the ball flies at its shield's gravity, its speed not capped
    kCapped,  ///< the speed is capped again and the shield starts to fade (frames 600 to 779)
    kHidden,  ///< the shield is hidden and a new one may be planned (frames 800 to 839)
    kOver,    ///< the shield is over: the ball is plain again (frame 840 on)
};
inline constexpr int kShieldCapFrom = 600;
inline constexpr int kShieldCapTo = 779;
inline constexpr int kShieldHideFrom = 800;
inline constexpr int kShieldHideTo = 839;
inline constexpr int kShieldLastFrame = 840;
ShieldStage shieldStage(int frames);

// ---- The ball's gravity, speed cap and ramp push ------------------------------------------------

/// Gravity scale of the ball in play (from its first contact on) and while its shield is fresh.
inline constexpr float kPlayGravityScale = 1.2f;
inline constexpr float kShieldGravityScale = 2.0f;
/// The speed level the cap is read at: twice the level in single play, the variation the player's
/// best earns in a race.
int speedLevel(bool race, int level, int raceVariation);
/// The speed cap in m/s: a hundredth of the visible width for each unit of the level's ball speed.
float speedLimit(float visibleWidth, float levelBallSpeed);
/// The velocity held to the cap: across and up at most `limit`, falling at most twice that.
engine::Vec2 cappedVelocity(engine::Vec2 velocity, float limit);
/// The push a ball gets each time it lands on a ramp, as a fraction of the visible width for each
/// unit of ball speed: stronger while shielded, stronger on a tablet.
float rampPush(bool shielded, bool pad);
/// A landing pushes the ball when it has moved across (`dx` metres since the last landing) and the
/// run is not a straight-line one.
bool rampPushes(bool straight, float dx);
/// The ball's horizontal speed after a ramp push, which goes the way the ball moved.
float pushedSpeedX(float vx, float dx, float push, float visibleWidth, float ballSpeed);
/// Taking a shield pack kicks the ball on the way it goes: an impulse of this many times its
/// velocity (kg, so the kick in m/s is this over the ball's mass).
inline constexpr float kShieldPackImpulse = 500.0f;
/// The spikes bounce a shielded ball back and hold a plain one.
float spikesRestitution(bool shielded);

// ---- The stuck test ---------------------------------------------------------------------------

/// A slow ball on a ramp for this many frames in a row is stuck.
inline constexpr int kStuckFrames = 30;
/// Slow: each speed component (m/s) at most these fractions of the visible width and height.
inline constexpr float kStuckSpeedX = 0.0007f;
inline constexpr float kStuckSpeedY = 0.00105f;
bool isSlow(float vx, float vy, engine::Size visible);
/// One frame of the stuck test. `slowFrames` counts the slow frames in a row and starts again
/// when the ball moves, has no ramp under it or is already stuck. True on the frame the ball
/// becomes stuck.
bool stuckAfterFrame(int& slowFrames, bool slow, bool hasRamp, bool alreadyStuck);

}  // namespace RunRules
