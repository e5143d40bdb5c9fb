/*
 * Implements the nodes of the scene tree: each holds a position, a cached transform, appearance
 * values and references to its children, kept sorted by local z. Adding a child retains it and,
 * under a running parent, enters it; removing a child exits it, optionally cleans it up and
 * releases it. Actions, scheduled callbacks and touch listeners live in the services, keyed by the
 * node, which passes its paused state along. Handlers may change the tree while it is being
 * walked, so the lifecycle loops go over a snapshot.
 */
#include "engine/core/node.hpp"

#include <algorithm>
#include <cassert>

#include "engine/core/action_base.hpp"
#include "engine/core/action_manager.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/services.hpp"
#include "engine/core/touch.hpp"

namespace engine {
namespace {

template <class T>
T* coreService() {
    // Null without an engine context or without the service. Calls that stop or remove things
    // accept that, so a node can go after the context has gone; scheduler() and actionManager()
    // serve the calls that need the service.
    return Services::hasCurrent() ? Services::current().tryGet<T>() : nullptr;
}

Scheduler& scheduler() {
    Scheduler* s = coreService<Scheduler>();
    assert(s != nullptr && "no Scheduler in the engine context (installCore not called?)");
    return *s;
}

ActionManager& actionManager() {
    ActionManager* m = coreService<ActionManager>();
    assert(m != nullptr && "no ActionManager in the engine context (installCore not called?)");
    return *m;
}

std::uint8_t multiplyChannel(std::uint8_t a, std::uint8_t b) {
    // Adding 127 rounds to nearest, and 255 leaves the other channel unchanged. For 128 and 129:
    // 16512 + 127 = 16639, and 16639 / 255 = 65, where plain division would give 64.
    return static_cast<std::uint8_t>((static_cast<unsigned>(a) * b + 127u) / 255u);
}

}  // namespace

Node::Node() = default;

Node::~Node() {
    // The services must not keep pointers to a node that is gone.
    if (auto* s = coreService<Scheduler>()) s->unscheduleAllForTarget(this);
    if (auto* m = coreService<ActionManager>()) m->removeAllActionsFromTarget(this, false);
    if (auto* d = coreService<TouchDispatcher>()) d->removeEventListenersForTarget(this);
    // Children held elsewhere outlive this node, so their parent pointer is cleared before the
    // release.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
}

Node* Node::create() {
    auto* node = new Node();
    return finishCreate(node, node->init());
}

bool Node::init() {
    return true;
}

// ---- Transform ---------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    position_ = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchor_ = anchor;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    markTransformDirty();
}

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    markTransformDirty();
}

const AffineTransform& Node::getNodeToParentTransform() const {
    // Rebuilt only when dirty; a new setter that feeds the transform must call markTransformDirty.
    if (transformDirty_) {
        // position · rotation · scale · (−anchor in points)
        const float radians = degreesToRadians(rotation_);
        const float cosine = rotation_ == 0.0f ? 1.0f : std::cos(radians);
        const float sine = rotation_ == 0.0f ? 0.0f : std::sin(radians);
        AffineTransform t;
        t.a = cosine * scaleX_;
        // With this sign a positive angle turns the x axis toward negative y: at 90 degrees and
        // scale 1, a is about 0 and b is -1.
        t.b = -sine * scaleX_;
        t.c = sine * scaleY_;
        t.d = cosine * scaleY_;
        const Vec2 anchor = getAnchorPointInPoints();
        // Places the anchor on the position. Position (100, 50), anchor (10, 20) in points and
        // scale 2 without rotation give tx = 100 - 20 = 80 and ty = 50 - 40 = 10, so the local
        // point (10, 20) lands on (100, 50).
        t.tx = position_.x - (t.a * anchor.x + t.c * anchor.y);
        t.ty = position_.y - (t.b * anchor.x + t.d * anchor.y);
        transform_ = t;
        transformDirty_ = false;
    }
    return transform_;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each parent goes on the left, so the child's own transform applies first. Only the local
    // transforms are cached; this product is rebuilt on every call.
    for (const Node* p = parent_; p != nullptr; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // nodePoint is measured from the anchor: (0, 0) gives the anchor's world position.
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect{0.0f, 0.0f, contentSize_.width, contentSize_.height});
}

// ---- Appearance --------------------------------------------------------------------------------

bool Node::isVisibleInHierarchy() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!n->visible_) return false;
    }
    return true;
}

std::uint8_t Node::getDisplayedOpacity() const {
    // The chain ends at the first parent that does not cascade; what lies above it has no effect.
    if (parent_ == nullptr || !parent_->cascadeOpacity_) return opacity_;
    return multiplyChannel(opacity_, parent_->getDisplayedOpacity());
}

Color3B Node::getDisplayedColor() const {
    if (parent_ == nullptr || !parent_->cascadeColor_) return color_;
    const Color3B p = parent_->getDisplayedColor();
    return {multiplyChannel(color_.r, p.r), multiplyChannel(color_.g, p.g), multiplyChannel(color_.b, p.b)};
}

void Node::setDisplayFrame(Ref*) {}

// ---- Draw order --------------------------------------------------------------------------------

void Node::setLocalZOrder(int z) {
    if (parent_ != nullptr) {
        // Through the parent, since its sorted child list must change along with z. The node moves
        // behind the siblings of equal z, even when its z stays the same.
        parent_->reorderChild(this, z);
    } else {
        localZ_ = z;
    }
}

void Node::setCameraMask(std::uint16_t mask, bool applyChildren) {
    // Children added later do not take over the mask.
    cameraMask_ = mask;
    if (!applyChildren) return;
    for (Node* child : children_) child->setCameraMask(mask, true);
}

// ---- Children ----------------------------------------------------------------------------------

void Node::insertChild(Node* child, int localZ) {
    // The child must not be in the list yet, and the search relies on children_ being sorted. With
    // z values 0, 0 and 2, a new 0 goes to index 2.
    child->localZ_ = localZ;
    // After every sibling of lower or equal z: equal z keeps order of arrival.
    const auto position = std::upper_bound(children_.begin(), children_.end(), localZ,
                                           [](int z, const Node* sibling) { return z < sibling->localZ_; });
    children_.insert(position, child);
}

void Node::addChild(Node* child) {
    if (child != nullptr) addChild(child, child->localZ_);
}

void Node::addChild(Node* child, int localZ) {
    assert(child != nullptr && "addChild(nullptr)");
    if (child == nullptr) return;
    if (child->parent_ != nullptr) {
        log(LogLevel::error, "node", "addChild: the %s already has a parent; not added",
            child->typeName().c_str());
        return;
    }
    // The check starts at this node itself. A loop in the parent chain would keep walks such as
    // getScene from ending.
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (n == child) {
            log(LogLevel::error, "node", "addChild: a node cannot be added below itself");
            return;
        }
    }
    // The list holds plain pointers, so this reference is what keeps the child alive until
    // detachChild or the destructor releases it.
    child->retain();
    child->parent_ = this;
    insertChild(child, localZ);
    // Last, so that onEnter finds the child linked, with its z, tag and name set.
    if (running_ && !child->running_) child->onEnter();
}

void Node::addChild(Node* child, int localZ, int tag) {
    if (child != nullptr) child->tag_ = tag;
    addChild(child, localZ);
}

void Node::addChild(Node* child, int localZ, const std::string& name) {
    if (child != nullptr) child->name_ = name;
    addChild(child, localZ);
}

Node* Node::getChildByTag(int tag) const {
    // Looks at direct children only; among equal tags the first in z order wins.
    for (Node* child : children_) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_ != nullptr) root = root->parent_;
    // Null when the root is not a Scene, as in a detached subtree.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::reorderChild(Node* child, int localZ) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    insertChild(child, localZ);
}

std::vector<RefPtr<Node>> Node::childSnapshot() const {
    // The references keep each child alive while handlers change children_ under the caller's
    // loop.
    return {children_.begin(), children_.end()};
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_ != nullptr) parent_->removeChild(this, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Marked first: a child's onExit or cleanup that removes it again is a no-op.
    child->beingRemoved_ = true;
    // Keeps the child alive past the release, since beingRemoved_ is still written after it.
    RefPtr<Node> keep(child);
    // onExit only pauses: without cleanup, actions and callbacks stay with the node and go on when
    // it enters again. Both calls run while parent_ is still set.
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // Searched only now, because onExit and cleanup may change children_ and would make an earlier
    // iterator invalid.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
        child->parent_ = nullptr;
        child->release();
    }
    child->beingRemoved_ = false;
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->parent_ != this || child->beingRemoved_) return;
    detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    } else {
        log(LogLevel::debug, "node", "removeChildByTag: no child with tag %d", tag);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Children that a handler adds during the loop are not in the snapshot and stay.
    for (const RefPtr<Node>& child : childSnapshot()) {
        if (child->parent_ == this && !child->beingRemoved_) detachChild(child.get(), cleanup);
    }
}

// ---- Stage lifecycle ---------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so a child that some onEnter adds here is entered by addChild
    // itself.
    running_ = true;
    resume();
    for (const RefPtr<Node>& child : childSnapshot()) {
        // A child already entered (added by an earlier sibling's onEnter) or gone meanwhile is skipped.
        if (child->parent_ == this && !child->running_) child->onEnter();
    }
}

void Node::onExit() {
    // The reverse of onEnter: children leave while this node still counts as running.
    for (const RefPtr<Node>& child : childSnapshot()) {
        if (child->parent_ == this && child->running_) child->onExit();
    }
    pause();
    running_ = false;
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    if (auto* d = coreService<TouchDispatcher>()) d->removeEventListenersForTarget(this);
    for (const RefPtr<Node>& child : childSnapshot()) child->cleanup();
}

// ---- Actions -----------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    assert(action != nullptr && "runAction(nullptr)");
    if (action == nullptr) return nullptr;
    // An action started on a paused node waits until resume.
    actionManager().addAction(action, this, paused_);
    return action;
}

void Node::stopAllActions() {
    if (auto* m = coreService<ActionManager>()) m->removeAllActionsFromTarget(this);
}

void Node::stopAllActionsByTag(int tag) {
    if (auto* m = coreService<ActionManager>()) m->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    auto* m = coreService<ActionManager>();
    return m != nullptr ? m->getActionByTag(tag, this) : nullptr;
}

std::size_t Node::getNumberOfRunningActions() const {
    auto* m = coreService<ActionManager>();
    return m != nullptr ? m->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---- Scheduling --------------------------------------------------------------------------------

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    scheduler().schedule(std::move(callback), this, interval, repeat, delay, paused_, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, kRepeatForever, 0.0f, key);
}

void Node::schedule(std::function<void(float)> callback, const std::string& key) {
    schedule(std::move(callback), 0.0f, kRepeatForever, 0.0f, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    schedule(std::move(callback), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    if (auto* s = coreService<Scheduler>()) s->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    auto* s = coreService<Scheduler>();
    return s != nullptr && s->isScheduled(key, this);
}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // The lambda holds a plain this; unscheduleAllForTarget in the destructor keeps it from being
    // called on a dead node.
    scheduler().scheduleUpdate([this](float dt) { update(dt); }, this, priority, paused_);
}

void Node::unscheduleUpdate() {
    if (auto* s = coreService<Scheduler>()) s->unscheduleUpdate(this);
}

void Node::unscheduleAllCallbacks() {
    // The scheduler forgets the target's paused state with its entry; later schedules pass
    // paused_ again.
    if (auto* s = coreService<Scheduler>()) s->unscheduleAllForTarget(this);
}

void Node::update(float) {}

void Node::pause() {
    paused_ = true;
    // Only targets with something scheduled need the scheduler to remember; later schedules
    // pass paused_ themselves.
    if (auto* s = coreService<Scheduler>()) {
        if (s->hasTarget(this)) s->pauseTarget(this);
    }
    if (auto* m = coreService<ActionManager>()) m->pauseTarget(this);
}

void Node::resume() {
    paused_ = false;
    if (auto* s = coreService<Scheduler>()) s->resumeTarget(this);
    if (auto* m = coreService<ActionManager>()) m->resumeTarget(this);
}

}  // namespace engine
