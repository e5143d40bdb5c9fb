// Every item of each menu and the caption it shows: the welcome menu top to bottom, the settings
// switches left to right, the shop's tab by login type, and the message box's two buttons.

#include <gtest/gtest.h>

#include "engine/graphics/sprite.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/menu.hpp"
#include "menu_world.hpp"
#include "menus/CMSettingScreen.h"
#include "menus/CMShopScreen.h"
#include "menus/CMWelcomeScreen.h"

namespace {

// Walks the node tree of a shown screen and compares each menu item's tag and label text, in child
// order, with an expected list. captionsOf finds the items, textsBelow collects the text inside
// each, and a Caption pairs the two so that whole lists can be compared and printed by gtest. Each
// test starts the host before it shows a scene, then finds the node that holds the items, by its
// own tag or by climbing from a known item. Since whole lists are compared, an extra, missing or
// reordered item fails as surely as a wrong caption.
struct Caption {
    int tag;
    std::string text;
    friend bool operator==(const Caption&, const Caption&) = default;
};

// gtest finds this operator through the argument's namespace, so a failed list comparison prints
// lines such as 6 "Race" in place of raw bytes. It has to stay in the same namespace as Caption.
std::ostream& operator<<(std::ostream& out, const Caption& caption) {
    return out << caption.tag << " \"" << caption.text << "\"";
}

/// The texts of the labels below `root`, depth first.
std::vector<std::string> textsBelow(engine::Node* root) {
    std::vector<std::string> texts;
    for (engine::Node* child : root->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child)) texts.push_back(label->getString());
        // The label's own text goes in before the texts of its children, and labels nested in
        // other labels are collected too.
        for (const std::string& text : textsBelow(child)) texts.push_back(text);
    }
    return texts;
}

/// The menu items below `root` (depth first, not looking inside an item), with the caption each
/// shows.
std::vector<Caption> captionsOf(engine::Node* root) {
    std::vector<Caption> captions;
    // A null root gives an empty list, which then shows up as a mismatch in the comparison.
    // textsBelow has no such guard and needs a real node.
    if (root == nullptr) return captions;
    for (engine::Node* child : root->getChildren()) {
        // A node that is not a menu item is only passed through: its items are added at its place
        // in the order, so wrapper nodes do not affect the result.
        if (dynamic_cast<engine::MenuItem*>(child) == nullptr) {
            for (const Caption& caption : captionsOf(child)) captions.push_back(caption);
            continue;
        }
        std::string shown;  // more than one label shows as "a|b"
        // The separator goes in only once there is text before it. An item without labels is still
        // listed, with an empty caption.
        for (const std::string& text : textsBelow(child)) shown += (shown.empty() ? "" : "|") + text;
        captions.push_back({child->getTag(), shown});
    }
    return captions;
}

class MenuCaptions : public menus_test::MenuWorld {};

TEST_F(MenuCaptions, TheWelcomeMenuTopToBottom) {
    startHost(R"({"network": false})");
    showScene(CMWelcomeScreen::createScene());
    auto* welcome = screen<CMWelcomeScreen>();
    ASSERT_NE(welcome, nullptr);
    engine::Node* menu = welcome->getChildByTag(CMWelcomeScreen::kMenuTag);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captionsOf(menu), (std::vector<Caption>{{CMWelcomeScreen::kSinglePlayerTag, "Single Player"},
                                                      {CMWelcomeScreen::kRaceTag, "Race"},
                                                      {CMWelcomeScreen::kHowToPlayTag, "How To Play"},
                                                      {CMWelcomeScreen::kScoresTag, "Scores"},
                                                      {CMWelcomeScreen::kShopTag, "Shop"}}));
    // The list above proves the child order only, so the heights are checked separately. The start
    // value is far above any real position, which lets the first item pass, and the strict
    // comparison rejects two items at the same height.
    float above = 1e9f;
    for (engine::Node* item : menu->getChildren()) {
        EXPECT_LT(item->getPositionY(), above) << item->getTag() << " stands below the item before it";
        above = item->getPositionY();
    }
}

TEST_F(MenuCaptions, TheSettingsSwitchesLeftToRight) {
    startHost("");
    logIn(6, UserLogin::Guest);
    showScene(CMSettingScreen::createScene());
    auto* settings = screen<CMSettingScreen>();
    ASSERT_NE(settings, nullptr);
    engine::Node* music = item(settings, CMSettingScreen::kMusicTag);
    ASSERT_NE(music, nullptr);
    // The group is reached through one of its own switches, so the test needs no tag for the
    // container.
    engine::Node* switches = music->getParent();
    EXPECT_EQ(captionsOf(switches),
              (std::vector<Caption>{{CMSettingScreen::kMusicTag, "Music"},
                                    {CMSettingScreen::kSoundTag, "Sound"},
                                    {CMSettingScreen::kNotificationTag, "Notifications"}}));
    float left = -1e9f;
    for (engine::Node* toggle : switches->getChildren()) {
        EXPECT_GT(toggle->getPositionX(), left) << toggle->getTag();
        left = toggle->getPositionX();
    }
}

TEST_F(MenuCaptions, TheShopTabOffersInvitationsToFacebookPlayersOnly) {
    const struct {
        UserLogin login;
        std::vector<Caption> captions;
    } cases[] = {
        {UserLogin::Guest, {{CMShopScreen::kEarnLifeTag, "Earn Life"}}},
        {UserLogin::Facebook,
         {{CMShopScreen::kEarnLifeTag, "Earn Life"}, {CMShopScreen::kInviteTag, "Invite Friends"}}},
    };
    startHost(R"({"network": true})");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.login));
        logIn(6, c.login);
        showScene(CMWelcomeScreen::createScene());  // the way in, as a player comes
        showScene(CMShopScreen::createScene());
        auto* shop = screen<CMShopScreen>();
        ASSERT_NE(shop, nullptr);
        engine::Node* earn = item(shop, CMShopScreen::kEarnLifeTag);
        ASSERT_NE(earn, nullptr);
        // Two levels up, so that items under a sibling of the first item's parent are found as
        // well; searching from the direct parent would miss them.
        engine::Node* tab = earn->getParent()->getParent();
        // For the guest, equality with a list of one also proves that the tab holds no invitation
        // item.
        EXPECT_EQ(captionsOf(tab), c.captions);
    }
}

TEST_F(MenuCaptions, TheMessageBoxAsksToRetryOrIgnore) {
    startHost(R"({"network": false})");
    logIn(6, UserLogin::Guest);
    showScene(CMWelcomeScreen::createScene());
    auto* welcome = screen<CMWelcomeScreen>();
    ASSERT_NE(welcome, nullptr);
    // The callback is empty because the box is only read here; neither button is pressed.
    engine::Sprite* box = welcome->addingMessageBox(
        welcome, [](engine::Ref*) {}, "Title", "Message");
    ASSERT_NE(box, nullptr);
    engine::Node* retry = item(box, CMLayer::kMessageBoxRetryTag);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(captionsOf(retry->getParent()),
              (std::vector<Caption>{{CMLayer::kMessageBoxRetryTag, "Retry"},
                                    {CMLayer::kMessageBoxIgnoreTag, "Ignore"}}));
}

}  // namespace
