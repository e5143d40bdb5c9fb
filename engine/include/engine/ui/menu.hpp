#pragma once
// Menu: a node holding menu items and taking the touches on them.
//
// The menu listens to touches with scene-graph priority (a menu drawn on top is asked first) and
// swallows the touches it claims. A touch is claimed when it begins on a visible, enabled item;
// that item shows selected while the finger stays on it (sliding onto another item selects that
// one instead) and is activated when the finger is lifted over it. Items are tried topmost first.
// Inside a scroll view, a touch outside the view's visible window claims nothing, so items
// scrolled out of sight cannot be pressed.
//
// A menu's own origin is where its items' coordinates start; its position defaults to the centre
// of the visible size.

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/ui/menu_item.hpp"
#include "engine/ui/widget_touch.hpp"

namespace engine {

class EventListenerTouchOneByOne;
class Touch;

class Menu : public Node {
public:
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItem*> items);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    bool initWithArray(const std::vector<MenuItem*>& items);
    std::string typeName() const override { return "Menu"; }
    ~Menu() override;

    /// A disabled menu claims no touches.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    /// Stacks the items top to bottom, centred on the origin, `padding` points apart.
    void alignItemsVerticallyWithPadding(float padding);
    /// Lines the items up left to right, centred on the origin, `padding` points apart.
    void alignItemsHorizontallyWithPadding(float padding);

    /// The item being pressed, if any.
    MenuItem* getSelectedItem() const { return selectedItem_; }

    void onEnter() override;
    void onExit() override;

protected:
    Menu() = default;

private:
    MenuItem* itemForTouch(const Touch& touch) const;
    bool touchInsideScrollWindows(const Touch& touch) const;
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);
    void select(MenuItem* item);

    WidgetTouch touch_;
    RefPtr<MenuItem> selectedItem_;
    int trackedTouch_ = -1;
    bool enabled_ = true;
};

}  // namespace engine
