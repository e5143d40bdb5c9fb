#pragma once
// WatingScreen: the spinning waiting overlay shown while a server request or host call is
// outstanding. It swallows every touch, and the back button, while it is shown.

#include "base/CMLayer.h"
#include "engine/ui/widget_touch.hpp"

class WatingScreen : public CMLayer {
public:
    static WatingScreen* createLayer();
    std::string typeName() const override { return "WatingScreen"; }
    void onEnter() override;

private:
    void build();
    engine::WidgetTouch touch_;
};
