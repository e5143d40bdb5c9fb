#pragma once
// Finding what a scripted tap touches: the visible node with a tag, optionally below nodes with
// other tags, so scripts name buttons instead of screen points and survive layout changes.

#include <vector>

#include "engine/core/types.hpp"

namespace engine {
class Node;
}

namespace harness {

/// The node with `tag` below `root` whose ancestors carry the tags of `under` in that order
/// (outermost first, not necessarily adjacent), that is visible with all its ancestors and whose
/// centre lies on the screen of `visible` size. Of several, the last in drawing order (the one on
/// top). nullptr when none.
engine::Node* findTapTarget(engine::Node* root, int tag, const std::vector<int>& under, engine::Size visible);

/// The centre of a node's content, in world points.
engine::Vec2 nodeCentre(const engine::Node& node);

}  // namespace harness
