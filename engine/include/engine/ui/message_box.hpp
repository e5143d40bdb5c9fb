#pragma once
// MessageBox: the engine's plain modal message: a title, a text and one button, over a dimmed
// copy of whatever is showing.
//
// show() puts it on top of the running scene. While it is there it claims every touch (nothing
// beneath reacts); its button closes it and then calls the callback. When the run journals
// events, each box shown is recorded as {"type": "message-box", "title", "message"}.

#include <functional>
#include <string>

#include "engine/core/scene.hpp"
#include "engine/ui/widget_touch.hpp"

namespace engine {

class EventListenerTouchOneByOne;
class Label;
class MenuItemLabel;

class MessageBox : public Layer {
public:
    using Callback = std::function<void()>;

    /// Shows a box on the running scene; nullptr when no scene runs.
    static MessageBox* show(const std::string& title, const std::string& message,
                            const std::string& button = "OK", Callback onClose = {});
    /// A box not yet shown (add it to any node).
    static MessageBox* create(const std::string& title, const std::string& message,
                              const std::string& button = "OK", Callback onClose = {});
    ~MessageBox() override;
    std::string typeName() const override { return "MessageBox"; }

    /// Local z of a box shown on the scene: above every screen and overlay.
    static constexpr int kZOrder = 1 << 30;

    const std::string& getTitle() const { return title_; }
    const std::string& getMessage() const { return message_; }
    MenuItemLabel* getButton() const { return button_; }
    /// Closes the box (as its button does) and calls the callback.
    void close();

    void onEnter() override;

protected:
    MessageBox() = default;

private:
    bool initWithText(const std::string& title, const std::string& message, const std::string& button,
                      Callback onClose);

    std::string title_;
    std::string message_;
    Callback onClose_;
    MenuItemLabel* button_ = nullptr;
    WidgetTouch touch_;
    bool closed_ = false;
};

}  // namespace engine
