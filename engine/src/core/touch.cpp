/*
 * Routes touches to listeners. touchBegan asks the enabled listeners in order: negative fixed
 * priorities, then listeners on nodes of the running scene from the topmost down, then positive
 * priorities. A listener whose onTouchBegan returns true claims the touch, and the moved, ended or
 * cancelled events go to the claimers alone. touches_ keeps each active touch with its claimers
 * and each listener keeps the ids it has claimed; a later event needs both. Handlers may add or
 * remove listeners or end touches, so dispatch works on copies and checks registration before each
 * call.
 */
#include "engine/core/touch.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/core/node.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"

namespace engine {
namespace {

// Sort key of a node: global z first, then its number in the draw walk; the higher one is on top.
struct DrawRank {
    float globalZ = 0.0f;
    std::size_t index = 0;
};

// Numbers the running scene's nodes in draw order: negative-z children, the node, the others.
void rankDrawOrder(const Node& node, std::unordered_map<const Node*, DrawRank>& ranks, std::size_t& next) {
    const auto& children = node.getChildren();
    std::size_t i = 0;
    // Relies on the children being sorted by local z. Children with z -1, 0 and 2 and no children
    // of their own are numbered 0, 2 and 3, and the node gets 1.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        rankDrawOrder(*children[i], ranks, next);
    ranks[&node] = DrawRank{node.getGlobalZOrder(), next++};
    for (; i < children.size(); ++i) rankDrawOrder(*children[i], ranks, next);
}

const Scene* runningScene() {
    if (!Services::hasCurrent()) return nullptr;
    const Stage* stage = Services::current().tryGet<Stage>();
    return stage != nullptr ? stage->getRunningScene() : nullptr;
}

bool receivesNewTouches(const Node& node) {
    // Checked only when a touch begins; a claimed touch still gets its later events after the node
    // is paused or hidden.
    return node.isRunning() && !node.isPaused() && node.isVisibleInHierarchy();
}

}  // namespace

Touch* Touch::create(int id, const Vec2& location) {
    return finishCreate(new Touch(id, location), true);
}

void Touch::moveTo(const Vec2& location) {
    previous_ = location_;
    location_ = location;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return finishCreate(new EventListenerTouchOneByOne(), true);
}

bool EventListenerTouchOneByOne::hasClaimed(int touchId) const {
    return claimed_.contains(touchId);
}

TouchDispatcher::TouchDispatcher() = default;

TouchDispatcher::~TouchDispatcher() {
    removeAllEventListeners();
}

TouchDispatcher& TouchDispatcher::current() {
    return Services::current().get<TouchDispatcher>();
}

void TouchDispatcher::addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener,
                                                             Node* node) {
    if (listener == nullptr || node == nullptr) return;
    if (listener->registered_) {
        log(LogLevel::error, "touch", "a touch listener can be registered only once");
        return;
    }
    listener->registered_ = true;
    // A plain pointer, not a reference; ~Node removes its listeners here before the node goes.
    listener->node_ = node;
    // orderedListeners groups listeners by the sign of this value, so 0 stands for the scene
    // graph.
    listener->fixedPriority_ = 0;
    // This rising number settles ties between listeners in the order of registration.
    listener->order_ = nextOrder_++;
    listeners_.emplace_back(listener);
}

void TouchDispatcher::addEventListenerWithFixedPriority(EventListenerTouchOneByOne* listener, int priority) {
    if (listener == nullptr) return;
    if (priority == 0) {
        log(LogLevel::error, "touch",
            "fixed priority 0 is reserved for scene-graph listeners; not registered");
        return;
    }
    if (listener->registered_) {
        log(LogLevel::error, "touch", "a touch listener can be registered only once");
        return;
    }
    listener->registered_ = true;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->order_ = nextOrder_++;
    listeners_.emplace_back(listener);
}

void TouchDispatcher::unregister(EventListenerTouchOneByOne& listener) {
    // Clearing the flag makes a running dispatch skip the listener, even though its copied list
    // still holds it; it also allows a new registration.
    listener.registered_ = false;
    listener.node_ = nullptr;
    listener.claimed_.clear();
}

void TouchDispatcher::removeEventListener(EventListenerTouchOneByOne* listener) {
    if (listener == nullptr || !listener->registered_) return;
    // Holds the listener while it is taken out of the list, which may own the last reference.
    RefPtr<EventListenerTouchOneByOne> keep(listener);
    unregister(*listener);
    std::erase_if(listeners_, [listener](const auto& l) { return l.get() == listener; });
}

void TouchDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (node == nullptr) return;
    // Collected first, because removeEventListener erases from listeners_ and would break the loop
    // over it.
    std::vector<RefPtr<EventListenerTouchOneByOne>> removed;
    for (const auto& listener : listeners_) {
        if (listener->node_ == node) removed.push_back(listener);
    }
    for (const auto& listener : removed) removeEventListener(listener.get());
    if (recursive) {
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
    }
}

void TouchDispatcher::removeAllEventListeners() {
    // The references in all keep the listeners alive until each has been unregistered.
    const auto all = std::move(listeners_);
    listeners_.clear();
    for (const auto& listener : all) unregister(*listener);
    touches_.clear();
}

std::vector<RefPtr<EventListenerTouchOneByOne>> TouchDispatcher::orderedListeners() const {
    std::vector<RefPtr<EventListenerTouchOneByOne>> before;
    std::vector<RefPtr<EventListenerTouchOneByOne>> graph;
    std::vector<RefPtr<EventListenerTouchOneByOne>> after;
    for (const auto& listener : listeners_) {
        if (listener->fixedPriority_ < 0)
            before.push_back(listener);
        else if (listener->fixedPriority_ > 0)
            after.push_back(listener);
        else
            graph.push_back(listener);
    }
    const auto byPriority = [](const auto& a, const auto& b) {
        return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_
                                                      : a->order_ < b->order_;
    };
    std::stable_sort(before.begin(), before.end(), byPriority);
    std::stable_sort(after.begin(), after.end(), byPriority);

    std::unordered_map<const Node*, DrawRank> ranks;
    if (!graph.empty()) {
        if (const Scene* scene = runningScene()) {
            std::size_t next = 0;
            rankDrawOrder(*scene, ranks, next);
        }
    }
    // The rank lookup comes first: nodes outside the running scene have no rank and are dropped,
    // so ranks.at below finds an entry for each listener left.
    std::erase_if(graph, [&](const auto& listener) {
        return ranks.find(listener->node_) == ranks.end() || !receivesNewTouches(*listener->node_);
    });
    // Topmost first; listeners of one node in order of registration.
    std::stable_sort(graph.begin(), graph.end(), [&](const auto& a, const auto& b) {
        const DrawRank& ra = ranks.at(a->node_);
        const DrawRank& rb = ranks.at(b->node_);
        // Global z outranks tree order: a node with global z 1 is asked before one with 0 that
        // comes later in the walk.
        if (ra.globalZ != rb.globalZ) return ra.globalZ > rb.globalZ;
        if (ra.index != rb.index) return ra.index > rb.index;
        return a->order_ < b->order_;
    });

    std::vector<RefPtr<EventListenerTouchOneByOne>> ordered = std::move(before);
    ordered.insert(ordered.end(), graph.begin(), graph.end());
    ordered.insert(ordered.end(), after.begin(), after.end());
    return ordered;
}

void TouchDispatcher::touchBegan(int id, const Vec2& world) {
    if (touches_.count(id) != 0) {
        // A touch id reused without an end: the old touch is cancelled first.
        touchCancelled(id, touches_[id].touch->getLocation());
    }
    ActiveTouch& active = touches_[id];
    active.touch = Touch::create(id, world);
    // Kept apart from the map entry: it holds the touch through the handlers and tells below
    // whether the entry is still this one.
    const RefPtr<Touch> touch = active.touch;

    TouchEvent event;
    event.type_ = TouchEvent::Type::began;
    std::vector<RefPtr<EventListenerTouchOneByOne>> claimers;
    for (const auto& listener : orderedListeners()) {
        if (!listener->registered_ || !listener->enabled_ || !listener->onTouchBegan) continue;
        // orderedListeners checked this for scene-graph listeners, but an earlier handler may have
        // paused or hidden the node since.
        if (listener->node_ != nullptr && !receivesNewTouches(*listener->node_)) continue;
        const bool claimed = listener->onTouchBegan(touch.get(), &event);
        // A listener that was removed during its own handler gets no claim.
        if (claimed && listener->registered_) {
            listener->claimed_.insert(id);
            claimers.push_back(listener);
            // A swallowing claimer keeps the touch from the listeners after it, while a
            // non-swallowing one lets them claim it too.
            if (listener->swallow_) break;
        }
        if (event.stopped_) break;
    }
    // The began handlers may have ended or re-begun this id themselves.
    auto it = touches_.find(id);
    if (it != touches_.end() && it->second.touch == touch) {
        it->second.claimers = std::move(claimers);
        // With no claimer the touch is forgotten, so later moves and the end of this id are
        // ignored.
        if (it->second.claimers.empty()) finishTouch(id);
    }
}

void TouchDispatcher::dispatchToClaimers(TouchEvent::Type type, ActiveTouch& active) {
    TouchEvent event;
    event.type_ = type;
    const RefPtr<Touch> touch = active.touch;
    const auto claimers = active.claimers;  // handlers may change the live list
    for (const auto& listener : claimers) {
        // Skips listeners that an earlier handler removed or whose claim has been dropped.
        if (!listener->registered_ || !listener->hasClaimed(touch->getId())) continue;
        // A disabled claimer keeps its claim but misses the event.
        if (listener->enabled_) {
            switch (type) {
                case TouchEvent::Type::moved:
                    if (listener->onTouchMoved) listener->onTouchMoved(touch.get(), &event);
                    break;
                case TouchEvent::Type::ended:
                    if (listener->onTouchEnded) listener->onTouchEnded(touch.get(), &event);
                    break;
                case TouchEvent::Type::cancelled:
                    if (listener->onTouchCancelled) listener->onTouchCancelled(touch.get(), &event);
                    break;
                case TouchEvent::Type::began:
                    break;
            }
        }
        if (listener->swallow_ || event.stopped_) break;
    }
}

void TouchDispatcher::finishTouch(int id) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    for (const auto& listener : it->second.claimers) listener->claimed_.erase(id);
    touches_.erase(it);
}

void TouchDispatcher::touchMoved(int id, const Vec2& world) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.touch->moveTo(world);
    ActiveTouch active = it->second;  // a handler may end this touch
    dispatchToClaimers(TouchEvent::Type::moved, active);
}

void TouchDispatcher::touchEnded(int id, const Vec2& world) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.touch->moveTo(world);
    ActiveTouch active = std::move(it->second);
    // The entry goes before the handlers run, so ending or cancelling this id again from one of
    // them does nothing.
    touches_.erase(it);
    dispatchToClaimers(TouchEvent::Type::ended, active);
    // Only after the dispatch, which skips listeners without the claim.
    for (const auto& listener : active.claimers) listener->claimed_.erase(id);
}

void TouchDispatcher::touchCancelled(int id, const Vec2& world) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.touch->moveTo(world);
    // Same order as in touchEnded: entry out, handlers told, claims dropped.
    ActiveTouch active = std::move(it->second);
    touches_.erase(it);
    dispatchToClaimers(TouchEvent::Type::cancelled, active);
    for (const auto& listener : active.claimers) listener->claimed_.erase(id);
}

}  // namespace engine
