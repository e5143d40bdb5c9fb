/*
 * Walks the tree from the root, parents before children, and overwrites the result at each match
 * instead of stopping, so the last match in drawing order wins.
 */
#include "tap_target.hpp"

#include "engine/core/node.hpp"

namespace harness {
namespace {

// Depth first in drawing order; `matched` counts the `under` tags already met on the way down.
void search(engine::Node* node, int tag, const std::vector<int>& under, std::size_t matched,
            engine::Size visible, engine::Node** found) {
    // Leaves the whole subtree, so a visible node under a hidden parent is not found.
    if (!node->isVisible()) return;
    if (node->getTag() == tag && matched == under.size()) {
        const engine::Vec2 centre = nodeCentre(*node);
        if (centre.x >= 0 && centre.y >= 0 && centre.x <= visible.width && centre.y <= visible.height)
            *found = node;
    }
    // A node's own tag counts only for its descendants, since the test above used the old count.
    // With `under` {5, 7}, the path 5, 3, 7 takes the count from 0 to 1, 1, 2.
    const std::size_t next =
        matched < under.size() && node->getTag() == under[matched] ? matched + 1 : matched;
    for (engine::Node* child : node->getChildren()) search(child, tag, under, next, visible, found);
}

}  // namespace

engine::Vec2 nodeCentre(const engine::Node& node) {
    const engine::Size size = node.getContentSize();
    return node.convertToWorldSpace({size.width / 2, size.height / 2});
}

engine::Node* findTapTarget(engine::Node* root, int tag, const std::vector<int>& under,
                            engine::Size visible) {
    engine::Node* found = nullptr;
    if (root != nullptr) search(root, tag, under, 0, visible, &found);
    return found;
}

}  // namespace harness
