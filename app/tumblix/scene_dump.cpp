#include "scene_dump.hpp"

#include <cmath>

#include "engine/core/node.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"

namespace harness {
namespace {

double rounded(float v) {
    // Scales to hundredths, rounds to a whole number and scales back: 12.346 becomes 1234.6, then
    // 1235, then 12.35. Halves round away from zero.
    return std::round(static_cast<double>(v) * 100.0) / 100.0;
}

// What a node shows beyond its geometry: a label's text, a sprite's frame.
void describeContent(const engine::Node& node, engine::Value& out) {
    if (const auto* label = dynamic_cast<const engine::Label*>(&node)) {
        out.set("text", label->getString());
    } else if (const auto* sprite = dynamic_cast<const engine::Sprite*>(&node)) {
        const std::string frame = sprite->getSpriteFrameName();
        if (!frame.empty()) out.set("frame", frame);
    }
}

// Where the node's content lies on screen: the bounds of its content rectangle through every
// transform above it, as [x, y, width, height] in points from the bottom left. Nodes without a
// size of their own (menus, layers used as groups) have none.
void describeBox(const engine::Node& node, engine::Value& out) {
    const engine::Size size = node.getContentSize();
    if (size.width <= 0.0f || size.height <= 0.0f) return;
    const engine::Rect box =
        node.getNodeToWorldTransform().applyToRect({0.0f, 0.0f, size.width, size.height});
    out.set("box", engine::Value::Array{rounded(box.getMinX()), rounded(box.getMinY()),
                                        rounded(box.size.width), rounded(box.size.height)});
}

}  // namespace

engine::Value dumpNode(const engine::Node& node) {
    engine::Value out = engine::Value::object();
    out.set("type", node.typeName());
    out.set("tag", node.getTag());
    if (!node.getName().empty()) out.set("name", node.getName());
    out.set("position", engine::Value::Array{rounded(node.getPositionX()), rounded(node.getPositionY())});
    out.set("visible", node.isVisible());
    // A turned node's box is the bounds of its turned content; its angle tells how far it turned.
    if (node.getRotation() != 0.0f) out.set("rotation", rounded(node.getRotation()));
    describeContent(node, out);
    describeBox(node, out);
    engine::Value children = engine::Value::array();
    for (const engine::Node* child : node.getChildren()) children.push(dumpNode(*child));
    if (!children.items().empty()) out.set("children", std::move(children));
    return out;
}

}  // namespace harness
