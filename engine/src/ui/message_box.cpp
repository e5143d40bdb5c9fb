/*
 * Shows a modal box with a title, a message and one button over a darkened background. The node
 * tree is built once during creation, show() adds it to a scene, and onEnter() starts the touch
 * handling and records the box in the journal if there is one. Until it is closed, the box claims
 * the touches that reach it, which keeps them from whatever lies below. The button leads to
 * close(), which takes the box away and then runs the callback.
 */
#include "engine/ui/message_box.hpp"

#include <algorithm>

#include "engine/core/journal.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"

namespace engine {

namespace {
// Proportions of the box against the visible size, and its colours.
constexpr float kBoxWidth = 0.6f;
constexpr float kBoxHeight = 0.45f;
const Color4B kBackdrop(0, 0, 0, 150);
const Color4B kBoxColor(40, 44, 52, 240);
const Color4B kButtonColor(70, 110, 170, 255);
}  // namespace

MessageBox* MessageBox::create(const std::string& title, const std::string& message,
                               const std::string& button, Callback onClose) {
    auto* box = new MessageBox();
    return finishCreate(box, box->initWithText(title, message, button, std::move(onClose)));
}

MessageBox* MessageBox::show(const std::string& title, const std::string& message, const std::string& button,
                             Callback onClose) {
    Stage& stage = Stage::current();
    // A scene waiting to take over is preferred, because a box added to the running scene would go
    // away with it. With no scene at all the result is null and onClose is never called.
    Scene* scene = stage.getPendingScene() ? stage.getPendingScene() : stage.getRunningScene();
    if (!scene) return nullptr;
    MessageBox* box = create(title, message, button, std::move(onClose));
    if (box) scene->addChild(box, kZOrder);
    return box;
}

MessageBox::~MessageBox() = default;

bool MessageBox::initWithText(const std::string& title, const std::string& message, const std::string& button,
                              Callback onClose) {
    if (!Layer::init()) return false;
    title_ = title;
    message_ = message;
    onClose_ = std::move(onClose);

    const Size v = getContentSize();
    addChild(LayerColor::create(kBackdrop, v.width, v.height));

    // On a layer of 1000 by 600 the box is 600 by 270 and its corner lies at (200, 165).
    const Size boxSize(v.width * kBoxWidth, v.height * kBoxHeight);
    LayerColor* box = LayerColor::create(kBoxColor, boxSize.width, boxSize.height);
    box->setPosition((v.width - boxSize.width) / 2, (v.height - boxSize.height) / 2);
    addChild(box);

    // A twentieth of the height, but at least 12: a height of 600 gives 30, and 200 gives 12
    // instead of 10.
    const float fontSize = std::max(12.f, v.height / 20);
    Label* titleLabel = Label::createWithTTF(title, defaultFontFile(), fontSize * 1.2f,
                                             Size(boxSize.width * 0.9f, 0), TextHAlignment::center);
    titleLabel->setPosition(boxSize.width / 2, boxSize.height * 0.82f);
    box->addChild(titleLabel);
    Label* text = Label::createWithTTF(message, defaultFontFile(), fontSize, Size(boxSize.width * 0.9f, 0),
                                       TextHAlignment::center);
    text->setPosition(boxSize.width / 2, boxSize.height * 0.52f);
    box->addChild(text);

    // Made without fixed dimensions, so its content size is that of the text and the button face
    // can be sized around it. A caption 80 wide at font size 30 needs 140, yet in a box 600 wide
    // the face gets the minimum of 180.
    Label* caption = Label::createWithTTF(button, defaultFontFile(), fontSize);
    const Size captionSize = caption->getContentSize();
    LayerColor* face =
        LayerColor::create(kButtonColor, std::max(captionSize.width + 2 * fontSize, boxSize.width * 0.3f),
                           captionSize.height + fontSize * 0.6f);
    caption->setPosition(face->getContentSize().width / 2, face->getContentSize().height / 2);
    face->addChild(caption);
    // Captures a plain this: the button lives inside the box, and a RefPtr here would make the two
    // keep each other alive.
    button_ = MenuItemLabel::create(face, [this](Ref*) { close(); });
    Menu* menu = Menu::create({button_});
    // Replaces the screen centre that the menu chose for itself with a place relative to the box.
    menu->setPosition(boxSize.width / 2, boxSize.height * 0.18f);
    box->addChild(menu);

    // Claims every touch that reaches it; the button's menu, drawn above, is asked first.
    touch_->onTouchBegan = [this](Touch*, TouchEvent*) { return !closed_; };
    return true;
}

void MessageBox::onEnter() {
    Layer::onEnter();
    touch_.attachTo(this);
    if (Journal* journal = Services::current().tryGet<Journal>()) {
        journal->record("message-box", {{"title", title_}, {"message", message_}});
    }
}

// The order matters. closed_ is set first so that a second call does nothing, and self keeps the
// box alive when removeFromParent() drops the scene's reference. The callback is moved out and
// runs last, so it can show another box with this one already gone.
void MessageBox::close() {
    if (closed_) return;
    closed_ = true;
    RefPtr<MessageBox> self(this);
    Callback callback = std::move(onClose_);
    removeFromParent();
    if (callback) callback();
}

}  // namespace engine
