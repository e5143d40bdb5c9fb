#include "engine/core/action_manager.hpp"

#include <algorithm>
#include <cassert>

#include "engine/core/action_base.hpp"
#include "engine/core/node.hpp"
#include "engine/core/services.hpp"

namespace engine {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    // Actions may own callbacks holding nodes; drop them without touching any target.
    for (auto& entry : entries_) entry->actions.clear();
    entries_.clear();
}

ActionManager& ActionManager::current() {
    return Services::current().get<ActionManager>();
}

ActionManager::Entry* ActionManager::findEntry(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    assert(action != nullptr && target != nullptr && "addAction() needs an action and a target");
    if (action == nullptr || target == nullptr) return;
    Entry* entry = findEntry(target);
    if (entry == nullptr) {
        auto created = std::make_unique<Entry>();
        created->target = target;
        created->paused = paused;
        entry = created.get();
        entries_.push_back(std::move(created));
        byTarget_[target] = entry;
    } else if (entry->removed) {
        // Emptied during this update and not yet compacted: the target has no actions, so the
        // caller's paused state applies, as for a new entry.
        entry->removed = false;
        entry->paused = paused;
    }
    entry->actions.push_back(Running{RefPtr<Action>(action), false});
    action->startWithTarget(target);
}

void ActionManager::finish(Running& running, bool callStop) {
    if (running.removed) return;
    running.removed = true;
    // Also for the action being stepped: a sequence or repeat stopped by one of its own callbacks
    // sees its target gone at once and runs nothing more in this step.
    if (callStop) running.action->stop();
    if (!updating_) compact();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Entry* entry = findEntry(target);
    if (entry == nullptr) return;
    const bool wasUpdating = updating_;
    updating_ = true;  // compact once, at the end
    for (auto& running : entry->actions) {
        if (!running.removed && running.action->getTag() == tag) finish(running, true);
    }
    updating_ = wasUpdating;
    if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target, bool callStop) {
    Entry* entry = findEntry(target);
    if (entry == nullptr) return;
    const bool wasUpdating = updating_;
    updating_ = true;
    for (auto& running : entry->actions) finish(running, callStop);
    entry->removed = true;
    updating_ = wasUpdating;
    if (!updating_) compact();
}

void ActionManager::removeAllActions() {
    const bool wasUpdating = updating_;
    updating_ = true;
    for (auto& entry : entries_) {
        for (auto& running : entry->actions) finish(running, true);
        entry->removed = true;
    }
    updating_ = wasUpdating;
    if (!updating_) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Entry* entry = findEntry(target);
    if (entry == nullptr) return nullptr;
    for (const auto& running : entry->actions) {
        if (!running.removed && running.action->getTag() == tag) return running.action.get();
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Entry* entry = findEntry(target);
    if (entry == nullptr) return 0;
    return static_cast<std::size_t>(std::count_if(entry->actions.begin(), entry->actions.end(),
                                                  [](const Running& r) { return !r.removed; }));
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t count = 0;
    for (const auto& entry : entries_) count += getNumberOfRunningActionsInTarget(entry->target);
    return count;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = findEntry(target)) entry->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const Entry* entry = findEntry(target);
    return entry != nullptr && entry->paused;
}

void ActionManager::compact() {
    // The removed actions are released only once the lists are consistent again: an action may hold
    // the last reference to a node, whose destructor comes back here to remove its own actions.
    std::vector<RefPtr<Action>> released;
    for (auto& entry : entries_) {
        for (auto& running : entry->actions) {
            if (running.removed) released.push_back(std::move(running.action));
        }
        std::erase_if(entry->actions, [](const Running& r) { return r.removed; });
        if (entry->actions.empty()) entry->removed = true;
    }
    for (auto& entry : entries_) {
        if (entry->removed) byTarget_.erase(entry->target);
    }
    std::erase_if(entries_, [](const auto& e) { return e->removed; });
}

void ActionManager::update(float dt) {
    assert(!updating_ && "ActionManager::update() re-entered");
    updating_ = true;
    const std::size_t entryCount = entries_.size();
    for (std::size_t i = 0; i < entryCount; ++i) {
        Entry& entry = *entries_[i];
        if (entry.removed || entry.paused) continue;
        // Held for the entry: an action (RemoveSelf, a callback) may drop the last reference.
        RefPtr<Node> keepTarget(entry.target);
        const std::size_t actionCount = entry.actions.size();
        for (std::size_t j = 0; j < actionCount; ++j) {
            if (entry.removed || entry.paused) break;
            // Copied: the vector may grow while the action runs.
            RefPtr<Action> action = entry.actions[j].action;
            if (entry.actions[j].removed) continue;
            action->step(dt);
            Running& running = entry.actions[j];
            if (!running.removed && action->isDone()) {
                running.removed = true;
                action->stop();
            }
        }
    }
    updating_ = false;
    compact();
}

}  // namespace engine
