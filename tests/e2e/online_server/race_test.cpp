// Whole races between two players, each step sent by the game's own client the way its screens send
// it, and each player's game list read back through the client's records.

#include "reference_fixture.hpp"

namespace online_e2e {
namespace {

class Race : public ReferenceServerTest {
protected:
    void SetUp() override {
        ReferenceServerTest::SetUp();
        become(bea);
        become(ann);
        // Ann has a single-play best, which the opponent's client learns when accepting.
        ASSERT_EQ(call(kRequestStoreGameScore, {ann.idText(), "", "", "", "480", "", "", "", "2"}),
                  Calls{"complete 22"});
    }

    /// The game-over step of a race: the time goes out as the challenge or the answer to it.
    Calls sendTime(const Player& me, int gameId, int seconds) {
        const std::string t = std::to_string(seconds);
        return call(kRequestSendChallenge,
                    {me.idText(), "", "", "", t, t, "12", std::to_string(gameId), "3"});
    }

    /// Ann challenges Bea, found by her typed name, and races first.
    int annChallengesBea(int seconds) {
        EXPECT_EQ(call(kRequestCreateGameWithGuest, {ann.idText(), "0", "bea", "2"}), Calls{"complete 3"});
        const int gameId = CMCurrentGameData::shared()->getcurrentGameId();
        EXPECT_EQ(sendTime(ann, gameId, seconds), Calls{"complete 5"});
        return gameId;
    }

    Player ann{"Ann", "device-ann"};
    Player bea{"Bea", "device-bea"};
};

TEST_F(Race, FromChallengeToResultRevealRematchAndDelete) {
    // Ann creates the race: the answer sets up the race she is about to play.
    ASSERT_EQ(call(kRequestCreateGameWithGuest, {ann.idText(), "0", "Bea", "2"}), Calls{"complete 3"});
    CMCurrentGameData* current = CMCurrentGameData::shared();
    const int gameId = current->getcurrentGameId();
    ASSERT_GT(gameId, 0);
    EXPECT_EQ(current->getopponentUserName(), "Bea");
    EXPECT_EQ(static_cast<int>(current->getopponentLoginType()), 1);
    EXPECT_EQ(current->getopponentFacebookId(), "");
    EXPECT_EQ(current->getopponentId(), bea.idText());
    EXPECT_EQ(current->getuserId(), ann.idText());
    EXPECT_EQ(current->getchallengeAcceptanceStatus(), 2);

    // Until her time is in, the race is nobody's business: not even Ann's list shows it.
    ASSERT_EQ(fetchGames(ann), Calls{"complete 9"});
    EXPECT_TRUE(listed().empty());

    ASSERT_EQ(sendTime(ann, gameId, 42), Calls{"complete 5"});
    EXPECT_EQ(CMUtility::getUserScore(), 42);
    ASSERT_EQ(fetchGames(ann), Calls{"complete 9"});
    Listed mine = find(gameId);
    ASSERT_TRUE(mine.game) << "Ann's list shows the challenge she sent";
    EXPECT_EQ(mine.list, "waiting");
    EXPECT_EQ(mine.game->getUserID(), ann.id);
    EXPECT_EQ(mine.game->getUserName(), "Ann");
    EXPECT_EQ(mine.game->getOpponentName(), "Bea");
    EXPECT_EQ(mine.game->getuserScore(), 42);
    EXPECT_EQ(mine.game->getturnStatus(), 1);
    EXPECT_EQ(mine.game->getraceType(), 12);

    // Bea sees it as hers to race, flagged for her, and her badge counts it.
    become(bea);
    ASSERT_EQ(call(kRequestGetBadge, {bea.idText()}), Calls{"complete 17"});
    EXPECT_EQ(CMUtility::getBatchCount(), 1);
    ASSERT_EQ(fetchGames(bea), Calls{"complete 9"});
    Listed theirs = find(gameId);
    ASSERT_TRUE(theirs.game) << "the challenge is listed for the opponent";
    EXPECT_EQ(theirs.list, "notified");
    EXPECT_EQ(theirs.game->getUserID(), bea.id);
    EXPECT_EQ(theirs.game->getopponentId(), ann.id);
    EXPECT_EQ(theirs.game->getUserName(), "Bea");
    EXPECT_EQ(theirs.game->getOpponentName(), "Ann");
    EXPECT_EQ(theirs.game->getturnStatus(), 0);
    EXPECT_EQ(theirs.game->getuserScore(), 0);
    EXPECT_EQ(theirs.game->getopponentScore(), 42);
    EXPECT_EQ(theirs.game->getgameStatus(), 0);

    // She accepts, learns the challenger's best, races faster and sends her time.
    ASSERT_EQ(call(kRequestAcceptChallenge, {bea.idText(), "", "", "", "", "", "", std::to_string(gameId)}),
              Calls{"complete 6"});
    EXPECT_EQ(CMUtility::getOpponentMaxScore(ann.id), 480);
    ASSERT_EQ(sendTime(bea, gameId, 37), Calls{"complete 5"});

    // The result for both, each from their own side; the winner's flag is player two's as sent.
    ASSERT_EQ(fetchGames(bea), Calls{"complete 9"});
    theirs = find(gameId);
    ASSERT_TRUE(theirs.game);
    EXPECT_EQ(theirs.list, "open") << "Bea's own answer cleared her flag";
    EXPECT_EQ(theirs.game->getgameStatus(), 1);
    EXPECT_EQ(theirs.game->getuserScore(), 37);
    EXPECT_EQ(theirs.game->getopponentScore(), 42);
    EXPECT_EQ(theirs.game->getplayer1Wins(), 0);
    EXPECT_EQ(theirs.game->getplayer2Wins(), 1);
    EXPECT_EQ(CMUtility::getWinStatusForUser(theirs.game->getuserScore(), theirs.game->getopponentScore()),
              1);

    become(ann);
    ASSERT_EQ(fetchGames(ann), Calls{"complete 9"});
    mine = find(gameId);
    ASSERT_TRUE(mine.game);
    EXPECT_EQ(mine.list, "notified") << "the result waits for Ann";
    EXPECT_EQ(mine.game->getuserScore(), 42);
    EXPECT_EQ(mine.game->getopponentScore(), 37);
    EXPECT_EQ(mine.game->getplayer2Wins(), 1);
    EXPECT_EQ(mine.game->getgameShowBit(), 0);
    EXPECT_EQ(CMUtility::getWinStatusForUser(mine.game->getuserScore(), mine.game->getopponentScore()), 0);

    // Ann reveals the result ("bit"): it stays revealed and no longer waits for her.
    ASSERT_EQ(call(kRequestSetBit,
                   {std::to_string(mine.game->getUserID()), "1", "", "", "", "", "", std::to_string(gameId)}),
              Calls{"complete 28"});
    ASSERT_EQ(fetchGames(ann), Calls{"complete 9"});
    mine = find(gameId);
    ASSERT_TRUE(mine.game);
    EXPECT_EQ(mine.game->getgameShowBit(), 1);
    EXPECT_EQ(mine.list, "open");

    // A rematch sets up a new race against the same guest.
    ASSERT_EQ(call(kRequestRematch, {ann.idText(), "", "", "", "", "", "", std::to_string(gameId)}),
              Calls{"complete 14"});
    const int rematchId = current->getcurrentGameId();
    EXPECT_NE(rematchId, gameId);
    EXPECT_EQ(current->getopponentUserName(), "Bea");
    EXPECT_EQ(static_cast<int>(current->getopponentLoginType()), 1);
    EXPECT_EQ(current->getopponentFacebookId(), "");
    EXPECT_EQ(current->getopponentId(), bea.idText());

    // Ann deletes the finished race from her side; Bea still has it.
    ASSERT_EQ(call(kRequestDeleteGame, {ann.idText(), "", "", "", "", "", "", std::to_string(gameId)}),
              Calls{"complete 10"});
    ASSERT_EQ(fetchGames(ann), Calls{"complete 9"});
    EXPECT_FALSE(find(gameId).game);
    // The rematch pop-up's own delete (the race-creation screen after a rematch) withdraws the new race.
    ASSERT_EQ(call(kRequestDeleteGame, {current->getuserId(), "", "", "", "", "", "",
                                        std::to_string(current->getcurrentGameId())}),
              Calls{"complete 10"});

    become(bea);
    ASSERT_EQ(fetchGames(bea), Calls{"complete 9"});
    EXPECT_TRUE(find(gameId).game) << "a delete only takes the game off the deleter's list";
    EXPECT_FALSE(find(rematchId).game) << "a withdrawn rematch never reached Bea";
    ASSERT_EQ(call(kRequestDeleteGame, {bea.idText(), "", "", "", "", "", "", std::to_string(gameId)}),
              Calls{"complete 10"});
    ASSERT_EQ(fetchGames(bea), Calls{"complete 9"});
    EXPECT_TRUE(listed().empty());

    // Deleting keeps the record of the race: both profiles count it.
    ASSERT_EQ(call(kRequestGetUserGameStatus, {bea.idText()}), Calls{"complete 25"});
    ASSERT_EQ(call(kRequestGetUserGameStatus, {ann.idText()}), Calls{"complete 25"});
    ASSERT_EQ(listener()->profileList.size(), 2u);
    EXPECT_EQ(listener()->profileList[0]->getgameWon(), 1);
    EXPECT_EQ(listener()->profileList[0]->gettotalGames(), 1);
    EXPECT_EQ(listener()->profileList[1]->getgameWon(), 0);
    EXPECT_EQ(listener()->profileList[1]->gettotalGames(), 1);
}

TEST_F(Race, QuittingMakesTheOtherPlayerTheWinner) {
    const int gameId = annChallengesBea(50);
    become(bea);
    ASSERT_EQ(call(kRequestAcceptChallenge, {bea.idText(), "", "", "", "", "", "", std::to_string(gameId)}),
              Calls{"complete 6"});
    // The pause layer's quit: a1 the user, a7 the race type, a8 the game, a9 the ball.
    ASSERT_EQ(call(kRequestCancelGame, {bea.idText(), "", "", "", "", "", "12", std::to_string(gameId), "1"}),
              Calls{"complete 23"});

    ASSERT_EQ(fetchGames(bea), Calls{"complete 9"});
    Listed quitter = find(gameId);
    ASSERT_TRUE(quitter.game);
    EXPECT_NE(quitter.game->getgameCancelled(), 0);
    EXPECT_EQ(quitter.game->getcancelUserID(), quitter.game->getUserID()) << "the chart shows Bea's loss";

    become(ann);
    ASSERT_EQ(fetchGames(ann), Calls{"complete 9"});
    Listed winner = find(gameId);
    ASSERT_TRUE(winner.game);
    EXPECT_EQ(winner.list, "notified");
    EXPECT_EQ(winner.game->getcancelUserID(), winner.game->getopponentId()) << "the chart shows Ann's win";
    EXPECT_EQ(winner.game->getplayer1Wins(), 1);

    // A quit race cannot be raced on, nor quit twice.
    EXPECT_EQ(sendTime(ann, gameId, 10), Calls{"failure 5"});
    EXPECT_TRUE(delegate_.flagAtFailure);
    EXPECT_EQ(delegate_.messageAtFailure, "This race is already over");
}

TEST_F(Race, ADeclinedChallengeGoesToTheChallenger) {
    const int gameId = annChallengesBea(50);
    become(bea);
    ASSERT_EQ(call(kRequestDeclineChallenge, {bea.idText(), "", "", "", "", "", "", std::to_string(gameId)}),
              Calls{"complete 7"});
    ASSERT_EQ(fetchGames(bea), Calls{"complete 9"});
    EXPECT_FALSE(find(gameId).game) << "declining takes the challenge off the decliner's list";

    become(ann);
    ASSERT_EQ(fetchGames(ann), Calls{"complete 9"});
    const Listed won = find(gameId);
    ASSERT_TRUE(won.game);
    EXPECT_EQ(won.game->getcancelUserID(), won.game->getopponentId());
    ASSERT_EQ(call(kRequestGetUserGameStatus, {ann.idText()}), Calls{"complete 25"});
    const auto profile = listener()->takeFirstProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->getgameWon(), 1);
}

TEST_F(Race, FacebookFriendsRaceByTheirFacebookIds) {
    Player cid{"Cid Dev", "fb-cid", true};
    Player dot{"Dot Dev", "fb-dot", true};
    become(dot);
    become(cid);
    // The lobby's "Race Friends": the friends list, then a race against the chosen one.
    ASSERT_EQ(call(kRequestGetFbFriends, {"", "", "", cid.key, CMUtility::getFacebookToken()}),
              Calls{"complete 15"});
    ASSERT_EQ(listener()->friendsList.size(), 1u) << "guests are nobody's Facebook friends";
    const auto chosen = listener()->friendsList[0];
    EXPECT_EQ(chosen->name, "Dot Dev");
    EXPECT_EQ(chosen->id, "fb-dot");
    EXPECT_EQ(chosen->profileID, "fb-dot");

    ASSERT_EQ(call(kRequestCreateGameWithFriend, {cid.idText(), chosen->id, chosen->name, "1"}),
              Calls{"complete 2"});
    CMCurrentGameData* current = CMCurrentGameData::shared();
    EXPECT_EQ(static_cast<int>(current->getopponentLoginType()), 0);
    EXPECT_EQ(current->getopponentFacebookId(), "fb-dot");
    EXPECT_EQ(current->getopponentId(), dot.idText());
    const int gameId = current->getcurrentGameId();
    ASSERT_EQ(sendTime(cid, gameId, 20), Calls{"complete 5"});

    become(dot);
    ASSERT_EQ(fetchGames(dot), Calls{"complete 9"});
    const Listed challenge = find(gameId);
    ASSERT_TRUE(challenge.game);
    EXPECT_EQ(challenge.game->getopponentFacebookId(), "fb-cid");
    EXPECT_EQ(challenge.game->getUserFacebookId(), "fb-dot");
    EXPECT_EQ(challenge.game->getOpponentName(), "Cid Dev");

    // Played out, a rematch against a Facebook player keeps the friend's Facebook id.
    ASSERT_EQ(call(kRequestAcceptChallenge, {dot.idText(), "", "", "", "", "", "", std::to_string(gameId)}),
              Calls{"complete 6"});
    ASSERT_EQ(sendTime(dot, gameId, 20), Calls{"complete 5"});
    ASSERT_EQ(call(kRequestRematch, {dot.idText(), "", "", "", "", "", "", std::to_string(gameId)}),
              Calls{"complete 14"});
    EXPECT_EQ(static_cast<int>(current->getopponentLoginType()), 0);
    EXPECT_EQ(current->getopponentFacebookId(), "fb-cid");
    EXPECT_EQ(current->getopponentUserName(), "Cid Dev");
}

}  // namespace
}  // namespace online_e2e
