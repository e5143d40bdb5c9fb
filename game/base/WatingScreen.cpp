/*
 * Builds an overlay that holds back input while a dimmed box with two spinning sprites is shown.
 * createLayer() initialises the layer, then builds its contents; touches are claimed later, each
 * time the layer enters the stage.
 */
#include "base/WatingScreen.h"

#include "engine/core/action.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "shell/CMUtility.h"

WatingScreen* WatingScreen::createLayer() {
    auto* layer = new WatingScreen();
    // Autorelease comes last, so a layer whose initialisation failed can still be deleted directly
    // here.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->build();
    layer->autorelease();
    return layer;
}

void WatingScreen::onEnter() {
    CMLayer::onEnter();
    // Registered while on stage: touch-began claims, so nothing beneath receives touches.
    touch_.claimEveryTouch();
    touch_.attachTo(this);
}

void WatingScreen::build() {
    // Set before the art is loaded: if the box image is missing the method returns early, and the
    // overlay still keeps back presses.
    setBackModal(true);
    const engine::Size visible = CMUtility::getVisibleSize();
    auto* normal = engine::Sprite::create("MenuBox.png");
    auto* selected = engine::Sprite::create("MenuBox.png");
    if (normal == nullptr || selected == nullptr) return;
    auto* item = engine::MenuItemSprite::create(normal, selected);
    item->setPosition(visible.width / 2, visible.height / 2);
    item->setScale(2.0f);
    item->setOpacity(150);
    item->setTag(2);

    const engine::Size box = item->getContentSize();
    if (auto* ball = engine::Sprite::createWithSpriteFrameName("LeaderBoardBall.png")) {
        ball->setScale(CMUtility::isPad ? 0.1f : 0.15f);
        ball->setTag(2);
        ball->setPosition(box.width / 2, box.height / 2);
        item->addChild(ball);
        if (auto* indicator = engine::Sprite::createWithSpriteFrameName("CirclularIndicator1.png")) {
            // Scales multiply down the tree: off the pad, 2 (item) × 0.15 (ball) × 5.3 gives the
            // indicator 1.59 overall.
            indicator->setScale(CMUtility::isPad ? 3.5f : 5.3f);
            const engine::Size ballSize = ball->getContentSize();
            indicator->setPosition(ballSize.width / 2, ballSize.height / 2);
            ball->addChild(indicator);
            indicator->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.5f, 360.0f)));
        }
        // The indicator is the ball's child and inherits this turn: its own 720 degrees a second
        // less the ball's 180 leaves 540 on screen.
        ball->runAction(engine::RepeatForever::create(engine::RotateBy::create(2.0f, -360.0f)));
    }
    auto* menu = engine::Menu::create({item});
    menu->setPosition(0, 0);
    menu->setTag(6001);
    addChild(menu);
}
