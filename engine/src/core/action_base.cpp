/*
 * Turns frame time into action progress. startWithTarget() binds a node and rearms interval and
 * instant actions, and step() passes progress to update(). Both kinds send update(1) once, then
 * ignore steps until started again.
 */
#include "engine/core/action_base.hpp"

#include <algorithm>

namespace engine {
namespace {

// An interval action is over once its elapsed time is this close (relatively) to its duration.
constexpr double kRelativeTolerance = 1e-5;

}  // namespace

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    target_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

void Action::update(float) {}

bool ActionInterval::reached(double elapsed, double end) {
    return elapsed >= end * (1.0 - kRelativeTolerance);
}

// Negative durations become 0.
bool ActionInterval::initWithDuration(float duration) {
    duration_ = std::max(0.0f, duration);
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
    done_ = false;
}

void ActionInterval::step(float dt) {
    if (done_) return;
    elapsed_ += static_cast<double>(dt);
    const double duration = static_cast<double>(duration_);
    // Tested before dividing, so a zero duration finishes on its first step. With duration 2, an
    // elapsed 1.99999 already counts as finished.
    if (duration <= 0.0 || reached(elapsed_, duration)) {
        done_ = true;
        update(1.0f);
        return;
    }
    update(static_cast<float>(std::clamp(elapsed_ / duration, 0.0, 1.0)));
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    if (done_) return;
    done_ = true;
    update(1.0f);
}

}  // namespace engine
