// The base layer's toolkit on real screens: the bitmap-font label helpers, the label menu items,
// the built-in message box, the waiting overlay (stacking, touch blocking) and the
// push-notification node that every screen adopts.

#include <gtest/gtest.h>

#include "base/CMCustomAlertView.h"
#include "base/WatingScreen.h"
#include "engine/graphics/sprite.hpp"
#include "engine/services/preferences.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "engine/ui/menu_item.hpp"
#include "engine/ui/message_box.hpp"
#include "shell/PrefKeys.h"
#include "shell/SharedNode.h"
#include "widget_world.hpp"

namespace {

using widgets::countTagged;
using widgets::findTagged;
using widgets::ProbeScreen;

// Builds real CMLayer and CMUtility widgets on a shown ProbeScreen and reads the resulting node
// tree back by tag, type and parent. Touches go in through tapOn, and the callbacks write to
// locals of the test, so what a press did is judged by counters and recorded tags. Time moves when
// a test calls context.runFrames, which is why animation and deferred release are checked after a
// stated number of frames. GoogleTest makes a fresh fixture object for each test, while
// preferences, journal and clock are reached through the inherited context.
class BaseLayerTest : public widgets::WidgetWorld {};

TEST_F(BaseLayerTest, BitmapFontLabelsTakeFontScaleTagColourAnchorAndParent) {
    ProbeScreen* screen = show(ProbeScreen::create());
    using Maker = engine::Label* (CMLayer::*)(const std::string&, engine::Vec2, int, engine::Node*, float,
                                              engine::Color3B, engine::Vec2);
    // The three makers share one signature, so a member pointer lets a single loop body check
    // them; what differs is the font and the scale passed in.
    struct Case {
        Maker make;
        const char* font;
        float scale;
    };
    const Case cases[] = {{&CMLayer::createLabelWithBMFont, "IskoolaFont.fnt", 1.0f},
                          {&CMLayer::createLabelWithBMFont2, "LevelFont.fnt", 0.5f},
                          {&CMLayer::createLabelWithBMFont3, "IskoolaFont2.fnt", 1.3f}};
    // The scale expected in the loop holds for the non-pad case, so the test stops here if the
    // fixture is set up as a pad.
    ASSERT_FALSE(CMUtility::isPad);
    int tag = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        // The tag is raised before use, giving 41, 42 and 43, so labels gathered on the same
        // screen stay distinct.
        engine::Label* label = (screen->*c.make)("Score: 1,234", {120, 80}, ++tag, screen, c.scale,
                                                 engine::Color3B::YELLOW, {0, 0.5f});
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getBMFontFilePath(), c.font);
        EXPECT_TRUE(label->hasFont());
        EXPECT_GT(label->getContentSize().width, 0);
        // The requested scale is not applied as it stands: 1.0 becomes 0.92, 0.5 becomes 0.46 and
        // 1.3 becomes 1.196.
        EXPECT_FLOAT_EQ(label->getScale(), 2 * c.scale * 0.46f);
        EXPECT_EQ(label->getTag(), tag);
        EXPECT_EQ(label->getColor(), engine::Color3B::YELLOW);
        EXPECT_EQ(label->getAnchorPoint(), (engine::Vec2{0, 0.5f}));
        EXPECT_EQ(label->getPosition(), (engine::Vec2{120, 80}));
        EXPECT_EQ(label->getParent(), screen);
    }
    // A null parent is allowed: the label is still made and returned, just not attached to
    // anything.
    EXPECT_EQ(screen->createLabelWithBMFont("loose", {0, 0}, 1, nullptr, 1, engine::Color3B::WHITE, {})
                  ->getParent(),
              nullptr);
}

TEST_F(BaseLayerTest, LabelMenuItemsSitInTheirOwnMenusAndAnswerAPress) {
    ProbeScreen* screen = show(ProbeScreen::create());
    std::vector<int> pressed;
    // Records the tag of the pressed item itself, so the final comparison also proves that the
    // item carries the tag it was created with, as its menu does. The list is captured by
    // reference and must outlive the taps.
    auto record = [&](engine::Ref* sender) {
        pressed.push_back(dynamic_cast<engine::Node*>(sender)->getTag());
    };

    engine::MenuItemLabel* text = screen->createMenuItemLabel("Help", {200, 500}, 7, record, screen, 0.8f);
    ASSERT_NE(text, nullptr);
    auto* face = dynamic_cast<engine::Label*>(text->getLabel());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getBMFontFilePath(), "IskoolaFont.fnt");
    EXPECT_EQ(face->getString(), "Help");
    EXPECT_FLOAT_EQ(face->getScale(), 0.8f);
    auto* menu = dynamic_cast<engine::Menu*>(text->getParent());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getTag(), 7);
    EXPECT_EQ(menu->getPosition(), (engine::Vec2{200, 500}));
    EXPECT_EQ(menu->getChildrenCount(), 1u);

    engine::MenuItemSprite* button =
        screen->createMenuItemSpriteWithLabel("GameOverButton.png", "GameOverButton.png", "Continue",
                                              {600, 200}, 20, record, screen, {0.5f, 0.5f}, 1.0f);
    ASSERT_NE(button, nullptr);
    // The caption is tagged one above its button, here 20 + 1 = 21, so a neighbouring button
    // tagged 21 would share that number.
    auto* caption = dynamic_cast<engine::Label*>(button->getChildByTag(21));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), "Continue");
    EXPECT_EQ(caption->getColor(), engine::Color3B::WHITE);
    const engine::Size size = button->getContentSize();
    EXPECT_EQ(caption->getPosition(), (engine::Vec2{size.width / 2, size.height / 2}));
    EXPECT_EQ(button->getParent()->getTag(), 20);

    // The normal and the selected picture are both missing, which makes two reported problems and
    // a null result instead of a half-built item.
    EXPECT_EQ(screen->createMenuItemSpriteWithLabel("NoSuchFrame.png", "NoSuchFrame.png", "x", {}, 1, record,
                                                    screen, {0.5f, 0.5f}, 1.0f),
              nullptr);
    EXPECT_EQ(engine::strictProblemCount(), 2) << "each missing frame is reported";
    // Sets the count back, so these two deliberate problems are not carried beyond this point.
    engine::resetStrictProblems();

    tapOn(text);
    tapOn(button);
    EXPECT_EQ(pressed, (std::vector<int>{7, 20}));
}

TEST_F(BaseLayerTest, TheBuiltInMessageBoxCatchesTouchesAndBothButtonsCallBack) {
    ProbeScreen* screen = show(ProbeScreen::create());
    int beneathPresses = 0;
    engine::MenuItemSprite* beneath = screen->createMenuItemSprite(
        "GameOverButton.png", "GameOverButton.png", {80, 80}, 9, [&](engine::Ref*) { ++beneathPresses; },
        screen);
    std::vector<int> pressed;
    engine::Sprite* box = screen->addingMessageBox(
        screen,
        [&](engine::Ref* sender) { pressed.push_back(dynamic_cast<engine::Node*>(sender)->getTag()); },
        "Alert!", "Could not reach the server");
    ASSERT_NE(box, nullptr);
    context.runFrames(1);

    EXPECT_EQ(box->getTag(), -102);
    EXPECT_FLOAT_EQ(box->getScale(), 0.4f);
    // The catcher's menu is a child of the screen, not of the box, and its catcher is as large as
    // the visible area.
    auto* catcherMenu = screen->getChildByTag(CMLayer::kMessageBoxCatcherMenuTag);
    ASSERT_NE(catcherMenu, nullptr);
    ASSERT_NE(catcherMenu->getChildByTag(CMLayer::kMessageBoxCatcherTag), nullptr);
    EXPECT_EQ(catcherMenu->getChildByTag(CMLayer::kMessageBoxCatcherTag)->getContentSize(),
              CMUtility::getVisibleSize());
    // Collects labels among the box's direct children in child order, so the comparison fixes
    // title before message and would fail on an extra label at that level.
    std::vector<std::string> texts;
    for (engine::Node* child : box->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child)) texts.push_back(label->getString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Alert!", "Could not reach the server"}));

    tapOn(beneath);
    EXPECT_EQ(beneathPresses, 0) << "the catcher eats touches outside the box";
    EXPECT_TRUE(pressed.empty());
    // The callback merely records, and the box stays up after the first press; that is why the
    // second button can still be found and tapped.
    for (int tag : {CMLayer::kMessageBoxRetryTag, CMLayer::kMessageBoxIgnoreTag}) {
        engine::Node* button = findTagged(box, tag);
        ASSERT_NE(button, nullptr) << tag;
        tapOn(button);
    }
    EXPECT_EQ(pressed, (std::vector<int>{CMLayer::kMessageBoxRetryTag, CMLayer::kMessageBoxIgnoreTag}));
}

TEST_F(BaseLayerTest, WaitingOverlaysStackAndEachRemovalTakesOne) {
    ProbeScreen* screen = show(ProbeScreen::create());
    int pressed = 0;
    engine::MenuItemSprite* beneath = screen->createMenuItemSprite(
        "GameOverButton.png", "GameOverButton.png", {480, 320}, 9, [&](engine::Ref*) { ++pressed; }, screen);

    CMUtility::removeWatingScreen(screen);  // none shown: nothing happens
    CMUtility::addWatingScreen(screen);
    CMUtility::addWatingScreen(screen);
    context.runFrames(2);
    EXPECT_EQ(countTagged(screen, CMUtility::kWaitingTag), 2);
    auto* overlay = dynamic_cast<WatingScreen*>(screen->getChildByTag(CMUtility::kWaitingTag));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getLocalZOrder(), 1000000);
    // The overlay was looked up through kWaitingTag, so this literal pins the constant's value.
    EXPECT_EQ(overlay->getTag(), 12365478);
    EXPECT_NE(findTagged(overlay, 6001), nullptr);
    tapOn(beneath);
    EXPECT_EQ(pressed, 0);

    CMUtility::removeWatingScreen(screen);
    EXPECT_EQ(countTagged(screen, CMUtility::kWaitingTag), 1);
    tapOn(beneath);
    EXPECT_EQ(pressed, 0) << "the overlay left behind still blocks";

    // The first call takes the last overlay; the second finds none and must do nothing, as before
    // any was shown.
    CMUtility::removeWatingScreen(screen);
    CMUtility::removeWatingScreen(screen);
    EXPECT_EQ(countTagged(screen, CMUtility::kWaitingTag), 0);
    // The same tap now gets through, which shows that the earlier zeros came from the overlays and
    // not from a tap that missed.
    tapOn(beneath);
    EXPECT_EQ(pressed, 1);
}

TEST_F(BaseLayerTest, TheWaitingIndicatorAndBallTurnForever) {
    ProbeScreen* screen = show(ProbeScreen::create());
    CMUtility::addWatingScreen(screen);
    context.runFrames(1);
    engine::Node* item = findTagged(screen->getChildByTag(CMUtility::kWaitingTag), 2);
    ASSERT_NE(item, nullptr);
    // Item and ball both carry tag 2, so the ball is looked up from the item; a search from the
    // overlay could stop at the item.
    engine::Node* ball = item->getChildByTag(2);
    ASSERT_NE(ball, nullptr);
    ASSERT_EQ(ball->getChildrenCount(), 1u);
    engine::Node* indicator = ball->getChildren().front();
    // A quarter second: the indicator has made half a turn, the ball an eighth the other way.
    context.runFrames(15);
    // At 60 frames a second the indicator turns 180 / 15 = 12 degrees a frame and the ball 3, so
    // each tolerance allows about one frame of drift.
    EXPECT_NEAR(indicator->getRotation(), 180.0f, 13.0f);
    EXPECT_NEAR(ball->getRotation(), -45.0f, 4.0f);
    // The ball needs 120 frames for a full turn. After 135 in total, an action lasting a single
    // turn would have ended.
    context.runFrames(120);
    EXPECT_GT(indicator->getNumberOfRunningActions(), 0u);
    EXPECT_GT(ball->getNumberOfRunningActions(), 0u);
}

TEST_F(BaseLayerTest, EveryScreenAndOverlayAdoptsThePushNotificationNode) {
    SharedNode* node = SharedNode::getInstance();
    ProbeScreen* first = show(ProbeScreen::create());
    EXPECT_EQ(node->getParent(), first);

    ProbeScreen* second = show(ProbeScreen::create());
    EXPECT_EQ(node->getParent(), second) << "the next screen takes it while being built";
    context.runFrames(2);  // the first screen's scene is gone by now

    CMUtility::addWatingScreen(second);
    EXPECT_EQ(node->getParent(), second->getChildByTag(CMUtility::kWaitingTag));
    CMUtility::showCustomAlertWithSingleButton("Alert!", "Try later", second);
    EXPECT_EQ(node->getParent(), second->getChildByTag(CMUtility::kAlertTag));
    // The overlay no longer holds the node when it goes, so its removal must not pull the node
    // away from the alert.
    CMUtility::removeWatingScreen(second);
    EXPECT_EQ(node->getParent(), second->getChildByTag(CMUtility::kAlertTag));

    // The node outlives every screen that held it and still answers its host selector.
    CMUtility::removeWatingScreen(second);
    second->getChildByTag(CMUtility::kAlertTag)->removeFromParentAndCleanup(true);
    context.runFrames(1);  // the closed alert is released with the frame's pool
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(SharedNode::getInstance(), node);
    // Still one registration after several changes of parent: being adopted does not register the
    // node again.
    EXPECT_EQ(CMHostBridge::shared().countInGroup("SharedNode"), 1u);
    ProbeScreen* third = show(ProbeScreen::create());
    EXPECT_EQ(node->getParent(), third);
    // Having had no parent for a while must not leave the node stopped once a new screen takes it.
    EXPECT_TRUE(node->isRunning());
}

TEST_F(BaseLayerTest, TheFourthVideoInTheHourIsRefusedWithAMessageBox) {
    ProbeScreen* screen = show(ProbeScreen::create());
    const double now = context.now();
    // No videos left and a window that began 600 seconds ago, well inside the hour, so the request
    // has to be refused.
    context.prefs->setInt(PrefKey::kVideoCount, 0);
    context.prefs->setInt(PrefKey::kVideoOverTime, static_cast<int>(now) - 600);
    EXPECT_FALSE(CMUtility::adColonyCountValue());
    context.runFrames(1);
    engine::MessageBox* box = nullptr;
    // The box hangs from the scene, beside the screen, so the screen's own children would not show
    // it.
    for (engine::Node* child : screen->getScene()->getChildren()) {
        if (auto* each = dynamic_cast<engine::MessageBox*>(child)) box = each;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTitle(), "VideoAds Alert!");
    EXPECT_EQ(box->getMessage(), "Come back every hour to collect more lives!");
    const auto shown = context.journal->eventsOfType("message-box");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["message"].asString(), "Come back every hour to collect more lives!");

    box->close();
    // One second past the hour. Cutting the clock to whole seconds can only lengthen the wait:
    // 5000.9 gives a start of 1399, which is 3601.9 seconds ago.
    context.prefs->setInt(PrefKey::kVideoOverTime, static_cast<int>(now) - 3601);
    EXPECT_TRUE(CMUtility::adColonyCountValue());
    // The expired window refills the count from 0 to 3, and asking does not itself use one up.
    EXPECT_EQ(context.prefs->getInt(PrefKey::kVideoCount), 3);
    EXPECT_EQ(context.journal->eventsOfType("message-box").size(), 1u) << "no box when a video is allowed";
}

}  // namespace
