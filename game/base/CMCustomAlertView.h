#pragma once
// CMCustomAlertView: the alert box used for network and server failures. A two-button alert routes
// the pressed button through the host ("callRootViewControllerToCallBack"), which answers the
// showing screen's "callBackToMainLayer" with {"buttonPressedInfo": 104 or 105}. Any press closes
// the alert, whether or not the host ever answers. Each alert that reaches the stage is recorded in
// the run's journal as {"type": "alert", "title", "message"}.

#include "base/CMLayer.h"
#include "engine/core/value.hpp"
#include "engine/ui/widget_touch.hpp"

class CMCustomAlertView : public CMLayer {
public:
    static constexpr int kFirstButtonTag = 104;
    static constexpr int kSecondButtonTag = 105;
    /// Tags of the texts: title and message in the box, the caption in each button.
    static constexpr int kTitleTag = 1;
    static constexpr int kMessageTag = 2;
    static constexpr int kCaptionTag = 3;

    /// Builds the alert from a description ("Title", "Message", "FirstButton", "SecondButton",
    /// "SingleButtonDisplay"); `parent` is the node it will be shown on. nullptr when the box or
    /// button art is missing (an alert that cannot be closed would block the screen).
    static CMCustomAlertView* create(const engine::Value& description, engine::Node* parent);
    std::string typeName() const override { return "CMCustomAlertView"; }
    void onEnter() override;

    /// A button press: sends the button's tag to the host in two-button mode, then closes.
    void menuCallBack(engine::Ref* sender);
    int singleButtonDisplay() const { return singleButtonDisplay_; }
    /// How many buttons the alert shows (1 or 2).
    int buttonCount() const { return buttonCount_; }
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }

private:
    bool build(const engine::Value& description);

    engine::Node* parent_ = nullptr;
    int singleButtonDisplay_ = 0;
    int buttonCount_ = 0;
    std::string title_;
    std::string message_;
    bool journaled_ = false;
    engine::WidgetTouch touch_;
};
