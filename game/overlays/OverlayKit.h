#pragma once
// Small pieces the in-game overlays share: their box sprite, button captions, the winner's
// fireworks and the race time as the overlays write it.

#include <string>

#include "engine/core/types.hpp"

class CMLayer;

namespace engine {
class Node;
class Sprite;
}  // namespace engine

namespace OverlayKit {

/// The box of an overlay: the sprite-sheet frame of that name, else the image file of that name
/// (MenuBox.png is both). nullptr when neither exists.
engine::Sprite* boxSprite(const std::string& name);
/// A white caption centred on a button, in the base layer's font at `scale`, with `tag`.
void addCaption(CMLayer* layer, engine::Node* button, const std::string& text, float scale, int tag);
/// One burst of fireworks: the three "Winner%d.plist" effects at `point`, half a second each, on
/// top of everything in `box`.
void addFireworks(engine::Node* box, engine::Vec2 point);
/// The point at fractions (x, y) of a node's content size, in its own coordinates.
engine::Vec2 inNode(const engine::Node* node, float x, float y);

}  // namespace OverlayKit
