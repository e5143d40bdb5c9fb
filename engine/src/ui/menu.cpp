/*
 * Feeds one touch at a time to the menu items among its children. The touch is accepted only if it
 * begins on a usable item; moving it shifts the highlight, and lifting it activates the item
 * highlighted at that moment. trackedTouch_ holds the id of the touch being followed, or -1 for
 * none, and selectedItem_ holds the highlighted item or null. The align methods place the children
 * in a column or row centred on the menu's origin.
 */
#include "engine/ui/menu.hpp"

#include <algorithm>

#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/ui/scroll_view.hpp"

namespace engine {

Menu* Menu::create() {
    return createWithArray({});
}

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    return createWithArray(std::vector<MenuItem*>(items));
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    return finishCreate(menu, menu->initWithArray(items));
}

Menu::~Menu() = default;

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Node::init()) return false;
    // With a stage available the menu's origin goes to the middle of the visible area; otherwise
    // the position is left alone.
    if (Services::hasCurrent()) {
        if (Stage* stage = Services::current().tryGet<Stage>()) {
            Size visible = stage->getVisibleSize();
            setPosition(visible.width / 2, visible.height / 2);
        }
    }
    for (MenuItem* item : items) {
        if (item) addChild(item);
    }

    touch_.route(this, &Menu::onTouchBegan, &Menu::onTouchMoved, &Menu::onTouchEnded,
                 &Menu::onTouchCancelled);
    return true;
}

void Menu::onEnter() {
    Node::onEnter();
    touch_.attachTo(this);
}

void Menu::onExit() {
    // Leaving in the middle of a touch must reset both fields, or onTouchBegan() would refuse new
    // touches after the menu enters again.
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = nullptr;
    trackedTouch_ = -1;
    Node::onExit();
}

// An item scrolled out of view keeps its rectangle, so without this test it could be pressed
// outside the window. Every ScrollView among the ancestors must contain the point.
bool Menu::touchInsideScrollWindows(const Touch& touch) const {
    for (Node* n = getParent(); n; n = n->getParent()) {
        if (auto* scroll = dynamic_cast<ScrollView*>(n);
            scroll && !scroll->containsWorldPoint(touch.getLocation())) {
            return false;
        }
    }
    return true;
}

MenuItem* Menu::itemForTouch(const Touch& touch) const {
    Vec2 local = convertToNodeSpace(touch.getLocation());
    const auto& children = getChildren();
    // Searched from the back, so the later child wins where two items overlap.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->rect().containsPoint(local)) return item;
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    if (selectedItem_ == item) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = item;
    if (selectedItem_) selectedItem_->selected();
}

bool Menu::onTouchBegan(Touch* touch) {
    // A second finger is refused while one is tracked.
    if (!enabled_ || trackedTouch_ != -1 || !isVisibleInHierarchy()) return false;
    if (!touchInsideScrollWindows(*touch)) return false;
    MenuItem* item = itemForTouch(*touch);
    if (!item) return false;
    trackedTouch_ = touch->getId();
    select(item);
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    if (touch->getId() != trackedTouch_) return;
    // Sliding off the items passes null and clears the highlight, but the touch stays tracked, so
    // sliding back highlights again.
    select(itemForTouch(*touch));
}

void Menu::onTouchEnded(Touch* touch) {
    if (touch->getId() != trackedTouch_) return;
    trackedTouch_ = -1;
    // Keep both alive: the activation may tear the menu down.
    RefPtr<Menu> self(this);
    RefPtr<MenuItem> item = selectedItem_;
    // Both fields are cleared before activate(), so a callback that removes the menu finds no
    // touch or highlight left for onExit() to undo.
    selectedItem_ = nullptr;
    if (item) {
        item->unselected();
        item->activate();
    }
}

void Menu::onTouchCancelled(Touch* touch) {
    if (touch->getId() != trackedTouch_) return;
    trackedTouch_ = -1;
    select(nullptr);
}

namespace {

Size scaledSize(const Node* n) {
    return Size(n->getContentSize().width * n->getScaleX(), n->getContentSize().height * n->getScaleY());
}

}  // namespace

void Menu::alignItemsVerticallyWithPadding(float padding) {
    const auto& children = getChildren();
    if (children.empty()) return;
    // Starting at -padding cancels the one extra gap the loop adds. Two items 40 high with padding
    // 10 give 90, so y starts at 45 and the centres land at 25 and -25. The positions are centres,
    // which relies on the items' middle anchor.
    float height = -padding;
    for (Node* child : children) height += scaledSize(child).height + padding;
    float y = height / 2;
    for (Node* child : children) {
        float h = scaledSize(child).height;
        child->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    const auto& children = getChildren();
    if (children.empty()) return;
    float width = -padding;
    for (Node* child : children) width += scaledSize(child).width + padding;
    // Runs from left to right: widths 60 and 100 with padding 20 total 180, so x starts at -90 and
    // the centres are -60 and 40.
    float x = -width / 2;
    for (Node* child : children) {
        float w = scaledSize(child).width;
        child->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

}  // namespace engine
