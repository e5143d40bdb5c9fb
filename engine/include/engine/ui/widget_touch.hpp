#pragma once
// WidgetTouch: the swallowing one-by-one touch listener a widget owns.
//
// The dispatcher drops a node's listeners when the node is cleaned up, so a widget registers
// its listener again each time it enters the stage (attachTo() from onEnter), and takes it out
// of the dispatcher when the widget itself goes (the destructor). The handlers capture the
// widget: the listener never outlives it in the dispatcher.
//
//   WidgetTouch touch_;                                           // member of the widget
//   touch_.route(this, &Menu::onTouchBegan, &Menu::onTouchMoved,  // in init
//                &Menu::onTouchEnded, &Menu::onTouchCancelled);
//   touch_.attachTo(this);                                        // in onEnter
//
// A modal layer (an alert, a waiting overlay) calls claimEveryTouch() instead of route().

#include "engine/core/ref.hpp"
#include "engine/core/touch.hpp"

namespace engine {

class WidgetTouch {
public:
    /// A swallowing listener with no handlers yet.
    WidgetTouch();
    /// Removes the listener from the dispatcher if it is still registered.
    ~WidgetTouch();
    WidgetTouch(const WidgetTouch&) = delete;
    WidgetTouch& operator=(const WidgetTouch&) = delete;

    /// The listener, for setting handlers or swallowing directly.
    EventListenerTouchOneByOne* operator->() const { return listener_.get(); }
    EventListenerTouchOneByOne* get() const { return listener_.get(); }

    /// Sends the four phases to the widget's own handlers (virtual ones dispatch as usual).
    template <class Widget>
    void route(Widget* widget, bool (Widget::*began)(Touch*), void (Widget::*moved)(Touch*),
               void (Widget::*ended)(Touch*), void (Widget::*cancelled)(Touch*)) {
        listener_->onTouchBegan = [widget, began](Touch* t, TouchEvent*) { return (widget->*began)(t); };
        listener_->onTouchMoved = [widget, moved](Touch* t, TouchEvent*) { (widget->*moved)(t); };
        listener_->onTouchEnded = [widget, ended](Touch* t, TouchEvent*) { (widget->*ended)(t); };
        listener_->onTouchCancelled = [widget, cancelled](Touch* t, TouchEvent*) { (widget->*cancelled)(t); };
    }

    /// A modal layer's listener: it claims every touch that begins, so nothing beneath the layer
    /// receives one while it is on stage.
    void claimEveryTouch() {
        listener_->onTouchBegan = [](Touch*, TouchEvent*) { return true; };
    }

    /// Registers the listener at `node`'s scene-graph priority unless it is registered already.
    void attachTo(Node* node);

private:
    RefPtr<EventListenerTouchOneByOne> listener_;
};

}  // namespace engine
