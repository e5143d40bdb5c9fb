#pragma once
// Scene: the root of a tree shown by the stage. Layer: a full-screen container node for a screen.
// Both take the stage's visible size as content size when created, with anchor (0,0) at (0,0).

#include <string>

#include "engine/core/node.hpp"

namespace engine {

class Scene : public Node {
public:
    /// An autoreleased scene of the visible size.
    static Scene* create();
    bool init() override;
    std::string typeName() const override { return "Scene"; }

protected:
    Scene() = default;
};

class Layer : public Node {
public:
    /// An autoreleased layer of the visible size.
    static Layer* create();
    bool init() override;
    std::string typeName() const override { return "Layer"; }

protected:
    Layer() = default;
};

}  // namespace engine
