#pragma once
// ScrollView: a window of a given size onto a larger container node that touch drags move.
//
// The container's position is the content offset. Offsets run from minContainerOffset()
// (view size − container size: the container's far end at the view's far end) to
// maxContainerOffset() (0, 0). Along an axis where the container is smaller than the view it
// rests pinned: at the left for x, at the top for y. A bounceable view can be dragged past its
// ends and slides back when released; one that is not bounceable stops at them.
//
// A touch that begins inside the view window is claimed; it becomes a drag once it has moved
// kDragThreshold points, and from then on the content follows the finger exactly. Released, the
// content glides on with the last movement and slows down, then comes back inside its range. The
// delegate hears scrollViewDidScroll on every change of offset, during the drag (isDragging()
// true) and after it (false). Drawing is clipped to the view window.

#include <string>

#include "engine/core/node.hpp"
#include "engine/ui/widget_touch.hpp"

namespace engine {

class EventListenerTouchOneByOne;
class ScrollView;
class Touch;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) { (void)view; }
    virtual void scrollViewDidZoom(ScrollView* view) { (void)view; }
};

enum class ScrollDirection { none, horizontal, vertical, both };

class ScrollView : public Node {
public:
    /// A view window of `viewSize` onto `container` (a new empty node when null).
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool initWithViewSize(const Size& viewSize, Node* container);
    ~ScrollView() override;
    std::string typeName() const override { return "ScrollView"; }

    static constexpr float kDragThreshold = 7.0f;

    /// The window; also the node's content size.
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return viewSize_; }
    Node* getContainer() const { return container_; }
    /// Replaces the container (the old one is removed).
    void setContainer(Node* container);
    /// The scrolled area: the container's content size.
    void setContainerSize(const Size& size);
    Size getContainerSize() const;

    void setDirection(ScrollDirection direction) { direction_ = direction; }
    ScrollDirection getDirection() const { return direction_; }

    /// Moves the content; outside the range only when bounceable. Animated: over a fifth of a
    /// second. Tells the delegate.
    void setContentOffset(const Vec2& offset, bool animated = false);
    /// Moves the content over `seconds` (60 steps a second), telling the delegate at every step.
    void setContentOffsetInDuration(const Vec2& offset, float seconds);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    /// A finger is dragging the content.
    bool isDragging() const { return dragging_; }
    /// The current (or last) touch moved far enough to count as a drag.
    bool isTouchMoved() const { return touchMoved_; }
    void setBounceable(bool bounceable) { bounceable_ = bounceable; }
    void setTouchEnabled(bool enabled);

    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }

    /// The view window, in world coordinates, holds this point (and every enclosing scroll
    /// view's window does too).
    bool containsWorldPoint(const Vec2& world) const;
    /// The rectangle of the view window in world coordinates.
    Rect getViewRect() const;

    void onEnter() override;
    void onExit() override;
    void visit(RenderContext& ctx, const AffineTransform& parentTransform) override;

protected:
    ScrollView() = default;

    /// Called after every change of offset, before the delegate hears of it.
    virtual void didScroll() {}
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    /// The offset brought inside the range (pinned axes pinned).
    Vec2 clampedOffset(const Vec2& offset) const;
    /// Sets the container position and reports the change.
    void applyOffset(const Vec2& offset);
    /// The id of the touch this view follows, or -1.
    int trackedTouchId() const { return touchId_; }
    /// Stops gliding or an animated move.
    void stopMotion();

private:
    enum class Motion { none, gliding, animating };
    Vec2 constrainToDirection(const Vec2& delta) const;
    void startMotion(Motion motion);
    void step();
    void relocate();

    Size viewSize_;
    Node* container_ = nullptr;  // child
    ScrollDirection direction_ = ScrollDirection::both;
    ScrollViewDelegate* delegate_ = nullptr;
    WidgetTouch touch_;
    bool bounceable_ = true;
    bool touchEnabled_ = true;
    bool clipping_ = true;

    int touchId_ = -1;
    bool dragging_ = false;
    bool touchMoved_ = false;
    Vec2 offsetAtTouch_;
    Vec2 velocity_;

    Motion motion_ = Motion::none;
    Vec2 animFrom_;
    Vec2 animTo_;
    int animStep_ = 0;
    int animSteps_ = 0;
};

}  // namespace engine
