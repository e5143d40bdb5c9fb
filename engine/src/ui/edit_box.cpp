#include "engine/ui/edit_box.hpp"

#include "engine/core/services.hpp"
#include "engine/core/touch.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scale9_sprite.hpp"
#include "engine/ui/text_layout.hpp"

namespace engine {

namespace {
constexpr float kTextInset = 8.0f;  // points between the box's left edge and the text
constexpr int kBackgroundZ = -1;
}  // namespace

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    auto* box = new EditBox();
    return finishCreate(box, box->initWithBackground(size, background));
}

EditBox* EditBox::create(const Size& size, const std::string& background) {
    Scale9Sprite* sprite = nullptr;
    if (!background.empty()) {
        // A loaded sprite frame of this name is preferred to a file with the same name.
        if (SpriteFrame* frame = SpriteFrameCache::current().findSpriteFrame(background)) {
            sprite = Scale9Sprite::createWithSpriteFrame(frame);
        } else {
            sprite = Scale9Sprite::create(background);  // logs a missing file
        }
    }
    return create(size, sprite);
}

EditBox::~EditBox() {
    // The services may already be gone at shutdown. While they exist, the focus and the listener
    // must be given up here, because the listener's callback holds a plain pointer to this box.
    if (Services::hasCurrent()) {
        TextInput::current().release(this);
        if (outsideListener_ && outsideListener_->isRegistered()) {
            TouchDispatcher::current().removeEventListener(outsideListener_);
        }
    }
}

bool EditBox::initWithBackground(const Size& size, Scale9Sprite* background) {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    fontFile_ = defaultFontFile();
    background_ = background;
    if (background_) addChild(background_, kBackgroundZ);

    textLabel_ = Label::createWithTTF("", fontFile_, fontSize_);
    textLabel_->setAnchorPoint({0, 0.5f});
    addChild(textLabel_);
    placeholderLabel_ = Label::createWithTTF("", fontFile_, fontSize_);
    placeholderLabel_->setAnchorPoint({0, 0.5f});
    placeholderLabel_->setTextColor(Color4B(166, 166, 166, 255));
    addChild(placeholderLabel_);
    // Comes after the children are made, because setContentSize is what positions the labels and
    // sizes the background.
    setContentSize(size);

    // The touch is claimed only if it starts on the visible box, and editing begins only if it
    // also ends there, so sliding off cancels the tap.
    tap_->onTouchBegan = [this](Touch* t, TouchEvent*) {
        return isVisibleInHierarchy() && containsWorld(t->getLocation());
    };
    tap_->onTouchEnded = [this](Touch* t, TouchEvent*) {
        if (containsWorld(t->getLocation())) beginEditing();
    };

    // While editing, every touch is seen first (and never claimed): one outside the box ends it
    // before whatever it lands on reacts, so a button pressed next sees the finished text.
    outsideListener_ = EventListenerTouchOneByOne::create();
    outsideListener_->onTouchBegan = [this](Touch* t, TouchEvent*) {
        if (editing_ && !containsWorld(t->getLocation())) endEditing();
        return false;
    };
    return true;
}

void EditBox::setContentSize(const Size& size) {
    Node::setContentSize(size);
    if (background_) {
        background_->setPreferredSize(size);
        background_->setAnchorPoint({0, 0});
        background_->setPosition(0, 0);
    }
    for (Label* l : {textLabel_, placeholderLabel_}) {
        if (l) l->setPosition(kTextInset, size.height / 2);
    }
    if (textLabel_ && placeholderLabel_) refreshLabels();
}

void EditBox::onEnter() {
    Node::onEnter();
    tap_.attachTo(this);
}

void EditBox::onExit() {
    // Leaving the stage (a screen going away) ends editing without calling into the delegate,
    // which may be on its way out too.
    if (editing_) finishEditing(false);
    Node::onExit();
}

bool EditBox::containsWorld(const Vec2& world) const {
    const Size s = getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(convertToNodeSpace(world));
}

// The limit counts code points, not bytes, and a negative one means no limit: with 3, "héllo"
// becomes "hél", which is four bytes. The delegate is not told, unlike for typed text.
void EditBox::setText(const std::string& text) {
    codePoints_ = decodeUtf8(text);
    if (rules_.maxLength >= 0 && codePoints_.size() > static_cast<std::size_t>(rules_.maxLength)) {
        codePoints_.resize(static_cast<std::size_t>(rules_.maxLength));
    }
    text_ = encodeUtf8(codePoints_);
    refreshLabels();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refreshLabels();
}

void EditBox::setFont(const std::string& file, float size) {
    fontFile_ = file;
    fontSize_ = size;
    textLabel_->setTTFFont(file, size);
    placeholderLabel_->setTTFFont(file, size);
    refreshLabels();
}

void EditBox::setFontColor(const Color4B& color) {
    textLabel_->setTextColor(color);
}

void EditBox::setInputFlag(EditInputFlag flag) {
    rules_.flag = flag;
    refreshLabels();
}

void EditBox::setMaxLength(int length) {
    rules_.maxLength = length;
    // Runs the current text through the new limit, so lowering it shortens the text at once.
    setText(text_);
}

void EditBox::refreshLabels() {
    std::u32string shown = codePoints_;
    if (rules_.flag == EditInputFlag::password) shown.assign(codePoints_.size(), U'\u2022');
    // Text wider than the box shows its end, where typing goes on, as a field scrolled to the caret:
    // the most characters from the end that fit (one at least), found by halving the count to drop,
    // since every try lays the text out again.
    const float room = getContentSize().width - 2 * kTextInset;
    const auto showEnd = [&](std::size_t drop) { textLabel_->setString(encodeUtf8(shown.substr(drop))); };
    showEnd(0);
    if (shown.size() > 1 && textLabel_->getContentSize().width > room) {
        std::size_t tooWide = 0;
        std::size_t fits = shown.size() - 1;
        while (fits - tooWide > 1) {
            const std::size_t drop = tooWide + (fits - tooWide) / 2;
            showEnd(drop);
            (textLabel_->getContentSize().width > room ? tooWide : fits) = drop;
        }
        showEnd(fits);
    }
    placeholderLabel_->setString(placeholder_);
    placeholderLabel_->setVisible(text_.empty());
}

void EditBox::beginEditing() {
    if (editing_) return;
    RefPtr<EditBox> self(this);
    // Set before the focus and delegate calls, so a nested beginEditing returns at once.
    editing_ = true;
    TextInput::current().focus(this);
    if (!outsideListener_->isRegistered())
        TouchDispatcher::current().addEventListenerWithFixedPriority(outsideListener_, -1);
    if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::endEditing() {
    if (editing_) finishEditing(true);
}

// With editing_ cleared first, a focusLost or endEditing arriving during the release or a delegate
// call finds nothing to do, and the end is reported once.
void EditBox::finishEditing(bool tellDelegate) {
    RefPtr<EditBox> self(this);
    editing_ = false;
    TextInput::current().release(this);
    if (outsideListener_->isRegistered()) TouchDispatcher::current().removeEventListener(outsideListener_);
    if (tellDelegate && delegate_) {
        delegate_->editBoxEditingDidEnd(this);
        // Checked again because the first callback may have removed the delegate.
        if (delegate_) delegate_->editBoxReturn(this);
    }
}

void EditBox::changeText(std::u32string text) {
    // Input that leaves the text as it was causes no refresh and no notification.
    if (text == codePoints_) return;
    codePoints_ = std::move(text);
    text_ = encodeUtf8(codePoints_);
    refreshLabels();
    RefPtr<EditBox> self(this);
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

// Applies the input piece by piece between line breaks. Given "ab", a newline and "cd", it adds
// "ab" and then ends editing; "cd" is dropped unless a delegate callback has started editing
// again.
void EditBox::insertText(std::string_view utf8) {
    if (!editing_) return;
    RefPtr<EditBox> self(this);
    std::u32string typed = decodeUtf8(utf8);
    std::size_t start = 0;
    while (start <= typed.size()) {
        std::size_t lineEnd = typed.find_first_of(U"\r\n", start);
        std::size_t stop = lineEnd == std::u32string::npos ? typed.size() : lineEnd;
        changeText(applyTyping(codePoints_, std::u32string_view(typed).substr(start, stop - start), rules_));
        if (lineEnd == std::u32string::npos) break;
        // A single-line field treats a typed line break as Return.
        returnKey();
        if (!editing_) break;
        start = lineEnd + 1;
    }
}

void EditBox::deleteBackward() {
    if (!editing_ || codePoints_.empty()) return;
    std::u32string text = codePoints_;
    // Removes one code point, so a letter followed by a separate combining accent loses the accent
    // first.
    text.pop_back();
    changeText(std::move(text));
}

void EditBox::returnKey() {
    if (editing_) finishEditing(true);
}

void EditBox::focusLost() {
    if (editing_) finishEditing(true);
}

}  // namespace engine
