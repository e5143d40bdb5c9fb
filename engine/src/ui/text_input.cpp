/*
 * Routes keyboard input to at most one focused client and holds the rules that filter typed text.
 * The TextInput service passes insertions, deletions and return to owner_, or drops them when
 * nobody has focus. applyTyping is independent of it: it takes the current text and the typed
 * characters and returns the result.
 */
#include "engine/ui/text_input.hpp"

#include <memory>

#include "engine/core/services.hpp"

namespace engine {

TextInput& TextInput::current() {
    Services& services = Services::current();
    if (TextInput* existing = services.tryGet<TextInput>()) return *existing;
    // The instance is created on first use and belongs to the current Services, so each context
    // has its own.
    return services.provide(std::make_unique<TextInput>());
}

void TextInput::setOwner(TextInputClient* client) {
    bool wasActive = owner_ != nullptr;
    owner_ = client;
    // The handler hears only changes between no owner and some owner; passing focus from one
    // client to another does not call it.
    if (activeHandler_ && wasActive != (owner_ != nullptr)) activeHandler_(owner_ != nullptr);
}

void TextInput::focus(TextInputClient* client) {
    if (owner_ == client) return;
    TextInputClient* previous = owner_;
    setOwner(client);
    // The old client is told after the switch, so a release it makes from focusLost no longer
    // matches owner_ and cannot take focus from the new one.
    if (previous) previous->focusLost();
}

void TextInput::release(TextInputClient* client) {
    // A client that gives up focus itself gets no focusLost call.
    if (owner_ == client) setOwner(nullptr);
}

void TextInput::insertText(std::string_view utf8) {
    if (owner_) owner_->insertText(utf8);
}

void TextInput::deleteBackward() {
    if (owner_) owner_->deleteBackward();
}

void TextInput::returnKey() {
    if (owner_) owner_->returnKey();
}

char32_t toUpperLatin(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    // Latin-1 capitals sit 0x20 below their small letters: 0xE9 (é) becomes 0xC9 (É). 0xF7 is the
    // division sign, and ÿ at 0xFF has its capital outside this block.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

namespace {

bool accepts(EditInputMode mode, char32_t c, const std::u32string& sofar) {
    // Control characters, including newline and tab, are refused in every mode.
    if (c < 0x20 || c == 0x7F) return false;
    switch (mode) {
        case EditInputMode::numeric:
            return c >= U'0' && c <= U'9';
        case EditInputMode::decimal:
            return (c >= U'0' && c <= U'9') || (c == U'.' && sofar.find(U'.') == std::u32string::npos);
        case EditInputMode::phoneNumber:
            return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'(' || c == U')' ||
                   c == U' ' || c == U'*' || c == U'#';
        default:
            return true;
    }
}

bool startsSentence(const std::u32string& sofar) {
    std::size_t i = sofar.size();
    while (i > 0 && sofar[i - 1] == U' ') --i;
    if (i == 0) return true;
    char32_t before = sofar[i - 1];
    // A space must follow the mark: "Hi. " starts a sentence, "Hi." does not, so the letters in
    // "e.g" stay small.
    return i < sofar.size() && (before == U'.' || before == U'!' || before == U'?');
}

bool capitalise(EditInputFlag flag, const std::u32string& sofar) {
    switch (flag) {
        case EditInputFlag::initialCapsAllCharacters:
            return true;
        case EditInputFlag::initialCapsWord:
            return sofar.empty() || sofar.back() == U' ';
        case EditInputFlag::initialCapsSentence:
            return startsSentence(sofar);
        default:
            return false;
    }
}

}  // namespace

std::u32string applyTyping(const std::u32string& current, std::u32string_view typed, const EditRules& rules) {
    std::u32string text = current;
    for (char32_t c : typed) {
        // The limit counts code points, and a negative one means none. Refused characters use no
        // room: "ab" with limit 4 in numeric mode and "1x23" typed gives "ab12".
        if (rules.maxLength >= 0 && text.size() >= static_cast<std::size_t>(rules.maxLength)) break;
        if (!accepts(rules.mode, c, text)) continue;
        // Both rules see the text built so far, so a paste is treated as if typed one character at
        // a time.
        text.push_back(capitalise(rules.flag, text) ? toUpperLatin(c) : c);
    }
    return text;
}

}  // namespace engine
