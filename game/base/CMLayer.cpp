/*
 * Gives screens and pop-up layers their common base: a shared node carried from layer to layer, a
 * Back handler that lives while the layer is on stage, and helpers that build sprites, menus,
 * labels and a message box. init() moves the shared node in, onEnter() and onExit() add and remove
 * the handler, and pressBackItem() answers Back by activating a button registered with
 * addBackItem(). The building helpers attach what they make to the given parent, and those that
 * need sprite art return nullptr when it is missing.
 */
#include "base/CMLayer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/back_button.hpp"
#include "engine/core/scene.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "shell/CMUtility.h"
#include "shell/SharedNode.h"

// Passes a null screen through as a null scene, so the result of a failed create() can be handed
// in directly.
engine::Scene* CMLayer::sceneWith(CMLayer* screen) {
    if (screen == nullptr) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(screen);
    return scene;
}

bool CMLayer::init() {
    if (!engine::Layer::init()) return false;
    SharedNode* node = SharedNode::getInstance();
    // There is one shared node and it can have one parent, so the layer initialised last takes it
    // from the previous one. The extra reference keeps it alive between the two parents, and
    // removal without cleanup leaves its running actions alone.
    node->retain();
    node->removeFromParentAndCleanup(false);
    addChild(node);
    node->release();
    return true;
}

void CMLayer::onEnter() {
    // The handler captures a bare this, so onExit() has to remove it before the layer can be
    // destroyed. The id is kept for that and renewed on each entry.
    backHandler_ = engine::BackButton::current().push([this] {
        // The answer may take this layer off the stage (a screen replaced, a card closed).
        engine::RefPtr<CMLayer> self(this);
        return onBackButton();
    });
    engine::Layer::onEnter();
}

void CMLayer::onExit() {
    engine::BackButton::current().remove(backHandler_);
    backHandler_ = 0;
    engine::Layer::onExit();
}

// Tells whether a player could press the item now: it and its menu are enabled, and every node
// from the item up to this layer is visible. An item outside this layer runs out of parents and
// gives false. Nodes above the layer are not checked.
bool CMLayer::isShownHere(const engine::MenuItem& item) const {
    if (!item.isEnabled()) return false;
    auto* menu = dynamic_cast<const engine::Menu*>(item.getParent());
    if (menu == nullptr || !menu->isEnabled()) return false;
    for (const engine::Node* node = &item; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
        if (node == this) return true;
    }
    return false;
}

// Registers a button that Back may press; order matters, as pressBackItem() prefers the latest.
// Attach each item under this layer before the next call, because that call drops the earlier
// items it can't trace back to the layer.
void CMLayer::addBackItem(engine::MenuItem* item) {
    if (item == nullptr) return;
    // Buttons of a part rebuilt since (a box built again) are no longer in the tree.
    std::erase_if(backItems_, [this](const engine::RefPtr<engine::MenuItem>& each) {
        for (const engine::Node* node = each.get(); node != nullptr; node = node->getParent()) {
            if (node == this) return false;
        }
        return true;
    });
    backItems_.emplace_back(item);
}

bool CMLayer::pressBackItem() {
    // Searches from the newest item back. An alert that registers button 104 and then 105 has 105
    // pressed; if 105 is hidden or disabled, 104 is pressed instead.
    const auto shown = std::find_if(backItems_.rbegin(), backItems_.rend(),
                                    [this](const auto& item) { return isShownHere(*item); });
    // With no button to press, the caller learns that Back is still unanswered.
    if (shown == backItems_.rend()) return false;
    engine::RefPtr<engine::MenuItem> item = *shown;  // the callback may rebuild the list
    item->activate();
    return true;
}

namespace {

// Shared last step of the sprite helpers. A null sprite passes through, so callers need not check
// what the sprite factory returned; a null parent leaves the sprite placed but unattached, for the
// caller to add.
engine::Sprite* place(engine::Sprite* sprite, engine::Vec2 position, engine::Node* parent, int tag, int z) {
    if (sprite == nullptr) return nullptr;
    sprite->setPosition(position);
    sprite->setTag(tag);
    if (parent != nullptr) parent->addChild(sprite, z);
    return sprite;
}

// Every one-item menu: the item and its menu share the tag; the menu sits at the position.
void putInOwnMenu(engine::MenuItem* item, engine::Vec2 position, int tag, engine::Node* parent) {
    item->setTag(tag);
    engine::Menu* menu = engine::Menu::create({item});
    menu->setTag(tag);
    menu->setPosition(position);
    // Without a parent the menu is attached nowhere, and the caller has to add it, reaching it
    // through the item's parent.
    if (parent != nullptr) parent->addChild(menu);
}

constexpr const char* kMenuFont = "IskoolaFont.fnt";

}  // namespace

engine::Sprite* CMLayer::addBackground(const std::string& file, engine::Vec2 position, engine::Node* parent,
                                       int tag, int z) {
    return place(engine::Sprite::create(file), position, parent, tag, z);
}

engine::Sprite* CMLayer::addBackgroundWithSpriteFrame(const std::string& frameName, engine::Vec2 position,
                                                      engine::Node* parent, int tag, int z) {
    return place(engine::Sprite::createWithSpriteFrameName(frameName), position, parent, tag, z);
}

// Checks both faces before making anything, so a missing image leaves no half-built button under
// the parent. The item is returned, not the menu around it: to move or remove the whole button,
// use the item's parent.
engine::MenuItemSprite* CMLayer::wrapInMenu(engine::Node* normal, engine::Node* selected,
                                            engine::Vec2 position, int tag, MenuCallback callback,
                                            engine::Node* parent) {
    if (normal == nullptr || selected == nullptr) return nullptr;
    engine::MenuItemSprite* item = engine::MenuItemSprite::create(normal, selected, std::move(callback));
    putInOwnMenu(item, position, tag, parent);
    return item;
}

// Takes both faces from sprite frames by name; createMenuItemSpriteWithoutFrame() does the same
// with image files.
engine::MenuItemSprite* CMLayer::createMenuItemSprite(const std::string& normalFrame,
                                                      const std::string& selectedFrame, engine::Vec2 position,
                                                      int tag, MenuCallback callback, engine::Node* parent) {
    return wrapInMenu(engine::Sprite::createWithSpriteFrameName(normalFrame),
                      engine::Sprite::createWithSpriteFrameName(selectedFrame), position, tag,
                      std::move(callback), parent);
}

engine::MenuItemSprite* CMLayer::createMenuItemSpriteWithoutFrame(const std::string& normalFile,
                                                                  const std::string& selectedFile,
                                                                  engine::Vec2 position, int tag,
                                                                  MenuCallback callback,
                                                                  engine::Node* parent) {
    return wrapInMenu(engine::Sprite::create(normalFile), engine::Sprite::create(selectedFile), position, tag,
                      std::move(callback), parent);
}

engine::Sprite* CMLayer::addSpriteFromSpriteSheet(const std::string& frameName, engine::Vec2 position,
                                                  int tag, engine::Node* parent, engine::Vec2 anchor) {
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(frameName);
    if (sprite == nullptr) return nullptr;
    // The anchor is set before placing and decides which point of the sprite lands on the
    // position.
    sprite->setAnchorPoint(anchor);
    return place(sprite, position, parent, tag, 0);
}

engine::MenuItemLabel* CMLayer::createMenuItemLabel(const std::string& text, engine::Vec2 position, int tag,
                                                    MenuCallback callback, engine::Node* parent,
                                                    float scale) {
    engine::Label* face = engine::Label::createWithBMFont(kMenuFont, text, engine::TextHAlignment::center);
    // Uses the scale as given, unlike bmfontLabel(), which also multiplies by two and by the
    // screen's scale factor. The same number therefore gives different text sizes in the two.
    face->setScale(scale);
    engine::MenuItemLabel* item = engine::MenuItemLabel::create(face, std::move(callback));
    putInOwnMenu(item, position, tag, parent);
    return item;
}

engine::MenuItemSprite* CMLayer::createMenuItemSpriteWithLabel(const std::string& normalFrame,
                                                               const std::string& selectedFrame,
                                                               const std::string& text, engine::Vec2 position,
                                                               int tag, MenuCallback callback,
                                                               engine::Node* parent, engine::Vec2 anchor,
                                                               float scale) {
    engine::MenuItemSprite* item =
        createMenuItemSprite(normalFrame, selectedFrame, position, tag, std::move(callback), parent);
    if (item == nullptr) return nullptr;
    // The item already sits in its menu, so a new anchor shifts it around the menu's position. The
    // caption is a child of the item and moves along with it.
    item->setAnchorPoint(anchor);
    engine::Label* caption = engine::Label::createWithBMFont(kMenuFont, text, engine::TextHAlignment::center);
    caption->setScale(scale);
    caption->setColor(engine::Color3B::WHITE);
    const engine::Size size = item->getContentSize();
    caption->setPosition(size.width / 2, size.height / 2);
    // The caption's tag is one above the button's: with tag 10 the menu and the item both carry 10
    // and the caption 11. It is found through the item, not through the parent.
    item->addChild(caption, 1, tag + 1);
    return item;
}

// Common body of the three createLabelWithBMFont helpers, which differ only in the font they pass.
engine::Label* CMLayer::bmfontLabel(const std::string& font, const std::string& text, engine::Vec2 position,
                                    int tag, engine::Node* parent, float scale, engine::Color3B colour,
                                    engine::Vec2 anchor) {
    engine::Label* label = engine::Label::createWithBMFont(font, text);
    label->setPosition(position);
    // The requested scale is relative: 0.8 with a scale factor of 0.5 gives 2 * 0.8 * 0.5 = 0.8.
    // Code that needs the real size must read it back with getScale(), as addingMessageBox() does.
    label->setScale(2.0f * scale * CMUtility::getScaleFactor());
    label->setTag(tag);
    label->setColor(colour);
    label->setAnchorPoint(anchor);
    if (parent != nullptr) parent->addChild(label);
    return label;
}

engine::Label* CMLayer::createLabelWithBMFont(const std::string& text, engine::Vec2 position, int tag,
                                              engine::Node* parent, float scale, engine::Color3B colour,
                                              engine::Vec2 anchor) {
    return bmfontLabel(kMenuFont, text, position, tag, parent, scale, colour, anchor);
}

engine::Label* CMLayer::createLabelWithBMFont2(const std::string& text, engine::Vec2 position, int tag,
                                               engine::Node* parent, float scale, engine::Color3B colour,
                                               engine::Vec2 anchor) {
    return bmfontLabel("LevelFont.fnt", text, position, tag, parent, scale, colour, anchor);
}

engine::Label* CMLayer::createLabelWithBMFont3(const std::string& text, engine::Vec2 position, int tag,
                                               engine::Node* parent, float scale, engine::Color3B colour,
                                               engine::Vec2 anchor) {
    return bmfontLabel("IskoolaFont2.fnt", text, position, tag, parent, scale, colour, anchor);
}

// Builds a box with Retry and Ignore buttons that share one callback, which tells them apart by
// the sender's tag. The box is attached to the parent only at the end, so each nullptr return
// leaves the parent unchanged.
engine::Sprite* CMLayer::addingMessageBox(engine::Node* parent, MenuCallback callback,
                                          const std::string& title, const std::string& message) {
    if (parent == nullptr) return nullptr;
    const engine::Size visible = CMUtility::getVisibleSize();
    const engine::Vec2 centre{visible.width / 2, visible.height / 2};

    engine::Sprite* box = engine::Sprite::create("MenuBox.png");
    if (box == nullptr) return nullptr;
    box->setScale(0.4f);
    // The content size ignores the 0.4 scale, so the fractions below are in the box's own units
    // and everything inside shrinks with it.
    const engine::Size boxSize = box->getContentSize();
    const engine::Vec2 middle{0.5f, 0.5f};
    createLabelWithBMFont(title, {0.5f * boxSize.width, 0.85f * boxSize.height}, 0, box, 1.0f,
                          engine::Color3B::WHITE, middle);
    engine::Label* text = createLabelWithBMFont(message, {0.5f * boxSize.width, 0.6f * boxSize.height}, 0,
                                                box, 0.8f, engine::Color3B::WHITE, middle);
    text->setAlignment(engine::TextHAlignment::center);
    // The limit applies before the label's own scale, hence the division. For a box 1000 wide and
    // a label scale of 0.8 it is 900 / 0.8 = 1125, which comes out 900 wide in the box.
    text->setMaxLineWidth(0.9f * boxSize.width / text->getScale());

    std::vector<engine::MenuItem*> buttons;
    for (const auto& [tag, caption] :
         {std::pair{kMessageBoxRetryTag, "Retry"}, std::pair{kMessageBoxIgnoreTag, "Ignore"}}) {
        engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName("GameOverButton.png");
        engine::Sprite* selected = engine::Sprite::createWithSpriteFrameName("GameOverButton.png");
        if (normal == nullptr || selected == nullptr) continue;
        // The callback is copied here, not moved, because the next button needs it too.
        engine::MenuItemSprite* button = engine::MenuItemSprite::create(normal, selected, callback);
        button->setTag(tag);
        // Scales multiply down the tree: 1.5 inside a box at 0.4 shows the button at 0.6 of its
        // art size, and its caption shrinks or grows with it.
        button->setScale(1.5f);
        const engine::Size size = button->getContentSize();
        createLabelWithBMFont(caption, {size.width / 2, size.height / 2}, 0, button, 0.6f,
                              engine::Color3B::WHITE, middle);
        buttons.push_back(button);
    }
    // The catcher below would block the screen for good with no button to leave by.
    if (buttons.empty()) return nullptr;
    engine::Menu* menu = engine::Menu::createWithArray(buttons);
    menu->alignItemsHorizontallyWithPadding(0.2f * boxSize.width);
    menu->setPosition(0.5f * visible.width, 0.2f * visible.height);
    box->addChild(menu, 1000);

    // A face-less item as large as the screen: the touches outside the box end on it, unused.
    engine::MenuItem* catcher = engine::MenuItem::create();
    catcher->setContentSize(visible);
    catcher->setTag(kMessageBoxCatcherTag);
    engine::Menu* catcherMenu = engine::Menu::create({catcher});
    catcherMenu->setPosition(centre);
    // Catcher and box are separate children of the parent, at z 1 and 2, so the box is drawn
    // above. Whoever closes the box must remove both, by kMessageBoxTag and
    // kMessageBoxCatcherMenuTag; a catcher left behind would go on taking touches.
    parent->addChild(catcherMenu, 1, kMessageBoxCatcherMenuTag);
    return place(box, centre, parent, kMessageBoxTag, 2);
}
