// The scores scene against the reference server: 40 players seeded through the server's API, the
// overall board in score order with medals and the player's own rank, the pinned own row while the
// real one is out of sight, an empty board, a guest on the friends tab, and a profile.

#include <algorithm>

#include "base/Destinations.h"
#include "race_world.hpp"
#include "races/CMProfilePicLayer.h"
#include "races/CMScore.h"

namespace races_test {
namespace {

using widgets::findTagged;

// Drives the score screen through its public accessors and through simulated touches, then
// compares the board data with the rows and labels drawn from it. A test signs the device's player
// in before it opens the scene, because the own rank and the pinned row depend on who that is.
// openScores() and press() return only after the answers have come in, so the expectations can
// follow directly. Scores seeded after opening reach the board through pull(), which drags the
// table down.
class Scores : public RaceWorld {
protected:
    // Null when the layer on stage is not a CMScore, so callers assert on the result before using
    // it.
    CMScore* openScores() { return dynamic_cast<CMScore*>(showScene(CMScore::createScene())); }

    // The predicate accepts menu items only, so another kind of node with the same tag is not
    // pressed by mistake.
    engine::Node* itemTagged(engine::Node* root, int tag) {
        return findTagged(root, tag,
                          [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n) != nullptr; });
    }

    /// Pulls the table down by `points` and lets go.
    void pull(engine::TableView* table, float points) {
        const engine::Rect window = table->getViewRect();
        // Ten points inside the table's top edge; y grows upward, so the drag below lowers y.
        const engine::Vec2 start{window.getMidX(), window.getMaxY() - 10};
        auto& touches = engine::TouchDispatcher::current();
        touches.touchBegan(4, start);
        // The drag is spread over ten frames so the table sees a moving finger, not a jump:
        // pulling by 70 moves it 7 points a frame.
        for (int step = 1; step <= 10; ++step) {
            touches.touchMoved(4, {start.x, start.y - points * static_cast<float>(step) / 10.0f});
            context.runFrames(1);
        }
        touches.touchEnded(4, {start.x, start.y - points});
        // Settling here takes 61 quiet frames in a row instead of the usual 5, which leaves the
        // released table time to come to rest as well as the reload to finish.
        settle(60);
    }
};

TEST_F(Scores, FortyPlayersInScoreOrderWithThePinnedOwnRow) {
    // Player i scores 1000 + 10 i; the device's player has the lowest score of all: rank 40.
    std::vector<Seeded> players;
    for (int i = 1; i <= 39; ++i) {
        players.push_back(guest("Player" + str(i)));
        bestScore(players.back(), 1000 + 10 * i);
    }
    const Seeded me = guest("Me");
    bestScore(me, 5);
    signIn(me);

    CMScore* scores = openScores();
    ASSERT_NE(scores, nullptr);
    ASSERT_EQ(scores->board().size(), 40u);
    EXPECT_EQ(scores->ownRank(), "40");
    for (std::size_t i = 0; i < 40; ++i) {
        const std::string expected = i < 39 ? "Player" + str(39 - static_cast<int>(i)) : "Me";
        EXPECT_EQ(scores->board()[i]->getuserName(), expected) << i;
        engine::Sprite* row = scores->rows()[i].get();
        EXPECT_EQ(textOf(row->getChildByTag(CMScore::kNameLabelTag)), expected) << i;
        engine::Node* medal = row->getChildByTag(CMScore::kMedalTag);
        ASSERT_NE(medal, nullptr);
        EXPECT_EQ(medal->isVisible(), i < 3) << i;
        if (i >= 3) {
            EXPECT_EQ(textOf(row->getChildByTag(CMScore::kRankLabelTag)), str(static_cast<int>(i) + 1)) << i;
        }
    }
    EXPECT_EQ(textOf(scores->rows()[0]->getChildByTag(CMScore::kScoreLabelTag)), "1390");
    // The player's real row is highlighted in white.
    EXPECT_EQ(scores->rows()[39]->getChildByTag(CMScore::kNameLabelTag)->getColor(), engine::Color3B::WHITE);
    EXPECT_EQ(scores->rows()[38]->getChildByTag(CMScore::kNameLabelTag)->getColor(),
              (engine::Color3B{96, 42, 3}));

    // The pinned row shows at the start, hides once cell 39 is displayed...
    engine::Sprite* pinned = scores->pinnedRow();
    ASSERT_NE(pinned, nullptr);
    EXPECT_TRUE(pinned->isVisible());
    EXPECT_EQ(textOf(pinned->getChildByTag(CMScore::kRankLabelTag)), "40");
    engine::TableView* table = scores->tableView();
    table->setContentOffset(table->maxContainerOffset());
    context.runFrames(1);
    ASSERT_NE(table->cellAtIndex(39), nullptr);
    EXPECT_FALSE(pinned->isVisible());
    // ...and shows again when the list is scrolled back up to cell 33.
    const float cellHeight = scores->cellSizeForTable(table).height;
    for (int step = 1; step < 400 && table->cellAtIndex(33) == nullptr; ++step) {
        EXPECT_FALSE(pinned->isVisible()) << "still hidden before cell 33, step " << step;
        table->setContentOffset({0, table->getContentOffset().y - cellHeight / 8});
        context.runFrames(1);
    }
    ASSERT_NE(table->cellAtIndex(33), nullptr);
    EXPECT_TRUE(pinned->isVisible());
}

// The signed-in player has no score at first, so the board, the message and the missing pinned row
// are checked before any row exists, and again after a reload.
TEST_F(Scores, AnEmptyBoardSaysSoUntilABoardWithRowsArrives) {
    const Seeded me = guest("Early");
    signIn(me);
    CMScore* scores = openScores();
    ASSERT_NE(scores, nullptr);
    EXPECT_TRUE(scores->board().empty());
    engine::Node* noData = scores->tableBase()->getChildByTag(CMScore::kNoDataTag);
    ASSERT_NE(noData, nullptr);
    EXPECT_EQ(textOf(noData), "No Data Available");
    EXPECT_EQ(scores->pinnedRow(), nullptr);  // no own row on the board yet

    bestScore(guest("Later"), 300);
    bestScore(me, 120);
    // The two scores were stored after the scene had loaded, so the board can reach size 2 only by
    // asking the server again.
    pull(scores->tableView(), 70);
    ASSERT_EQ(scores->board().size(), 2u);
    EXPECT_EQ(scores->tableBase()->getChildByTag(CMScore::kNoDataTag), nullptr);
    EXPECT_EQ(scores->ownRank(), "2");
    ASSERT_NE(scores->pinnedRow(), nullptr);
    EXPECT_FALSE(scores->pinnedRow()->isVisible());  // rank 2: the real row is on show
    EXPECT_EQ(scores->getChildByTag(CMUtility::kWaitingTag), nullptr);
}

// The pinned row stands at the start of the board only for a rank beyond 5: up to rank 5 the real
// row is among the first cells shown.
class PinnedRowAtTheStart : public Scores {
protected:
    /// Eight players; the device's player holds `rank`. Whether the pinned row shows at the start.
    bool shownForRank(int rank) {
        Seeded me;
        for (int i = 1; i <= 8; ++i) {
            const Seeded player = guest("Player" + str(i));
            bestScore(player, 1000 - 10 * i);
            if (i == rank) me = player;
        }
        signIn(me);
        CMScore* scores = openScores();
        EXPECT_NE(scores, nullptr);
        if (scores == nullptr) return false;
        EXPECT_EQ(scores->ownRank(), str(rank));
        EXPECT_NE(scores->pinnedRow(), nullptr);
        return scores->pinnedRow() != nullptr && scores->pinnedRow()->isVisible();
    }
};

TEST_F(PinnedRowAtTheStart, HiddenForRankFive) {
    EXPECT_FALSE(shownForRank(5));
}

TEST_F(PinnedRowAtTheStart, ShownForRankSix) {
    EXPECT_TRUE(shownForRank(6));
}

// The refusal has to leave everything as it was: one alert, no friends request sent, and the
// overall tab still the selected one.
TEST_F(Scores, AGuestOnTheFriendsTabIsAskedToLogInWithFacebook) {
    signIn(guest("Guesty"));
    CMScore* scores = openScores();
    ASSERT_NE(scores, nullptr);
    press(itemTagged(scores, CMScore::kFriendsTag));
    EXPECT_EQ(alerts(), (std::vector<std::string>{"Alert!: Kindly Login With Facebook"}));
    EXPECT_EQ(scores->selectedBoard(), kRequestGetOverallLeaderboard);
    EXPECT_TRUE(requests(kRequestGetFriendsLeaderboard).empty());
    auto* overall = dynamic_cast<engine::MenuItemToggle*>(itemTagged(scores, CMScore::kOverallTag));
    ASSERT_NE(overall, nullptr);
    // Index 1 together with being disabled marks the overall tab as the current one.
    EXPECT_EQ(overall->getSelectedIndex(), 1u);
    EXPECT_FALSE(overall->isEnabled());
}

TEST_F(Scores, PressesAreIgnoredWhileAButtonsActionIsUnderWay) {
    destinations::setWelcome([] { return engine::Scene::create(); });
    signIn(guest("Busy"));
    CMScore* scores = openScores();
    ASSERT_NE(scores, nullptr);
    context.prefs->setBool("DisableMenuItemTouch", true);
    press(itemTagged(scores, CMScore::kCloseTag));
    press(itemTagged(scores, CMScore::kFriendsTag));
    EXPECT_EQ(screenOnStage(), scores);
    EXPECT_TRUE(alerts().empty());
    context.prefs->setBool("DisableMenuItemTouch", false);
    const engine::Scene* scoresScene = context.stage().getRunningScene();
    press(itemTagged(scores, CMScore::kCloseTag));
    EXPECT_NE(context.stage().getRunningScene(), scoresScene);
    destinations::setWelcome({});
}

// The guest's 999 counts on the overall board, where Fay would be third, but not among friends.
// There Pal's 60 stands above Fay's 50, so an own rank of "2" also shows that the rank follows the
// selected board.
TEST_F(Scores, AFacebookPlayerSeesTheFriendsBoard) {
    const Seeded me = facebook("Fay", "100000000000021");
    const Seeded pal = facebook("Pal", "100000000000022");
    bestScore(guest("NotAFriend"), 999);
    bestScore(me, 50);
    bestScore(pal, 60);
    signIn(me, true);
    CMScore* scores = openScores();
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->board().size(), 3u);
    press(itemTagged(scores, CMScore::kFriendsTag));
    EXPECT_EQ(scores->selectedBoard(), kRequestGetFriendsLeaderboard);
    ASSERT_EQ(scores->board().size(), 2u);
    EXPECT_EQ(scores->board()[0]->getuserName(), "Pal");
    EXPECT_EQ(scores->ownRank(), "2");
}

TEST_F(Scores, APictureOpensAProfileWithNoGames) {
    const Seeded me = guest("Solo");
    bestScore(me, 77);
    signIn(me);
    CMScore* scores = openScores();
    ASSERT_NE(scores, nullptr);
    ASSERT_EQ(scores->rows().size(), 1u);
    press(itemTagged(scores->rows()[0].get(), CMScore::kFirstPictureButtonTag));
    // The card is found by its type name, with kInvalidTag passed in place of a particular tag.
    engine::Node* card = findTagged(scores, engine::Node::kInvalidTag,
                                    [](engine::Node* n) { return n->typeName() == "CMProfilePicLayer"; });
    ASSERT_NE(card, nullptr);
    // With no games played the percentage must still come out as 0, not as the result of a
    // division by zero.
    EXPECT_EQ(textOf(findTagged(card, CMProfilePicLayer::kWinPercentageTag)), "0%");
    EXPECT_EQ(textOf(findTagged(card, CMProfilePicLayer::kRaceRecordTag)), "0 - 0");
    EXPECT_EQ(textOf(findTagged(card, CMProfilePicLayer::kBestTag)), "Best: 77");
    EXPECT_EQ(textOf(findTagged(card, CMProfilePicLayer::kRankTag)), "Rank: 1 of 1");
    // The default passed is true, so this holds only if the flag was really stored as false once
    // the profile had opened.
    EXPECT_FALSE(context.prefs->getBool("DisableMenuItemTouch", true));
}

}  // namespace
}  // namespace races_test
