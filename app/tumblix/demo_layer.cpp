/*
 * Puts together a backdrop, three spinning squares, an optional title and ball, and a cursor, then
 * lets touches act on them. createScene() wraps what create() returns, and create() runs init().
 * There buildScenery() must come before the listener, because both touch callbacks use cursor_
 * unchecked and buildScenery() is what sets it. Sizes and places are fractions of the layer's
 * content size, so the picture keeps its proportions at other sizes.
 */
#include "demo_layer.hpp"

#include "engine/core/action.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"

namespace harness {
namespace {

constexpr int kMarkerTag = 7;

// The anchor is the middle of the box, so the position a caller sets stands for its centre, not a
// corner.
engine::LayerColor* box(const engine::Color4B& color, float width, float height) {
    auto* layer = engine::LayerColor::create(color, width, height);
    layer->setAnchorPoint({0.5f, 0.5f});
    return layer;
}

}  // namespace

DemoLayer* DemoLayer::create() {
    auto* layer = new DemoLayer();
    return engine::finishCreate(layer, layer->init());
}

engine::Scene* DemoLayer::createScene() {
    auto* scene = engine::Scene::create();
    scene->addChild(DemoLayer::create());
    return scene;
}

bool DemoLayer::init() {
    if (!Layer::init()) return false;
    buildScenery();

    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::TouchEvent*) {
        dropMarker(touch->getLocation());
        cursor_->setPosition(touch->getLocation());
        return true;
    };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::TouchEvent*) {
        cursor_->setPosition(touch->getLocation());
    };
    engine::TouchDispatcher::current().addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void DemoLayer::buildScenery() {
    const engine::Size size = getContentSize();
    // Child order sets the depth: sky -2, ground -1, squares 0, title, ball and markers 1, cursor
    // 2 on top.
    addChild(engine::LayerColor::create({92, 170, 232, 255}, size.width, size.height), -2);
    addChild(engine::LayerColor::create({74, 160, 74, 255}, size.width, size.height * 0.2f), -1);

    const engine::Color4B colours[] = {{240, 84, 84, 255}, {250, 200, 60, 255}, {150, 90, 210, 255}};
    for (int i = 0; i < 3; ++i) {
        auto* shape = box(colours[i], size.height * 0.12f, size.height * 0.12f);
        // For i = 0, 1, 2 the squares stand at 0.25, 0.5 and 0.75 of the width, and one turn takes
        // 2, 3 and 4 seconds.
        shape->setPosition({size.width * (0.25f + 0.25f * static_cast<float>(i)), size.height * 0.45f});
        shape->runAction(
            engine::RepeatForever::create(engine::RotateBy::create(2.0f + static_cast<float>(i), 360.0f)));
        addChild(shape, 0);
    }
    // A title and a rolling ball from the asset pack (the launch loads the fonts' search paths and
    // the ball sheet); either is simply left out when the pack is not there.
    if (auto* title = engine::Label::createWithBMFont("IskoolaFont.fnt", "Tumblix Vortan")) {
        title->setPosition({size.width * 0.5f, size.height * 0.88f});
        title->setName("title");
        addChild(title, 1);
    }
    if (auto* ball = engine::Sprite::createWithSpriteFrameName("Ball3.png")) {
        // Scales by height whatever the picture's size: on a 640-point layer a 128-point frame
        // gets 64 / 128 = 0.5.
        ball->setScale(size.height * 0.1f / ball->getContentSize().height);
        ball->setPosition({size.width * 0.1f, size.height * 0.25f});
        ball->setName("ball");
        // The two moves cancel out, from 0.1 to 0.9 of the width and back, so repeating them does
        // not drift.
        ball->runAction(engine::RepeatForever::create(
            engine::Sequence::create({engine::MoveBy::create(4.0f, {size.width * 0.8f, 0.0f}),
                                      engine::MoveBy::create(4.0f, {-size.width * 0.8f, 0.0f})})));
        ball->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, 180.0f)));
        addChild(ball, 1);
    }

    auto* cursor = box({255, 255, 255, 220}, size.height * 0.05f, size.height * 0.05f);
    cursor->setPosition({size.width * 0.5f, size.height * 0.75f});
    cursor->setName("cursor");
    addChild(cursor, 2);
    cursor_ = cursor;
}

void DemoLayer::dropMarker(const engine::Vec2& at) {
    auto* marker = box({255, 120, 0, 255}, getContentSize().height * 0.08f, getContentSize().height * 0.08f);
    marker->setPosition(at);
    marker->setTag(kMarkerTag);
    // RemoveSelf has to follow the fade; without it invisible markers would pile up as children.
    marker->runAction(
        engine::Sequence::create({engine::FadeOut::create(1.0f), engine::RemoveSelf::create()}));
    addChild(marker, 1);
    // Counts every drop and does not go down when a marker is removed.
    ++markers_;
}

}  // namespace harness
