// The create-race screen in its three modes and the versus screen, against the reference server:
// the live search, picking a name, the race-type list, validation, and what OK and Cancel send.

#include "base/Destinations.h"
#include "engine/ui/text_input.hpp"
#include "race_world.hpp"
#include "races/CMCreateGamePopUp.h"
#include "races/CMPopLayer.h"
#include "races/CMRaceScreen.h"
#include "races/CMTableView.h"

namespace races_test {
namespace {

using widgets::findTagged;

// Looks for menu items only, because tags are not unique across node types: list rows, for one,
// tag their labels 0, 1, 2 and so on. Gives null when no such item exists, which the
// fixed-opponent test relies on.
engine::Node* itemTagged(engine::Node* root, int tag) {
    return findTagged(root, tag,
                      [](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n) != nullptr; });
}

/// The names a list shows, row by row.
std::vector<std::string> rowNames(const CMTableView* list) {
    std::vector<std::string> names;
    for (std::size_t j = 0; j < list->cellSprites().size(); ++j) {
        // Each row's label carries the row's own index as its tag, so row 2 is read through tag 2.
        // An empty list gives an empty vector.
        names.push_back(textOf(list->cellSprites()[j]->getChildByTag(static_cast<int>(j))));
    }
    return names;
}

// Shared steps for the tests below: opening the screen in a mode, typing into its box and choosing
// a race, each run far enough for its effect to be visible to the next check.
class CreateRace : public RaceWorld {
protected:
    void SetUp() override {
        RaceWorld::SetUp();
        // Stands in for the ball selection: it notes the mode it was asked for and returns the
        // lobby scene, so leaving the versus screen can be checked without the real screen.
        destinations::setBallSelection([this](int mode) {
            ballSelectionMode_ = mode;
            return CMRaceScreen::createScene();
        });
    }
    void TearDown() override {
        // The callback holds this fixture's address and is kept outside it, so it is cleared
        // before the fixture goes away.
        destinations::setBallSelection({});
        RaceWorld::TearDown();
    }

    // Null when the screen shown is not a CMPopLayer, so callers check the result before using it.
    CMPopLayer* open(PopUpType mode) {
        return dynamic_cast<CMPopLayer*>(showScene(CMPopLayer::createScene(mode)));
    }

    // Adds to what the box already holds: "a" and then "n" search for "an". The box is tapped only
    // when it is not being edited, since the text goes to whichever input is current.
    void type(CMPopLayer* screen, const std::string& text) {
        if (!screen->editBox()->isEditing()) tapOn(screen->editBox());
        engine::TextInput::current().insertText(text);
        settle();
    }
    // Deletes from the current input, so the box must still be in editing from an earlier type().
    // The result is looked at once, after the last deletion.
    void erase(int count) {
        for (int i = 0; i < count; ++i) engine::TextInput::current().deleteBackward();
        settle();
    }

    /// Opens the race list and touches the row of `index` (0 Short, 1 Medium, 2 Long).
    void chooseRace(CMPopLayer* screen, long index) {
        // The list has to be opened and given its frames before a cell is asked for. The second
        // wait, after the touch, lets the choice take effect and the list close.
        press(itemTagged(screen->raceBox(), CMPopLayer::kRaceArrowTag));
        context.runFrames(30);
        engine::TableView* table = screen->raceList()->tableView();
        engine::TableViewCell* cell = table->cellAtIndex(index);
        // Leaves this helper only; the test that called it carries on without a race chosen.
        ASSERT_NE(cell, nullptr);
        tapOn(cell->getChildren().front());
        context.runFrames(30);
    }

    // Mode passed to the ball selection; -1 until it is asked for.
    int ballSelectionMode_ = -1;
};

TEST_F(CreateRace, TypingSearchesTheFriendsAndDeletingEmptiesTheList) {
    // The names are seeded out of alphabetical order and one is in capitals, so the lists below
    // show both the sorting and that case is ignored.
    const Seeded me = facebook("Fiona", "100000000000009");
    for (const auto& [name, id] :
         {std::pair{"Dan", "100000000000001"}, std::pair{"Bob", "100000000000002"},
          std::pair{"ANNA", "100000000000003"}, std::pair{"Zed", "100000000000004"}}) {
        facebook(name, id);
    }
    signIn(me, true);
    // Comes in through the lobby's friends button instead of open(), so the mode and the loaded
    // friends are those a player would get.
    auto* lobby = dynamic_cast<CMRaceScreen*>(showScene(CMRaceScreen::createScene()));
    ASSERT_NE(lobby, nullptr);
    press(itemTagged(lobby, CMRaceScreen::kRaceFriendsTag));
    auto* screen = dynamic_cast<CMPopLayer*>(screenOnStage());
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->mode(), kPopUpFacebookFriend);
    EXPECT_TRUE(showsText(screen, "Select a Facebook Friend and a Race Type"));
    // Dan, Bob, ANNA and Zed; the player is not among her own friends.
    ASSERT_EQ(ServerListener::getInstance()->friendsList.size(), 4u);

    // The search matches inside a name, not just at its start: "a" finds Dan as well as ANNA. Bob
    // and Zed have no "a", and Fiona, who has one, is not a friend.
    type(screen, "a");
    EXPECT_EQ(rowNames(screen->friendList()), (std::vector<std::string>{"ANNA", "Dan"}));
    type(screen, "n");
    EXPECT_EQ(rowNames(screen->friendList()), (std::vector<std::string>{"ANNA", "Dan"}));
    EXPECT_EQ(screen->opponentName(), "An");  // each word starts with a capital
    // Takes back both letters. An empty search shows nobody, not every friend.
    erase(2);
    EXPECT_TRUE(screen->friendList()->cellSprites().empty());
    EXPECT_EQ(screen->editBox()->getText(), "");

    // Picking a name puts it into the box, empties the list, and makes that friend the opponent.
    type(screen, "da");
    // "da" is in Dan alone; ANNA, found by "a" and "an", drops out.
    ASSERT_EQ(rowNames(screen->friendList()), (std::vector<std::string>{"Dan"}));
    engine::TableViewCell* row = screen->friendList()->tableView()->cellAtIndex(0);
    ASSERT_NE(row, nullptr);
    tapOn(row->getChildren().front());
    settle();
    EXPECT_EQ(screen->editBox()->getText(), "Dan");
    EXPECT_EQ(screen->opponentName(), "Dan");
    EXPECT_EQ(screen->opponentId(), "100000000000001");
    EXPECT_TRUE(screen->friendList()->cellSprites().empty());

    chooseRace(screen, 0);
    press(itemTagged(screen, CMPopLayer::kOkTag));
    const auto sent = requests(kRequestCreateGameWithFriend);
    ASSERT_EQ(sent.size(), 1u);
    // In this mode the opponent is known by the Facebook id given when he was seeded, and
    // opponentType is "1"; the guest mode sends a user id and "2".
    EXPECT_EQ(sent[0]["body"]["opponentFbId"].asString(), "100000000000001");
    EXPECT_EQ(sent[0]["body"]["opponentType"].asString(), "1");
    EXPECT_EQ(screenOnStage()->typeName(), "CMCreateGamePopUp");
    EXPECT_EQ(CMCurrentGameData::shared()->getopponentUserName(), "Dan");
}

TEST_F(CreateRace, OkWithoutARaceTypeOrANameSendsNothingAndBlinks) {
    signIn(guest("Gwen"));
    CMPopLayer* screen = open(kPopUpFacebookFriend);
    ASSERT_NE(screen, nullptr);
    // The captions are looked up once and used in both rounds, which works because a refused OK
    // leaves the same screen standing.
    engine::Node* raceCaption = screen->raceBox()->getChildByTag(CMPopLayer::kRaceCaptionTag);
    engine::Node* friendCaption = screen->friendBox()->getChildByTag(CMPopLayer::kFriendCaptionTag);
    ASSERT_NE(raceCaption, nullptr);
    ASSERT_NE(friendCaption, nullptr);

    // The rounds share one screen and build on each other: "Nobody", typed in the second, is still
    // in the box when the request is finally sent after the loop.
    const struct {
        const char* what;
        bool typeName;
        bool chooseRace;
        bool raceBlinks;
        bool friendBlinks;
    } cases[] = {
        {"nothing chosen", false, false, true, true},
        {"a name but no race", true, false, true, false},
    };
    for (const auto& c : cases) {
        if (c.typeName) type(screen, "Nobody");
        press(itemTagged(screen, CMPopLayer::kOkTag));
        EXPECT_TRUE(requests(kRequestCreateGameWithFriend).empty()) << c.what;
        EXPECT_EQ(raceCaption->getColor() == engine::Color3B::RED, c.raceBlinks) << c.what;
        // Colour and blink action must agree: a caption that is not at fault is neither red nor
        // blinking.
        EXPECT_EQ(raceCaption->getActionByTag(CMPopLayer::kBlinkActionTag) != nullptr, c.raceBlinks)
            << c.what;
        EXPECT_EQ(friendCaption->getColor() == engine::Color3B::RED, c.friendBlinks) << c.what;
        // After the second the captions are white and shown again.
        context.runFrames(70);
        EXPECT_EQ(raceCaption->getColor(), engine::Color3B::WHITE) << c.what;
        // Blinking hides the caption part of the time, so a blink cut short could leave it
        // invisible; white alone would not show that.
        EXPECT_TRUE(raceCaption->isVisible()) << c.what;
        EXPECT_TRUE(friendCaption->isVisible()) << c.what;
    }
    // With a race type and the typed name (nobody picked) the request carries the id "0".
    chooseRace(screen, 2);
    // The rows map to consecutive race types: row 2, Long, gives 13 here, and row 1, Medium, gives
    // 12 in the guest test.
    EXPECT_EQ(CMUtility::raceType, 13);
    engine::Node* choice = screen->raceBox()->getChildByTag(CMPopLayer::kRaceChoiceTag);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(textOf(choice), "Long");
    EXPECT_EQ(choice->getColor(), engine::Color3B::BLACK);
    EXPECT_FALSE(screen->isRaceListOpen());
    // The closed list must fit inside the race box.
    EXPECT_LE(screen->raceList()->viewSize().height, screen->raceBox()->getContentSize().height);
    press(itemTagged(screen, CMPopLayer::kOkTag));
    const auto sent = requests(kRequestCreateGameWithFriend);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["body"]["opponentFbId"].asString(), "0");
    EXPECT_EQ(sent[0]["body"]["userName"].asString(), "Nobody");
    // No such Facebook player: the server's text, and the screen stays as it was.
    ASSERT_FALSE(alerts().empty());
    // rfind with position 0 can match only at the very start, so this asks whether the alert
    // begins with that title, whatever text the server sent after it.
    EXPECT_EQ(alerts().back().rfind("Alert!: ", 0), 0u) << alerts().back();
    EXPECT_EQ(screenOnStage(), screen);
    // The waiting sign must be gone too, or the player could not try another name on the screen
    // that stayed.
    EXPECT_EQ(screen->getChildByTag(CMUtility::kWaitingTag), nullptr);
}

TEST_F(CreateRace, AGuestFoundByNameAndTheRecentSearches) {
    const Seeded me = guest("Gina");
    // Both other guests start with "B", so "bo" has to tell Bobby from Bert.
    const Seeded bob = guest("Bobby");
    guest("Bert");
    signIn(me);
    CMPopLayer* screen = open(kPopUpGuestUser);
    ASSERT_NE(screen, nullptr);
    // The guests are fetched once, on opening, and the waiting sign is gone when the answer is in;
    // typing then searches that list.
    EXPECT_EQ(requests(kRequestGetAllGuestUsers).size(), 1u);
    EXPECT_EQ(screen->getChildByTag(CMUtility::kWaitingTag), nullptr);
    type(screen, "bo");
    ASSERT_EQ(rowNames(screen->friendList()), (std::vector<std::string>{"Bobby"}));
    tapOn(screen->friendList()->tableView()->cellAtIndex(0)->getChildren().front());
    settle();
    // For a guest the opponent is known by the server's user id, not by a Facebook id.
    EXPECT_EQ(screen->opponentId(), str(bob.id));
    chooseRace(screen, 1);
    EXPECT_EQ(CMUtility::raceType, 12);
    press(itemTagged(screen, CMPopLayer::kOkTag));
    const auto sent = requests(kRequestCreateGameWithGuest);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["body"]["opponentId"].asString(), str(bob.id));
    EXPECT_EQ(sent[0]["body"]["opponentType"].asString(), "2");
    ASSERT_EQ(screenOnStage()->typeName(), "CMCreateGamePopUp");

    // Back on a new create-race screen, the friend arrow lists the recent search, and a second
    // press empties the list without asking again.
    screen = open(kPopUpGuestUser);
    ASSERT_NE(screen, nullptr);
    press(itemTagged(screen->friendBox(), CMPopLayer::kFriendArrowTag));
    EXPECT_EQ(requests(kRequestGetRecentSearches).size(), 1u);
    // Only the guest a race was created with is listed; Bert was never picked.
    EXPECT_EQ(rowNames(screen->friendList()), (std::vector<std::string>{"Bobby"}));
    press(itemTagged(screen->friendBox(), CMPopLayer::kFriendArrowTag));
    EXPECT_EQ(requests(kRequestGetRecentSearches).size(), 1u);
    EXPECT_TRUE(screen->friendList()->cellSprites().empty());
    EXPECT_FALSE(screen->isRecentSearchesOpen());
}

TEST_F(CreateRace, TheFixedOpponentNeedsOnlyARaceTypeAndCancelDeletesTheGame) {
    const Seeded me = guest("Mia");
    // The only other player, so the random choice can fall on nobody else and the name can be
    // checked.
    guest("Other");
    signIn(me);
    // A random opponent from the lobby (request 4) fixes the opponent.
    auto* lobby = dynamic_cast<CMRaceScreen*>(showScene(CMRaceScreen::createScene()));
    ASSERT_NE(lobby, nullptr);
    press(itemTagged(lobby, CMRaceScreen::kRandomOpponentTag));
    ASSERT_EQ(requests(kRequestCreateGameWithRandom).size(), 1u);
    auto* screen = dynamic_cast<CMPopLayer*>(screenOnStage());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mode(), kPopUpOpponentFixed);
    // This mode has no friend box at all, so type() and the friend arrow are of no use here and OK
    // depends on the race type alone.
    EXPECT_EQ(screen->friendBox(), nullptr);
    EXPECT_EQ(itemTagged(screen, CMPopLayer::kFriendArrowTag), nullptr);
    EXPECT_TRUE(showsText(screen, "Select a Race Type"));
    EXPECT_EQ(CMCurrentGameData::shared()->getopponentUserName(), "Other");

    // The lobby's request has already created a game on the server, so Cancel has to delete it as
    // well as go back. The id is read after the press, which holds as long as Cancel leaves the
    // current game's data in place.
    press(itemTagged(screen, CMPopLayer::kCancelTag));
    const auto deleted = requests(kRequestDeleteGame);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]["body"]["gameId"].asString(), str(CMCurrentGameData::shared()->getcurrentGameId()));
    EXPECT_EQ(screenOnStage()->typeName(), "CMRaceScreen");

    // Opened directly this time, with no new random request, to follow OK: refused without a race,
    // accepted once Short is chosen.
    screen = open(kPopUpOpponentFixed);
    press(itemTagged(screen, CMPopLayer::kOkTag));
    EXPECT_EQ(screenOnStage(), screen);  // no race type yet
    chooseRace(screen, 0);
    press(itemTagged(screen, CMPopLayer::kOkTag));
    ASSERT_EQ(screenOnStage()->typeName(), "CMCreateGamePopUp");
}

TEST_F(CreateRace, TheVersusScreenShowsBothPlayersAndLeadsToTheBallSelection) {
    const Seeded me = guest("Vera");
    signIn(me);
    CMUtility::setHighScoreScore(0, me.id);
    // The versus screen cuts long names: the check below expects "An opponent w", the first 13
    // characters, spaces included.
    CMCurrentGameData::shared()->setopponentUserName("An opponent with a long name");
    // No player with this id is seeded and the Facebook id is empty, so there is no picture to
    // find for the opponent.
    CMCurrentGameData::shared()->setopponentId("77");
    CMCurrentGameData::shared()->setopponentFacebookId("");
    CMUtility::gameType = 1;
    auto* versus = dynamic_cast<CMCreateGamePopUp*>(showScene(CMCreateGamePopUp::createScene()));
    ASSERT_NE(versus, nullptr);
    ASSERT_NE(versus->userPicture(), nullptr);
    ASSERT_NE(versus->opponentPicture(), nullptr);
    EXPECT_TRUE(showsText(versus, "VS"));
    EXPECT_TRUE(showsText(versus, "Vera"));
    EXPECT_TRUE(showsText(versus, "An opponent w"));
    EXPECT_TRUE(showsText(versus->userPicture(), "Beginner"));  // a best score of 0
    // No picture on the device: the blank face stays.
    engine::Node* face = versus->opponentPicture()->getChildByTag(CMUtility::kProfilePictureTag);
    ASSERT_NE(face, nullptr);
    context.runFrames(10);
    // The same node, not just one with the same tag: had a picture been put in its place during
    // those ten frames, the pointer would differ.
    EXPECT_EQ(versus->opponentPicture()->getChildByTag(CMUtility::kProfilePictureTag), face);
    press(itemTagged(versus, CMCreateGamePopUp::kContinueTag));
    // Written by the callback set in SetUp; it would still be -1 had the button led elsewhere.
    EXPECT_EQ(ballSelectionMode_, 2);
}

}  // namespace
}  // namespace races_test
