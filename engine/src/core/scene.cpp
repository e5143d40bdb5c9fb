/*
 * Creates scenes and layers sized to the stage's visible area at the moment of creation; nothing
 * here follows a later change of that area.
 */
#include "engine/core/scene.hpp"

#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"

namespace engine {
namespace {

Size visibleSize() {
    // current() asserts that a context exists, so that is tested first; without a context or a
    // stage the default Size is used.
    if (!Services::hasCurrent()) return {};
    const Stage* stage = Services::current().tryGet<Stage>();
    return stage != nullptr ? stage->getVisibleSize() : Size{};
}

}  // namespace

Scene* Scene::create() {
    auto* scene = new Scene();
    return finishCreate(scene, scene->init());
}

bool Scene::init() {
    setContentSize(visibleSize());
    return Node::init();
}

Layer* Layer::create() {
    auto* layer = new Layer();
    return finishCreate(layer, layer->init());
}

bool Layer::init() {
    setContentSize(visibleSize());
    return Node::init();
}

}  // namespace engine
