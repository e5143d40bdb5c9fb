// Names and race times as each race screen draws them, at the lengths where their cuts and scales
// change: the chart's cells and result pop-up, the friend list of race creation, the score board's
// rows and the profile card. The headless world is a phone (not a tablet), at scale factor 0.46.

#include "engine/ui/text_input.hpp"
#include "race_world.hpp"
#include "races/CMPopLayer.h"
#include "races/CMProfilePicLayer.h"
#include "races/CMScore.h"
#include "races/CMTableView.h"

namespace races_test {
namespace {

using widgets::findTagged;

/// The label below `root` that says `text`.
engine::Label* labelSaying(engine::Node* root, const std::string& text) {
    for (engine::Node* child : root->getChildren()) {
        auto* label = dynamic_cast<engine::Label*>(child);
        if (label != nullptr && label->getString() == text) return label;
        if (engine::Label* found = labelSaying(child, text)) return found;
    }
    return nullptr;
}

/// Activates the menu item as its release does (rows out of the table's window take no tap).
void activate(engine::Node* item) {
    auto* menuItem = dynamic_cast<engine::MenuItem*>(item);
    ASSERT_NE(menuItem, nullptr);
    menuItem->activate();
}

engine::Node* menuItemTagged(engine::Node* root, int tag) {
    return findTagged(root, tag,
                      [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n) != nullptr; });
}

struct Shown {
    std::string text;
    float scale;
};

/// A label's text and the scale its screen asked for: the base layer draws its labels at twice the
/// scale factor on top, 2 × 0.46 on a phone.
Shown shown(engine::Node* node) {
    return {textOf(node), node != nullptr ? node->getScale() / (2 * 0.46f) : -1.0f};
}

class ScreenNames : public RaceWorld {};

// Chart cells cut names to 10 characters, small from 10 on; times gain hours from 3,600 s.
TEST_F(ScreenNames, TheChartCellsCutNamesAtTenAndPrintHoursFromAnHour) {
    const Seeded me = guest("Meredithlongname");
    const Seeded nine = guest("Ninechars"), ten = guest("Tencharsxx"), eleven = guest("Elevencharx");
    seenRace(me, 3599, nine, 3600);
    seenRace(me, 3600, ten, 3599);
    seenRace(me, 59, eleven, 60);
    signIn(me);

    auto* lobby = dynamic_cast<CMRaceScreen*>(showScene(CMRaceScreen::createScene()));
    ASSERT_NE(lobby, nullptr);
    const struct {
        const char* opponent;
        Shown userName, opponentName, userTime, opponentTime;
    } cases[] = {
        {"Ninechars", {"Meredithlo", 0.32f}, {"Ninechars", 0.4f}, {"59 : 59", 0.4f}, {"01 : 00 : 00", 0.35f}},
        {"Tencharsxx",
         {"Meredithlo", 0.32f},
         {"Tencharsxx", 0.32f},
         {"01 : 00 : 00", 0.3f},
         {"59 : 59", 0.4f}},
        {"Elevencharx", {"Meredithlo", 0.32f}, {"Elevenchar", 0.32f}, {"00 : 59", 0.4f}, {"01 : 00", 0.4f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opponent);
        engine::Sprite* cell = cellOf(lobby, c.opponent);
        ASSERT_NE(cell, nullptr);
        const auto expect = [](const Shown& actual, const Shown& wanted) {
            EXPECT_EQ(actual.text, wanted.text);
            EXPECT_FLOAT_EQ(actual.scale, wanted.scale) << wanted.text;
        };
        expect(shown(cell->getChildByTag(CMGameChart::kUserNameTag)), c.userName);
        expect(shown(cell->getChildByTag(CMGameChart::kOpponentNameTag)), c.opponentName);
        expect(shown(cell->getChildByTag(CMGameChart::kUserTimeTag)), c.userTime);
        expect(shown(cell->getChildByTag(CMGameChart::kOpponentTimeTag)), c.opponentTime);
    }
}

// The result pop-up cuts names to 13 characters on a phone, small beyond 12.
TEST_F(ScreenNames, TheResultPopUpCutsNamesAtThirteen) {
    const Seeded me = guest("Meredithlongname");
    const Seeded rival = guest("Twelvecharsx");
    const int game = createGame(me, rival);
    race(game, me, 3600);
    race(game, rival, 3601);
    signIn(me);
    auto* lobby = dynamic_cast<CMRaceScreen*>(showScene(CMRaceScreen::createScene()));
    ASSERT_NE(lobby, nullptr);
    bringIntoView(lobby, "Twelvecharsx");
    engine::Sprite* cell = cellOf(lobby, "Twelvecharsx");
    ASSERT_NE(cell, nullptr);
    press(findTagged(cell, cell->getTag() + 1,
                     [](engine::Node* n) { return n->getName() == CMGameChart::kRevealButtonName; }));
    engine::Node* box = lobby->chart()->resultBox();
    ASSERT_NE(box, nullptr);
    const struct {
        const char* text;
        float scale;
    } labels[] = {
        {"Meredithlongn", 0.35f}, {"Twelvecharsx", 0.5f}, {"01 : 00 : 00", 0.5f}, {"01 : 00 : 01", 0.5f}};
    for (const auto& l : labels) {
        engine::Label* label = labelSaying(box, l.text);
        std::vector<std::string> texts;
        collectTexts(box, texts);
        ASSERT_NE(label, nullptr) << l.text << " among " << testing::PrintToString(texts);
        EXPECT_FLOAT_EQ(shown(label).scale, l.scale) << l.text;
    }
    EXPECT_EQ(labelSaying(box, "Meredithlongna"), nullptr);
}

// The friend list of race creation cuts names to 15 characters.
TEST_F(ScreenNames, TheFriendListCutsNamesAtFifteen) {
    const Seeded me = facebook("Fiona", "100000000000009");
    facebook("Fourteencharsx", "100000000000001");
    facebook("Fifteencharsxyz", "100000000000002");
    facebook("Sixteencharsxyzw", "100000000000003");
    signIn(me, true);
    auto* lobby = dynamic_cast<CMRaceScreen*>(showScene(CMRaceScreen::createScene()));
    ASSERT_NE(lobby, nullptr);
    press(menuItemTagged(lobby, CMRaceScreen::kRaceFriendsTag));
    auto* screen = dynamic_cast<CMPopLayer*>(screenOnStage());
    ASSERT_NE(screen, nullptr);
    tapOn(screen->editBox());
    engine::TextInput::current().insertText("chars");
    settle();
    const CMTableView* list = screen->friendList();
    std::vector<std::string> rows;
    for (std::size_t j = 0; j < list->cellSprites().size(); ++j) {
        rows.push_back(textOf(list->cellSprites()[j]->getChildByTag(static_cast<int>(j))));
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"Fifteencharsxyz", "Fourteencharsx", "Sixteencharsxyz"}));
}

// Board rows cut names to 14 characters, at 0.8 of the scale beyond 10; the profile card cuts them
// to 15, at 0.22 below 13 characters and 0.2 from 13 on, both on the card's 2.5 times.
TEST_F(ScreenNames, BoardRowsCutNamesAtFourteenAndTheProfileCardAtFifteen) {
    const struct {
        const char* name;
        int score;
        Shown row;
        Shown card;
    } cases[] = {
        {"Tencharsxx", 900, {"Tencharsxx", 0.46f}, {"Tencharsxx", 0.55f}},
        {"Elevencharx", 800, {"Elevencharx", 0.8f * 0.46f}, {"Elevencharx", 0.55f}},
        {"Twelvecharsx", 700, {"Twelvecharsx", 0.8f * 0.46f}, {"Twelvecharsx", 0.55f}},
        {"Thirteenchars", 600, {"Thirteenchars", 0.8f * 0.46f}, {"Thirteenchars", 0.5f}},
        {"Fourteencharsx", 500, {"Fourteencharsx", 0.8f * 0.46f}, {"Fourteencharsx", 0.5f}},
        {"Fifteencharsxyz", 400, {"Fifteencharsxy", 0.8f * 0.46f}, {"Fifteencharsxyz", 0.5f}},
        {"Sixteencharsxyzw", 300, {"Sixteencharsxy", 0.8f * 0.46f}, {"Sixteencharsxyz", 0.5f}},
    };
    Seeded me;
    for (const auto& c : cases) {
        const Seeded player = guest(c.name);
        bestScore(player, c.score);
        me = player;
    }
    signIn(me);
    auto* scores = dynamic_cast<CMScore*>(showScene(CMScore::createScene()));
    ASSERT_NE(scores, nullptr);
    ASSERT_EQ(scores->rows().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        engine::Sprite* row = scores->rows()[i].get();
        const Shown onRow = shown(row->getChildByTag(CMScore::kNameLabelTag));
        EXPECT_EQ(onRow.text, c.row.text);
        EXPECT_FLOAT_EQ(onRow.scale, c.row.scale);

        activate(menuItemTagged(row, CMScore::kFirstPictureButtonTag + static_cast<int>(i)));
        settle();
        engine::Node* card = findTagged(scores, engine::Node::kInvalidTag,
                                        [](engine::Node* n) { return n->typeName() == "CMProfilePicLayer"; });
        ASSERT_NE(card, nullptr);
        const Shown onCard = shown(findTagged(card, CMProfilePicLayer::kNameTag));
        EXPECT_EQ(onCard.text, c.card.text);
        EXPECT_FLOAT_EQ(onCard.scale, c.card.scale);
        activate(menuItemTagged(card, CMProfilePicLayer::kCloseTag));
        settle();
    }
}

}  // namespace
}  // namespace races_test
