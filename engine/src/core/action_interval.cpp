/*
 * Turns progress from 0 to 1 into changes of a node's position, rotation, scale, opacity or
 * visibility, or into the running of child actions. Starting an action reads the node's current
 * values, so it must come before update, and a restart begins from wherever the node is then.
 * Sequence, Repeat and RepeatForever start, update and stop their children themselves, and look at
 * target_ again after child calls, because a callback may have stopped them.
 */
#include "engine/core/action_interval.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node.hpp"

namespace engine {
namespace {

// Progress values this close to 1 count as the end of a child (Sequence) or a cycle (Repeat).
bool atOrPast(double progress, double end) {
    // The tolerance is relative to the end value: an end of 3 is reached at 2.99997.
    return ActionInterval::reached(progress, end);
}

// Works in float so that fading down does not wrap around: 200 to 100 at t 0.25 gives 175. The
// clamp covers progress outside 0 to 1.
std::uint8_t lerpByte(std::uint8_t from, std::uint8_t to, float t) {
    const float value = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The curve starts at the zero offset, so the fourth weight, u cubed, has nothing to multiply and
// is left out. At t = 0.5 the weights are 0.375, 0.375 and 0.125.
Vec2 cubicBezier(const BezierConfig& c, float t) {
    const float u = 1.0f - t;
    const float w1 = 3.0f * u * u * t;
    const float w2 = 3.0f * u * t * t;
    const float w3 = t * t * t;
    return c.controlPoint1 * w1 + c.controlPoint2 * w2 + c.endPosition * w3;
}

}  // namespace

// ---- Relative moves: MoveBy, BezierBy ------------------------------------------------------------

void RelativeMove::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

// Places the node at its start plus the offset for t, after adding to the start whatever others
// moved it by. If a move put it at 50 and something pushed it to 60, the start shifts by 10 and
// the path goes on from there. Two relative moves on one node therefore add up.
void RelativeMove::update(float t) {
    if (target_ == nullptr) return;
    // Someone else moved the node since our last step: keep their change.
    start_ += target_->getPosition() - previous_;
    const Vec2 position = start_ + offsetAt(t);
    target_->setPosition(position);
    previous_ = position;
}

// ---- MoveBy / MoveTo ------------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* action = new MoveBy();
    return finishCreate(action, action->initWithDuration(duration, delta));
}

bool MoveBy::initWithDuration(float duration, const Vec2& delta) {
    delta_ = delta;
    return ActionInterval::initWithDuration(duration);
}

MoveBy* MoveBy::clone() const {
    return withTagOf(create(duration_, delta_));
}

Vec2 MoveBy::offsetAt(float t) const {
    return delta_ * t;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new MoveTo();
    action->end_ = position;
    return finishCreate(action, action->initWithDuration(duration));
}

MoveTo* MoveTo::clone() const {
    return withTagOf(create(duration_, end_));
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

// Unlike the relative moves, this overwrites changes others made to the position in the meantime.
// The end is set as given, not interpolated, so no rounding remains.
void MoveTo::update(float t) {
    if (target_ != nullptr) target_->setPosition(t >= 1.0f ? end_ : lerp(start_, end_, t));
}

// ---- Rotations ---------------------------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float deltaDegrees) {
    auto* action = new RotateBy();
    action->delta_ = deltaDegrees;
    return finishCreate(action, action->initWithDuration(duration));
}

RotateBy* RotateBy::clone() const {
    return withTagOf(create(duration_, delta_));
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

// The angle is not reduced, so 720 makes two full turns.
void RotateBy::update(float t) {
    if (target_ != nullptr) target_->setRotation(start_ + delta_ * t);
}

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* action = new RotateTo();
    action->end_ = degrees;
    return finishCreate(action, action->initWithDuration(duration));
}

RotateTo* RotateTo::clone() const {
    return withTagOf(create(duration_, end_));
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    // Picks the shorter way round. From 350 to 10 the difference is -340, which becomes +20; from
    // 10 to 350 it is 340, which becomes -20. The node may finish on an equivalent angle, here 370
    // instead of 10.
    delta_ = std::fmod(end_ - start_, 360.0f);
    if (delta_ > 180.0f) delta_ -= 360.0f;
    if (delta_ < -180.0f) delta_ += 360.0f;
}

void RotateTo::update(float t) {
    if (target_ != nullptr) target_->setRotation(start_ + delta_ * t);
}

// ---- Scales ------------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* action = new ScaleTo();
    action->endX_ = scaleX;
    action->endY_ = scaleY;
    return finishCreate(action, action->initWithDuration(duration));
}

ScaleTo* ScaleTo::clone() const {
    return withTagOf(create(duration_, endX_, endY_));
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_ == nullptr) return;
    // The end scale is set directly, so interpolation error cannot leave it slightly off.
    if (t >= 1.0f) {
        target_->setScale(endX_, endY_);
    } else {
        target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
    }
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* action = new ScaleBy();
    action->byX_ = scaleX;
    action->byY_ = scaleY;
    return finishCreate(action, action->initWithDuration(duration));
}

ScaleBy* ScaleBy::clone() const {
    return withTagOf(create(duration_, byX_, byY_));
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleBy::update(float t) {
    if (target_ == nullptr) return;
    // The factors multiply the scale found at the start: a node at 2 with factor 1.5 ends at 3, so
    // running the action again grows it further.
    const float endX = startX_ * byX_;
    const float endY = startY_ * byY_;
    if (t >= 1.0f) {
        target_->setScale(endX, endY);
    } else {
        target_->setScale(startX_ + (endX - startX_) * t, startY_ + (endY - startY_) * t);
    }
}

// ---- Blink and fades ---------------------------------------------------------------------------

Blink* Blink::create(float duration, int times) {
    auto* action = new Blink();
    // At least one blink, because update divides by this number.
    action->times_ = std::max(1, times);
    return finishCreate(action, action->initWithDuration(duration));
}

Blink* Blink::clone() const {
    return withTagOf(create(duration_, times_));
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
    if (target_ == nullptr) return;
    if (t >= 1.0f) {
        // The node ends as it was found, so blinking a hidden node leaves it hidden.
        target_->setVisible(originalVisible_);
        return;
    }
    // Each blink is one slice, hidden in its first half and shown in its second. With two blinks a
    // slice is 0.5: t = 0.3 is visible, and t = 0.6, 0.1 into the second slice, is hidden.
    const double slice = 1.0 / times_;
    const double within = std::fmod(static_cast<double>(t), slice);
    target_->setVisible(within >= slice * 0.5);
}

// Stopping midway could leave the node hidden, so its visibility is put back. This has to happen
// before the base stop, which clears target_.
void Blink::stop() {
    if (target_ != nullptr) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

FadeTo* FadeTo::create(float duration, std::uint8_t opacity) {
    auto* action = new FadeTo();
    action->end_ = opacity;
    return finishCreate(action, action->initWithDuration(duration));
}

FadeTo* FadeTo::clone() const {
    return withTagOf(create(duration_, end_));
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The fade begins at the node's present opacity, so there is no jump on the first update.
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_ != nullptr) target_->setOpacity(t >= 1.0f ? end_ : lerpByte(start_, end_, t));
}

FadeIn* FadeIn::create(float duration) {
    auto* action = new FadeIn();
    action->end_ = 255;
    return finishCreate(action, action->initWithDuration(duration));
}

FadeIn* FadeIn::clone() const {
    return withTagOf(create(duration_));
}

FadeOut* FadeOut::create(float duration) {
    auto* action = new FadeOut();
    action->end_ = 0;
    return finishCreate(action, action->initWithDuration(duration));
}

FadeOut* FadeOut::clone() const {
    return withTagOf(create(duration_));
}

// ---- Bézier paths ------------------------------------------------------------------------------

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    auto* action = new BezierBy();
    return finishCreate(action, action->initWithDuration(duration, config));
}

bool BezierBy::initWithDuration(float duration, const BezierConfig& config) {
    config_ = config;
    return ActionInterval::initWithDuration(duration);
}

BezierBy* BezierBy::clone() const {
    return withTagOf(create(duration_, config_));
}

Vec2 BezierBy::offsetAt(float t) const {
    // At the end the weights are skipped and the end offset is used exactly.
    return t >= 1.0f ? config_.endPosition : cubicBezier(config_, t);
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    auto* action = new BezierTo();
    // Keeps the caller's points separately, because each start overwrites config_ with offsets.
    // clone and later starts work from these.
    action->absolute_ = config;
    return finishCreate(action, action->initWithDuration(duration, config));
}

BezierTo* BezierTo::clone() const {
    return withTagOf(create(duration_, absolute_));
}

// Turns the absolute points into offsets from the node's position: an end of (300, 100) with the
// node at (100, 100) becomes (200, 0). The inherited relative path then applies them.
void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    const Vec2 origin = target->getPosition();
    config_ = {absolute_.controlPoint1 - origin, absolute_.controlPoint2 - origin,
               absolute_.endPosition - origin};
}

// ---- DelayTime ---------------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    auto* action = new DelayTime();
    return finishCreate(action, action->initWithDuration(duration));
}

DelayTime* DelayTime::clone() const {
    return withTagOf(create(duration_));
}

// Does nothing on purpose: the wait is just the duration passing.
void DelayTime::update(float) {}

// ---- Sequence ----------------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* action = new Sequence();
    return finishCreate(action, action->initWithActions(actions));
}

// Stores the children and the time at which each one ends, counted from the start of the sequence:
// durations 1, 0 and 2 give ends 1, 1 and 3. Null entries are skipped, and an empty list gives a
// duration of 0. It appends, so it is meant for a new object.
bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    double total = 0.0;
    for (FiniteTimeAction* action : actions) {
        if (action == nullptr) continue;
        actions_.emplace_back(action);
        total += std::max(0.0f, action->getDuration());
        ends_.push_back(total);
    }
    return ActionInterval::initWithDuration(static_cast<float>(total));
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(actions_.size());
    // The children are cloned as well, since each holds its own running state and target.
    for (const auto& action : actions_) copies.push_back(action->clone());
    return withTagOf(create(copies));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No child is started yet. Each is started only when its turn comes, so a MoveTo reads the
    // position that the child before it left behind.
    current_ = 0;
    currentStarted_ = false;
}

// Finds the time within the sequence and passes the current child its own progress. With ends 1
// and 3, t = 0.5 is time 1.5: the first child is finished, and the second starts and gets (1.5 -
// 1) / 2 = 0.25. One long frame can thus finish several children.
void Sequence::update(float t) {
    const double total = static_cast<double>(duration_);
    const double now = t >= 1.0f ? total : static_cast<double>(t) * total;
    // Every child up to `now` gets exactly one start, its update(1) and its stop, in order.
    while (current_ < actions_.size() && target_ != nullptr) {
        FiniteTimeAction& child = *actions_[current_];
        if (!currentStarted_) {
            child.startWithTarget(target_);
            currentStarted_ = true;
        }
        const double begin = current_ == 0 ? 0.0 : ends_[current_ - 1];
        const double end = ends_[current_];
        // A child without length ends at once, which also keeps the division below from a zero
        // divisor. At t = 1 all remaining children finish, whatever rounding did to the times.
        if (t >= 1.0f || end <= begin || atOrPast(now, end)) {
            // A callback in here may stop this sequence and so clear target_; the loop condition
            // then keeps the following children from starting.
            child.update(1.0f);
            child.stop();
            ++current_;
            currentStarted_ = false;
            continue;
        }
        child.update(static_cast<float>(std::clamp((now - begin) / (end - begin), 0.0, 1.0)));
        break;
    }
}

void Sequence::stop() {
    // Finished children were stopped in update and later ones never started, so only the current
    // one may need it.
    if (currentStarted_ && current_ < actions_.size()) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

// ---- Repeat ------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    auto* repeat = new Repeat();
    if (action == nullptr) {
        // Deleted by hand because the object has not been passed to finishCreate yet.
        delete repeat;
        return nullptr;
    }
    repeat->inner_ = action;
    // At least one cycle; the total duration is the inner one times this, so 3 cycles of 2 seconds
    // take 6.
    repeat->times_ = std::max(1u, times);
    return finishCreate(repeat, repeat->ActionInterval::initWithDuration(action->getDuration() *
                                                                         static_cast<float>(repeat->times_)));
}

Repeat* Repeat::clone() const {
    return withTagOf(create(inner_->clone(), times_));
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    // The inner action starts right away, so even the first update has a running cycle to work on.
    inner_->startWithTarget(target);
    innerRunning_ = true;
}

// Converts progress to a number of cycles, finishes those that have passed and gives the remainder
// to the running one. With 3 cycles, t = 0.5 is 1.5: the first cycle ends and the second gets 0.5.
void Repeat::update(float t) {
    if (target_ == nullptr) return;
    const double cycles = t >= 1.0f ? static_cast<double>(times_) : static_cast<double>(t) * times_;
    // target_ turns null when a cycle's callback stops this action: no further cycle may run then.
    while (target_ != nullptr && completed_ < times_ && (t >= 1.0f || atOrPast(cycles, completed_ + 1.0))) {
        inner_->update(1.0f);
        inner_->stop();
        innerRunning_ = false;
        ++completed_;
        // There is no restart after the last cycle, since that would leave the inner action
        // running with nothing to finish it.
        if (completed_ < times_ && target_ != nullptr) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
    }
    if (completed_ < times_ && innerRunning_) {
        inner_->update(static_cast<float>(std::clamp(cycles - completed_, 0.0, 1.0)));
    }
}

void Repeat::stop() {
    // The flag tells whether a cycle is open; after the last cycle the inner action was already
    // stopped in update.
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

// ---- RepeatForever -----------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (action == nullptr) return nullptr;
    auto* repeat = new RepeatForever();
    repeat->inner_ = action;
    return finishCreate(repeat, true);
}

RepeatForever* RepeatForever::clone() const {
    return withTagOf(create(inner_->clone()));
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

// Overrides step instead of update: with no total length there is no overall progress, so the
// inner action is driven in seconds and keeps its own clock.
void RepeatForever::step(float dt) {
    if (target_ == nullptr) return;
    inner_->step(dt);
    if (!inner_->isDone()) return;
    // Restart and hand over the time that ran past the end, so each cycle keeps its length.
    const double overshoot = inner_->getElapsed() - static_cast<double>(inner_->getDuration());
    // The overshoot had to be read before this point, as the restart sets elapsed time to zero. A
    // 1 second action at 0.9 that gets a 0.25 step ends at 1.15 and hands 0.15 to the next cycle.
    inner_->stop();
    // The inner action's callbacks can stop this repeat; starting another cycle would then revive
    // it.
    if (target_ == nullptr) return;
    inner_->startWithTarget(target_);
    // An inner action of zero length gets no second step here, which limits it to one run per
    // frame.
    if (overshoot > 0.0 && inner_->getDuration() > 0.0f) inner_->step(static_cast<float>(overshoot));
}

void RepeatForever::stop() {
    // The inner action is ended first, so it can tidy up the node, as Blink does, before the
    // repeat lets go of its target.
    inner_->stop();
    ActionInterval::stop();
}

}  // namespace engine
