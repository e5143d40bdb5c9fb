// The answers that build records: the race about to be played, the game list with its sorting and
// player-two swap, the people lists, the leaderboards and the profile list.

#include "online_fixture.hpp"
#include "shell/CMUtility.h"

namespace online_test {
namespace {

using RaceAnswers = OnlineTest;
using GameListAnswers = OnlineTest;
using PeopleAnswers = OnlineTest;
using BoardAnswers = OnlineTest;

// The two guest-login flags sit at different levels of the same body and vary on their own, so a
// test that sets them apart can tell which one a handler reads. The game id and statuses go as
// numbers, while the user ids, unlocked balls and score go as quoted text.
std::string raceAnswer(const std::string& topGuestLogin, const std::string& opponentGuestLogin) {
    return R"({"status":1,"opponent":{"name":"Bo","email":"bo@x","facebookId":"fbBo","guestLogin":")" +
           opponentGuestLogin + R"("},"guestLogin":")" + topGuestLogin +
           R"(","gameId":31,"gameStatus":0,"turnStatus":1,"userId":"5","opponentId":"8",)"
           R"("player1UnlockedBalls":"3","player2UnlockedBalls":"6","opponentMaxScore":"450"})";
}

// Plays one body through the four kinds that start a race and checks how each settles the
// opponent's login type, Facebook id and acceptance. In the expectations, login type 0 comes with
// the Facebook id "fbBo" and login type 1 with an empty one.
TEST_F(RaceAnswers, EachKindFillsTheCurrentGame) {
    struct Case {
        int kind;
        const char* topGuestLogin;
        const char* opponentGuestLogin;
        int loginType;
        const char* facebookId;
        int acceptance;
    };
    // In the random and rematch rows the two flags disagree on purpose. Kind 4 with top "0" and
    // opponent "1" gives login type 0, while kind 14 with the same pair gives 1, so reading the
    // wrong flag fails the row.
    const Case cases[] = {
        {2, "1", "1", 0, "fbBo", 2},  // a friend: always Facebook, whatever the answer says
        {3, "0", "0", 1, "", 2},      // a guest: never a Facebook id
        {4, "0", "1", 0, "fbBo", 2},  // random: the top-level "guestLogin" decides
        {4, "1", "0", 1, "", 2},
        {14, "0", "1", 1, "", 0},  // rematch: the opponent's "guestLogin"; acceptance left alone
        {14, "1", "0", 0, "fbBo", 0},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh game. A rematch does not write the acceptance status, so without
        // the purge the 2 left by the random rows would still be there when the rematch rows
        // expect 0.
        CMCurrentGameData::purgeShared();
        EXPECT_EQ(exchange(c.kind, raceAnswer(c.topGuestLogin, c.opponentGuestLogin)),
                  (Calls{"complete " + std::to_string(c.kind)}));
        CMCurrentGameData* game = CMCurrentGameData::shared();
        const std::string what = "kind " + std::to_string(c.kind) + " guestLogin " + c.topGuestLogin;
        EXPECT_EQ(static_cast<int>(game->getopponentLoginType()), c.loginType) << what;
        EXPECT_EQ(game->getopponentUserName(), "Bo") << what;
        // The answer does carry "bo@x", but the opponent's email stays empty for these kinds,
        // Facebook friends included.
        EXPECT_EQ(game->getopponentEmail(), "") << what;
        EXPECT_EQ(game->getopponentFacebookId(), c.facebookId) << what;
        EXPECT_EQ(game->getcurrentGameId(), 31) << what;
        EXPECT_EQ(game->getcurrentTurnStatus(), 1) << what;
        EXPECT_EQ(game->getuserId(), "5") << what;
        EXPECT_EQ(game->getopponentId(), "8") << what;
        EXPECT_EQ(game->getplayer1Unlock(), "3") << what;
        EXPECT_EQ(game->getplayer2Unlock(), "6") << what;
        EXPECT_EQ(game->getopponentMaxScore(), "450") << what;
        EXPECT_EQ(game->getchallengeAcceptanceStatus(), c.acceptance) << what;
        // The best score is also kept outside the current game, filed under the opponent's id. The
        // text "450" sent for opponent "8" is read back here as the number 450.
        EXPECT_EQ(CMUtility::getOpponentMaxScore(8), 450) << what;
    }
}

// A random opponent's top-level flag of "2" is neither of the two known values. The request still
// completes and the opponent's best score is still stored, but no field of the current game is
// filled.
TEST_F(RaceAnswers, RandomOpponentOfAnUnknownKindLeavesTheGameAlone) {
    // The score store is separate from the current game, so it is zeroed for opponent 8 first. The
    // 450 checked at the end can then come from this answer alone.
    CMUtility::setOpponentMaxScore(0, 8);
    EXPECT_EQ(exchange(4, raceAnswer("2", "0")), (Calls{"complete 4"}));
    CMCurrentGameData* game = CMCurrentGameData::shared();
    // Zero and the empty name are what an unfilled game holds. The body carried game 31 and the
    // name "Bo", so either value showing up here would mean the game had been partly written.
    EXPECT_EQ(game->getcurrentGameId(), 0);
    EXPECT_EQ(game->getopponentUserName(), "");
    EXPECT_EQ(game->getchallengeAcceptanceStatus(), 0);
    EXPECT_EQ(CMUtility::getOpponentMaxScore(8), 450);
}

// A status of 0 must end the handling before any member is copied. The refusal carries a game id
// of 99 for that reason: the id has to stay at the 31 left by the accepted race.
TEST_F(RaceAnswers, ARefusedRaceKeepsThePreviousGame) {
    exchange(2, raceAnswer("0", "0"));
    EXPECT_EQ(exchange(2, R"({"status":0,"msg":"Busy","gameId":99})"), (Calls{"failure 2"}));
    EXPECT_EQ(CMCurrentGameData::shared()->getcurrentGameId(), 31);
}

/// A game-list entry with the given members over a neutral base (the user is player one, id 5).
std::string entry(std::initializer_list<std::pair<const char*, const char*>> overrides) {
    // Unchanged, this entry is an accepted game where it is the user's turn, with nothing to
    // notify. Sent as pending it lands in the open list; sent as completed it is dropped, because
    // its status is neither finished nor cancelled.
    std::vector<std::pair<std::string, std::string>> m = {{"id", "1"},
                                                          {"raceType", "12"},
                                                          {"gameStatus", "0"},
                                                          {"isAccepted", "1"},
                                                          {"turnStatus", "0"},
                                                          {"userId", "5"},
                                                          {"opponentId", "8"},
                                                          {"notify", "0"},
                                                          {"userScore", "10"},
                                                          {"userTime", "11"},
                                                          {"opponentScore", "20"},
                                                          {"opponentTime", "21"},
                                                          {"player1deleted", "0"},
                                                          {"player2deleted", "0"},
                                                          {"player1Wins", "3"},
                                                          {"player2Wins", "4"},
                                                          {"isCancelled", "0"},
                                                          {"cancelledBy", "0"},
                                                          {"bit", "0"}};
    for (const auto& [name, value] : overrides) {
        for (auto& member : m) {
            // An override replaces a member that is already in the base and cannot add one. A
            // misspelt name is skipped without an error, and the test would then run on the
            // unchanged entry.
            if (member.first == name) member.second = value;
        }
    }
    std::string text = "{";
    // A comma follows each member, the last included, because the two detail objects appended
    // below continue the same JSON object.
    for (const auto& [name, value] : m) text += "\"" + name + "\":\"" + value + "\",";
    // The opponent's detail is that of a guest, whose name and username are equal. It also holds
    // an email and a Facebook id, so a test can show that these are left out for guests.
    return text +
           R"("userDetail":{"name":"Me","email":"me@x","facebookId":"fbMe"},)"
           R"("opponentDetail":{"name":"Guest8","username":"Guest8","email":"g@x","facebookId":"fbG"}})";
}

std::string gameList(const std::vector<std::string>& pending, const std::vector<std::string>& completed) {
    const auto join = [](const std::vector<std::string>& items) {
        std::string text;
        // The accumulated text is empty just before the first item, so the comma is put between
        // items and not in front: two entries a and b give "a,b". An empty vector gives an empty
        // array.
        for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
        return text;
    };
    return R"({"status":1,"games":{"pending":[)" + join(pending) + R"(],"completed":[)" + join(completed) +
           "]}}";
}

/// Which list a game went to: "open", "waiting", "notified" or "dropped".
std::string placeOf(ServerListener* listener) {
    // The lists are tried in a fixed order and the first one with content is named, so the answer
    // is exact when a single game was sent. "dropped" means that all three lists are empty.
    if (!listener->openGames.empty()) return "open";
    if (!listener->waitingGames.empty()) return "waiting";
    if (!listener->notifiedGames.empty()) return "notified";
    return "dropped";
}

// Sends one game per row and checks the list it ends up in. The rows are told apart by the array
// the game came in, its status, whose turn it is, and the accepted, cancelled, notify and deleted
// flags.
TEST_F(GameListAnswers, SortingRules) {
    // The handler compares this id with the entry's two player ids to learn which side the user is
    // on. The deletion rows depend on it, since each player has a deletion flag of his own.
    User::shared()->setUserID(5);
    struct Case {
        const char* what;
        // Chooses the array the entry is sent in. The same entry can fare differently in each: a
        // game with status "1" is dropped as pending but open as completed.
        bool completed;
        std::string game;
        const char* place;
    };
    // Some rows set two conditions against each other to fix which one wins. A turn status of "1"
    // alone means waiting, but with "isCancelled" set the game goes to the open list. In the last
    // row the user's id 5 is in the opponent's place, so "player2deleted" is his own deletion and
    // hides the game.
    const Case cases[] = {
        {"pending, my turn", false, entry({}), "open"},
        {"pending, my turn, notified", false, entry({{"notify", "1"}}), "notified"},
        {"pending, waiting for them", false, entry({{"turnStatus", "1"}}), "waiting"},
        {"pending, not accepted", false, entry({{"isAccepted", "0"}}), "dropped"},
        {"pending, not accepted, waiting", false, entry({{"isAccepted", "0"}, {"turnStatus", "1"}}),
         "dropped"},
        {"pending, cancelled wins over waiting", false, entry({{"turnStatus", "1"}, {"isCancelled", "1"}}),
         "open"},
        {"pending, odd turn status", false, entry({{"turnStatus", "2"}}), "dropped"},
        {"pending with a finished status", false, entry({{"gameStatus", "1"}}), "dropped"},
        {"completed, finished", true, entry({{"gameStatus", "1"}}), "open"},
        {"completed, notified", true, entry({{"gameStatus", "1"}, {"notify", "1"}}), "notified"},
        {"completed, deleted by me", true, entry({{"gameStatus", "1"}, {"player1deleted", "1"}}), "dropped"},
        {"completed, deleted by them only", true, entry({{"gameStatus", "1"}, {"player2deleted", "1"}}),
         "open"},
        {"completed, cancelled while pending", true, entry({{"isCancelled", "1"}}), "open"},
        {"completed, neither finished nor cancelled", true, entry({}), "dropped"},
        {"completed, player two deleted it (me)", true,
         entry({{"gameStatus", "1"}, {"userId", "8"}, {"opponentId", "5"}, {"player2deleted", "1"}}),
         "dropped"},
    };
    for (const Case& c : cases) {
        // An answer adds to the lists and does not replace them. Without this, a game from an
        // earlier row would still be there and its list would be reported for the current one.
        listener()->removeAllGames();
        const std::string body = c.completed ? gameList({}, {c.game}) : gameList({c.game}, {});
        EXPECT_EQ(exchange(9, body), (Calls{"complete 9"})) << c.what;
        EXPECT_EQ(placeOf(listener()), c.place) << c.what;
    }
}

// Lists one game where the user is player one and one where he is player two. Whichever side he
// played, the stored game must show him as the user and the other player as the opponent.
TEST_F(GameListAnswers, PlayerOneAndPlayerTwoSeeTheirOwnSide) {
    User::shared()->setUserID(5);
    // Here the user's id 5 is sent as the opponent, which makes him player two. The two deletion
    // flags differ so that a swap shows, and the finished status makes the game acceptable in the
    // completed array.
    const std::string asPlayerTwo = entry({{"id", "2"},
                                           {"userId", "8"},
                                           {"opponentId", "5"},
                                           {"gameStatus", "1"},
                                           {"player1deleted", "1"},
                                           {"player2deleted", "0"},
                                           {"bit", "1"},
                                           {"cancelledBy", "8"}});
    exchange(9, gameList({entry({})}, {asPlayerTwo}));
    // Both games are expected in the same list, the pending one first and the completed one after
    // it. The indexes below rely on that order, so the size is asserted before they are used.
    ASSERT_EQ(listener()->openGames.size(), 2u);

    const CMFetchAllGames& one = *listener()->openGames[0];
    EXPECT_EQ(one.getidNo(), 1);
    EXPECT_EQ(one.getUserID(), 5);
    EXPECT_EQ(one.getopponentId(), 8);
    EXPECT_EQ(one.getUserName(), "Me");
    EXPECT_EQ(one.getUserEmailID(), "me@x");
    EXPECT_EQ(one.getUserFacebookId(), "fbMe");
    EXPECT_EQ(one.getOpponentName(), "Guest8");  // a guest's detail gives its name alone
    EXPECT_EQ(one.getopponentEmailID(), "");
    EXPECT_EQ(one.getopponentFacebookId(), "");
    EXPECT_EQ(one.getuserScore(), 10);
    EXPECT_EQ(one.getuserTime(), 11);
    EXPECT_EQ(one.getopponentScore(), 20);
    EXPECT_EQ(one.getopponentTime(), 21);
    EXPECT_EQ(one.getraceType(), 12);
    EXPECT_EQ(one.getplayer1Wins(), 0);  // pending: no wins
    EXPECT_EQ(one.getplayer2Wins(), 0);

    // The sent user and opponent are exchanged here. The ids 8 and 5 are stored as 5 and 8, and
    // the names, scores and times follow them, so that callers need not know who started the game.
    const CMFetchAllGames& two = *listener()->openGames[1];
    EXPECT_EQ(two.getUserID(), 5);
    EXPECT_EQ(two.getopponentId(), 8);
    EXPECT_EQ(two.getUserName(), "Guest8");
    EXPECT_EQ(two.getOpponentName(), "Me");
    EXPECT_EQ(two.getopponentFacebookId(), "fbMe");
    EXPECT_EQ(two.getuserScore(), 20);  // the server's "opponentScore"
    EXPECT_EQ(two.getuserTime(), 21);
    EXPECT_EQ(two.getopponentScore(), 10);
    EXPECT_EQ(two.getopponentTime(), 11);
    EXPECT_EQ(two.getgameDeletedByPlayer1(), 0);  // "player2deleted": the user's own deletion
    EXPECT_EQ(two.getgameDeletedByPlayer2(), 1);
    EXPECT_EQ(two.getplayer1Wins(), 3);  // wins as sent, not swapped
    EXPECT_EQ(two.getplayer2Wins(), 4);
    EXPECT_EQ(two.getgameShowBit(), 1);
    // The id of the player who cancelled is kept as sent. It names a person and not a side, so the
    // exchange of sides does not touch it.
    EXPECT_EQ(two.getcancelUserID(), 8);
    EXPECT_EQ(two.getgameStatus(), 1);
}

// Two answers with the same games are appended one after the other, with no check for a game id
// that is already listed. Whoever asks again must empty the lists first to avoid duplicates.
TEST_F(GameListAnswers, SentTwiceListsEveryGameTwice) {
    User::shared()->setUserID(5);
    const std::string body = gameList({entry({}), entry({{"id", "2"}, {"turnStatus", "1"}})}, {});
    // One answer is scripted for each of the two requests below, so both get the full list.
    server_.script("/game/getAllGames", Answer{200, body});
    server_.script("/game/getAllGames", Answer{200, body});
    send(9, {"5"});
    send(9, {"5"});
    settle();
    EXPECT_EQ(delegate_.calls, (Calls{"complete 9", "complete 9"}));
    // The body holds one game on the user's turn and one waiting for the other player. Two answers
    // therefore leave two in each list.
    EXPECT_EQ(listener()->openGames.size(), 2u);
    EXPECT_EQ(listener()->waitingGames.size(), 2u);
    listener()->removeAllGames();
    EXPECT_TRUE(listener()->openGames.empty() && listener()->waitingGames.empty());
}

// A list that is empty, missing or of the wrong shape still counts as a completed request. A
// failure is reported for the refused status.
TEST_F(GameListAnswers, NoGamesAndMalformedGames) {
    EXPECT_EQ(exchange(9, R"({"status":1,"games":[]})"), (Calls{"complete 9"}));
    EXPECT_EQ(exchange(9, R"({"status":1})"), (Calls{"complete 9"}));
    // Numbers, text and null inside "pending" are passed over one by one, and an object in place
    // of the "completed" array is taken as no games.
    EXPECT_EQ(exchange(9, R"({"status":1,"games":{"pending":[7,"x",null],"completed":{}}})"),
              (Calls{"complete 9"}));
    // Checked after three answers in a row, so none of them may have added a game to any of the
    // lists.
    EXPECT_EQ(placeOf(listener()), "dropped");
    EXPECT_EQ(exchange(9, R"({"status":0,"msg":"later"})"), (Calls{"failure 9"}));
}

// Guest users reach the screen through the people callback, which hands over the list itself, and
// no completion call is made. The second user has no profile id, which must be stored as empty
// text.
TEST_F(PeopleAnswers, GuestUsers) {
    const char* users =
        R"({"status":1,"users":[{"username":"Al","id":"3","profileId":"p3"},{"username":"Bea","id":"4"}]})";
    EXPECT_EQ(exchange(8, users), (Calls{"people 1 [Al,Bea]"}));
    EXPECT_TRUE(delegate_.stringsEmpty);
    ASSERT_EQ(listener()->friendsList.size(), 2u);
    EXPECT_EQ(listener()->friendsList[0]->id, "3");
    EXPECT_EQ(listener()->friendsList[0]->profileID, "p3");
    EXPECT_EQ(listener()->friendsList[1]->profileID, "");
    // The delegate's list is a copy holding its own references.
    listener()->friendsList.clear();
    // The listener's own list has just been cleared. Both people must still be there and readable
    // through the delegate's copy.
    ASSERT_EQ(delegate_.lastList.size(), 2u);
    EXPECT_EQ(delegate_.lastList[1]->name, "Bea");

    // A refusal reports the failure, then an empty list of kind 0.
    EXPECT_EQ(exchange(8, R"({"status":0,"msg":"none"})"), (Calls{"failure 8", "people 0 []"}));
    EXPECT_TRUE(delegate_.flagAtFailure);
    // An object in place of the users array ends this kind with no callback at all. The friends
    // and recent-search kinds differ: there a value of the wrong type is taken as an empty list
    // and still reported.
    EXPECT_EQ(exchange(8, R"({"status":1,"users":{}})"), Calls{});
    EXPECT_EQ(lastResponse()["tail"].asString(), "silent");
    // The list callback carries the answer's status as its list kind.
    EXPECT_EQ(exchange(8, R"({"status":3,"users":[{"username":"Al"}]})"), (Calls{"people 3 [Al]"}));
}

// A screen's failure callback may hand the listener to another screen (it leaves, the next one takes
// over): the list that follows the failure goes to whoever is the delegate by then.
TEST_F(PeopleAnswers, TheListAfterAFailureGoesToTheDelegateOfThatMoment) {
    // Records the failure like the plain recorder and then passes the listener on from inside the
    // callback. The new delegate has to be set before the answer arrives.
    class HandingOver : public RecordingDelegate {
    public:
        void serverListenerResponseFaliure(int kind) override {
            RecordingDelegate::serverListenerResponseFaliure(kind);
            // Runs while the listener is still handling the refusal, so the listener must look up
            // its delegate again before it makes the next call.
            ServerListener::getInstance()->setServerDelegate(next);
        }
        ServerDelegate* next = nullptr;
    };
    HandingOver leaving;
    RecordingDelegate taking;
    leaving.next = &taking;
    listener()->setServerDelegate(&leaving);
    server_.script(online::requestPath(8), Answer{200, R"({"status":0,"msg":"none"})"});
    send(8);
    settle();
    EXPECT_EQ(leaving.calls, (Calls{"failure 8"}));
    EXPECT_EQ(taking.calls, (Calls{"people 0 []"}));
    // Both delegates above are local to this test and the listener keeps a plain pointer. Putting
    // the fixture's delegate back stops it from pointing at an object that has gone.
    listener()->setServerDelegate(&delegate_);
}

// Separates a member that is present but not an array from one that is absent. A null counts as
// present, so it completes as an empty list, while an absent member produces no callback.
TEST_F(PeopleAnswers, AListOfAnotherTypeIsAnEmptyListButAMissingOneEndsSilently) {
    struct Case {
        int kind;
        const char* body;
        Calls calls;
    };
    const Case cases[] = {
        {15, R"({"status":1,"friends":{"id":"fb1"}})", {"complete 15"}},
        {15, R"({"status":1,"friends":null})", {"complete 15"}},
        {15, R"({"status":1})", {}},
        {26, R"({"status":1,"searches":"dan"})", {"people 2 []"}},
        {26, R"({"status":1})", {}},
        {20, R"({"status":1,"leaderboard":{},"myranks":[{"myrank":"4"}]})", {"complete 20"}},
        {21, R"({"status":1,"leaderboard":7})", {"complete 21"}},
        {21, R"({"status":1,"myranks":[{"myrank":"4"}]})", {}},
    };
    for (const Case& c : cases) {
        // Puts one blank entry in each list beforehand. Without it an empty list after the answer
        // would prove nothing, as it could have been empty from the start.
        listener()->friendsList.push_back(
            engine::RefPtr<CMFacebookFriendsData>::adopt(new CMFacebookFriendsData()));
        listener()->recentSearches.push_back(
            engine::RefPtr<CMFacebookFriendsData>::adopt(new CMFacebookFriendsData()));
        listener()->leaderBoardList.push_back(engine::RefPtr<CMLeaderBoard>::adopt(new CMLeaderBoard()));
        const std::string what = std::to_string(c.kind) + " " + c.body;
        EXPECT_EQ(exchange(c.kind, c.body), c.calls) << what;
        EXPECT_EQ(lastResponse()["tail"].asString(), c.calls.empty() ? "silent" : "success") << what;
        // Either way the answer emptied its own list first.
        const std::size_t ownList = c.kind == 15   ? listener()->friendsList.size()
                                    : c.kind == 26 ? listener()->recentSearches.size()
                                                   : listener()->leaderBoardList.size();
        EXPECT_EQ(ownList, 0u) << what;
        // The ranks are read once the leaderboard member is found, even if that is not an array,
        // so the kind 20 row yields one rank. In the last row the leaderboard is missing and its
        // rank is ignored.
        EXPECT_EQ(listener()->rankList.size(), c.kind == 20 ? 1u : 0u) << what;
        // The lists of the other kinds may still hold their blank entries, and a rank may have
        // been added. Clearing them gives the next row the same start.
        listener()->friendsList.clear();
        listener()->recentSearches.clear();
        listener()->leaderBoardList.clear();
        listener()->rankList.clear();
    }
}

// Follows both lists through a filled answer and then one without the list, which must leave
// nothing of the earlier content behind.
TEST_F(PeopleAnswers, FacebookFriendsAndRecentSearches) {
    EXPECT_EQ(exchange(15, R"({"status":1,"friends":[{"id":"fb1","name":"Cy"}]})"), (Calls{"complete 15"}));
    ASSERT_EQ(listener()->friendsList.size(), 1u);
    // The friend's "id" is stored as the profile id, not as the entry's own id.
    EXPECT_EQ(listener()->friendsList[0]->profileID, "fb1");
    EXPECT_EQ(exchange(15, R"({"status":1})"), Calls{});
    EXPECT_TRUE(listener()->friendsList.empty());
    EXPECT_EQ(exchange(15, R"({"status":0,"msg":"token"})"), (Calls{"failure 15"}));

    EXPECT_EQ(exchange(26, R"({"status":1,"searches":[{"searchTerm":"dan"},{"searchTerm":"eve"}]})"),
              (Calls{"people 2 [dan,eve]"}));
    ASSERT_EQ(listener()->recentSearches.size(), 2u);
    // A recent search is stored in the same type as a friend but brings just a term, which becomes
    // the name. The id is then "0" and the profile id empty.
    EXPECT_EQ(listener()->recentSearches[0]->id, "0");
    EXPECT_EQ(listener()->recentSearches[0]->profileID, "");
    EXPECT_EQ(exchange(26, R"({"status":1})"), Calls{});
    EXPECT_TRUE(listener()->recentSearches.empty());
}

// Both leaderboard kinds share one body format. They take a status of 1 as success and report 2 as
// a failure, unlike the guest list, which accepts 3 and passes it on.
TEST_F(BoardAnswers, RowsRanksAndTheStrictStatus) {
    const char* board = R"({"status":1,
        "leaderboard":[{"name":"Al","ballUsed":"4","userId":"3","score":"900","facebookId":"fb3","countryCode":"DE","rank":"1"},
                       {"name":"Bo","ballUsed":"2","userId":"8","score":"700","facebookId":"","countryCode":"FR","rank":"2"}],
        "myranks":[{"ballUsed":"5","myrank":"17","score":"300","name":"Me","userId":"5","facebookId":"fbMe","countryCode":"IT"}]})";
    // The second kind runs without clearing the lists in between. Still finding two rows and one
    // rank shows that an answer replaces the board and does not add to it.
    for (int kind : {20, 21}) {
        EXPECT_EQ(exchange(kind, board), (Calls{"complete " + std::to_string(kind)}));
        ASSERT_EQ(listener()->leaderBoardList.size(), 2u) << kind;
        const CMLeaderBoard& row = *listener()->leaderBoardList[0];
        EXPECT_EQ(row.getUserID(), "3");
        EXPECT_EQ(row.getuserName(), "Al");
        EXPECT_EQ(row.getuserScore(), "900");
        EXPECT_EQ(row.getfaceBookID(), "fb3");
        EXPECT_EQ(row.getUserRank(), "1");
        EXPECT_EQ(row.getBallType(), "4");
        // The rows carry no race type, so that field stays empty.
        EXPECT_EQ(row.getRaceType(), "");
        EXPECT_EQ(row.getCountryCode(), "DE");
        ASSERT_EQ(listener()->rankList.size(), 1u) << kind;
        const CMRank& mine = *listener()->rankList[0];
        // The user's own position comes from "myrank", while the board rows use "rank".
        EXPECT_EQ(mine.getUserRank(), "17");
        EXPECT_EQ(mine.getBallType(), "5");
        EXPECT_EQ(mine.getuserID(), "5");
        EXPECT_EQ(mine.getCountryCode(), "IT");
    }
    EXPECT_EQ(exchange(20, R"({"status":2,"msg":"not now"})"), (Calls{"failure 20"}));
    EXPECT_EQ(listener()->leaderBoardList.size(), 2u);  // a refusal keeps the last board
    // The ranks array is present here but the leaderboard is not. The answer ends without a
    // callback, yet both lists have been emptied by then.
    EXPECT_EQ(exchange(21, R"({"status":1,"myranks":[]})"), Calls{});
    EXPECT_TRUE(listener()->leaderBoardList.empty());
    EXPECT_TRUE(listener()->rankList.empty());
}

// Unlike the boards, profile answers add to their list, and the entries stay until the screen
// takes one.
TEST_F(BoardAnswers, ProfilesAccumulateUntilConsumed) {
    const char* first = R"({"status":1,"userId":5,"totalGames":12,"gameWon":7,"name":"Me","facebookId":"fbMe",
        "countryCode":"IT","maxScore":"812","totalUsers":"1000","userRank":"17"})";
    EXPECT_EQ(exchange(25, first), (Calls{"complete 25"}));
    // This profile leaves out most members, and the request completes all the same.
    EXPECT_EQ(exchange(25, R"({"status":1,"userId":8,"name":"Bo"})"), (Calls{"complete 25"}));
    ASSERT_EQ(listener()->profileList.size(), 2u);
    // Hands over the oldest profile and empties the whole list. The one for user 8, received
    // second, is discarded and not kept for a later call.
    engine::RefPtr<CMProfileData> shown = listener()->takeFirstProfile();
    EXPECT_TRUE(listener()->profileList.empty());
    ASSERT_NE(shown.get(), nullptr);
    EXPECT_EQ(shown->getuserID(), 5);
    EXPECT_EQ(shown->gettotalGames(), 12);
    EXPECT_EQ(shown->getgameWon(), 7);
    EXPECT_EQ(shown->getUserName(), "Me");
    EXPECT_EQ(shown->getUserFacebookId(), "fbMe");
    EXPECT_EQ(shown->getcountryCode(), "IT");
    // The best score is sent as text and stored as a number, "812" becoming 812. The user total
    // and rank are sent as text too but stay text.
    EXPECT_EQ(shown->getmaxScore(), 812);
    EXPECT_EQ(shown->gettotalUsers(), "1000");
    EXPECT_EQ(shown->getuserRank(), "17");
    EXPECT_EQ(exchange(25, R"({"status":0,"msg":"who?"})"), (Calls{"failure 25"}));
    EXPECT_TRUE(listener()->profileList.empty());
}

}  // namespace
}  // namespace online_test
