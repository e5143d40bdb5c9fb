// Typing rules of edit fields and the focus of the text input service.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/services.hpp"
#include "engine/ui/text_input.hpp"
#include "engine/ui/text_layout.hpp"

namespace engine {
namespace {

// Covers typing in two layers: applyTyping, which filters, capitalises and cuts text under an
// EditRules value, and the TextInput service, which hands key events to one focused client. The
// helper below decodes UTF-8, applies the keys and encodes the result, so the case table can hold
// plain byte strings. The service test lets two clients write to one shared log, which also checks
// the order of calls between them.
std::string typed(const std::string& before, const std::string& keys, EditRules rules) {
    return encodeUtf8(applyTyping(decodeUtf8(before), decodeUtf8(keys), rules));
}

TEST(EditRules, ApplyModesFlagsAndLimits) {
    struct Case {
        const char* name;
        EditRules rules;
        const char* before;
        const char* keys;
        const char* after;
    };
    using M = EditInputMode;
    using F = EditInputFlag;
    // Text already in the field counts towards the result: "abc" under a limit of 5 leaves room
    // for only the "de" of "defg", and "John" stays as it is while the word typed after the space
    // gets its capital.
    const Case cases[] = {
        {"plain", {}, "", "john smith", "john smith"},
        {"caps words", {M::singleLine, F::initialCapsWord, -1}, "", "john smith", "John Smith"},
        {"caps words continue", {M::singleLine, F::initialCapsWord, -1}, "John", " o'neil", "John O'neil"},
        {"caps words latin-1", {M::singleLine, F::initialCapsWord, -1}, "", "\xC3\xA9lise", "\xC3\x89lise"},
        {"caps sentence",
         {M::singleLine, F::initialCapsSentence, -1},
         "",
         "hi there. bye now",
         "Hi there. Bye now"},
        {"caps all", {M::singleLine, F::initialCapsAllCharacters, -1}, "", "ab1c", "AB1C"},
        {"numeric", {M::numeric, F::none, -1}, "", "a1b2 3", "123"},
        {"decimal one point", {M::decimal, F::none, -1}, "", "1.5.2", "1.52"},
        {"phone", {M::phoneNumber, F::none, -1}, "", "+44 (0)20 x", "+44 (0)20 "},
        {"control chars dropped", {}, "", "a\tb\x7f", "ab"},
        {"max length", {M::singleLine, F::none, 5}, "abc", "defg", "abcde"},
        {"max length counts characters",
         {M::singleLine, F::none, 3},
         "",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"already full", {M::singleLine, F::none, 2}, "ab", "c", "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed(c.before, c.keys, c.rules), c.after) << c.name;
    }
}

struct RecordingClient : TextInputClient {
    // Borrowed, not owned. Both clients point at one vector, which the test declares before them
    // so that it outlives them.
    std::vector<std::string>* log;
    std::string name;
    RecordingClient(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void insertText(std::string_view utf8) override { log->push_back(name + ":insert:" + std::string(utf8)); }
    void deleteBackward() override { log->push_back(name + ":delete"); }
    void returnKey() override { log->push_back(name + ":return"); }
    void focusLost() override { log->push_back(name + ":lost"); }
};

TEST(TextInputService, RoutesKeysToTheFocusOwnerOnly) {
    Services services;
    TextInput& input = TextInput::current();
    EXPECT_EQ(&input, &TextInput::current()) << "one service per context";
    std::vector<std::string> log;
    std::vector<bool> active;
    input.setActiveHandler([&](bool on) { active.push_back(on); });
    RecordingClient a(&log, "a"), b(&log, "b");

    input.insertText("dropped");  // nobody focused
    input.focus(&a);
    input.insertText("x");
    input.deleteBackward();
    input.focus(&b);  // a loses the focus
    input.returnKey();
    input.release(&a);  // not the owner: no effect
    input.release(&b);
    input.insertText("dropped too");

    // The loss is reported to a because b takes the focus. When b releases the focus itself, it
    // gets no such call.
    EXPECT_EQ(log, (std::vector<std::string>{"a:insert:x", "a:delete", "a:lost", "b:return"}));
    // Passing the focus from a straight to b adds no entry: the handler hears true at the first
    // focus and false at the last release.
    EXPECT_EQ(active, (std::vector<bool>{true, false}));
    EXPECT_FALSE(input.isActive());
}

}  // namespace
}  // namespace engine
