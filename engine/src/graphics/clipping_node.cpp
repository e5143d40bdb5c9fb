// Clipping nodes.

#include "engine/graphics/clipping_node.hpp"

#include "engine/graphics/render_context.hpp"

namespace engine {

ClippingNode* ClippingNode::create() {
    return create(nullptr);
}

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* node = new ClippingNode();
    // A failed init ends here, before the stencil is attached.
    if (!node->init()) return finishCreate(node, false);
    node->setStencil(stencil);
    return finishCreate(node, true);
}

// The stencil is not added as a child, so its enter and exit calls are made by hand. The old one
// exits before it is replaced, and both calls happen only while this node is running, which keeps
// them paired.
void ClippingNode::setStencil(Node* stencil) {
    if (stencil_ == stencil) return;
    if (stencil_ && isRunning()) stencil_->onExit();
    stencil_ = stencil;
    if (stencil_ && isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}

// Mirrors onEnter in reverse: the stencil leaves before the node does.
void ClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(RenderContext& ctx, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    if (!stencil_ && !inverted_) return;  // an empty stencil lets nothing through
    const AffineTransform transform = parentTransform * getNodeToParentTransform();
    // The order is fixed: push, draw the stencil shape, begin the content, draw it, pop. Returning
    // early in between would leave the stencil pushed.
    ctx.pushStencil(getGlobalZOrder(), alphaThreshold_, inverted_);
    // The stencil is drawn by whichever cameras draw the clipping node, whatever its own mask.
    if (stencil_) {
        const bool previous = ctx.setIgnoreCameraMask(true);
        stencil_->visit(ctx, transform);
        ctx.setIgnoreCameraMask(previous);
    }
    ctx.beginStencilContent();
    const auto& children = getChildren();
    std::size_t i = 0;
    // Children with negative z go behind the node's own drawing. The loop stops at the first other
    // child, so it needs the list sorted by z.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) children[i]->visit(ctx, transform);
    // The camera test covers only this node's own drawing; children are visited either way.
    if (ctx.isDrawnByCamera(*this)) draw(ctx, transform);
    for (; i < children.size(); ++i) children[i]->visit(ctx, transform);
    ctx.popStencil();
}

}  // namespace engine
