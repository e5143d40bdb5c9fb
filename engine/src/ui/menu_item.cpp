#include "engine/ui/menu_item.hpp"

#include <algorithm>

#include "engine/graphics/sprite.hpp"

namespace engine {

// ---- MenuItem -------------------------------------------------------------------------------------

MenuItem* MenuItem::create(Callback callback) {
    auto* item = new MenuItem();
    return finishCreate(item, item->initWithCallback(std::move(callback)));
}

bool MenuItem::initWithCallback(Callback callback) {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    callback_ = std::move(callback);
    return true;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove this item (or the whole screen); keep it alive until it returns.
    RefPtr<MenuItem> self(this);
    // Calling a copy keeps the function object alive even if callback_ is replaced while it runs.
    Callback callback = callback_;
    callback(this);
}

void MenuItem::selected() {
    selected_ = true;
}
void MenuItem::unselected() {
    selected_ = false;
}
void MenuItem::setEnabled(bool enabled) {
    enabled_ = enabled;
}

// ---- MenuItemSprite -------------------------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Callback callback) {
    return create(normal, selected, nullptr, std::move(callback));
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback callback) {
    auto* item = new MenuItemSprite();
    return finishCreate(item, item->initWithFaces(normal, selected, disabled, std::move(callback)));
}

bool MenuItemSprite::initWithFaces(Node* normal, Node* selected, Node* disabled, Callback callback) {
    if (!initWithCallback(std::move(callback))) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

// Takes the slot by reference so one routine serves the three faces. Passing the face already in
// the slot must do nothing, since it would otherwise be added and then removed. A null face just
// empties the slot.
void MenuItemSprite::replaceFace(Node*& slot, Node* face) {
    if (slot == face) return;
    if (face) {
        // Lines the face's bottom-left corner up with the item's origin, so a normal face covers
        // exactly the item's content area.
        face->setAnchorPoint({0, 0});
        face->setPosition(0, 0);
        addChild(face);
    }
    if (slot) removeChild(slot, true);
    slot = face;
}

void MenuItemSprite::setNormalImage(Node* face) {
    replaceFace(normal_, face);
    // The normal face alone decides the item's size, so switching faces never changes the touch
    // area. Without one, the size stays as it was.
    if (normal_) setContentSize(normal_->getContentSize());
    updateFaces();
}

void MenuItemSprite::setSelectedImage(Node* face) {
    replaceFace(selectedFace_, face);
    updateFaces();
}

void MenuItemSprite::setDisabledImage(Node* face) {
    replaceFace(disabled_, face);
    updateFaces();
}

// Falls back to the normal face when the current state has none of its own. Being disabled
// outranks being selected: a selected item that is disabled shows the disabled face, or the normal
// one if there is none.
void MenuItemSprite::updateFaces() {
    Node* shown = normal_;
    if (!isEnabled() && disabled_) {
        shown = disabled_;
    } else if (isEnabled() && isSelected() && selectedFace_) {
        shown = selectedFace_;
    }
    for (Node* face : {normal_, selectedFace_, disabled_}) {
        if (face) face->setVisible(face == shown);
    }
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateFaces();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateFaces();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // The selected flag is left untouched, so an item enabled again while still selected returns
    // to its selected face.
    updateFaces();
}

// ---- MenuItemLabel --------------------------------------------------------------------------------

MenuItemLabel* MenuItemLabel::create(Node* label, Callback callback) {
    auto* item = new MenuItemLabel();
    return finishCreate(item, item->initWithLabel(label, std::move(callback)));
}

bool MenuItemLabel::initWithLabel(Node* label, Callback callback) {
    if (!initWithCallback(std::move(callback))) return false;
    setLabel(label);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    if (label_ == label) return;
    if (label_) removeChild(label_, true);
    label_ = label;
    if (label_) {
        label_->setAnchorPoint({0, 0});
        label_->setPosition(0, 0);
        // The face's own scale and colour are recorded as the resting look that unselected() and
        // setEnabled() return to. A scale set on the label after this call is lost at the next
        // highlight.
        faceScaleX_ = label_->getScaleX();
        faceScaleY_ = label_->getScaleY();
        enabledColor_ = label_->getColor();
        addChild(label_);
    }
    updateSize();
}

void MenuItemLabel::updateSize() {
    if (!label_) return;
    Size s = label_->getContentSize();
    // Uses the recorded scale, not the current one, so the highlight zoom never enters the item's
    // size: a label of 100 by 40 at scale 0.5 gives 50 by 20.
    setContentSize(Size(s.width * faceScaleX_, s.height * faceScaleY_));
}

void MenuItemLabel::selected() {
    if (!isEnabled()) return;
    MenuItem::selected();
    if (!label_) return;
    // Grow around the item's centre: the face keeps its bottom-left at the origin, so shift it.
    Size s = getContentSize();
    label_->setScale(faceScaleX_ * kSelectedZoom, faceScaleY_ * kSelectedZoom);
    // Half of the growth goes to each side. If the zoom were 1.2, an item 100 wide would grow by
    // 20 and move left by 10.
    label_->setPosition(-s.width * (kSelectedZoom - 1) / 2, -s.height * (kSelectedZoom - 1) / 2);
}

void MenuItemLabel::unselected() {
    // A disabled item ignores this call, which is why setEnabled() has to undo the zoom before it
    // clears the flag.
    if (!isEnabled()) return;
    MenuItem::unselected();
    if (!label_) return;
    label_->setScale(faceScaleX_, faceScaleY_);
    label_->setPosition(0, 0);
}

void MenuItemLabel::setEnabled(bool enabled) {
    if (enabled == isEnabled()) return;
    if (label_) label_->setColor(enabled ? enabledColor_ : disabledColor_);
    // Must come before the base call: once the item is disabled, unselected() returns early and
    // the label would stay zoomed.
    if (!enabled && isSelected()) unselected();
    MenuItem::setEnabled(enabled);
}

// ---- MenuItemToggle -------------------------------------------------------------------------------

MenuItemToggle* MenuItemToggle::create(Callback callback, const std::vector<MenuItem*>& items) {
    auto* item = new MenuItemToggle();
    return finishCreate(item, item->initWithItems(std::move(callback), items));
}

bool MenuItemToggle::initWithItems(Callback callback, const std::vector<MenuItem*>& items) {
    if (!initWithCallback(std::move(callback))) return false;
    for (MenuItem* item : items) {
        if (item) items_.emplace_back(item);
    }
    // The largest unsigned value stands for "nothing shown". It makes getSelectedItem() return
    // null and keeps setSelectedIndex(0) from being turned away as no change. With an empty list
    // it simply stays.
    selectedIndex_ = static_cast<unsigned>(-1);
    setSelectedIndex(0);
    return true;
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    return selectedIndex_ < items_.size() ? items_[selectedIndex_].get() : nullptr;
}

// An index out of range or already shown is ignored. Just the shown item is a child of the toggle;
// the others are held in items_ alone.
void MenuItemToggle::setSelectedIndex(unsigned index) {
    if (index >= items_.size() || index == selectedIndex_) return;
    // The old item leaves the node tree but stays in items_, so it can be shown again.
    if (MenuItem* old = getSelectedItem()) removeChild(old, false);
    selectedIndex_ = index;
    MenuItem* item = items_[index].get();
    item->setEnabled(isEnabled());
    addChild(item);
    Size s = item->getContentSize();
    setContentSize(s);
    // The toggle takes the size of the shown item, whose anchor is its middle, so half the size
    // makes it fill the toggle exactly.
    item->setPosition(s.width / 2, s.height / 2);
}

void MenuItemToggle::activate() {
    if (!isEnabled()) return;
    // Advances before the callback runs, so the callback reads the new choice. With three items,
    // index 2 goes to 3 % 3 = 0. A toggle without items skips this step but still calls back.
    if (!items_.empty()) setSelectedIndex((selectedIndex_ + 1) % static_cast<unsigned>(items_.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    // The highlight is passed on because the visible look belongs to the shown item, not to the
    // toggle.
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Hidden items are updated as well, so they match the toggle when their turn comes.
    for (auto& item : items_) item->setEnabled(enabled);
}

// ---- MenuItemImage --------------------------------------------------------------------------------

namespace {

// An empty name means "no such face" and gives null, which initWithFaces() accepts; no load is
// tried.
Node* spriteFromFile(const std::string& file) {
    return file.empty() ? nullptr : Sprite::create(file);
}
Node* spriteFromFrame(const std::string& frame) {
    return frame.empty() ? nullptr : Sprite::createWithSpriteFrameName(frame);
}

}  // namespace

MenuItemImage* MenuItemImage::build(Node* normal, Node* selected, Node* disabled, Callback callback) {
    auto* item = new MenuItemImage();
    return finishCreate(item, item->initWithFaces(normal, selected, disabled, std::move(callback)));
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     Callback callback) {
    // The empty third name leaves the item without a disabled face, so it shows the normal one
    // while disabled.
    return create(normalFile, selectedFile, std::string(), std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Callback callback) {
    return build(spriteFromFile(normalFile), spriteFromFile(selectedFile), spriteFromFile(disabledFile),
                 std::move(callback));
}

MenuItemImage* MenuItemImage::createWithSpriteFrameNames(const std::string& normalFrame,
                                                         const std::string& selectedFrame,
                                                         Callback callback) {
    return build(spriteFromFrame(normalFrame), spriteFromFrame(selectedFrame), nullptr, std::move(callback));
}

}  // namespace engine
