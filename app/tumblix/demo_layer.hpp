#pragma once
// A small scene of coloured shapes that reacts to touches: what the binary shows when no game
// screen is asked for by name. A touch drops a marker that fades out; dragging moves the cursor.

#include <string>

#include "engine/core/scene.hpp"

namespace engine {
class Touch;
}

namespace harness {

class DemoLayer : public engine::Layer {
public:
    static DemoLayer* create();
    /// A new scene holding a DemoLayer (autoreleased).
    static engine::Scene* createScene();

    bool init() override;
    std::string typeName() const override { return "DemoLayer"; }

    int markersDropped() const { return markers_; }

private:
    DemoLayer() = default;
    void buildScenery();
    void dropMarker(const engine::Vec2& at);

    engine::Node* cursor_ = nullptr;  // a child, owned by the tree
    int markers_ = 0;
};

}  // namespace harness
