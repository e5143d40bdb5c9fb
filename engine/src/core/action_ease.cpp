/*
 * Wraps an interval action and bends the progress passed to it. The wrapper keeps time for both:
 * the inner action is started, updated and stopped, never stepped.
 */
#include "engine/core/action_ease.hpp"

namespace engine {

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) return false;
    inner_ = action;
    return ActionInterval::initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The end bypasses the curve, so the inner action receives exactly 1.
    inner_->update(t >= 1.0f ? 1.0f : ease(t));
}

float bounceOut(float t) {
    constexpr float k = 7.5625f;
    if (t < 1.0f / 2.75f) return k * t * t;
    if (t < 2.0f / 2.75f) {
        // Shifts t to the middle of this arc: t = 0.5 gives about 0.0156 + 0.75 = 0.7656.
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) {
    auto* ease = new EaseBounceInOut();
    return finishCreate(ease, ease->initWithAction(action));
}

EaseBounceInOut* EaseBounceInOut::clone() const {
    return withTagOf(create(inner_->clone()));
}

float EaseBounceInOut::ease(float t) const {
    // The first half plays the bounce mirrored, the second forwards; both meet at 0.5.
    if (t < 0.5f) return (1.0f - bounceOut(1.0f - t * 2.0f)) * 0.5f;
    return bounceOut(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

}  // namespace engine
