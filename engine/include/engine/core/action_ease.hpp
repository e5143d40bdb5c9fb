#pragma once
// Easing wrappers: they run an inner interval action with a reshaped progress curve.

#include "engine/core/action_base.hpp"

namespace engine {

/// Base of the easing wrappers: same duration as the inner action.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_.get(); }
    /// The progress curve: maps [0, 1] to the inner action's progress (0 → 0, 1 → 1).
    virtual float ease(float t) const = 0;

protected:
    bool initWithAction(ActionInterval* action);
    RefPtr<ActionInterval> inner_;
};

/// Bounces at both ends: the inner action bounces into motion and bounces to rest.
class EaseBounceInOut : public ActionEase {
public:
    static EaseBounceInOut* create(ActionInterval* action);
    EaseBounceInOut* clone() const override;
    float ease(float t) const override;
};

/// The bounce-out curve (a ball settling), the building block of the bounce easings.
float bounceOut(float t);

}  // namespace engine
