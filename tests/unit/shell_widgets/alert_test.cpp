// The alert box on a real screen: its texts and buttons, the two-button alert's round trip through
// the desktop host back to the screen (Retry checks the network again, Ignore gives up), the
// single-button alert that only closes, and the journal entry of every alert shown.

#include <gtest/gtest.h>

#include "base/CMCustomAlertView.h"
#include "engine/services/host_bridge.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu_item.hpp"
#include "shell/PrefKeys.h"
#include "shell/SharedNode.h"
#include "widget_world.hpp"

namespace {

using widgets::findTagged;
using widgets::ProbeScreen;

// Adds lookups by tag to the shared widget world, so that the tests find alerts, buttons and texts
// the way they hang in the node tree. The journal is the second source: it tells what was sent to
// the host, which the tree can't show.
class AlertTest : public widgets::WidgetWorld {
protected:
    CMCustomAlertView* alertOn(engine::Node* parent) {
        // Only direct children of the parent are searched. The result is null both when no node
        // has the tag and when the node is of another type, so a null check is enough to tell that
        // no alert is up. With several alerts open it gives the first one shown.
        return dynamic_cast<CMCustomAlertView*>(parent->getChildByTag(CMUtility::kAlertTag));
    }
    /// The alert's button with this tag, after the box has finished growing.
    engine::Node* button(CMCustomAlertView* alert, int tag) {
        // The tag alone could match a node of another kind, so the search accepts only menu items.
        // It returns null if the alert has no such button.
        return findTagged(alert, tag,
                          [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n) != nullptr; });
    }
    std::string textOf(engine::Node* root, int tag) {
        auto* label = dynamic_cast<engine::Label*>(findTagged(
            root, tag, [](engine::Node* n) { return dynamic_cast<engine::Label*>(n) != nullptr; }));
        // A missing label yields a text that no test expects, so the comparison fails with a
        // readable message instead of a null access.
        if (label == nullptr) return "<none>";
        // A label can hold the right string and still draw nothing, so each text lookup also
        // checks that its font was loaded.
        EXPECT_TRUE(label->hasFont()) << label->getString();
        return label->getString();
    }
    std::size_t hostOut(const std::string& name) {
        std::size_t count = 0;
        // The journal keeps growing during a test, so this is a running total. A caller interested
        // in one stretch has to subtract an earlier count. The comparison adds 1 for a matching
        // name and 0 otherwise.
        for (const auto& event : context.journal->eventsOfType("host-out"))
            count += event["name"].asString() == name;
        return count;
    }
};

TEST_F(AlertTest, RetryChecksTheNetworkAgainAndIgnoreGivesUp) {
    struct Case {
        const char* name;
        const char* network;  // the host's answers, one per check
        // 0 stands for a mixed sequence, Retry on the first two alerts and Ignore on the third.
        // Another value is the tag pressed on each alert.
        int press;            // the button pressed on each alert, in turn
        int expectedChecks;
        bool online;
        bool gaveUp;
    };
    // In the first case the check fails, Retry asks again and the second answer is true: two
    // checks, online. In the second, Ignore ends it after one check and the second answer stays
    // unused. In the third, two retries bring two more failures before Ignore: three checks and
    // the screen gives up.
    const Case cases[] = {
        {"retry then online", R"([false, true])", CMCustomAlertView::kFirstButtonTag, 2, true, false},
        {"ignore", R"([false, true])", CMCustomAlertView::kSecondButtonTag, 1, false, true},
        {"retry twice then ignore", R"([false, false, false])", 0, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHost(std::string(R"({"network": )") + c.network + "}");
        // The cases share one journal, so the checks of earlier cases are subtracted below.
        const std::size_t checksBefore = hostOut("checkNetwork");
        ProbeScreen* screen = show(ProbeScreen::create());
        screen->checkNetwork();
        // Each alert in turn: Retry for the first two in the third case, then Ignore.
        for (int round = 0; round < 3; ++round) {
            // The frames give the host's answer time to arrive and the alert time to grow to full
            // size. A tap on a box still growing could miss the button.
            context.runFrames(10);
            CMCustomAlertView* alert = alertOn(screen);
            // No alert after these frames means that the last check succeeded or the player gave
            // up, so the remaining rounds have nothing to press.
            if (alert == nullptr) break;
            EXPECT_EQ(alert->buttonCount(), 2);
            const int press = c.press != 0 ? c.press
                              : round < 2  ? CMCustomAlertView::kFirstButtonTag
                                           : CMCustomAlertView::kSecondButtonTag;
            engine::Node* pressed = button(alert, press);
            // The assertion stops the test here, because the tap needs an existing button.
            ASSERT_NE(pressed, nullptr);
            tapOn(pressed);
            // No frame runs between the tap and this check, so the alert has to be gone before the
            // host has answered.
            EXPECT_EQ(alertOn(screen), nullptr) << "the press closes the alert at once";
        }
        // The press travels to the host and back before the screen reacts. These frames let the
        // last one arrive before the totals are compared.
        context.runFrames(5);
        EXPECT_EQ(screen->networkChecks, c.expectedChecks);
        EXPECT_EQ(hostOut("checkNetwork") - checksBefore, static_cast<std::size_t>(c.expectedChecks));
        EXPECT_EQ(screen->online, c.online);
        EXPECT_EQ(screen->gaveUp, c.gaveUp);
        EXPECT_EQ(alertOn(screen), nullptr);
        // The desktop host is released before the next case starts one with its own list of
        // answers.
        desktop.reset();
    }
}

// The host hears which button closed the alert: 104 for the first, 105 for the second.
TEST_F(AlertTest, AnAlertWhoseHostNeverAnswersClosesAllTheSame) {
    engine::TestHost silent(*context.bridge);  // a host double that takes messages and never answers
    for (const auto& [pressed, sent] : {std::pair{CMCustomAlertView::kFirstButtonTag, 104},
                                        std::pair{CMCustomAlertView::kSecondButtonTag, 105}}) {
        // The host double lives through both rounds, so the first round's message has to be
        // dropped for the count of one below to hold.
        silent.clear();
        ProbeScreen* screen = show(ProbeScreen::create());
        CMUtility::showCustomAlertWithTwoButton("Alert!", "Server is busy", screen);
        context.runFrames(10);
        tapOn(button(alertOn(screen), pressed));
        context.runFrames(5);
        EXPECT_EQ(alertOn(screen), nullptr);
        // The alert closes by itself, but the screen learns of the press only through the host's
        // answer. With a silent host it therefore hears nothing.
        EXPECT_TRUE(screen->pressedButtons.empty());
        ASSERT_EQ(silent.received().size(), 1u);
        EXPECT_EQ(silent.received()[0].name, "callRootViewControllerToCallBack");
        EXPECT_EQ(silent.received()[0].params["buttonPressedInfo"].asInt(), sent);
    }
}

TEST_F(AlertTest, ASingleButtonAlertOnlyCloses) {
    startHost("");
    ProbeScreen* screen = show(ProbeScreen::create());
    CMUtility::showCustomAlertWithSingleButton("Alert!", "Name already taken", screen);
    context.runFrames(10);
    CMCustomAlertView* alert = alertOn(screen);
    ASSERT_NE(alert, nullptr);
    // The order and the tag are written as plain numbers, so a changed constant shows up here even
    // though the lookup through kAlertTag would still succeed.
    EXPECT_EQ(alert->getLocalZOrder(), 100000000);
    EXPECT_EQ(alert->getTag(), 121452);
    EXPECT_EQ(alert->buttonCount(), 1);
    // The caller passes only a title and a message; the caption "Ok" comes from the single-button
    // call itself. It is read from inside the button, because both buttons use the same caption
    // tag.
    EXPECT_EQ(textOf(button(alert, CMCustomAlertView::kFirstButtonTag), CMCustomAlertView::kCaptionTag),
              "Ok");
    tapOn(button(alert, CMCustomAlertView::kFirstButtonTag));
    context.runFrames(5);
    EXPECT_EQ(alertOn(screen), nullptr);
    // Unlike the two-button alert, this one has no choice to report, so the host isn't called at
    // all, even though one is running and could answer.
    EXPECT_EQ(hostOut("callRootViewControllerToCallBack"), 0u);
    EXPECT_TRUE(screen->pressedButtons.empty());
}

TEST_F(AlertTest, TheBackdropTakesTouchesAwayFromTheScreenBeneath) {
    ProbeScreen* screen = show(ProbeScreen::create());
    int pressed = 0;
    // An ordinary button on the screen whose callback counts presses. It shows whether a touch
    // gets through to the screen.
    engine::MenuItemSprite* beneath = screen->createMenuItemSprite(
        "GameOverButton.png", "GameOverButton.png", {100, 100}, 9, [&](engine::Ref*) { ++pressed; }, screen);
    CMUtility::showCustomAlertWithSingleButton("Alert!", "Try later", screen);
    context.runFrames(10);
    // The tap lands on the button's own position, so it is the alert above, not a missed target,
    // that keeps the count at 0.
    tapOn(beneath);
    EXPECT_EQ(pressed, 0);
    tapOn(button(alertOn(screen), CMCustomAlertView::kFirstButtonTag));
    tapOn(beneath);
    EXPECT_EQ(pressed, 1) << "with the alert gone the screen takes touches again";
}

TEST_F(AlertTest, WithoutButtonArtNothingIsLeftBlockingTheScreen) {
    ProbeScreen* screen = show(ProbeScreen::create());
    int pressed = 0;
    engine::MenuItemSprite* beneath = screen->createMenuItemSprite(
        "GameOverButton.png", "GameOverButton.png", {100, 100}, 9, [&](engine::Ref*) { ++pressed; }, screen);
    ASSERT_NE(beneath, nullptr);
    // The sheet is removed only after the button beneath was built from its art. From here on no
    // new button can be made, so an alert would have no way to be closed.
    CMUtility::removeSpriteSheet("commonGraphics");  // the button frame is gone
    // Nothing but the push-notification node (which every alert adopts as it is built) may move.
    const auto widgets = [&] {
        std::size_t count = 0;
        for (const engine::Node* child : screen->getChildren()) count += child != SharedNode::getInstance();
        return count;
    };
    // The baseline is taken after the screen's own button was added, so anything above it was left
    // behind by the attempts below.
    const std::size_t childrenBefore = widgets();

    CMUtility::showCustomAlertWithTwoButton("Alert!", "Server is busy", screen);
    CMUtility::showCustomAlertWithSingleButton("Alert!", "Try later", screen);
    // The message box is a separate way to block the screen and has to give up in the same manner:
    // it returns null and adds neither a box nor a touch catcher.
    EXPECT_EQ(screen->addingMessageBox(
                  screen, [](engine::Ref*) {}, "Alert!", "Try later"),
              nullptr);
    context.runFrames(2);
    // The failure must not pass silently. The reports are expected here, so the count is cleared
    // right after the check.
    EXPECT_GT(engine::strictProblemCount(), 0) << "the missing frame is reported";
    engine::resetStrictProblems();

    EXPECT_EQ(widgets(), childrenBefore);
    EXPECT_EQ(alertOn(screen), nullptr);
    // The catcher is looked up by its own tag, because it would swallow touches even with no box
    // to be seen.
    EXPECT_EQ(screen->getChildByTag(CMLayer::kMessageBoxCatcherMenuTag), nullptr);
    tapOn(beneath);
    EXPECT_EQ(pressed, 1) << "no alert without a way out may eat the screen's touches";
}

// The number of entries and the second caption decide, not the value of SingleButtonDisplay: with
// five entries and a caption, both 1 and 0 give two buttons.
TEST_F(AlertTest, TheSecondButtonNeedsMoreThanFourEntriesAndACaption) {
    struct Case {
        const char* name;
        engine::Value description;
        int buttons;
    };
    const auto base = [] {
        // This base holds three entries, so adding SecondButton and SingleButtonDisplay makes
        // five, just over the limit of four.
        return engine::Value::object().set("Title", "T").set("Message", "M").set("FirstButton", "Retry");
    };
    const Case cases[] = {
        {"five entries", base().set("SecondButton", "Ignore").set("SingleButtonDisplay", 1), 2},
        {"four entries, two-button mode",
         engine::Value::object()
             .set("Title", "T")
             .set("FirstButton", "Retry")
             .set("SecondButton", "Ignore")
             .set("SingleButtonDisplay", 1),
         1},
        {"empty caption", base().set("SecondButton", "").set("SingleButtonDisplay", 1), 1},
        {"single-button mode with a caption",
         base().set("SecondButton", "Later").set("SingleButtonDisplay", 0), 2},
    };
    ProbeScreen* screen = show(ProbeScreen::create());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMCustomAlertView* alert = CMCustomAlertView::create(c.description, screen);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->buttonCount(), c.buttons);
        EXPECT_EQ(textOf(button(alert, CMCustomAlertView::kFirstButtonTag), CMCustomAlertView::kCaptionTag),
                  c.description["FirstButton"].asString());
        if (c.buttons == 2) {
            EXPECT_EQ(
                textOf(button(alert, CMCustomAlertView::kSecondButtonTag), CMCustomAlertView::kCaptionTag),
                c.description["SecondButton"].asString());
        } else {
            // The second button isn't created at all, rather than being hidden or disabled, so the
            // lookup finds nothing.
            EXPECT_EQ(button(alert, CMCustomAlertView::kSecondButtonTag), nullptr);
        }
    }
}

TEST_F(AlertTest, TextsShowAndEveryAlertShownIsJournaled) {
    ProbeScreen* screen = show(ProbeScreen::create());
    // Both alerts are opened before a frame runs and stay on the screen together under the same
    // tag.
    CMUtility::showCustomAlertWithTwoButton("No Internet Connection!", "Check your Internet Connection",
                                            screen);
    CMUtility::showCustomAlertWithSingleButton("Alert!",
                                               "A very long message that has to wrap over more than one "
                                               "line of the alert box to fit inside it",
                                               screen);
    context.runFrames(10);
    auto* alert = alertOn(screen);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(textOf(alert, CMCustomAlertView::kTitleTag), "No Internet Connection!");
    EXPECT_EQ(textOf(alert, CMCustomAlertView::kMessageTag), "Check your Internet Connection");
    // No caption was passed in; "Ignore" is supplied by the two-button call.
    EXPECT_EQ(textOf(button(alert, CMCustomAlertView::kSecondButtonTag), CMCustomAlertView::kCaptionTag),
              "Ignore");

    // The long message wraps inside the box: its scaled width stays within the box.
    CMCustomAlertView* second = nullptr;
    // A lookup by tag gives only the first alert, so the second is found by walking the children
    // and skipping the one already known.
    for (engine::Node* child : screen->getChildren()) {
        if (auto* each = dynamic_cast<CMCustomAlertView*>(child); each != nullptr && each != alert)
            second = each;
    }
    ASSERT_NE(second, nullptr);
    auto* message = dynamic_cast<engine::Label*>(findTagged(second, CMCustomAlertView::kMessageTag));
    ASSERT_NE(message, nullptr);
    EXPECT_GT(message->getLineCount(), 1u);
    const engine::Node* box = message->getParent();
    // The content size doesn't include the label's own scale. Multiplied by it, the width is in
    // the units of the box, the label's parent, and can be compared with the box's width directly.
    EXPECT_LE(message->getContentSize().width * message->getScale(), box->getContentSize().width);

    const auto alerts = context.journal->eventsOfType("alert");
    // There is one entry for each alert, in the order they were shown, so the index tells which
    // alert an entry belongs to.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0]["title"].asString(), "No Internet Connection!");
    EXPECT_EQ(alerts[0]["message"].asString(), "Check your Internet Connection");
    EXPECT_EQ(alerts[1]["title"].asString(), "Alert!");
}

// The long default message wraps inside the box on every layout, the wide ones included, where
// 0.9 of the layer's width is more than the box's.
class AlertOnLayout : public widgets::WidgetWorld, public ::testing::WithParamInterface<engine::Size> {
protected:
    // The test framework sets the parameter before it constructs the fixture, so the size can
    // already be passed to the base class here.
    AlertOnLayout() : WidgetWorld(GetParam().width, GetParam().height) {}
};

TEST_P(AlertOnLayout, TheMessageStaysInsideTheBox) {
    ProbeScreen* screen = show(ProbeScreen::create());
    CMUtility::showCustomAlertWithSingleButton("Alert!", PrefDefault::kMessageForMessageBox, screen);
    // The box grows after it is added, so it is measured only after these frames.
    context.runFrames(10);
    auto* alert = dynamic_cast<CMCustomAlertView*>(screen->getChildByTag(CMUtility::kAlertTag));
    ASSERT_NE(alert, nullptr);
    auto* message = dynamic_cast<engine::Label*>(findTagged(alert, CMCustomAlertView::kMessageTag));
    ASSERT_NE(message, nullptr);
    const engine::Node* box = message->getParent();
    EXPECT_LE(message->getContentSize().width * message->getScale(), box->getContentSize().width)
        << "on " << GetParam().width << "x" << GetParam().height;
}

// The board inside "MenuBox.png"'s wooden frame: the frame is 37.5 of the box's 864 points wide on
// each side (4.3 %). The longest stock messages wrap on the board, never over the frame.
TEST_P(AlertOnLayout, TheLongestStockMessagesStayOnTheBoardInsideTheFrame) {
    // The frame's share of the box's width, about 0.0434. As a ratio it holds for a box of another
    // size too: at 432 points wide the frame takes 18.75.
    constexpr float kFrame = 37.5f / 864.0f;
    const char* messages[] = {
        "You must connect to network to fetch recent challenge notification",
        "Please turn on Notifications in your device settings for Tumblix",
        "Connect to network to get your ranking amongst other's player",
        "Unable to conenct to server, Check your internet connection",
    };
    ProbeScreen* screen = show(ProbeScreen::create());
    for (const char* text : messages) {
        SCOPED_TRACE(text);
        CMUtility::showCustomAlertWithSingleButton("Alert!", text, screen);
        context.runFrames(10);
        auto* alert = dynamic_cast<CMCustomAlertView*>(screen->getChildByTag(CMUtility::kAlertTag));
        ASSERT_NE(alert, nullptr);
        auto* message = dynamic_cast<engine::Label*>(findTagged(alert, CMCustomAlertView::kMessageTag));
        ASSERT_NE(message, nullptr);
        const engine::Node* box = message->getParent();
        const engine::Size size = box->getContentSize();
        // The frame is equally thick on all sides, so the vertical inset is also taken from the
        // width. Using the height would give another thickness on a box that isn't square. For a
        // width of 864 the board runs from 37.5 to 826.5.
        const engine::Vec2 boardMin = box->convertToWorldSpace({kFrame * size.width, kFrame * size.width});
        const engine::Vec2 boardMax =
            box->convertToWorldSpace({(1 - kFrame) * size.width, size.height - kFrame * size.width});
        const engine::Size shown = message->getContentSize();
        // Both corners of the text go through the world transform, as the board's do. That brings
        // the label's position, anchor and scale and the box's own scale into the comparison,
        // which widths alone would leave out.
        const engine::Vec2 textMin = message->convertToWorldSpace({0, 0});
        const engine::Vec2 textMax = message->convertToWorldSpace({shown.width, shown.height});
        EXPECT_GE(textMin.x, boardMin.x);
        EXPECT_LE(textMax.x, boardMax.x);
        // The height matters as well: a message that wraps into too many lines would fit the width
        // and still run over the upper or lower frame.
        EXPECT_GE(textMin.y, boardMin.y);
        EXPECT_LE(textMax.y, boardMax.y);
        // Each alert is closed before the next message. Otherwise the lookup by tag would find the
        // old alert again and measure its text a second time.
        tapOn(findTagged(alert, CMCustomAlertView::kFirstButtonTag,
                         [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n) != nullptr; }));
        context.runFrames(2);
        // The assertion ends the test if the alert stayed open, since the following rounds would
        // measure the wrong box.
        ASSERT_EQ(screen->getChildByTag(CMUtility::kAlertTag), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AlertOnLayout,
                         ::testing::Values(engine::Size{960, 640}, engine::Size{1136, 640}),
                         [](const ::testing::TestParamInfo<engine::Size>& layout) {
                             // Test names may hold only letters, digits and underscores. The cast
                             // to int keeps the decimal point out: the float 960 would be printed
                             // as "960.000000", while this gives "960x640".
                             return std::to_string(static_cast<int>(layout.param.width)) + "x" +
                                    std::to_string(static_cast<int>(layout.param.height));
                         });

}  // namespace
