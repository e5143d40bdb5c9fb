// The race lobby and its game chart against the reference server: the network-first steps, the
// buttons by login type, a chart with a game in every stage, and what a touch on each does.

#include <rapidjson/document.h>

#include <algorithm>
#include <fstream>

#include "base/Destinations.h"
#include "engine/core/back_button.hpp"
#include "engine/ui/message_box.hpp"
#include "engine/ui/table_view.hpp"
#include "race_world.hpp"
#include "races/CMGameChart.h"
#include "races/CMProfilePicLayer.h"
#include "races/CMRaceScreen.h"
#include "races/CMRematchPopUp.h"
#include "races/RaceRules.h"

namespace races_test {
namespace {

using widgets::findTagged;

class Lobby : public RaceWorld {
protected:
    // showScene settles before it returns, so the answers to the entry requests, or the alerts in
    // their place, are already in when a test gets the pointer. It is null when the front layer of
    // the running scene is some other screen, which is why the tests assert on it first.
    CMRaceScreen* openLobby() { return dynamic_cast<CMRaceScreen*>(showScene(CMRaceScreen::createScene())); }

    /// The status word of a cell.
    std::string wordOf(engine::Sprite* cell) {
        engine::Node* button = cell->getChildByTag(CMGameChart::kStatusButtonTag);
        if (button == nullptr) return "<none>";
        return textOf(button->getChildByTag(CMGameChart::kStatusWordTag));
    }

    /// Touches the cell of the game with this opponent, as a tap on it does.
    void touchGame(CMRaceScreen* lobby, const std::string& opponent) {
        // A cell sprite has a TableViewCell as parent only while the table shows it, so the chart
        // is scrolled before the parent is read. The chart's handler is then called directly,
        // without passing through the touch dispatcher. A failed ASSERT here leaves this helper
        // but not the calling test.
        CMGameChart* chart = lobby->chart();
        bringIntoView(lobby, opponent);
        engine::Sprite* cell = cellOf(lobby, opponent);
        ASSERT_NE(cell, nullptr) << opponent;
        auto* tableCell = dynamic_cast<engine::TableViewCell*>(cell->getParent());
        ASSERT_NE(tableCell, nullptr) << opponent << " is not in view";
        chart->tableCellTouched(chart->tableView(), tableCell);
        settle();
    }

    // The device's player in tests that seed games of their own. It stays default-constructed
    // until a test or SetUp assigns it.
    Seeded me_;
};

TEST_F(Lobby, AGuestSeesTwoButtonsAndAFacebookPlayerThree) {
    // Both logins run in one test against the same server and journal, so what the journal counts
    // adds up over the two rounds.
    for (const bool facebookLogin : {false, true}) {
        const Seeded me = facebookLogin ? facebook("Fiona", "100000000000001") : guest("Gus");
        signIn(me, facebookLogin);
        CMRaceScreen* lobby = openLobby();
        ASSERT_NE(lobby, nullptr);
        // Nothing is in flight after openLobby, so this reads the last step the lobby took on
        // entry: the life update came first, then the game list.
        EXPECT_EQ(lobby->pendingRequestKind(), kRequestGetAllGames);
        ASSERT_NE(lobby->chart(), nullptr);
        // The predicate accepts only a menu item, so a node of another type with the same tag
        // would not pass for the button.
        const bool friends = findTagged(lobby, CMRaceScreen::kRaceFriendsTag, [](engine::Node* n) {
                                 return dynamic_cast<engine::MenuItem*>(n) != nullptr;
                             }) != nullptr;
        EXPECT_EQ(friends, facebookLogin);
        EXPECT_TRUE(showsText(lobby, "Search For Opponent"));
        EXPECT_TRUE(showsText(lobby, "Random Opponent"));
        EXPECT_EQ(showsText(lobby, "Race Friends"), facebookLogin);
        // The journal still holds the guest's life update when the Facebook round runs: 1 after
        // the first lobby, 2 after the second.
        EXPECT_EQ(requests(kRequestGetLifeUpdates).size(), facebookLogin ? 2u : 1u);
    }
}

TEST_F(Lobby, OfflineOnEntryBuildsNothingUntilTheAlertIsAnswered) {
    // SetUp has already started a host that is online. It is dropped here so that the scripted one
    // answers the network checks: offline on entry, offline again for Retry.
    desktop.reset();
    startHost(R"({"network": [false, false, true]})");
    signIn(guest("Olly"));
    CMRaceScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->chart(), nullptr);
    // The whole list is compared, so this also checks that entry raised one alert and no more.
    EXPECT_EQ(
        alerts(),
        (std::vector<std::string>{"No Internet Connection: Connect to network to fetch your progress"}));
    // Retry asks again; the host is still offline, so the same alert comes back.
    press(findTagged(lobby, 104));
    // The step that failed stays recorded as the pending one even though nothing was sent. Retry
    // depends on that to know what to repeat.
    EXPECT_EQ(lobby->pendingRequestKind(), kRequestGetLifeUpdates);
    EXPECT_EQ(alerts().size(), 2u);
    EXPECT_EQ(lobby->chart(), nullptr);
    // The waiting overlay must be gone after a failed step, or it would lie over a lobby that has
    // no answer coming.
    EXPECT_EQ(lobby->getChildByTag(CMUtility::kWaitingTag), nullptr);
    // Ignore builds the buttons and an empty chart.
    press(findTagged(lobby, 105));
    ASSERT_NE(lobby->chart(), nullptr);
    EXPECT_TRUE(lobby->chart()->games().empty());
    EXPECT_TRUE(showsText(lobby, "Random Opponent"));
    EXPECT_EQ(lobby->getChildByTag(CMUtility::kWaitingTag), nullptr);
}

TEST_F(Lobby, AFailedRequestShowsTheServersTextAndRetryRepeatsTheStep) {
    // An unknown player: the server refuses the life update with its own message.
    User::shared()->setUserDetails(LoginStatus::LoggedIn, 9999, UserLogin::Guest, "Ghost", "", "", "", "DE");
    // The network is up in this test, so unlike the offline case the request does reach the server
    // and the refusal comes back as an answer.
    CMRaceScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(alerts().size(), 1u);
    // rfind with position 0 is a prefix test: it pins the title and leaves the server's own
    // wording open. alerts() joins title and message with ": ", hence the colon in the prefix.
    EXPECT_EQ(alerts()[0].rfind("Alert!: ", 0), 0u) << alerts()[0];
    // The flag has to be down again once the text has been shown, so that a later failure is not
    // taken for one with a server message.
    EXPECT_FALSE(ServerListener::getInstance()->hasServerMessage);
    EXPECT_EQ(lobby->getChildByTag(CMUtility::kWaitingTag), nullptr);
    // 104 is the tag of the alert's Retry button and 105 that of Ignore. Retry sends the life
    // update once more, which makes two in the journal with the one from entry.
    press(findTagged(lobby, 104));
    EXPECT_EQ(requests(kRequestGetLifeUpdates).size(), 2u);
    press(findTagged(lobby, 105));
    EXPECT_NE(lobby->chart(), nullptr);
}

TEST_F(Lobby, IgnoreOverAStandingLobbyBuildsASecondChartAndRetryRepeatsTheStep) {
    desktop.reset();
    // Online for the life update and the game list, then offline for "Race Friends".
    startHost(R"({"network": [true, true, false]})");
    signIn(facebook("Fred", "100000000000041"), true);
    CMRaceScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->chartCount(), 1u);
    press(findTagged(lobby, CMRaceScreen::kRaceFriendsTag,
                     [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n) != nullptr; }));
    EXPECT_EQ(lobby->pendingRequestKind(), kRequestGetFbFriends);
    // alerts() covers the whole run, so back() picks the newest. The text differs from the one on
    // entry because it follows the step that failed.
    EXPECT_EQ(alerts().back(),
              "No Internet Connection: Connect to network to fetch your friends to send challenge");
    press(findTagged(lobby, 104));
    EXPECT_EQ(alerts().size(), 2u);  // the same step, offline again
    // The network check comes before sending: two attempts at this step leave two alerts and no
    // request in the journal.
    EXPECT_TRUE(requests(kRequestGetFbFriends).empty());
    press(findTagged(lobby, 105));
    // Ignore takes the same path as on an offline entry and builds buttons and a chart, here
    // beside the ones already standing. The scene is not replaced, so the lobby pointer stays
    // good.
    EXPECT_EQ(lobby->chartCount(), 2u);
    EXPECT_EQ(screenOnStage(), lobby);
}

// One game in every stage the chart knows, seen by the device's player "Me".
class StagedLobby : public Lobby {
protected:
    // The base SetUp must run first, since it checks that the server started and brings up the
    // host. Each game is then seeded as challenger first, opponent second, and every race or
    // cancel names the player who acts.
    void SetUp() override {
        Lobby::SetUp();
        me_ = guest("Me");
        const Seeded challenger = guest("Rita"), waiting = guest("Paul"), beaten = guest("Wendy"),
                     winner = guest("Lars"), quitter = guest("Quinn"), even = guest("Tia"),
                     idle = guest("Zed");
        // Rita challenged me on a Long race: mine to race.
        raceGame_ = createGame(challenger, me_);
        // 13 is the race type of a Long race; the other games use the default 11. Rita's 70
        // seconds must show as "01 : 10" in her cell.
        race(raceGame_, challenger, 70, 13);
        // I challenged Paul: his turn.
        race(createGame(me_, waiting), me_, 65);
        // I beat Wendy, result not seen yet.
        wonGame_ = createGame(me_, beaten);
        // The lower time wins. Both times are over an hour to bring out the three-part format:
        // 3725 s = 1 h 2 min 5 s, shown as "01 : 02 : 05", and 3800 s gives "01 : 03 : 20". There
        // is no markSeen, so this game keeps its "Result" flag and reveal button.
        race(wonGame_, me_, 3725);
        race(wonGame_, beaten, 3800);
        // Lars beat me; seen.
        const int lost = createGame(me_, winner);
        race(lost, me_, 90);
        race(lost, winner, 80);
        // Marked as seen by me, the game shows its outcome at once. Without this the cell would
        // ask to be revealed, as Wendy's does.
        markSeen(lost, me_);
        // Quinn quit the race I had sent; seen.
        const int quit = createGame(me_, quitter);
        race(quit, me_, 50);
        cancel(quit, quitter);
        markSeen(quit, me_);
        // Tia and I took the same time; seen.
        const int tie = createGame(me_, even);
        race(tie, me_, 61);
        race(tie, even, 61);
        markSeen(tie, me_);
        (void)idle;
        // Signing in only sets the client's user record and token. The seeding above does not use
        // them, so it can come last, but it must come before a lobby is opened.
        signIn(me_);
    }
    int raceGame_ = 0;
    // Kept so that a test can check that the reveal request names this very game.
    int wonGame_ = 0;
};

TEST_F(StagedLobby, EachCellShowsItsStage) {
    CMRaceScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    ASSERT_NE(lobby->chart(), nullptr);
    // Seven other players were seeded but only six games: Zed takes part in none and must not
    // appear.
    ASSERT_EQ(lobby->chart()->games().size(), 6u);

    struct CellCase {
        const char* opponent;
        const char* word;  // the status word (on the hidden button when a flag shows)
        engine::Color3B colour;
        bool buttonShown;
        const char* flagCaption;  // "" for no flag
        bool revealButton;
        const char* userTime;
        const char* opponentTime;
    };
    // Two rules run through the rows. The status button is hidden exactly where a flag shows
    // (Rita, Wendy), and the reveal button exists only for a decided game not yet seen (Wendy). A
    // player without a time reads "00 : 00", and Quinn's row shows that a quit counts as a win for
    // the other side even so.
    const CellCase cases[] = {
        {"Rita", "Race", race_rules::kWordWhite, false, "Race", false, "00 : 00", "01 : 10"},
        {"Paul", "Pending", race_rules::kWordWhite, true, "", false, "01 : 05", "00 : 00"},
        {"Wendy", "Win", race_rules::kWinGreen, false, "Result", true, "01 : 02 : 05", "01 : 03 : 20"},
        {"Lars", "Loss", race_rules::kLossRed, true, "", false, "01 : 30", "01 : 20"},
        {"Quinn", "Win", race_rules::kWinGreen, true, "", false, "00 : 50", "00 : 00"},
        {"Tia", "Tie", race_rules::kWordWhite, true, "", false, "01 : 01", "01 : 01"},
    };
    for (const CellCase& c : cases) {
        // cellOf looks in the chart's own list of cell sprites, which runs parallel to its games,
        // so no scrolling is needed to inspect a cell outside the window.
        engine::Sprite* cell = cellOf(lobby, c.opponent);
        ASSERT_NE(cell, nullptr) << c.opponent;
        EXPECT_EQ(wordOf(cell), c.word) << c.opponent;
        engine::Node* word =
            cell->getChildByTag(CMGameChart::kStatusButtonTag)->getChildByTag(CMGameChart::kStatusWordTag);
        EXPECT_EQ(word->getColor(), c.colour) << c.opponent;
        EXPECT_EQ(cell->getChildByTag(CMGameChart::kStatusButtonTag)->isVisible(), c.buttonShown)
            << c.opponent;
        engine::Node* flag = cell->getChildByTag(CMGameChart::kFlagTag);
        EXPECT_EQ(flag != nullptr, std::string(c.flagCaption) != "") << c.opponent;
        if (flag != nullptr) {
            EXPECT_TRUE(showsText(flag, c.flagCaption)) << c.opponent;
        }
        // The tag alone is not enough: the opponent's picture is also looked up under the cell's
        // tag + 1. The node's name tells the two apart.
        const bool reveal = findTagged(cell, 1 + cell->getTag(), [](engine::Node* n) {
                                return n->getName() == CMGameChart::kRevealButtonName;
                            }) != nullptr;
        EXPECT_EQ(reveal, c.revealButton) << c.opponent;
        EXPECT_EQ(textOf(cell->getChildByTag(CMGameChart::kUserTimeTag)), c.userTime) << c.opponent;
        EXPECT_EQ(textOf(cell->getChildByTag(CMGameChart::kOpponentTimeTag)), c.opponentTime) << c.opponent;
        // While a result waits to be revealed, the player's time is already in its label but
        // hidden.
        EXPECT_EQ(cell->getChildByTag(CMGameChart::kUserTimeTag)->isVisible(), !c.revealButton) << c.opponent;
    }
    // Quinn quit: the quit marker stands under Quinn's time.
    engine::Sprite* quit = cellOf(lobby, "Quinn");
    engine::Node* marker = quit->getChildByTag(CMGameChart::kQuitMarkerTag);
    ASSERT_NE(marker, nullptr);
    // Past the middle of the cell means the opponent's half, so the marker is not on the side of
    // the player who stayed.
    EXPECT_GT(marker->getPositionX(), 0.5f * quit->getContentSize().width);
}

TEST_F(StagedLobby, ATouchActsByTheGamesStage) {
    CMRaceScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    CMGameChart* chart = lobby->chart();
    ASSERT_NE(chart, nullptr);

    // The opponent still has to race: a message, and the chart stays usable.
    touchGame(lobby, "Paul");
    const auto boxes = context.journal->eventsOfType("message-box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["message"].asString(), "Waiting for opponent's turn");
    EXPECT_EQ(boxes[0]["title"].asString(), "Message");
    EXPECT_FALSE(chart->isBusy());
    // The box is closed if it stands in the scene as a node. When none is found the test goes on,
    // because the journal entry above is what proves the message.
    if (auto* box = dynamic_cast<engine::MessageBox*>(
            findTagged(context.stage().getRunningScene(), engine::Node::kInvalidTag,
                       [](engine::Node* n) { return n->typeName() == "MessageBox"; }))) {
        box->close();
    }

    // A finished game: "Rematch" / "Delete" / "Close"; other touches do nothing while it is open.
    touchGame(lobby, "Lars");
    auto* popUp = dynamic_cast<CMRematchPopUp*>(findTagged(
        lobby, engine::Node::kInvalidTag, [](engine::Node* n) { return n->typeName() == "CMRematchPopUp"; }));
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->mode(), kPopUpGameFinished);
    EXPECT_TRUE(showsText(popUp, "Rematch"));
    EXPECT_TRUE(showsText(popUp, "Delete"));
    EXPECT_TRUE(showsText(popUp, "Close"));
    EXPECT_TRUE(chart->isBusy());
    // The chart is busy, so this touch must be swallowed. The pop-ups are counted among the
    // lobby's children because a search returns a single match and would not notice a second one.
    touchGame(lobby, "Rita");
    int popUps = 0;
    for (engine::Node* child : lobby->getChildren()) popUps += child->typeName() == "CMRematchPopUp" ? 1 : 0;
    EXPECT_EQ(popUps, 1);
    press(findTagged(popUp, CMRematchPopUp::kCloseTag,
                     [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n); }));
    // The chart must be free again here, or the next touch on Rita's game would be ignored like
    // the one before.
    EXPECT_FALSE(chart->isBusy());

    // A challenge: "Accept" / "Decline"; accepting a Long race opens the versus screen at 13.
    CMUtility::raceType = 11;
    touchGame(lobby, "Rita");
    popUp = dynamic_cast<CMRematchPopUp*>(findTagged(
        lobby, engine::Node::kInvalidTag, [](engine::Node* n) { return n->typeName() == "CMRematchPopUp"; }));
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->mode(), kPopUpGameChallenge);
    EXPECT_TRUE(showsText(popUp, "Accept"));
    EXPECT_TRUE(showsText(popUp, "Decline"));
    press(findTagged(popUp, CMRematchPopUp::kAcceptOrRematchTag,
                     [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n); }));
    // Accepting replaces the scene, so from here on only the stage and the shared game data are
    // read, no longer the lobby, chart or pop-up pointers.
    EXPECT_EQ(screenOnStage()->typeName(), "CMCreateGamePopUp");
    // The type was set to 11 before the touch, so 13 can only have come from Rita's game.
    EXPECT_EQ(CMUtility::raceType, 13);
    EXPECT_EQ(CMUtility::gameType, 1);
    // The shared record carries the accepted game to the next screen: its id, the acceptance, and
    // the opponent's name and time. 70 is what Rita raced in SetUp.
    EXPECT_EQ(CMCurrentGameData::shared()->getcurrentGameId(), raceGame_);
    EXPECT_EQ(CMCurrentGameData::shared()->getchallengeAcceptanceStatus(), 1);
    EXPECT_EQ(CMCurrentGameData::shared()->getopponentUserName(), "Rita");
    EXPECT_EQ(CMCurrentGameData::shared()->getopponentScores(), 70);
}

TEST_F(StagedLobby, RevealingAWonGameShowsFireworksOnTheLeft) {
    CMRaceScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    CMGameChart* chart = lobby->chart();
    bringIntoView(lobby, "Wendy");
    engine::Sprite* cell = cellOf(lobby, "Wendy");
    ASSERT_NE(cell, nullptr);
    engine::Node* reveal = findTagged(cell, cell->getTag() + 1, [](engine::Node* n) {
        return n->getName() == CMGameChart::kRevealButtonName;
    });
    ASSERT_NE(reveal, nullptr);
    press(reveal);
    ASSERT_EQ(requests(kRequestSetBit).size(), 1u);
    // The id travels as a string in the request body, hence str() around the seeded number.
    EXPECT_EQ(requests(kRequestSetBit)[0]["body"]["gameId"].asString(), str(wonGame_));
    // Revealed in the cell: no flag, the word and times back.
    EXPECT_FALSE(cell->getChildByTag(CMGameChart::kFlagTag)->isVisible());
    // The reveal changes the standing cell in place: the flag is hidden rather than removed, and
    // the parts it replaced become visible.
    EXPECT_TRUE(cell->getChildByTag(CMGameChart::kStatusButtonTag)->isVisible());
    EXPECT_TRUE(cell->getChildByTag(CMGameChart::kUserTimeTag)->isVisible());
    // The result pop-up: the player's picture green, the opponent's red, fireworks every second on
    // the left half of the box.
    engine::Node* box = chart->resultBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(showsText(box, "RESULT"));
    EXPECT_TRUE(showsText(box, "01 : 02 : 05"));
    // The two pictures have consecutive tags: the base tag is the player's, base + 1 the
    // opponent's.
    EXPECT_EQ(box->getChildByTag(CMGameChart::kResultPictureTag)->getColor(), engine::Color3B::GREEN);
    EXPECT_EQ(box->getChildByTag(CMGameChart::kResultPictureTag + 1)->getColor(), engine::Color3B::RED);
    // Each burst leaves the box once its particles are gone: every one is counted while it shows
    // (held here, so no later burst can take the address of one gone).
    std::vector<engine::RefPtr<engine::Node>> bursts;
    for (int frame = 0; frame < 200; ++frame) {
        context.runFrames(1);
        for (engine::Node* child : box->getChildren()) {
            if (child->getTag() != CMGameChart::kFireworksTag) continue;
            if (std::any_of(bursts.begin(), bursts.end(),
                            [child](const auto& seen) { return seen.get() == child; }))
                continue;
            bursts.emplace_back(child);
            // Bursts may land between 10% and 40% of the box's width. The half point on either
            // side allows for rounding.
            EXPECT_LT(child->getPositionX(), 0.4f * box->getContentSize().width + 0.5f);
            EXPECT_GE(child->getPositionX(), 0.1f * box->getContentSize().width - 0.5f);
        }
    }
    // The frames run above span more than three seconds, so at least three rounds of three effects
    // must have been seen: 3 x 3 = 9.
    EXPECT_GE(bursts.size(), 9u);  // three effects a second for more than three seconds
    const auto results = context.journal->eventsOfType("race-result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["outcome"].asString(), "won");
    // Close rebuilds the lobby.
    press(findTagged(box, CMGameChart::kResultCloseTag,
                     [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n); }));
    EXPECT_EQ(screenOnStage()->typeName(), "CMRaceScreen");
    EXPECT_EQ(requests(kRequestGetLifeUpdates).size(), 2u);  // a new lobby entered the stage
}

// Built on Lobby and not on StagedLobby, where the quit and tied games are already marked as seen.
// Here they stay unseen, so both cells still have a reveal button.
TEST_F(Lobby, RevealingAQuitRaceAndATie) {
    me_ = guest("Me");
    const Seeded quitter = guest("Quinn"), even = guest("Tia");
    const int quit = createGame(me_, quitter);
    race(quit, me_, 500);  // a slow time, but Quinn quit
    cancel(quit, quitter);
    const int tie = createGame(me_, even);
    race(tie, me_, 61);
    race(tie, even, 61);
    signIn(me_);

    struct RevealCase {
        const char* opponent;
        const char* outcome;
        bool fireworks;
        bool tieLabel;
        bool quitOnOpponent;
    };
    for (const RevealCase& c :
         {RevealCase{"Quinn", "won", true, false, true}, RevealCase{"Tia", "tie", false, true, false}}) {
        // Each round opens a new lobby in place of the last, so the second case starts with a
        // chart whose result box has not been opened.
        CMRaceScreen* lobby = openLobby();
        ASSERT_NE(lobby, nullptr);
        bringIntoView(lobby, c.opponent);
        engine::Sprite* cell = cellOf(lobby, c.opponent);
        ASSERT_NE(cell, nullptr) << c.opponent;
        press(findTagged(cell, cell->getTag() + 1,
                         [](engine::Node* n) { return n->getName() == CMGameChart::kRevealButtonName; }));
        engine::Node* box = lobby->chart()->resultBox();
        ASSERT_NE(box, nullptr) << c.opponent;
        // Long enough for a round of fireworks to start. Unlike the test above, this counts only
        // the bursts still on the box after the last frame, which is enough to tell some from
        // none.
        context.runFrames(90);
        int bursts = 0;
        for (engine::Node* child : box->getChildren())
            bursts += child->getTag() == CMGameChart::kFireworksTag ? 1 : 0;
        EXPECT_EQ(bursts > 0, c.fireworks) << c.opponent;
        engine::Node* tieLabel = box->getChildByTag(CMGameChart::kResultTieTag);
        EXPECT_EQ(tieLabel != nullptr && textOf(tieLabel) == "Tie", c.tieLabel) << c.opponent;
        engine::Node* opponentPicture = box->getChildByTag(CMGameChart::kResultPictureTag + 1);
        EXPECT_EQ(opponentPicture->getChildByTag(CMGameChart::kResultQuitTag) != nullptr, c.quitOnOpponent)
            << c.opponent;
        // The journal keeps the first round's result as well, so the newest event is the one to
        // compare.
        EXPECT_EQ(context.journal->eventsOfType("race-result").back()["outcome"].asString(), c.outcome);
    }
}

TEST_F(StagedLobby, APictureOpensThePlayersProfile) {
    CMRaceScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    bringIntoView(lobby, "Paul");
    engine::Sprite* cell = cellOf(lobby, "Paul");
    ASSERT_NE(cell, nullptr);
    engine::Node* opponentPicture =
        findTagged(cell, cell->getTag() + 1, [](engine::Node* n) { return n->getName() == "opponent"; });
    press(opponentPicture);
    auto* card = findTagged(lobby, engine::Node::kInvalidTag,
                            [](engine::Node* n) { return n->typeName() == "CMProfilePicLayer"; });
    ASSERT_NE(card, nullptr);
    // Paul has raced no decided game yet.
    EXPECT_EQ(textOf(findTagged(card, CMProfilePicLayer::kWinPercentageTag)), "0%");
    // The game against me is still pending and counts neither as won nor as lost, so the record
    // stays at zero on both sides.
    EXPECT_EQ(textOf(findTagged(card, CMProfilePicLayer::kRaceRecordTag)), "0 - 0");
    // The answer's list must be empty again once the card has been filled from it.
    EXPECT_TRUE(ServerListener::getInstance()->profileList.empty());
    press(findTagged(card, CMProfilePicLayer::kCloseTag,
                     [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n); }));
    EXPECT_EQ(findTagged(lobby, engine::Node::kInvalidTag,
                         [](engine::Node* n) { return n->typeName() == "CMProfilePicLayer"; }),
              nullptr);
}

// The back button closes what lies on the lobby first, each as its own close button does, and only
// then leaves the lobby.
TEST_F(StagedLobby, BackClosesThePopUpsOnTheLobbyBeforeTheLobbyItself) {
    engine::Scene* welcome = nullptr;
    // The factory stands in for the welcome screen and notes the scene it made, so a null pointer
    // means that nothing has left the lobby yet.
    destinations::setWelcome([&welcome] { return welcome = engine::Scene::create(); });
    // Returns whether something took the press, and settles first, so that the closing or the
    // change of scene has happened before the caller looks.
    auto back = [this] {
        const bool taken = engine::BackButton::current().press();
        settle();
        return taken;
    };
    auto onLobby = [](engine::Node* lobby, const char* type) {
        return findTagged(lobby, engine::Node::kInvalidTag,
                          [type](engine::Node* n) { return n->typeName() == type; });
    };
    CMRaceScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);

    touchGame(lobby, "Lars");  // the game pop-up of a finished game
    ASSERT_NE(onLobby(lobby, "CMRematchPopUp"), nullptr);
    EXPECT_TRUE(back());
    // This is an ASSERT because the lobby pointer is used again below; if the press had replaced
    // the scene, going on with it would not be valid.
    ASSERT_EQ(screenOnStage(), lobby);
    EXPECT_EQ(onLobby(lobby, "CMRematchPopUp"), nullptr);
    EXPECT_FALSE(lobby->chart()->isBusy());

    touchGame(lobby, "Rita");  // a challenge: the corner's close button
    ASSERT_NE(onLobby(lobby, "CMRematchPopUp"), nullptr);
    EXPECT_TRUE(back());
    ASSERT_EQ(screenOnStage(), lobby);
    EXPECT_EQ(onLobby(lobby, "CMRematchPopUp"), nullptr);

    bringIntoView(lobby, "Paul");
    press(findTagged(cellOf(lobby, "Paul"), cellOf(lobby, "Paul")->getTag() + 1,
                     [](engine::Node* n) { return n->getName() == "opponent"; }));
    ASSERT_NE(onLobby(lobby, "CMProfilePicLayer"), nullptr);
    EXPECT_TRUE(back());
    ASSERT_EQ(screenOnStage(), lobby);
    EXPECT_EQ(onLobby(lobby, "CMProfilePicLayer"), nullptr);

    // The revealed result's close button builds a new lobby; the back button of that one leaves.
    bringIntoView(lobby, "Wendy");
    engine::Sprite* cell = cellOf(lobby, "Wendy");
    press(findTagged(cell, cell->getTag() + 1,
                     [](engine::Node* n) { return n->getName() == CMGameChart::kRevealButtonName; }));
    ASSERT_NE(lobby->chart()->resultBox(), nullptr);
    // Back acts here as the box's own Close, which puts up a new lobby. The old pointer is
    // compared after this but no longer followed.
    EXPECT_TRUE(back());
    auto* next = dynamic_cast<CMRaceScreen*>(screenOnStage());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, lobby);
    EXPECT_EQ(welcome, nullptr);
    EXPECT_TRUE(back());
    EXPECT_NE(welcome, nullptr);
    EXPECT_EQ(context.stage().getRunningScene(), welcome);
    // The factory refers to a local variable of this test, so it is taken out before that variable
    // goes away.
    destinations::setWelcome({});
}

TEST_F(StagedLobby, PullingTheListFiftyPointsRefreshesOnce) {
    CMRaceScreen* lobby = openLobby();
    ASSERT_NE(lobby, nullptr);
    engine::TableView* table = lobby->chart()->tableView();
    const engine::Rect window = table->getViewRect();
    // The finger starts 20 points below the top edge of the list. Y grows upwards, so pulling the
    // list down means subtracting.
    const engine::Vec2 start{window.getMidX(), window.getMaxY() - 20};
    // Opening the lobby has already asked for the games, so the refresh is measured against this
    // count.
    const std::size_t before = requests(kRequestGetAllGames).size();
    auto& touches = engine::TouchDispatcher::current();
    // The two pulls lie on either side of the fifty points: 45 must not refresh and 70 must do so
    // once.
    for (const float pull : {45.0f, 70.0f}) {
        touches.touchBegan(3, start);
        for (int step = 1; step <= 10; ++step) {
            // The pull is spread over ten moves with a frame after each, so the table follows it
            // like a real drag. For 70 points that is 7 a step, ending at start.y - 70, where the
            // finger is then lifted.
            touches.touchMoved(3, {start.x, start.y - pull * static_cast<float>(step) / 10.0f});
            context.runFrames(1);
        }
        touches.touchEnded(3, {start.x, start.y - pull});
        // Waits for 60 more quiet frames instead of the usual 4, which gives the list time to come
        // to rest before the next pull.
        settle(60);
    }
    EXPECT_EQ(requests(kRequestGetAllGames).size(), before + 1);
    // The refreshed list replaces the old one: six games, not twelve.
    EXPECT_EQ(lobby->chart()->games().size(), 6u);
    EXPECT_EQ(lobby->getChildByTag(CMUtility::kWaitingTag), nullptr);
}

}  // namespace
}  // namespace races_test

namespace races_test {
namespace {

// The application object rebuilds the lobby when the app comes back from the background while the
// lobby was showing: seen from the game binary, the screen enters twice and asks again.
TEST(LobbyLifecycle, TheLobbyIsRebuiltOnReturnFromTheBackground) {
    testsupport::TempDir dir;
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the process starts. The app goes to the background at frame 40, returns at
    // 50, and has 30 of its 80 frames left to rebuild the lobby.
    std::ofstream(dir.file("input.json")) << R"([{"frame": 40, "type": "background"},
                                                 {"frame": 50, "type": "foreground"}])";
    std::ofstream(dir.file("host.json")) << R"({"network": true})";
    const auto result = testsupport::runProcess(
        TUMBLIX_APP,
        {"--headless", "--frames", "80", "--scene", "race-lobby", "--data-dir", dir.file("data"), "--host",
         dir.file("host.json"), "--input", dir.file("input.json"), "--report", dir.file("report.json")},
        dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    rapidjson::Document report;
    report.Parse(testsupport::readFile(dir.file("report.json")).c_str());
    ASSERT_TRUE(report.IsObject());
    std::vector<int> lobbies, lifeUpdates;
    for (const auto& event : report["events"].GetArray()) {
        const std::string type = event["type"].GetString();
        // The type is tested first because only the matching events are known to have the member
        // read next; rapidjson asserts on a member that is missing.
        if (type == "scene" && std::string(event["name"].GetString()) == "CMRaceScreen") {
            lobbies.push_back(event["frame"].GetInt());
        }
        if (type == "request" && event["kind"].GetInt() == kRequestGetLifeUpdates) {
            lifeUpdates.push_back(event["frame"].GetInt());
        }
    }
    EXPECT_EQ(lobbies.size(), 2u);
    ASSERT_EQ(lifeUpdates.size(), 2u);
    // The second request must not come before frame 50, which ties it to the return to the
    // foreground and not to the move to the background at 40.
    EXPECT_GE(lifeUpdates[1], 50);
    EXPECT_EQ(report["prefs"]["WelcomeScreen"].GetInt(), 2);
}

}  // namespace
}  // namespace races_test
