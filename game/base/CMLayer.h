#pragma once
// CMLayer: the base of every screen and overlay. Its initialisation adopts the push-notification
// node, and it offers the small toolkit screens build themselves with: sprites from files and
// frames, one-item menus (sprite or label faces), bitmap-font labels and a built-in two-button
// message box.
//
// While on stage every layer holds a place with the back button (the phone's back key, Escape on
// the desktop): pushed as it enters, before its children, and removed as it leaves, so a layer shown
// later (an alert, a card, the pause menu) is asked first. A layer answers by pressing the button it
// named its way back (addBackItem), the same path as a tap on it; a layer with another answer
// overrides onBackButton().
//
//   if (auto* close = createMenuItemSprite("Close.png", "Close.png", at, kCloseTag, callback, box))
//       addBackItem(close);

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/core/types.hpp"
#include "engine/ui/menu_item.hpp"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

class CMLayer : public engine::Layer {
public:
    using MenuCallback = std::function<void(engine::Ref* sender)>;

    std::string typeName() const override { return "CMLayer"; }
    /// A new scene holding `screen` (autoreleased), or nullptr when there is no screen (its
    /// creation failed), so whoever replaces the running scene with it keeps the current one.
    static engine::Scene* sceneWith(CMLayer* screen);
    /// The engine layer's initialisation, then the push-notification node moves into this layer.
    bool init() override;
    /// Takes its place with the back button, then the children enter (and are asked before it).
    void onEnter() override;
    void onExit() override;

    /// Names `item`, a button below this layer, as its way back: the back button activates it as
    /// a tap would while it is shown (it and every node up to this layer visible, its menu and it
    /// enabled). Of several, the one named last that is shown answers; a button taken out of this
    /// layer's tree is forgotten. A null item is ignored.
    void addBackItem(engine::MenuItem* item);
    /// A modal layer keeps every back press to itself, whether or not a way back is shown, as it
    /// keeps the touches from the screen beneath.
    void setBackModal(bool modal) { backModal_ = modal; }

    engine::Sprite* addBackground(const std::string& file, engine::Vec2 position, engine::Node* parent,
                                  int tag, int z);
    engine::Sprite* addBackgroundWithSpriteFrame(const std::string& frameName, engine::Vec2 position,
                                                 engine::Node* parent, int tag, int z);
    /// An item of two frames in its own one-item menu at `position`; item and menu get the tag.
    engine::MenuItemSprite* createMenuItemSprite(const std::string& normalFrame,
                                                 const std::string& selectedFrame, engine::Vec2 position,
                                                 int tag, MenuCallback callback, engine::Node* parent);
    /// The same from two image files.
    engine::MenuItemSprite* createMenuItemSpriteWithoutFrame(const std::string& normalFile,
                                                             const std::string& selectedFile,
                                                             engine::Vec2 position, int tag,
                                                             MenuCallback callback, engine::Node* parent);
    engine::Sprite* addSpriteFromSpriteSheet(const std::string& frameName, engine::Vec2 position, int tag,
                                             engine::Node* parent, engine::Vec2 anchor);
    /// An item faced with `text` in "IskoolaFont.fnt" at `scale`, in its own one-item menu at
    /// `position`; item and menu get the tag.
    engine::MenuItemLabel* createMenuItemLabel(const std::string& text, engine::Vec2 position, int tag,
                                               MenuCallback callback, engine::Node* parent, float scale);
    /// createMenuItemSprite with the item's anchor set and a white "IskoolaFont.fnt" caption at
    /// `scale` centred on it (caption tag: tag + 1).
    engine::MenuItemSprite* createMenuItemSpriteWithLabel(const std::string& normalFrame,
                                                          const std::string& selectedFrame,
                                                          const std::string& text, engine::Vec2 position,
                                                          int tag, MenuCallback callback,
                                                          engine::Node* parent, engine::Vec2 anchor,
                                                          float scale);
    /// A label in "IskoolaFont.fnt" scaled 2 × scale × CMUtility::getScaleFactor(), tagged,
    /// coloured, anchored and added to `parent` (when given).
    engine::Label* createLabelWithBMFont(const std::string& text, engine::Vec2 position, int tag,
                                         engine::Node* parent, float scale, engine::Color3B colour,
                                         engine::Vec2 anchor);
    /// The same in "LevelFont.fnt".
    engine::Label* createLabelWithBMFont2(const std::string& text, engine::Vec2 position, int tag,
                                          engine::Node* parent, float scale, engine::Color3B colour,
                                          engine::Vec2 anchor);
    /// The same in "IskoolaFont2.fnt".
    engine::Label* createLabelWithBMFont3(const std::string& text, engine::Vec2 position, int tag,
                                          engine::Node* parent, float scale, engine::Color3B colour,
                                          engine::Vec2 anchor);

    // Parts of the built-in message box, told apart by tag in its callback.
    static constexpr int kMessageBoxCatcherTag = -101;
    static constexpr int kMessageBoxTag = -102;
    static constexpr int kMessageBoxCatcherMenuTag = -103;
    static constexpr int kMessageBoxRetryTag = -104;
    static constexpr int kMessageBoxIgnoreTag = -105;

    /// The built-in message box on `parent`: a full-screen catcher (eats touches outside the box),
    /// the "MenuBox.png" box with title and message, and "Retry" / "Ignore" buttons that both call
    /// `callback`. The box stays until the callback's owner removes it (tags -103 and -102).
    /// Returns the box sprite, or nullptr (and nothing added) when `parent` is null or the box or
    /// button art is missing.
    engine::Sprite* addingMessageBox(engine::Node* parent, MenuCallback callback, const std::string& title,
                                     const std::string& message);

protected:
    /// The back button was pressed and no layer shown after this one took it: true when this
    /// layer takes it, and the press goes no further. By default it presses the way back.
    virtual bool onBackButton() { return pressBackItem() || backModal_; }
    /// Activates the way back that is shown; false when there is none.
    bool pressBackItem();

private:
    engine::MenuItemSprite* wrapInMenu(engine::Node* normal, engine::Node* selected, engine::Vec2 position,
                                       int tag, MenuCallback callback, engine::Node* parent);
    engine::Label* bmfontLabel(const std::string& font, const std::string& text, engine::Vec2 position,
                               int tag, engine::Node* parent, float scale, engine::Color3B colour,
                               engine::Vec2 anchor);
    /// Whether `item` is in this layer's tree and could take a tap.
    bool isShownHere(const engine::MenuItem& item) const;

    int backHandler_ = 0;  // the id of this layer's handler while on stage, else 0
    bool backModal_ = false;
    std::vector<engine::RefPtr<engine::MenuItem>> backItems_;
};
