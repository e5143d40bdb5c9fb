#include "engine/ui/widget_touch.hpp"

#include "engine/core/services.hpp"

namespace engine {

WidgetTouch::WidgetTouch() : listener_(EventListenerTouchOneByOne::create()) {
    listener_->setSwallowTouches(true);
}

WidgetTouch::~WidgetTouch() {
    // A widget can outlive its context only at teardown, when the dispatcher is gone with it.
    if (listener_->isRegistered() && Services::hasCurrent())
        TouchDispatcher::current().removeEventListener(listener_);
}

void WidgetTouch::attachTo(Node* node) {
    if (!listener_->isRegistered())
        TouchDispatcher::current().addEventListenerWithSceneGraphPriority(listener_, node);
}

}  // namespace engine
