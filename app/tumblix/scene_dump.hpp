#pragma once
// The scene graph of a frame as JSON, for --dump and for tests that check structure where pixels
// would be brittle.

#include "engine/core/value.hpp"

namespace engine {
class Node;
}

namespace harness {

/// {"type", "tag", "name", "position": [x, y], "visible", "text"?, "frame"?, "box"?: [x, y, w, h],
/// "children": [...]}. "box" is the node's content on screen, in points from the bottom left.
/// Positions and boxes are rounded to 1/100 point so dumps stay byte-identical across runs.
engine::Value dumpNode(const engine::Node& node);

}  // namespace harness
