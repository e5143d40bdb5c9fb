#pragma once
// Menu items: touchable faces that a Menu selects while pressed and activates on release.
//
// An item's content size is the size of its face; its anchor is its centre, so an item placed at
// (x, y) in a menu is centred there. Activation calls the item's callback with the item itself as
// the sender (a toggle passes itself, not its sub-item).

#include <functional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"

namespace engine {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    /// An autoreleased item without a face (content size 0 until set).
    static MenuItem* create(Callback callback = {});
    bool initWithCallback(Callback callback);
    std::string typeName() const override { return "MenuItem"; }

    /// Calls the callback when the item is enabled.
    virtual void activate();
    /// The finger is on the item.
    virtual void selected();
    /// The finger left the item or was lifted.
    virtual void unselected();
    bool isSelected() const { return selected_; }

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    /// The touchable area: the bounding box in the parent's (the menu's) coordinates.
    Rect rect() const { return getBoundingBox(); }

protected:
    MenuItem() = default;

private:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

/// An item with up to three faces (any nodes): normal, selected (shown while pressed) and disabled.
/// A missing selected or disabled face shows the normal one.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Callback callback = {});
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Callback callback = {});
    bool initWithFaces(Node* normal, Node* selected, Node* disabled, Callback callback);
    std::string typeName() const override { return "MenuItemSprite"; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    Node* getNormalImage() const { return normal_; }
    Node* getSelectedImage() const { return selectedFace_; }
    /// Replaces a face (nullptr removes the selected or disabled one).
    void setNormalImage(Node* face);
    void setSelectedImage(Node* face);
    void setDisabledImage(Node* face);

protected:
    MenuItemSprite() = default;

private:
    /// Puts `face` in `slot` (as a child at the item's origin), removing the face it held.
    void replaceFace(Node*& slot, Node* face);
    void updateFaces();

    Node* normal_ = nullptr;  // children of this item
    Node* selectedFace_ = nullptr;
    Node* disabled_ = nullptr;
};

/// A MenuItemSprite whose faces are sprites from image files or sprite-sheet frame names.
class MenuItemImage : public MenuItemSprite {
public:
    /// From image files; an empty name means "no such face". Missing files are logged.
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 Callback callback = {});
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, Callback callback = {});
    /// From frame names of loaded sprite sheets.
    static MenuItemImage* createWithSpriteFrameNames(const std::string& normalFrame,
                                                     const std::string& selectedFrame,
                                                     Callback callback = {});
    std::string typeName() const override { return "MenuItemImage"; }

protected:
    MenuItemImage() = default;

private:
    static MenuItemImage* build(Node* normal, Node* selected, Node* disabled, Callback callback);
};

/// An item whose face is a label (or any node). Pressed, the face grows by a tenth and a fifth;
/// disabled, it turns grey.
class MenuItemLabel : public MenuItem {
public:
    static MenuItemLabel* create(Node* label, Callback callback = {});
    bool initWithLabel(Node* label, Callback callback);
    std::string typeName() const override { return "MenuItemLabel"; }

    Node* getLabel() const { return label_; }
    /// Replaces the face; the item's size follows it.
    void setLabel(Node* label);
    /// Recomputes the item's size from the face (after its text changed).
    void updateSize();

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    static constexpr float kSelectedZoom = 1.2f;

protected:
    MenuItemLabel() = default;

private:
    Node* label_ = nullptr;  // child
    float faceScaleX_ = 1;
    float faceScaleY_ = 1;
    Color3B enabledColor_ = Color3B::WHITE;
    Color3B disabledColor_{126, 126, 126};
};

/// Two or more sub-items of which one shows; each activation steps to the next (wrapping) and
/// then calls the toggle's callback, whose sender is the toggle.
class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* create(Callback callback, const std::vector<MenuItem*>& items);
    bool initWithItems(Callback callback, const std::vector<MenuItem*>& items);
    std::string typeName() const override { return "MenuItemToggle"; }

    /// Shows sub-item `index` (ignored when out of range).
    void setSelectedIndex(unsigned index);
    unsigned getSelectedIndex() const { return selectedIndex_; }
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemToggle() = default;

private:
    std::vector<RefPtr<MenuItem>> items_;
    unsigned selectedIndex_ = 0;
};

}  // namespace engine
