#pragma once
// Touches and their dispatch to listeners.
//
// A Touch carries world (design point, y up) locations. Touch ids are arbitrary ints, several at
// once; the mouse is touch id 0.
//
// Listeners are single-touch ("one by one"): onTouchBegan decides whether the listener claims the
// touch (returns true); the later moved / ended / cancelled events of that touch go only to the
// listeners that claimed it. A claiming listener that swallows touches stops the touch from
// reaching the listeners after it, for began and for the later events.
//
// Order of listeners for each event:
//   1. fixed-priority listeners with priority < 0, ascending;
//   2. scene-graph listeners, topmost node first: higher global z first, then later in draw order
//      (children with negative local z draw before their parent, the others after it);
//   3. fixed-priority listeners with priority > 0, ascending.
// Equal fixed priorities keep the order of registration. A scene-graph listener receives touches
// only while its node is running, visible with every ancestor, and not paused. Listeners removed
// during a dispatch get nothing more from it; ones added during it join with the next event.

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_set>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"

namespace engine {

class Node;

class Touch : public Ref {
public:
    /// An autoreleased touch starting at `location`.
    static Touch* create(int id, const Vec2& location);

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    /// Location − previous location.
    Vec2 getDelta() const { return location_ - previous_; }
    /// The previous location becomes the current one, the current one `location`.
    void moveTo(const Vec2& location);

private:
    Touch(int id, const Vec2& location)
        : id_(id), location_(location), previous_(location), start_(location) {}
    int id_;
    Vec2 location_;
    Vec2 previous_;
    Vec2 start_;
};

/// What a listener callback receives besides the touch.
class TouchEvent {
public:
    enum class Type { began, moved, ended, cancelled };
    Type getType() const { return type_; }
    /// No further listener receives this event.
    void stopPropagation() { stopped_ = true; }

private:
    friend class TouchDispatcher;
    Type type_ = Type::began;
    bool stopped_ = false;
};

class EventListenerTouchOneByOne : public Ref {
public:
    /// An autoreleased listener with no callbacks.
    static EventListenerTouchOneByOne* create();

    /// Required: a listener without it receives nothing. Return true to claim the touch.
    std::function<bool(Touch*, TouchEvent*)> onTouchBegan;
    std::function<void(Touch*, TouchEvent*)> onTouchMoved;
    std::function<void(Touch*, TouchEvent*)> onTouchEnded;
    std::function<void(Touch*, TouchEvent*)> onTouchCancelled;

    /// A swallowing listener keeps the touches it claims from the listeners after it.
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    /// A disabled listener receives nothing (its claims stay).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    int getFixedPriority() const { return fixedPriority_; }
    bool isRegistered() const { return registered_; }
    bool hasClaimed(int touchId) const;

private:
    friend class TouchDispatcher;
    EventListenerTouchOneByOne() = default;
    bool swallow_ = false;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    std::uint64_t order_ = 0;
    std::unordered_set<int> claimed_;  // a set: thousands of simultaneous ids stay cheap
};

class TouchDispatcher {
public:
    TouchDispatcher();
    ~TouchDispatcher();
    TouchDispatcher(const TouchDispatcher&) = delete;
    TouchDispatcher& operator=(const TouchDispatcher&) = delete;

    /// The touch dispatcher of Services::current().
    static TouchDispatcher& current();

    /// Registers (and retains) `listener` for `node`, in the node's draw order. A listener can be
    /// registered once; it is removed when the node is cleaned up or destroyed.
    void addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener, Node* node);
    /// Registers (and retains) `listener` at a fixed priority, which must not be 0.
    void addEventListenerWithFixedPriority(EventListenerTouchOneByOne* listener, int priority);
    void removeEventListener(EventListenerTouchOneByOne* listener);
    /// Every listener of the node (and of its descendants when `recursive`).
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    std::size_t listenerCount() const { return listeners_.size(); }

    /// Injection (window events, the harness): world locations in design points.
    void touchBegan(int id, const Vec2& world);
    void touchMoved(int id, const Vec2& world);
    void touchEnded(int id, const Vec2& world);
    void touchCancelled(int id, const Vec2& world);
    /// Touches currently down.
    std::size_t activeTouchCount() const { return touches_.size(); }

private:
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<RefPtr<EventListenerTouchOneByOne>> claimers;  // in dispatch order
    };

    /// Registered listeners that may receive a new touch now, in dispatch order.
    std::vector<RefPtr<EventListenerTouchOneByOne>> orderedListeners() const;
    void dispatchToClaimers(TouchEvent::Type type, ActiveTouch& active);
    void finishTouch(int id);
    void unregister(EventListenerTouchOneByOne& listener);

    std::vector<RefPtr<EventListenerTouchOneByOne>> listeners_;  // in order of registration
    std::map<int, ActiveTouch> touches_;
    std::uint64_t nextOrder_ = 0;
};

}  // namespace engine
