#include "base/CMCustomAlertView.h"

#include <algorithm>

#include "engine/core/action.hpp"
#include "engine/core/journal.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "shell/CMHostBridge.h"
#include "shell/CMUtility.h"

CMCustomAlertView* CMCustomAlertView::create(const engine::Value& description, engine::Node* parent) {
    auto* alert = new CMCustomAlertView();
    alert->parent_ = parent;
    return engine::finishCreate(alert, alert->init() && alert->build(description));
}

void CMCustomAlertView::onEnter() {
    CMLayer::onEnter();
    // A run's report lists every alert the player saw, once, when it first reaches the stage.
    if (!journaled_) {
        journaled_ = true;
        if (auto* journal = engine::Services::current().tryGet<engine::Journal>()) {
            journal->record("alert", {{"title", title_}, {"message", message_}});
        }
    }
    touch_.claimEveryTouch();
    touch_.attachTo(this);
}

bool CMCustomAlertView::build(const engine::Value& description) {
    singleButtonDisplay_ = static_cast<int>(description["SingleButtonDisplay"].asInt());
    title_ = description["Title"].asString();
    message_ = description["Message"].asString();
    const engine::Size visible = CMUtility::getVisibleSize();

    // The backdrop eats touches outside the box and does nothing with them.
    auto* shade = engine::LayerColor::create(engine::Color4B{0, 0, 0, 150}, visible.width, visible.height);
    auto* backdrop = engine::MenuItemSprite::create(
        shade, engine::LayerColor::create(engine::Color4B{0, 0, 0, 150}, visible.width, visible.height));
    auto* backdropMenu = engine::Menu::create({backdrop});
    backdropMenu->setPosition(visible.width / 2, visible.height / 2);
    addChild(backdropMenu, 1, -3);

    // The backdrop and the alert's own listener take every touch: without a box and a button to
    // close it by, the alert would block the screen for good, so it is not made at all.
    auto* box = engine::Sprite::create("MenuBox.png");
    if (box == nullptr) return false;
    box->setPosition(visible.width / 2, visible.height / 2);
    box->setScale(0.0f);
    addChild(box, 2, -4);
    box->runAction(
        engine::EaseBounceInOut::create(engine::ScaleTo::create(0.1f, CMUtility::isPad ? 0.4f : 0.5f)));

    const engine::Size boxSize = box->getContentSize();
    const engine::Vec2 middle{0.5f, 0.5f};
    createLabelWithBMFont(title_, {0.5f * boxSize.width, 0.8f * boxSize.height}, kTitleTag, box, 1.0f,
                          engine::Color3B::WHITE, middle);
    engine::Label* text = createLabelWithBMFont(message_, {0.5f * boxSize.width, 0.5f * boxSize.height},
                                                kMessageTag, box, 0.8f, engine::Color3B::WHITE, middle);
    text->setAlignment(engine::TextHAlignment::center);
    // The limit is 0.9 of the layer's width in the box's own units (the label is scaled, the box is
    // not yet), but never wider than the board inside the box's frame: on the wide layouts 0.9 of
    // the layer is more than that.
    const float lineWidth =
        std::min(0.9f * getContentSize().width, (1.0f - 2.0f * CMUtility::kMenuBoxFrame) * boxSize.width);
    text->setMaxLineWidth(lineWidth / text->getScale());

    // "SecondButton" counts only when the description has more than four entries.
    const bool second = description.members().size() > 4 && !description["SecondButton"].asString().empty();
    std::vector<engine::MenuItem*> buttons;
    for (int tag : {kFirstButtonTag, kSecondButtonTag}) {
        if (tag == kSecondButtonTag && !second) break;
        auto* normal = engine::Sprite::createWithSpriteFrameName("GameOverButton.png");
        auto* selected = engine::Sprite::createWithSpriteFrameName("GameOverButton.png");
        if (normal == nullptr || selected == nullptr) continue;
        auto* button = engine::MenuItemSprite::create(normal, selected,
                                                      [this](engine::Ref* sender) { menuCallBack(sender); });
        button->setTag(tag);
        button->setScale(1.5f);
        const engine::Size size = button->getContentSize();
        const std::string caption =
            description[tag == kFirstButtonTag ? "FirstButton" : "SecondButton"].asString();
        createLabelWithBMFont(caption, {size.width / 2, size.height / 2}, kCaptionTag, button, 0.5f,
                              engine::Color3B::WHITE, middle);
        buttons.push_back(button);
    }
    buttonCount_ = static_cast<int>(buttons.size());
    if (buttons.empty()) return false;
    auto* menu = engine::Menu::createWithArray(buttons);
    menu->alignItemsHorizontallyWithPadding(0.2f * boxSize.width);
    menu->setPosition(0.5f * boxSize.width, 0.2f * boxSize.height);
    box->addChild(menu, 10);
    // Back answers as the single button, or the second (the one that declines).
    for (engine::MenuItem* button : buttons) addBackItem(button);
    setBackModal(true);
    return true;
}

void CMCustomAlertView::menuCallBack(engine::Ref* sender) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    const int tag = node != nullptr ? node->getTag() : kFirstButtonTag;
    if (singleButtonDisplay_ == 1) {
        CMHostBridge::sendMessageWithParams("callRootViewControllerToCallBack",
                                            engine::Value::object().set("buttonPressedInfo", tag));
    }
    // Retained across the removal: this callback runs inside the alert's own menu.
    retain();
    removeFromParentAndCleanup(true);
    release();
}
