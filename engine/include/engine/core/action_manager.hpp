#pragma once
// ActionManager: runs the actions of every node. The scheduler ticks it first in every tick
// (scaled time). Targets are kept in order of their first action and actions in order of running,
// so a run is reproducible. Targets are not retained: a node removes its own actions when it is
// cleaned up or destroyed. While an action steps, its target is held alive, so an action may
// remove its own node.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.hpp"

namespace engine {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    /// The action manager of Services::current().
    static ActionManager& current();

    /// Retains `action` and starts it on `target`. `paused` applies when the target has no
    /// actions yet; otherwise the target's state holds.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActionsByTag(int tag, Node* target);
    /// Stops every action of the target. `callStop` false skips the actions' stop() (for a node
    /// being destroyed, which must not be touched any more).
    void removeAllActionsFromTarget(Node* target, bool callStop = true);
    void removeAllActions();

    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    /// Steps every action of unpaused targets by dt; finished ones are stopped and dropped.
    void update(float dt);

private:
    struct Running {
        RefPtr<Action> action;
        bool removed = false;
    };
    struct Entry {
        Node* target = nullptr;
        std::vector<Running> actions;
        bool paused = false;
        bool removed = false;
    };

    Entry* findEntry(const Node* target) const;
    void finish(Running& running, bool callStop);
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<const Node*, Entry*> byTarget_;
    bool updating_ = false;
};

}  // namespace engine
