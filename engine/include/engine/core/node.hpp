#pragma once
// Node: the element of the scene graph.
//
// A node has a transform (position, anchor point, content size, scale, rotation), appearance
// (visible, opacity, colour, optionally cascaded to children), draw order (local z among its
// siblings, global z across the scene, camera mask), identification (tag, name, user data) and
// owned children.
//
// Children stay sorted by local z order, ties in order of arrival (stable). A child is retained
// by its parent. Removing a child while the tree is being walked (a node removing itself or a
// sibling from onEnter/onExit, a scheduled callback, an action or a touch handler) is safe: every
// walk over children here works on a retained snapshot.
//
// Stage notifications: onEnter() when the node, or an ancestor, is attached to the running scene;
// onExit() when detached. Both reach every descendant and overrides must call the base class.
// A node that is not on the stage has its timers and actions paused; they start on onEnter().
//
// Nodes reach the scheduler, the action manager and the touch dispatcher through the current
// engine context (Services::current()).
//
// Drawing: visit() and draw() are implemented by the graphics module (node_visit.cpp).

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"

namespace engine {

class Action;
class RenderContext;
class Scene;
class Touch;

class Node : public Ref {
public:
    /// An autoreleased plain node.
    static Node* create();
    ~Node() override;

    /// Second-phase initialisation called by create(); false aborts the creation.
    virtual bool init();

    /// Class name for scene dumps ("Node", "Scene", "Layer", "Sprite"...). Subclasses override.
    virtual std::string typeName() const { return "Node"; }

    // ---- Transform ---------------------------------------------------------------------------

    void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    /// Normalised anchor: (0,0) bottom-left of the content, (0.5,0.5) its centre. The anchor is
    /// the point placed at the position and the pivot of rotation and scale.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    /// The anchor in local points: anchor × content size.
    Vec2 getAnchorPointInPoints() const {
        return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    /// Sets both scales.
    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    /// The x scale (the common case of a uniform scale).
    float getScale() const { return scaleX_; }

    /// Degrees, positive clockwise on screen.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    /// Local → parent coordinates (cached until a transform property changes).
    const AffineTransform& getNodeToParentTransform() const;
    /// Local → scene (world) coordinates: the product of the transforms up to the root.
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    /// The content rectangle in the parent's coordinates (axis-aligned bounds).
    Rect getBoundingBox() const;

    // ---- Appearance --------------------------------------------------------------------------

    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    /// This node and every ancestor are visible.
    bool isVisibleInHierarchy() const;

    virtual void setOpacity(std::uint8_t opacity) { opacity_ = opacity; }
    std::uint8_t getOpacity() const { return opacity_; }
    /// Own opacity × the parent's displayed opacity when the parent cascades, else own opacity.
    std::uint8_t getDisplayedOpacity() const;
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }
    /// Own colour × the parent's displayed colour (per channel) when the parent cascades.
    Color3B getDisplayedColor() const;
    /// When enabled, this node passes its displayed opacity / colour on to its children.
    /// Off by default.
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    void setCascadeColorEnabled(bool enabled) { cascadeColor_ = enabled; }

    /// Frame animation hook: Animate calls this with each frame object of its Animation. A plain
    /// node ignores it; a sprite shows the frame.
    virtual void setDisplayFrame(Ref* frame);
    /// The frame shown now (nullptr for a plain node); Animate restores it when asked to.
    virtual Ref* getDisplayFrame() const { return nullptr; }

    // ---- Draw order and identification ---------------------------------------------------------

    /// Order among siblings; changing it re-sorts the parent's children (the node then counts as
    /// the latest arrival among equal z).
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    /// Order across the whole scene for drawing (a stable sort, within a camera). Default 0.
    void setGlobalZOrder(float z) { globalZ_ = z; }
    float getGlobalZOrder() const { return globalZ_; }

    /// Which cameras draw this node (bit flags). Default 1: the default camera. With
    /// applyChildren the mask is set on every current descendant too.
    void setCameraMask(std::uint16_t mask, bool applyChildren = true);
    std::uint16_t getCameraMask() const { return cameraMask_; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    static constexpr int kInvalidTag = -1;
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    // ---- Children ------------------------------------------------------------------------------

    /// Adds `child` (retained) at its current local z; the child must have no parent. When this
    /// node is on the stage the child enters the stage too.
    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void addChild(Node* child, int localZ, const std::string& name);
    /// Children in draw order: ascending local z, then order of arrival.
    const std::vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    /// First child with the tag / name, or nullptr.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    Node* getParent() const { return parent_; }
    /// The scene at the root of this node's tree, or nullptr.
    Scene* getScene() const;
    /// Moves a child to another local z.
    void reorderChild(Node* child, int localZ);

    /// Same as removeFromParentAndCleanup(true).
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    /// Detaches a child: it leaves the stage (if on it), is cleaned up when asked, and released.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);

    // ---- Stage lifecycle -------------------------------------------------------------------------

    /// Entered the running scene. Overrides must call Node::onEnter().
    virtual void onEnter();
    /// Left the running scene. Overrides must call Node::onExit().
    virtual void onExit();
    bool isRunning() const { return running_; }
    /// Stops this node's actions, timers and touch listeners, then its children's.
    virtual void cleanup();

    // ---- Actions -------------------------------------------------------------------------------------

    /// Starts `action` on this node (retained by the action manager until it ends or is stopped).
    Action* runAction(Action* action);
    void stopAllActions();
    /// Stops every running action with the tag.
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // ---- Scheduling ------------------------------------------------------------------------------------

    /// Calls `callback` every `interval` scaled seconds (0: every frame), first after `delay`
    /// (or after one interval when delay is 0), `repeat` + 1 times in all (kRepeatForever).
    /// Scheduling a key again replaces that timer.
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    /// Repeats forever.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    /// Every frame.
    void schedule(std::function<void(float)> callback, const std::string& key);
    /// Once, after `delay` scaled seconds.
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    /// Calls update(dt) every frame (priority 0; lower priorities run first).
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    /// Every timer and the update of this node.
    void unscheduleAllCallbacks();
    /// The per-frame callback of scheduleUpdate().
    virtual void update(float dt);

    /// Suspends this node's timers, actions and touch listeners (not its children's).
    virtual void pause();
    virtual void resume();
    /// pause() was called (or the node is off stage) and resume() has not been since.
    bool isPaused() const { return paused_; }

    // ---- Drawing (implemented by the graphics module) -------------------------------------------------

    /// Walks this node and its children in draw order: children with local z < 0, this node,
    /// then the others, each with the combined transform.
    virtual void visit(RenderContext& ctx, const AffineTransform& parentTransform);
    /// Draws this node alone, with its world transform.
    virtual void draw(RenderContext& ctx, const AffineTransform& transform);

protected:
    Node();

private:
    void insertChild(Node* child, int localZ);
    void detachChild(Node* child, bool cleanup);
    void markTransformDirty() { transformDirty_ = true; }
    std::vector<RefPtr<Node>> childSnapshot() const;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    mutable AffineTransform transform_;
    mutable bool transformDirty_ = true;

    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    Color3B color_ = Color3B::WHITE;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;

    int localZ_ = 0;
    float globalZ_ = 0.0f;
    std::uint16_t cameraMask_ = 1;
    int tag_ = kInvalidTag;
    std::string name_;

    Node* parent_ = nullptr;
    std::vector<Node*> children_;  // each retained
    bool running_ = false;
    bool paused_ = true;
    bool beingRemoved_ = false;
};

}  // namespace engine
