/*
 * Computes the run's rules from the arguments alone, with no state kept between calls. Only
 * advance(), levelUp() and stuckAfterFrame() change anything, through the references they are
 * given. Several rules form chains: ink from inkOf() is what drained() takes off the bar,
 * speedLimit() gives the limit for cappedVelocity(), and isSlow() gives the flag that
 * stuckAfterFrame() counts.
 */
#include "run/RunRules.h"

#include <algorithm>
#include <cmath>

namespace RunRules {

void advance(RunState& run, float dxMetres) {
    // The fraction stays in distance, so small steps add up: from 12.9, moving 2 m gives 13.1 and
    // the score goes from 12 to 13. Rolling back lowers the score again.
    run.distance += dxMetres * kScorePerMetre;
    if (run.distance <= 0.0f) run.distance = 0.0f;
    run.score = static_cast<int>(run.distance);
}

int inkOf(std::span<const engine::Vec2> points) {
    int ink = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float length = points[i - 1].distance(points[i]);
        // Each segment is cut to whole points by itself, so two segments of 1.9 cost 2, not 3. The
        // finite test must come first, as converting an infinity or NaN to int is undefined.
        if (std::isfinite(length)) ink += static_cast<int>(length);
    }
    return ink;
}

float drained(float percent, int ink, float visibleWidth) {
    if (percent <= 0.0f) return percent;
    // On a screen 1000 points wide a full bar is worth 8000 points of ink, so 400 points take 5
    // percent: 50 becomes 45.
    return std::max(0.0f, percent - static_cast<float>(ink) / (kInkWidthsPerBar * visibleWidth) * 100.0f);
}

bool lowHealth(float percent) {
    return percent < kLowHealthPercent;
}

bool warningSounds(int lowDrains) {
    return lowDrains % kLowHealthSoundEvery == 0;
}

bool healthEmpty(float percent) {
    return percent <= 0.0f;
}

bool levelUp(RunState& run, int nextLevelScore) {
    // A score equal to the threshold does not count, and one call raises one level at most,
    // however far the score has run ahead.
    if (run.score <= nextLevelScore || run.level >= kMaxLevel) return false;
    ++run.level;
    return true;
}

bool finishLineShows(int score, int raceDistance) {
    return score >= raceDistance - kFinishLineLead;
}

bool tickChecksFinish(int score, int raceDistance) {
    return score >= raceDistance;
}

bool clockChecksFinish(int score, int raceDistance) {
    return score > raceDistance;
}

bool reachedFinishLine(float ballX, float lineX, float lineWidth) {
    return ballX >= lineX - lineWidth / 2.0f;
}

ShieldStage shieldStage(int frames) {
    if (frames >= kShieldCapFrom && frames <= kShieldCapTo) return ShieldStage::kCapped;
    if (frames >= kShieldHideFrom && frames <= kShieldHideTo) return ShieldStage::kHidden;
    if (frames >= kShieldLastFrame) return ShieldStage::kOver;
    // Reached below frame 600 and also for frames 780 to 799, which lie between the two ranges
    // above.
    return ShieldStage::kFree;
}

int speedLevel(bool race, int level, int raceVariation) {
    return race ? raceVariation : level * 2;
}

float speedLimit(float visibleWidth, float levelBallSpeed) {
    return visibleWidth * 0.01f * levelBallSpeed;
}

engine::Vec2 cappedVelocity(engine::Vec2 velocity, float limit) {
    if (velocity.x > limit) velocity.x = limit;
    if (velocity.x < -limit) velocity.x = -limit;
    if (velocity.y > limit) velocity.y = limit;
    if (velocity.y < -2.0f * limit) velocity.y = -2.0f * limit;
    return velocity;
}

float rampPush(bool shielded, bool pad) {
    if (shielded) return pad ? 0.001f : 0.0008f;
    return pad ? 0.0005f : 0.0003f;
}

bool rampPushes(bool straight, float dx) {
    return !straight && dx != 0.0f;
}

float pushedSpeedX(float vx, float dx, float push, float visibleWidth, float ballSpeed) {
    const float amount = push * visibleWidth * ballSpeed;
    // A dx of 0 would count as moving left here; rampPushes() is the test that turns that case
    // away.
    return dx > 0.0f ? vx + amount : vx - amount;
}

float spikesRestitution(bool shielded) {
    return shielded ? 0.8f : 0.0f;
}

bool isSlow(float vx, float vy, engine::Size visible) {
    return std::abs(vx) <= kStuckSpeedX * visible.width && std::abs(vy) <= kStuckSpeedY * visible.height;
}

bool stuckAfterFrame(int& slowFrames, bool slow, bool hasRamp, bool alreadyStuck) {
    if (!slow || !hasRamp || alreadyStuck) {
        slowFrames = 0;
        return false;
    }
    ++slowFrames;
    // True at 30 slow frames, with the count left at 30. If the next call passes alreadyStuck, the
    // count restarts; otherwise it runs on and is true again at 60.
    return slowFrames % kStuckFrames == 0;
}

}  // namespace RunRules
