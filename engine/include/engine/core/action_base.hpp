#pragma once
// The action base classes. Include "engine/core/action.hpp" for every action kind.
//
// An action changes a node over time. Node::runAction hands it to the ActionManager, which calls
// startWithTarget(node) at once and then step(dt) every tick with scaled time, until isDone();
// then stop() is called and the action released. An action stopped early (stopAllActions,
// stopAllActionsByTag, cleanup) also gets stop(), so actions that change state for
// a while (Blink) put it back.
//
// Interval actions are driven by progress: step() accumulates elapsed time (double precision) and
// calls update(t) with t = elapsed / duration in [0, 1]. An action whose elapsed time reaches its
// duration within a relative 1e-5 is done and gets exactly update(1): at 60 Hz a 1 s action ends
// on its 60th tick. Every action kind is created by a static create(...) returning an
// autoreleased object; clone() returns an autoreleased copy that has not started.

#include "engine/core/ref.hpp"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    /// A fresh, autoreleased copy with the same parameters (and tag), not started.
    virtual Action* clone() const = 0;
    virtual bool isDone() const;
    /// Binds to the node and takes the starting state from it. Restarting is allowed.
    virtual void startWithTarget(Node* target);
    /// Ends the action; it lets go of its target.
    virtual void stop();
    /// Advances by dt scaled seconds.
    virtual void step(float dt) = 0;
    /// Applies progress t in [0, 1] (interval actions); instant actions act at t = 1.
    virtual void update(float t);

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    /// Copies the tag to a clone.
    template <class T>
    T* withTagOf(T* copy) const {
        copy->setTag(tag_);
        return copy;
    }

    Node* target_ = nullptr;

private:
    int tag_ = kInvalidTag;
};

/// An action with a duration (seconds of scaled time).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float duration_ = 0.0f;
};

/// An action that runs over its duration through update(t).
class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval* clone() const override = 0;
    bool isDone() const override { return done_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    /// Scaled seconds since start.
    double getElapsed() const { return elapsed_; }
    /// Whether elapsed time has reached `end` (within the relative tolerance).
    static bool reached(double elapsed, double end);

protected:
    /// A zero or negative duration is treated as instantaneous (done on its first step).
    bool initWithDuration(float duration);

private:
    double elapsed_ = 0.0;
    bool done_ = false;
};

/// An action that acts once, on its first step.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    bool isDone() const override { return done_; }
    void startWithTarget(Node* target) override;
    /// Calls update(1) once.
    void step(float dt) override;

private:
    bool done_ = false;
};

}  // namespace engine
