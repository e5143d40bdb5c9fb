// Edit boxes: text entry through the text input service, delegate order, and ending editing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_box_recorder.hpp"
#include "engine/ui/edit_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/message_box.hpp"
#include "ui_world.hpp"

namespace engine {
namespace {

using testing::UiWorld;
using Recorder = testing::EditBoxRecorder;

// Drives edit boxes with simulated taps and with direct calls to the current text input service,
// then checks the box's own state and the ordered calls its delegate received. Each fixture test
// starts with a new world and an empty recorder, and makeBox joins the two by adding a box to the
// scene with the recorder as its delegate. Text goes to whichever box is editing, so a test first
// focuses one by a tap or by beginEditing. The message box test stands apart from the fixture and
// builds its own world.
class EditBoxTest : public ::testing::Test {
protected:
    UiWorld world;
    Recorder recorder;

    // A box made elsewhere has no recorder attached, so its calls stay out of the log.
    EditBox* makeBox(Vec2 at = {100, 100}) {
        EditBox* box = EditBox::create(Size(200, 40), nullptr);
        box->setPosition(at);  // centred: covers (0..200, 80..120) at the default spot
        box->setDelegate(&recorder);
        world.scene->addChild(box);
        return box;
    }
    TextInput& keys() { return TextInput::current(); }
};

TEST_F(EditBoxTest, TypingFlowsIntoTheFocusedBoxInDelegateOrder) {
    EditBox* box = makeBox();
    // This flag capitalises the first letter of each word, which is why "jo" is logged as "Jo" and
    // the "l" after the space as "L".
    box->setInputFlag(EditInputFlag::initialCapsWord);
    // The limit counts characters, not bytes: the final "Joë Lamb" is 8 characters but 9 bytes,
    // because ë takes two.
    box->setMaxLength(8);

    keys().insertText("ignored");  // not editing yet
    world.tap({100, 100});
    EXPECT_TRUE(box->isEditing());
    keys().insertText("jo");
    keys().insertText("\xC3\xAB l");
    // Removes the "L" just typed but keeps the space, so the next insert starts a new word at
    // character five.
    keys().deleteBackward();
    keys().insertText("lamberty");  // cut at 8 characters: "Joë " + "Lamb"
    keys().returnKey();

    // "ignored" leaves no entry, and Return gives "end" before "return", both with the finished
    // text.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"begin", "changed:Jo", "changed:Jo\xC3\xAB L",
                                                        "changed:Jo\xC3\xAB ", "changed:Jo\xC3\xAB Lamb",
                                                        "end:Jo\xC3\xAB Lamb", "return:Jo\xC3\xAB Lamb"}));
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(box->getTextLabel()->getString(), "Jo\xC3\xAB Lamb");
    keys().insertText("x");
    EXPECT_EQ(box->getText(), "Jo\xC3\xAB Lamb") << "keys after Return go nowhere";
}

TEST_F(EditBoxTest, TypedLineBreakActsAsReturn) {
    EditBox* box = makeBox();
    box->beginEditing();
    // The break splits the input: "ab" is kept, editing ends, and "cd" is dropped.
    keys().insertText("ab\ncd");
    EXPECT_EQ(box->getText(), "ab");
    EXPECT_EQ(recorder.calls.back(), "return:ab");
    EXPECT_FALSE(box->isEditing());
}

TEST_F(EditBoxTest, TouchOutsideEndsEditingBeforeAButtonReacts) {
    EditBox* box = makeBox();
    std::string seenByButton;
    Node* face = Node::create();
    face->setContentSize(Size(60, 30));
    // Copies the last recorded call at the moment of the press, so the later check proves the
    // order of events and not just the final state.
    auto* button = MenuItemSprite::create(face, nullptr, [&](Ref*) { seenByButton = recorder.calls.back(); });
    Menu* menu = Menu::create({button});
    // Lies well outside the edit box, so the second tap counts as a touch outside it.
    menu->setPosition(300, 250);
    world.scene->addChild(menu);

    world.tap({100, 100});
    keys().insertText("guest");
    world.tap({300, 250});
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(seenByButton, "return:guest") << "the text was handed over before the press";
}

TEST_F(EditBoxTest, AnotherBoxTakesTheFocus) {
    EditBox* first = makeBox({100, 100});
    // Has no delegate, so the recorder's last call below can come only from the first box losing
    // its focus.
    EditBox* second = EditBox::create(Size(200, 40), nullptr);
    second->setPosition(100, 200);
    world.scene->addChild(second);
    first->beginEditing();
    keys().insertText("a");
    second->beginEditing();
    EXPECT_FALSE(first->isEditing());
    EXPECT_EQ(recorder.calls.back(), "return:a");
    keys().insertText("b");
    EXPECT_EQ(second->getText(), "b");
    EXPECT_EQ(first->getText(), "a");
}

TEST_F(EditBoxTest, PlaceholderAndPasswordDisplay) {
    EditBox* box = makeBox();
    // The placeholder shows while the text is empty and hides once setText fills it.
    box->setPlaceHolder("Enter Username");
    EXPECT_TRUE(box->getPlaceholderLabel()->isVisible());
    box->setInputFlag(EditInputFlag::password);
    box->setText("secret");
    EXPECT_FALSE(box->getPlaceholderLabel()->isVisible());
    EXPECT_EQ(box->getText(), "secret");
    EXPECT_EQ(box->getTextLabel()->getString().find("secret"), std::string::npos) << "shown as bullets";
}

// Text wider than the box shows its end inside the box; the text itself stays whole, and text that
// fits (or is made to fit again) shows whole.
TEST_F(EditBoxTest, TextWiderThanTheBoxShowsItsEndInsideTheBox) {
    EditBox* box = makeBox();
    // Compares both edges of the label with the range from 0 to the box's width, so text spilling
    // out on either side fails.
    const auto labelFits = [&] {
        const Rect shown = box->getTextLabel()->getBoundingBox();
        return shown.getMinX() >= 0 && shown.getMaxX() <= box->getContentSize().width;
    };
    const std::string longName = "Maximiliane Wolkenstein-Rabenau";
    box->setText(longName);
    EXPECT_EQ(box->getText(), longName);
    EXPECT_TRUE(labelFits()) << box->getTextLabel()->getString();
    const std::string shown = box->getTextLabel()->getString();
    // An empty label would pass the comparison with the end of the name below without showing
    // anything, so the test stops here in that case.
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), longName.size());
    EXPECT_EQ(longName.substr(longName.size() - shown.size()), shown) << "the end of the text";

    box->beginEditing();
    for (int i = 0; i < 20; ++i) keys().insertText("W");
    EXPECT_TRUE(labelFits()) << "while typing";
    EXPECT_EQ(box->getTextLabel()->getString().back(), 'W') << "the last letter typed shows";

    box->setText("Ann");
    EXPECT_EQ(box->getTextLabel()->getString(), "Ann");
    // No new text is set here, so the resize alone must shorten what is shown, and the next one
    // must bring it back from the kept text.
    box->setContentSize(Size(36, 40));  // narrower than "Ann"
    EXPECT_TRUE(labelFits());
    EXPECT_EQ(box->getText(), "Ann");
    box->setContentSize(Size(200, 40));
    EXPECT_EQ(box->getTextLabel()->getString(), "Ann") << "whole again in a wide box";
}

TEST_F(EditBoxTest, LeavingTheStageWhileEditingReleasesTheKeyboard) {
    EditBox* box = makeBox();
    box->beginEditing();
    box->removeFromParent();
    EXPECT_FALSE(TextInput::current().isActive());
    keys().insertText("x");  // must not reach the detached box
    // Runs two more frames with the box detached, so work left over from its removal happens
    // within the test.
    world.frames(2);
}

TEST(MessageBoxTest, SwallowsTouchesBelowUntilItsButtonCloses) {
    UiWorld world;
    int below = 0;
    int closed = 0;
    Node* face = Node::create();
    face->setContentSize(Size(480, 320));
    // Counts presses that get through. The last tap at (240, 160) does reach it, which gives the
    // earlier zero at that same point its meaning.
    auto* under = MenuItemSprite::create(face, nullptr, [&](Ref*) { ++below; });
    Menu* menu = Menu::create({under});
    world.scene->addChild(menu);

    MessageBox* box = MessageBox::show("Message", "Waiting for opponent's turn", "OK", [&] { ++closed; });
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParent(), world.scene);
    world.tap({20, 20});    // a corner, outside the box
    world.tap({240, 160});  // the middle of the box text
    EXPECT_EQ(below, 0) << "nothing beneath the box reacts";

    // Taps take world points, so the button's centre is worked out in its own space and then
    // converted.
    Vec2 button = box->getButton()->convertToWorldSpace(
        Vec2(box->getButton()->getContentSize().width / 2, box->getButton()->getContentSize().height / 2));
    world.tap(button);
    EXPECT_EQ(closed, 1);
    // The one child left is the menu.
    EXPECT_EQ(world.scene->getChildrenCount(), 1u) << "the box removed itself";
    world.tap({240, 160});
    EXPECT_EQ(below, 1) << "touches reach the screen again";
    world.frames(2);
    EXPECT_EQ(strictProblemCount(), 0) << lastStrictProblem();
}

}  // namespace
}  // namespace engine
