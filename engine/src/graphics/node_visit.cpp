// The scene walk of the renderer: Node::visit and Node::draw.

#include "engine/core/node.hpp"
#include "engine/graphics/render_context.hpp"

namespace engine {

void Node::visit(RenderContext& ctx, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    const AffineTransform transform = parentTransform * getNodeToParentTransform();
    // Indexing (not iterators): drawing never changes the tree, but a defensive walk costs nothing.
    const auto& children = getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) children[i]->visit(ctx, transform);
    if (ctx.isDrawnByCamera(*this)) draw(ctx, transform);
    for (; i < children.size(); ++i) children[i]->visit(ctx, transform);
}

void Node::draw(RenderContext&, const AffineTransform&) {}

}  // namespace engine
