#pragma once
// Keyboard text entry: the service the window backend feeds, and the rules an edit box applies.
//
// The backend turns its text and key events into three calls on the TextInput of the current
// engine context: insertText(utf8) for typed text, deleteBackward() for Backspace, returnKey()
// for Enter. Those reach the one client that has the focus (an edit box while it is being edited);
// with no client they are dropped. Tests drive the same calls.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// What a focused widget receives. Calls come on the main loop.
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    virtual void insertText(std::string_view utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnKey() = 0;
    /// The focus went to another client or was released: the client stops editing.
    virtual void focusLost() = 0;
};

class TextInput {
public:
    /// The TextInput of the current engine context; provided on first use.
    static TextInput& current();

    /// Gives the focus to `client`; the previous owner (if another) gets focusLost() first.
    void focus(TextInputClient* client);
    /// Releases the focus if `client` holds it (without calling its focusLost()).
    void release(TextInputClient* client);
    bool isActive() const { return owner_ != nullptr; }

    void insertText(std::string_view utf8);
    void deleteBackward();
    void returnKey();

    /// Told true when a client takes the focus and false when none holds it any more, so a window
    /// backend can start and stop its own text input (on-screen keyboards, IME).
    void setActiveHandler(std::function<void(bool active)> handler) { activeHandler_ = std::move(handler); }

private:
    void setOwner(TextInputClient* client);

    TextInputClient* owner_ = nullptr;
    std::function<void(bool)> activeHandler_;
};

/// Which characters a field accepts.
enum class EditInputMode { any, emailAddress, numeric, phoneNumber, url, decimal, singleLine };
/// How typed letters are shown or changed.
enum class EditInputFlag {
    none,
    password,
    sensitive,
    initialCapsWord,
    initialCapsSentence,
    initialCapsAllCharacters
};
/// The label of the return key (a hint to keyboards; no effect on desktop).
enum class EditReturnType { defaultKey, done, send, search, go };

/// The rules of one field.
struct EditRules {
    EditInputMode mode = EditInputMode::singleLine;
    EditInputFlag flag = EditInputFlag::none;
    int maxLength = -1;  ///< in characters; negative = no limit
};

/// The text after inserting `typed` at the end of `current` under the rules: characters the mode
/// refuses and control characters are dropped, capitals applied as the flag says, and the result
/// cut at maxLength. Line breaks are not handled here (the edit box treats them as Return).
std::u32string applyTyping(const std::u32string& current, std::u32string_view typed, const EditRules& rules);

/// Upper case of a Latin letter (ASCII and Latin-1); other characters unchanged.
char32_t toUpperLatin(char32_t c);

}  // namespace engine
