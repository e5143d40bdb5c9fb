#include "engine/ui/scroll_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/touch.hpp"
#include "engine/graphics/render_context.hpp"

namespace engine {

namespace {

constexpr const char* kMotionKey = "scrollview.motion";
// Gliding after a drag: the speed (points per frame) shrinks by this factor every frame and
// stops under kStopSpeed; coming back inside the range takes kRelocateSteps frames.
constexpr float kGlideFriction = 0.95f;
// Released at 10 points per frame, the speed falls below this on the 59th frame, since 10 ·
// 0.95^59 is just under 0.5.
constexpr float kStopSpeed = 0.5f;
constexpr int kRelocateSteps = 12;
constexpr float kAnimatedSeconds = 0.2f;

}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* view = new ScrollView();
    return finishCreate(view, view->initWithViewSize(viewSize, container));
}

ScrollView::~ScrollView() = default;

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Node::init()) return false;
    setViewSize(viewSize);
    setContainer(container ? container : Node::create());

    touch_.route(this, &ScrollView::onTouchBegan, &ScrollView::onTouchMoved, &ScrollView::onTouchEnded,
                 &ScrollView::onTouchCancelled);
    return true;
}

void ScrollView::onEnter() {
    Node::onEnter();
    touch_.attachTo(this);
}

void ScrollView::onExit() {
    // Forgetting the touch here matters because onTouchBegan refuses new touches while touchId_ is
    // not -1.
    touchId_ = -1;
    dragging_ = false;
    stopMotion();
    Node::onExit();
}

void ScrollView::setViewSize(const Size& size) {
    viewSize_ = size;
    Node::setContentSize(size);
}

void ScrollView::setContainer(Node* container) {
    // Ignoring null keeps container_ valid once init has run; the offset and size methods
    // dereference it unchecked.
    if (!container || container == container_) return;
    if (container_) removeChild(container_, true);
    container_ = container;
    container_->setAnchorPoint({0, 0});
    container_->setPosition(0, 0);
    addChild(container_);
}

void ScrollView::setContainerSize(const Size& size) {
    // The offset is not clamped again here, so a caller that shrinks the container has to set a
    // valid offset afterwards.
    container_->setContentSize(size);
}

Size ScrollView::getContainerSize() const {
    return container_->getContentSize();
}

void ScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    if (!enabled) {
        // Later move and end events of the dropped touch fail the id checks, so no glide follows.
        touchId_ = -1;
        dragging_ = false;
    }
}

Vec2 ScrollView::getContentOffset() const {
    return container_->getPosition();
}

// The lowest offset puts the container's right or top edge on the view's edge. A view 300 high
// over a container 1000 high at scale 1 gives y = -700; a container 200 high gives +100, above the
// maximum of 0.
Vec2 ScrollView::minContainerOffset() const {
    Size c = getContainerSize();
    return {viewSize_.width - c.width * container_->getScaleX(),
            viewSize_.height - c.height * container_->getScaleY()};
}

Vec2 ScrollView::maxContainerOffset() const {
    return {0, 0};
}

Vec2 ScrollView::clampedOffset(const Vec2& offset) const {
    Vec2 lo = minContainerOffset();
    Vec2 hi = maxContainerOffset();
    // A container smaller than the view along an axis rests at the left / top.
    float x = lo.x <= hi.x ? std::clamp(offset.x, lo.x, hi.x) : hi.x;
    // When the container is shorter than the view, lo.y is the offset that makes the top edges
    // meet: 300 - 200 = 100 lifts a 200-high container to the top of a 300-high view.
    float y = lo.y <= hi.y ? std::clamp(offset.y, lo.y, hi.y) : lo.y;
    return {x, y};
}

Vec2 ScrollView::constrainToDirection(const Vec2& delta) const {
    switch (direction_) {
        case ScrollDirection::horizontal:
            return {delta.x, 0};
        case ScrollDirection::vertical:
            return {0, delta.y};
        case ScrollDirection::none:
            return {0, 0};
        case ScrollDirection::both:
            break;
    }
    return delta;
}

void ScrollView::applyOffset(const Vec2& offset) {
    container_->setPosition(offset);
    // The reference is taken before didScroll, so this object outlives both callbacks even if one
    // of them drops the last outside reference.
    RefPtr<ScrollView> self(this);  // a delegate may remove the view
    didScroll();
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedSeconds);
        return;
    }
    // Stopping first keeps a running glide or animation from overwriting the new offset on the
    // next frame.
    stopMotion();
    applyOffset(bounceable_ ? offset : clampedOffset(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
    animFrom_ = getContentOffset();
    animTo_ = bounceable_ ? offset : clampedOffset(offset);
    animStep_ = 0;
    animSteps_ = std::max(1, static_cast<int>(std::lround(seconds * static_cast<float>(kFramesPerSecond))));
    startMotion(Motion::animating);
}

void ScrollView::startMotion(Motion motion) {
    motion_ = motion;
    // A motion that replaces another reuses the running callback, so step is not scheduled twice
    // under one key.
    if (!isScheduled(kMotionKey)) schedule([this](float) { step(); }, kMotionKey);
}

void ScrollView::stopMotion() {
    motion_ = Motion::none;
    if (isScheduled(kMotionKey)) unschedule(kMotionKey);
}

// Called from step with the callback already scheduled, so switching motion_ to animating is
// enough to continue on the next frame.
void ScrollView::relocate() {
    Vec2 target = clampedOffset(getContentOffset());
    if (target == getContentOffset()) {
        stopMotion();
        // One report with the drag over, so delegates that act on release hear of it.
        applyOffset(target);
        return;
    }
    animFrom_ = getContentOffset();
    animTo_ = target;
    animStep_ = 0;
    animSteps_ = kRelocateSteps;
    motion_ = Motion::animating;
}

void ScrollView::step() {
    if (motion_ == Motion::gliding) {
        Vec2 next = getContentOffset() + velocity_;
        velocity_ *= kGlideFriction;
        Vec2 clamped = clampedOffset(next);
        bool outside = clamped != next;
        // Without bouncing the glide halts exactly at the edge; with it the container may
        // overshoot for one frame before relocate eases it back.
        if (outside && !bounceable_) next = clamped;
        applyOffset(next);
        if (motion_ != Motion::gliding) return;  // the delegate changed the offset itself
        if (outside || velocity_.length() < kStopSpeed) relocate();
        return;
    }
    if (motion_ == Motion::animating) {
        ++animStep_;
        float t = static_cast<float>(animStep_) / static_cast<float>(animSteps_);
        // Ease out: fast at first, settling gently.
        float eased = 1.0f - (1.0f - t) * (1.0f - t);
        // Halfway, t = 0.5 gives eased = 0.75. The last step uses animTo_ itself, so rounding
        // cannot leave the container slightly off target.
        Vec2 at = animStep_ >= animSteps_ ? animTo_ : animFrom_ + (animTo_ - animFrom_) * eased;
        // Motion ends before the final report, so a delegate that starts a new one from its
        // callback does not have it cancelled here.
        if (animStep_ >= animSteps_) stopMotion();
        applyOffset(at);
        return;
    }
    stopMotion();
}

Rect ScrollView::getViewRect() const {
    return getNodeToWorldTransform().applyToRect(Rect(0, 0, viewSize_.width, viewSize_.height));
}

bool ScrollView::containsWorldPoint(const Vec2& world) const {
    // The point must lie inside this view and each scroll view above it, so content cut off by an
    // outer view does not react to touches.
    for (const Node* n = this; n; n = n->getParent()) {
        if (auto* view = dynamic_cast<const ScrollView*>(n);
            view && !view->getViewRect().containsPoint(world)) {
            return false;
        }
    }
    return true;
}

bool ScrollView::onTouchBegan(Touch* touch) {
    if (!touchEnabled_ || touchId_ != -1 || !isVisibleInHierarchy()) return false;
    if (!containsWorldPoint(touch->getLocation())) return false;
    // A finger put down on a moving view catches it where it is, even if no drag follows.
    stopMotion();
    touchId_ = touch->getId();
    dragging_ = false;
    touchMoved_ = false;
    offsetAtTouch_ = getContentOffset();
    velocity_ = {};
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (touch->getId() != touchId_) return;
    Vec2 moved = constrainToDirection(touch->getLocation() - touch->getStartLocation());
    if (!dragging_) {
        if (moved.length() < kDragThreshold) return;
        dragging_ = true;
        touchMoved_ = true;
    }
    velocity_ = constrainToDirection(touch->getDelta());
    // The offset is computed from where the touch began, not added up move by move, so clamping at
    // an edge loses no finger travel.
    Vec2 next = offsetAtTouch_ + moved;
    applyOffset(bounceable_ ? next : clampedOffset(next));
}

void ScrollView::onTouchEnded(Touch* touch) {
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    if (!dragging_) return;
    dragging_ = false;
    startMotion(Motion::gliding);
}

void ScrollView::onTouchCancelled(Touch* touch) {
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    if (!dragging_) return;
    dragging_ = false;
    // With zero velocity the next step moves nothing and goes straight to relocate, which brings
    // an overscrolled container back.
    velocity_ = {};
    startMotion(Motion::gliding);
}

void ScrollView::visit(RenderContext& ctx, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    if (!clipping_) {
        Node::visit(ctx, parentTransform);
        return;
    }
    AffineTransform world = parentTransform * getNodeToParentTransform();
    ctx.pushClipRect(world.applyToRect(Rect(0, 0, viewSize_.width, viewSize_.height)), getGlobalZOrder());
    // The world transform serves the clip rectangle only; the base visit still takes the parent's
    // transform. Push and pop must stay paired around it.
    Node::visit(ctx, parentTransform);
    ctx.popClipRect();
}

}  // namespace engine
