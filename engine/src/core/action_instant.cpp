/*
 * Actions that make one change in update, whatever progress they are given. Those that change a
 * node do nothing once stop has cleared target_, and clone builds a fresh, unstarted action with
 * the same settings.
 */
#include "engine/core/action_instant.hpp"

#include "engine/core/node.hpp"

namespace engine {

Show* Show::create() {
    return finishCreate(new Show(), true);
}
Show* Show::clone() const {
    return withTagOf(create());
}
void Show::update(float) {
    if (target_ != nullptr) target_->setVisible(true);
}

Hide* Hide::create() {
    return finishCreate(new Hide(), true);
}
Hide* Hide::clone() const {
    return withTagOf(create());
}
void Hide::update(float) {
    if (target_ != nullptr) target_->setVisible(false);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* action = new RemoveSelf();
    action->cleanup_ = cleanup;
    return finishCreate(action, true);
}
RemoveSelf* RemoveSelf::clone() const {
    return withTagOf(create(cleanup_));
}
void RemoveSelf::update(float) {
    if (target_ != nullptr) target_->removeFromParentAndCleanup(cleanup_);
}

CallFunc* CallFunc::create(std::function<void()> function) {
    auto* action = new CallFunc();
    action->function_ = std::move(function);
    return finishCreate(action, true);
}
CallFunc* CallFunc::clone() const {
    // Copying the function copies its captures, but captured pointers still lead to the same
    // objects.
    return withTagOf(create(function_));
}
void CallFunc::update(float) {
    // Needs no target; an empty function is skipped, as calling it would throw.
    if (function_) function_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    auto* action = new CallFuncN();
    action->function_ = std::move(function);
    return finishCreate(action, true);
}
CallFuncN* CallFuncN::clone() const {
    return withTagOf(create(function_));
}
void CallFuncN::update(float) {
    // Passes target_ as it stands, so the function may receive null.
    if (function_) function_(target_);
}

}  // namespace engine
