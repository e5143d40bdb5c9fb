#pragma once
// EditBox: a single-line text field on a stretched background frame. Text wider than the box
// shows as much of its end as fits, the way a field scrolls with the caret; getText() is whole.
//
// A tap on the box starts editing: the box takes the focus of the context's TextInput, whose
// insertText / deleteBackward / returnKey calls (from the window's keyboard, or a test) change
// the text. Editing ends with Return, with a touch anywhere outside the box, or when another box
// takes the focus. Every end of editing tells the delegate editBoxEditingDidEnd and then
// editBoxReturn, so a screen that stores the text on return gets it however editing ended.
//
// Delegate order: editBoxEditingDidBegin; editBoxTextChanged after each change;
// editBoxEditingDidEnd; editBoxReturn.

#include <string>

#include "engine/core/node.hpp"
#include "engine/ui/text_input.hpp"
#include "engine/ui/widget_touch.hpp"

namespace engine {

class EditBox;
class EventListenerTouchOneByOne;
class Label;
class Scale9Sprite;
class Touch;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* box) { (void)box; }
    virtual void editBoxTextChanged(EditBox* box, const std::string& text) {
        (void)box;
        (void)text;
    }
    virtual void editBoxEditingDidEnd(EditBox* box) { (void)box; }
    virtual void editBoxReturn(EditBox* box) = 0;
};

class EditBox : public Node, private TextInputClient {
public:
    /// A box of `size` on `background` (stretched to the size; may be null).
    static EditBox* create(const Size& size, Scale9Sprite* background);
    /// The background from a sprite-sheet frame name, or else an image file of that name.
    static EditBox* create(const Size& size, const std::string& background);
    ~EditBox() override;
    std::string typeName() const override { return "EditBox"; }

    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text);

    /// TrueType font of the text and of the placeholder.
    void setFont(const std::string& file, float size);
    void setFontColor(const Color3B& color) { setFontColor(Color4B(color, 255)); }
    void setFontColor(const Color4B& color);

    void setInputMode(EditInputMode mode) { rules_.mode = mode; }
    void setInputFlag(EditInputFlag flag);
    void setReturnType(EditReturnType type) { returnType_ = type; }
    /// Characters at most; negative: no limit. Longer text already there is cut.
    void setMaxLength(int length);

    /// Not retained.
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

    void beginEditing();
    void endEditing();
    bool isEditing() const { return editing_; }

    /// The label showing the text (or bullets for a password).
    Label* getTextLabel() const { return textLabel_; }
    Label* getPlaceholderLabel() const { return placeholderLabel_; }

    void setContentSize(const Size& size) override;
    void onEnter() override;
    void onExit() override;

protected:
    EditBox() = default;

private:
    bool initWithBackground(const Size& size, Scale9Sprite* background);
    void insertText(std::string_view utf8) override;
    void deleteBackward() override;
    void returnKey() override;
    void focusLost() override;
    void finishEditing(bool tellDelegate);
    void changeText(std::u32string text);
    void refreshLabels();
    bool containsWorld(const Vec2& world) const;

    std::string text_;
    std::u32string codePoints_;
    std::string placeholder_;
    std::string fontFile_;
    float fontSize_ = 20;
    EditRules rules_;
    EditReturnType returnType_ = EditReturnType::defaultKey;
    EditBoxDelegate* delegate_ = nullptr;
    bool editing_ = false;

    Scale9Sprite* background_ = nullptr;  // children
    Label* textLabel_ = nullptr;
    Label* placeholderLabel_ = nullptr;
    WidgetTouch tap_;
    RefPtr<EventListenerTouchOneByOne> outsideListener_;
};

}  // namespace engine
