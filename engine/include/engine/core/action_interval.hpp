#pragma once
// Interval actions: moves, rotations, scales, fades, blinks, Bézier paths, delays, sequences and
// repeats. See action_base.hpp for how they are driven.

#include <initializer_list>
#include <vector>

#include "engine/core/action_base.hpp"
#include "engine/core/types.hpp"

namespace engine {

/// A move along a path relative to where the node stood at the start. Moves running at the same
/// time on one node add up: a change of position made by someone else during the move is kept
/// and the move continues from there.
class RelativeMove : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    /// The offset from the start at progress `t` (0 to 1).
    virtual Vec2 offsetAt(float t) const = 0;
    Vec2 start_;
    Vec2 previous_;
};

/// Moves by a delta (a relative move: concurrent moves add up).
class MoveBy : public RelativeMove {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;

protected:
    bool initWithDuration(float duration, const Vec2& delta);
    Vec2 offsetAt(float t) const override;
    Vec2 delta_;
};

/// Moves to a position; ends exactly there.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec2 end_;
    Vec2 start_;
};

/// Rotates by an angle in degrees (positive clockwise).
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaDegrees);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float delta_ = 0.0f;
    float start_ = 0.0f;
};

/// Rotates to an angle in degrees the short way round (at most 180°). The final rotation equals
/// the target angle up to a multiple of 360.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float end_ = 0.0f;
    float start_ = 0.0f;
    float delta_ = 0.0f;
};

/// Scales to given factors.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float endX_ = 1.0f;
    float endY_ = 1.0f;
    float startX_ = 1.0f;
    float startY_ = 1.0f;
};

/// Multiplies the current scale by given factors.
class ScaleBy : public ActionInterval {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    ScaleBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float byX_ = 1.0f;
    float byY_ = 1.0f;
    float startX_ = 1.0f;
    float startY_ = 1.0f;
};

/// Toggles visibility `times` times over the duration: each blink is hidden for its first half
/// and shown for its second. stop() restores the visibility the node had at start.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    Blink* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    int times_ = 1;
    bool originalVisible_ = true;
};

/// Changes opacity from the node's current value to a target value.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, std::uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    std::uint8_t end_ = 255;
    std::uint8_t start_ = 255;
};

/// FadeTo 255.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
};

/// FadeTo 0.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
};

/// A cubic Bézier path: two control points and an end point.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

/// Follows a cubic Bézier from the current position; the points are relative to the start.
/// Combines with other moves like MoveBy.
class BezierBy : public RelativeMove {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    BezierBy* clone() const override;

protected:
    bool initWithDuration(float duration, const BezierConfig& config);
    Vec2 offsetAt(float t) const override;
    BezierConfig config_;
};

/// Follows a cubic Bézier whose points are absolute (in the parent's space).
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    BezierTo* clone() const override;
    void startWithTarget(Node* target) override;

private:
    BezierConfig absolute_;
};

/// Waits.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    void update(float t) override;
};

/// Runs actions one after the other; its duration is their sum. Instant actions at a boundary
/// run on the tick that reaches it. Empty lists and null entries are ignored.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    std::size_t size() const { return actions_.size(); }

private:
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<double> ends_;  // cumulative end time of each action
    std::size_t current_ = 0;
    bool currentStarted_ = false;
};

/// Runs an action `times` times in a row.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    FiniteTimeAction* getInnerAction() const { return inner_.get(); }

private:
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 1;
    unsigned completed_ = 0;
    bool innerRunning_ = false;
};

/// Runs an interval action again and again, carrying the time left over at each restart so
/// frame timing stays exact. Never done.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    ActionInterval* getInnerAction() const { return inner_.get(); }

private:
    RefPtr<ActionInterval> inner_;
};

}  // namespace engine
