// Every request kind, sent by the game's own client to the reference server: one case where the
// server agrees and one where it refuses, each checked by the callbacks the screen would get, the
// server's message it would show, and what the answer stored on the device.

#include <cstdlib>
#include <functional>
#include <optional>

#include "reference_fixture.hpp"

namespace online_e2e {
namespace {

// Runs a table of request/answer exchanges through one parameterized test, each against a server
// and database of its own. The fixture first plays a fixed history of logins, scores and races,
// and the numbers it leaves behind are what the table's checks expect. A table entry then prepares
// the device and supplies the arguments, the test sends the request and compares callbacks and
// message, and the entry's check looks at the stored state, often by asking the server again. All
// of this shares one logged-in user and one current game, so the order of logins and requests
// matters. A last test goes over the table itself and fails when a request kind lacks a case.
class RequestKinds;

/// One exchange: who sends what, the callbacks the delegate gets, and for a refusal the server's
/// message (shown through hasServerMessage); no message means no server text reaches the screen.
struct KindCase {
    // Becomes part of the generated test name, so it may hold only letters, digits and
    // underscores, and must be unique within its kind.
    const char* name;
    int kind;
    /// Sets the stage (logs another player in when needed) and returns a1..a9.
    std::function<online::RequestArguments(RequestKinds&)> prepare;
    // Compared whole and in order. An empty list means the delegate must hear nothing at all, and
    // a refusal can bring more than one call, as the guest list for an unknown player does with
    // "failure 8" followed by "people 0 []".
    Calls expected;
    // Without a value the test also demands that the server's message flag was down, so leaving it
    // out of a refusal is a claim of its own and not a gap.
    std::optional<std::string> message;
    /// What the answer must have left on the device (or on the server, asked again).
    std::function<void(RequestKinds&)> check;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of KindCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << "kind " << c.kind << " " << c.name;
}

// An id no player holds: each test starts with an empty database and registers only a handful of
// players. Sending it as a1 makes the server refuse while Ann stays logged in on the device.
constexpr const char* kNobody = "999999";

/// Four players and three races between Ann and Bea: one finished (Bea won), one open with Bea to
/// race, one Ann created and has not raced yet. Ann is logged in at the start of each case.
class RequestKinds : public ReferenceServerTest, public ::testing::WithParamInterface<KindCase> {
public:
    using ReferenceServerTest::become;
    using ReferenceServerTest::call;
    using ReferenceServerTest::listener;
    using ReferenceServerTest::prefs_;
    using ReferenceServerTest::reference;

    // Builds the history that the table's numbers come from. Changing a score, a time or the order
    // of logins here changes what many cases must expect.
    void SetUp() override {
        ReferenceServerTest::SetUp();
        // Bea's 300 comes back as the opponent's best score in CreateWithGuestById, as her own in
        // GetBadge, and puts her second on the leaderboard.
        become(bea);
        ASSERT_EQ(call(kRequestStoreGameScore, {bea.idText(), "", "", "", "300", "", "", "", "1"}),
                  Calls{"complete 22"});
        // Dot and Cid only need to exist. They are each other's Facebook friends in the friend
        // cases and must stay without a score, since the overall leaderboard is expected to hold
        // two rows and the friends' one none.
        become(dot);
        become(cid);
        // Ann registers last and is the user on the device from here on. The Facebook login case
        // relies on this order when it expects a new player's id to be greater than hers.
        become(ann);
        // 480 beats Bea's 300, which gives Ann rank "1" in the leaderboard and profile cases.
        ASSERT_EQ(call(kRequestStoreGameScore, {ann.idText(), "", "", "", "480", "", "", "", "2"}),
                  Calls{"complete 22"});
        ASSERT_EQ(call(kRequestUnlockBall, {ann.idText(), "", "", "", "", "", "", "", "4"}),
                  Calls{"complete 12"});

        // Ann's 40 seconds lose to the 35 Bea sends below. Ann created the race, so Bea is player
        // 2 and her win is read back as getplayer2Wins() == 1.
        finished = challengeBea(40);
        // Accepting and answering are Bea's moves, so she has to be the device's user for them;
        // Ann logs in again before the next two races are created.
        become(bea);
        ASSERT_EQ(call(kRequestAcceptChallenge, {bea.idText(), "", "", "", "", "", "", text(finished)}),
                  Calls{"complete 6"});
        ASSERT_EQ(
            call(kRequestSendChallenge, {bea.idText(), "", "", "", "35", "35", "11", text(finished), "1"}),
            Calls{"complete 5"});
        become(ann);
        open = challengeBea(50);
        // Created last, so its id is the highest of the three. Cases that create a race compare
        // against it to prove that they got a new one.
        unsent = challengeBea(-1);
    }

    static std::string text(int n) { return std::to_string(n); }

    /// Ann creates a race against Bea (by her id) and sends her time unless it is negative.
    int challengeBea(int seconds) {
        // EXPECT is used because the ASSERT macros return without a value and so can't be used in
        // a function that returns int.
        EXPECT_EQ(call(kRequestCreateGameWithGuest, {ann.idText(), bea.idText(), "Bea", "2"}),
                  Calls{"complete 3"});
        // The answer to the create request puts the new id into the shared current game, where the
        // next create replaces it. It is therefore read at once and kept by the caller.
        const int game = CMCurrentGameData::shared()->getcurrentGameId();
        // Zero would still be sent as a time; only a negative number leaves the race without one,
        // as challengeBea(-1) does for `unsent`.
        if (seconds >= 0) {
            EXPECT_EQ(call(kRequestSendChallenge,
                           {ann.idText(), "", "", "", text(seconds), text(seconds), "11", text(game), "2"}),
                      Calls{"complete 5"});
        }
        return game;
    }

    // Name and key are fixed here, while the id stays 0 until become() has logged the player in.
    // The third value, where given, makes the login a Facebook one.
    Player ann{"Ann", "device-ann"};
    Player bea{"Bea", "device-bea"};
    Player cid{"Cid Dev", "fb-cid", true};
    Player dot{"Dot Dev", "fb-dot", true};
    // Ids of the three races, valid only after SetUp. The table therefore refers to them through
    // member pointers or inside lambdas, never by value.
    int finished = 0, open = 0, unsent = 0;
};

using Args = online::RequestArguments;

/// a1 alone: most kinds only send the player's id.
std::function<Args(RequestKinds&)> idOf(Player RequestKinds::*who) {
    // The table is built before any fixture exists, so it can only name the member; the player and
    // the id are looked up when the test runs.
    return [who](RequestKinds& t) {
        Player& p = t.*who;
        // Ann is already the device's user, so only the others need a login. Its callbacks don't
        // disturb the expected list, because call() clears the delegate before it sends the
        // request under test.
        if (p.id != t.ann.id) t.become(p);
        return Args{p.idText()};
    };
}
std::function<Args(RequestKinds&)> nobody() {
    return [](RequestKinds&) { return Args{kNobody}; };
}
/// a1 the player, a8 a game.
std::function<Args(RequestKinds&)> inGame(Player RequestKinds::*who, int RequestKinds::*game) {
    // The game id goes into the eighth place, so the six empty strings between a1 and a8 must
    // stay. Both the player and the race are resolved at run time, after SetUp has filled them in.
    return [who, game](RequestKinds& t) {
        Player& p = t.*who;
        if (p.id != t.ann.id) t.become(p);
        return Args{p.idText(), "", "", "", "", "", "", RequestKinds::text(t.*game)};
    };
}

// The table below copies these strings during static initialization, which runs in order of
// definition within a source file. They must stay above it.
const std::string kUnknown = "Unknown player, please log in again";
const std::string kOtherPlayers = "This race belongs to other players";

CMCurrentGameData* current() {
    return CMCurrentGameData::shared();
}

// Every entry runs on a fresh fixture, so a case may delete races or change users without touching
// the others, and the order of entries has no effect on results. A null check means that callbacks
// and message are all there is to verify.
const KindCase kCases[] = {
    {"FacebookLogin", kRequestLogin,
     [](RequestKinds&) { return Args{"Eve Dev", "", "", "fb-eve", "dev-token", "1", "push-eve", "FR"}; },
     Calls{"complete 0"}, std::nullopt,
     [](RequestKinds& t) {
         User* u = User::shared();
         EXPECT_TRUE(u->getUserLoginStatus());
         EXPECT_EQ(u->getuserLoginType(), 0);
         EXPECT_EQ(u->getUserName(), "Eve Dev");
         EXPECT_EQ(u->getUserFacebookId(), "fb-eve");
         // Ids grow with each registration and Ann was the last to register, so a greater id shows
         // that the login made a new record instead of finding an old one.
         EXPECT_GT(u->getUserID(), t.ann.id) << "a new player";
         EXPECT_EQ(t.prefs_->getInt("UserID", 0), u->getUserID());
         EXPECT_TRUE(CMUtility::isDeviceTokenRegistered(u->getUserID()));
         EXPECT_TRUE(CMUtility::isCountryFlagRegistered(u->getUserID()));
     }},
    {"FacebookLoginWithABadId", kRequestLogin,
     [](RequestKinds&) { return Args{"Eve", "", "", "fb eve/..", "dev-token", "1", "", ""}; },
     Calls{"failure 0"}, "Facebook login failed: the Facebook id is not valid",
     [](RequestKinds& t) { EXPECT_EQ(User::shared()->getUserID(), t.ann.id) << "Ann stays logged in"; }},
    {"GuestLogin", kRequestGuestLogin,
     [](RequestKinds&) { return Args{"Eve", "device-eve", "", "", "", "1", "push-eve", "FR"}; },
     Calls{"complete 1"}, std::nullopt,
     [](RequestKinds&) {
         EXPECT_EQ(User::shared()->getuserLoginType(), 1);
         EXPECT_EQ(User::shared()->getUserName(), "Eve");
         EXPECT_EQ(User::shared()->getUserFacebookId(), "");
     }},
    {"GuestLoginWithANameHeldElsewhere", kRequestGuestLogin,
     [](RequestKinds&) { return Args{"ANN", "device-eve", "", "", "", "1", "", ""}; }, Calls{"failure 1"},
     "The user name \"ANN\" is already taken, please choose another one", nullptr},
    {"CreateWithFacebookFriend", kRequestCreateGameWithFriend,
     [](RequestKinds& t) {
         // Cid is the challenger so that both sides are Facebook players. The opponent is named by
         // Facebook id, and the answer must supply the player id that belongs to it.
         t.become(t.cid);
         return Args{t.cid.idText(), "fb-dot", "Dot Dev", "1"};
     },
     Calls{"complete 2"}, std::nullopt,
     [](RequestKinds& t) {
         EXPECT_EQ(static_cast<int>(current()->getopponentLoginType()), 0);
         EXPECT_EQ(current()->getopponentFacebookId(), "fb-dot");
         EXPECT_EQ(current()->getopponentId(), t.dot.idText());
         EXPECT_EQ(current()->getchallengeAcceptanceStatus(), 2);
     }},
    {"CreateWithAStranger", kRequestCreateGameWithFriend,
     [](RequestKinds& t) {
         return Args{t.ann.idText(), "fb-nobody", "Nobody", "1"};
     },
     Calls{"failure 2"}, "This friend does not play Tumblix yet", nullptr},
    {"CreateWithGuestById", kRequestCreateGameWithGuest,
     [](RequestKinds& t) {
         // The name is left empty on purpose: the id alone must find Bea, and the name checked
         // below can then only come from the answer.
         return Args{t.ann.idText(), t.bea.idText(), "", "2"};
     },
     Calls{"complete 3"}, std::nullopt,
     [](RequestKinds& t) {
         EXPECT_EQ(current()->getopponentUserName(), "Bea");
         EXPECT_GT(current()->getcurrentGameId(), t.unsent);
         EXPECT_EQ(CMUtility::getOpponentMaxScore(t.bea.id), 300);
     }},
    {"CreateWithAnUnknownGuestName", kRequestCreateGameWithGuest,
     [](RequestKinds& t) {
         // With "0" in place of an id the opponent is looked up by name, which is why the refusal
         // quotes "Nobody".
         return Args{t.ann.idText(), "0", "Nobody", "2"};
     },
     Calls{"failure 3"}, "No guest player is called \"Nobody\"", nullptr},
    {"CreateWithRandomOpponent", kRequestCreateGameWithRandom,
     [](RequestKinds& t) { return Args{t.ann.idText(), "", "", "0", "", "", "11"}; }, Calls{"complete 4"},
     std::nullopt,
     [](RequestKinds& t) {
         // The opponent's id is kept as text. atoi gives 0 for text that isn't a number, so the
         // next check also catches an id that was left empty.
         const int opponent = std::atoi(current()->getopponentId().c_str());
         EXPECT_GT(opponent, 0);
         EXPECT_NE(opponent, t.ann.id);
         EXPECT_FALSE(current()->getopponentUserName().empty());
         EXPECT_EQ(current()->getchallengeAcceptanceStatus(), 2);
     }},
    {"CreateWithRandomOpponentForNobody", kRequestCreateGameWithRandom,
     [](RequestKinds&) {
         return Args{kNobody, "", "", "0"};
     },
     Calls{"failure 4"}, kUnknown, nullptr},
    {"SendChallenge", kRequestSendChallenge,
     [](RequestKinds& t) {
         // Ann has sent no time for this race, so it is still her turn. The next case uses the
         // race she has already sent 50 seconds for and is refused.
         return Args{t.ann.idText(), "", "", "", "61", "61", "13", RequestKinds::text(t.unsent), "0"};
     },
     Calls{"complete 5"}, std::nullopt, [](RequestKinds&) { EXPECT_EQ(CMUtility::getUserScore(), 61); }},
    {"SendChallengeOutOfTurn", kRequestSendChallenge,
     [](RequestKinds& t) {
         return Args{t.ann.idText(), "", "", "", "61", "61", "13", RequestKinds::text(t.open), "0"};
     },
     Calls{"failure 5"}, "It is not your turn in this race", nullptr},
    {"AcceptChallenge", kRequestAcceptChallenge, inGame(&RequestKinds::bea, &RequestKinds::open),
     Calls{"complete 6"}, std::nullopt,
     [](RequestKinds& t) { EXPECT_EQ(CMUtility::getOpponentMaxScore(t.ann.id), 480); }},
    {"AcceptOwnChallenge", kRequestAcceptChallenge, inGame(&RequestKinds::ann, &RequestKinds::open),
     Calls{"failure 6"}, "This challenge is not yours to accept", nullptr},
    {"DeclineChallenge", kRequestDeclineChallenge, inGame(&RequestKinds::bea, &RequestKinds::open),
     Calls{"complete 7"}, std::nullopt, nullptr},
    {"DeclineAFinishedRace", kRequestDeclineChallenge, inGame(&RequestKinds::bea, &RequestKinds::finished),
     Calls{"failure 7"}, "This challenge can no longer be declined", nullptr},
    {"GuestUsers", kRequestGetAllGuestUsers, idOf(&RequestKinds::ann), Calls{"people 1 [Bea]"}, std::nullopt,
     [](RequestKinds& t) {
         // Only one of the four players is left: Ann herself is not listed, and Cid and Dot are
         // Facebook players.
         ASSERT_EQ(t.listener()->friendsList.size(), 1u);
         EXPECT_EQ(t.listener()->friendsList[0]->id, t.bea.idText());
     }},
    {"GuestUsersForNobody", kRequestGetAllGuestUsers, nobody(), (Calls{"failure 8", "people 0 []"}), kUnknown,
     nullptr},
    {"AllGames", kRequestGetAllGames, idOf(&RequestKinds::bea), Calls{"complete 9"}, std::nullopt,
     [](RequestKinds& t) {
         // Bea has three races with Ann but sees two. The one Ann has not raced yet appears in
         // none of the lists checked here.
         ASSERT_EQ(t.listener()->notifiedGames.size(), 1u) << "the open challenge waits for Bea";
         EXPECT_EQ(t.listener()->notifiedGames[0]->getidNo(), t.open);
         ASSERT_EQ(t.listener()->openGames.size(), 1u) << "the race Bea won";
         EXPECT_EQ(t.listener()->openGames[0]->getidNo(), t.finished);
         EXPECT_EQ(t.listener()->openGames[0]->getplayer2Wins(), 1);
         EXPECT_TRUE(t.listener()->waitingGames.empty());
     }},
    {"AllGamesForNobody", kRequestGetAllGames, nobody(), Calls{"failure 9"}, kUnknown, nullptr},
    {"DeleteGame", kRequestDeleteGame, inGame(&RequestKinds::ann, &RequestKinds::finished),
     Calls{"complete 10"}, std::nullopt,
     [](RequestKinds& t) {
         // Emptied before asking again, as every sender of this request does, so that the counts
         // below describe this answer alone.
         t.listener()->removeAllGames();
         ASSERT_EQ(t.call(kRequestGetAllGames, {t.ann.idText()}), Calls{"complete 9"});
         EXPECT_EQ(t.listener()->openGames.size() + t.listener()->notifiedGames.size(), 0u);
         EXPECT_EQ(t.listener()->waitingGames.size(), 1u) << "only the open race is left";
     }},
    {"DeleteSomeoneElsesGame", kRequestDeleteGame, inGame(&RequestKinds::cid, &RequestKinds::finished),
     Calls{"failure 10"}, kOtherPlayers, nullptr},
    {"CheckUnlockedBalls", kRequestCheckUnlockedBalls, idOf(&RequestKinds::ann), Calls{"complete 11"},
     std::nullopt,
     [](RequestKinds&) {
         EXPECT_EQ(CMUtility::ballsCountUnlockedByUser, 4);
         EXPECT_TRUE(CMUtility::getBallUnlocked(4));
     }},
    {"CheckUnlockedBallsForNobody", kRequestCheckUnlockedBalls, nobody(), Calls{"failure 11"}, kUnknown,
     nullptr},
    {"UnlockBall", kRequestUnlockBall,
     [](RequestKinds& t) { return Args{t.ann.idText(), "", "", "", "", "", "", "", "6"}; },
     Calls{"complete 12"}, std::nullopt,
     [](RequestKinds& t) {
         // A lower ball sent later never takes the unlock back.
         ASSERT_EQ(t.call(kRequestUnlockBall, {t.ann.idText(), "", "", "", "", "", "", "", "2"}),
                   Calls{"complete 12"});
         // Reads the value back from the server. After 6 and then 2 it must still report 6, so the
         // highest ball wins and not the latest.
         ASSERT_EQ(t.call(kRequestCheckUnlockedBalls, {t.ann.idText()}), Calls{"complete 11"});
         EXPECT_EQ(CMUtility::ballsCountUnlockedByUser, 6);
     }},
    {"UnlockBallForNobody", kRequestUnlockBall,
     [](RequestKinds&) { return Args{kNobody, "", "", "", "", "", "", "", "6"}; }, Calls{"failure 12"},
     kUnknown, nullptr},
    {"ResetNotificationCount", kRequestResetNotificationCount, idOf(&RequestKinds::bea), Calls{},
     std::nullopt,
     [](RequestKinds& t) {
         // Resetting brings no callback, so its effect is only visible by asking for the badge.
         // Bea would otherwise have 2, as the GetBadge case shows.
         ASSERT_EQ(t.call(kRequestGetBadge, {t.bea.idText()}), Calls{"complete 17"});
         EXPECT_EQ(CMUtility::getBatchCount(), 0);
     }},
    {"ResetNotificationCountForNobody", kRequestResetNotificationCount, nobody(), Calls{}, std::nullopt,
     nullptr},
    {"Rematch", kRequestRematch, inGame(&RequestKinds::ann, &RequestKinds::finished), Calls{"complete 14"},
     std::nullopt,
     [](RequestKinds& t) {
         EXPECT_GT(current()->getcurrentGameId(), t.unsent);
         EXPECT_EQ(current()->getopponentUserName(), "Bea");
         EXPECT_EQ(static_cast<int>(current()->getopponentLoginType()), 1);
     }},
    {"RematchARunningRace", kRequestRematch, inGame(&RequestKinds::ann, &RequestKinds::open),
     Calls{"failure 14"}, "This race is not over yet", nullptr},
    {"FacebookFriends", kRequestGetFbFriends,
     [](RequestKinds& t) {
         // Cid must log in before the arguments are built, because the login is what sets the
         // Facebook token read in the next line. This request identifies the player by Facebook id
         // in a4, so a1 stays empty.
         t.become(t.cid);
         return Args{"", "", "", "fb-cid", CMUtility::getFacebookToken()};
     },
     Calls{"complete 15"}, std::nullopt,
     [](RequestKinds& t) {
         ASSERT_EQ(t.listener()->friendsList.size(), 1u);
         EXPECT_EQ(t.listener()->friendsList[0]->name, "Dot Dev");
     }},
    {"FacebookFriendsOfAStranger", kRequestGetFbFriends,
     [](RequestKinds&) {
         return Args{"", "", "", "fb-nobody", "dev-token"};
     },
     Calls{"failure 15"}, "Unknown Facebook player, please log in again", nullptr},
    {"SetBadge", kRequestSetBadge,
     [](RequestKinds& t) {
         t.become(t.bea);
         return Args{t.bea.idText(), "1"};
     },
     Calls{}, std::nullopt,
     [](RequestKinds& t) {
         ASSERT_EQ(t.call(kRequestGetBadge, {t.bea.idText()}), Calls{"complete 17"});
         EXPECT_EQ(CMUtility::getBatchCount(), 0) << "the badge is always set to 0";
     }},
    {"SetBadgeForNobody", kRequestSetBadge,
     [](RequestKinds&) {
         return Args{kNobody, "1"};
     },
     Calls{}, std::nullopt, nullptr},
    {"GetBadge", kRequestGetBadge, idOf(&RequestKinds::bea), Calls{"complete 17"}, std::nullopt,
     [](RequestKinds& t) {
         // The finished and the open race each brought Bea a time from Ann; the unsent one does
         // not count. Accepting the first race did not lower the number.
         EXPECT_EQ(CMUtility::getBatchCount(), 2) << "two challenges reached Bea";
         EXPECT_EQ(CMUtility::getHighScoreScore(t.bea.id), 300);
     }},
    {"GetBadgeForNobody", kRequestGetBadge, nobody(), Calls{"failure 17"}, kUnknown, nullptr},
    {"Notifications", kRequestGetNotifications,
     [](RequestKinds& t) {
         return Args{t.ann.idText(), "0"};
     },
     Calls{"complete 18"}, std::nullopt,
     [](RequestKinds&) { EXPECT_EQ(CMUtility::getNotificationValue(), 0.0f); }},
    {"NotificationsForNobody", kRequestGetNotifications,
     [](RequestKinds&) {
         return Args{kNobody, "1"};
     },
     Calls{"failure 18"}, kUnknown, nullptr},
    {"LifeUpdates", kRequestGetLifeUpdates,
     [](RequestKinds& t) {
         // The grant has to be on the server before the request goes out. The device starts from 4
         // lives, so the answer must bring it to 4 + 3 = 7.
         EXPECT_TRUE(t.reference().grantLives(t.ann.id, 3));
         CMUtility::setNumberOflives(4);
         return Args{t.ann.idText(), "4"};
     },
     Calls{"complete 19"}, std::nullopt,
     [](RequestKinds& t) {
         EXPECT_EQ(CMUtility::getNumberOfLives(), 7);
         // A grant is handed over once.
         ASSERT_EQ(t.call(kRequestGetLifeUpdates, {t.ann.idText(), "7"}), Calls{"complete 19"});
         EXPECT_EQ(CMUtility::getNumberOfLives(), 7);
     }},
    {"LifeUpdatesForNobody", kRequestGetLifeUpdates,
     [](RequestKinds&) {
         return Args{kNobody, "4"};
     },
     Calls{"failure 19"}, kUnknown, nullptr},
    {"OverallLeaderboard", kRequestGetOverallLeaderboard, idOf(&RequestKinds::ann), Calls{"complete 20"},
     std::nullopt,
     [](RequestKinds& t) {
         // Ann with 480 and Bea with 300 are the only players with a score. The rank list is
         // separate and holds just the asking player's own place.
         ASSERT_EQ(t.listener()->leaderBoardList.size(), 2u);
         EXPECT_EQ(t.listener()->leaderBoardList[0]->getuserName(), "Ann");
         ASSERT_EQ(t.listener()->rankList.size(), 1u);
         EXPECT_EQ(t.listener()->rankList[0]->getUserRank(), "1");
     }},
    {"OverallLeaderboardForNobody", kRequestGetOverallLeaderboard, nobody(), Calls{"failure 20"}, kUnknown,
     nullptr},
    {"FriendsLeaderboard", kRequestGetFriendsLeaderboard, idOf(&RequestKinds::cid), Calls{"complete 21"},
     std::nullopt,
     [](RequestKinds& t) {
         EXPECT_TRUE(t.listener()->leaderBoardList.empty()) << "no Facebook player has a score yet";
         EXPECT_TRUE(t.listener()->rankList.empty());
     }},
    {"FriendsLeaderboardForAGuest", kRequestGetFriendsLeaderboard, idOf(&RequestKinds::ann),
     Calls{"failure 21"}, "Kindly login with Facebook to see your friends' scores", nullptr},
    {"StoreGameScore", kRequestStoreGameScore,
     [](RequestKinds& t) { return Args{t.ann.idText(), "", "", "", "900", "", "", "", "5"}; },
     Calls{"complete 22"}, std::nullopt,
     [](RequestKinds& t) {
         // The best score is read back through the badge request, whose answer also carries it.
         // 900 must have replaced the 480 from SetUp.
         ASSERT_EQ(t.call(kRequestGetBadge, {t.ann.idText()}), Calls{"complete 17"});
         EXPECT_EQ(CMUtility::getHighScoreScore(t.ann.id), 900);
     }},
    {"StoreGameScoreForNobody", kRequestStoreGameScore,
     [](RequestKinds&) { return Args{kNobody, "", "", "", "900", "", "", "", "5"}; }, Calls{"failure 22"},
     kUnknown, nullptr},
    {"CancelGame", kRequestCancelGame,
     [](RequestKinds& t) {
         return Args{t.ann.idText(), "", "", "", "", "", "11", RequestKinds::text(t.open), "2"};
     },
     Calls{"complete 23"}, std::nullopt, nullptr},
    {"CancelAFinishedRace", kRequestCancelGame,
     [](RequestKinds& t) {
         return Args{t.ann.idText(), "", "", "", "", "", "11", RequestKinds::text(t.finished), "2"};
     },
     Calls{"failure 23"}, "This race is already over", nullptr},
    {"SetLife", kRequestSetLife,
     [](RequestKinds& t) {
         return Args{t.ann.idText(), "6"};
     },
     Calls{"complete 24"}, std::nullopt,
     [](RequestKinds& t) {
         // The lives kept at logout come back with the next login.
         CMUtility::setNumberOflives(1);
         // The device's count was just set to 1, so finding 6 afterwards proves that the login
         // answer restored the number kept on the server.
         t.become(t.ann);
         EXPECT_EQ(CMUtility::getNumberOfLives(), 6);
     }},
    {"SetLifeForNobody", kRequestSetLife,
     [](RequestKinds&) {
         return Args{kNobody, "6"};
     },
     Calls{"failure 24"}, kUnknown, nullptr},
    {"Profile", kRequestGetUserGameStatus, idOf(&RequestKinds::ann), Calls{"complete 25"}, std::nullopt,
     [](RequestKinds& t) {
         ASSERT_EQ(t.listener()->profileList.size(), 1u);
         const auto& p = t.listener()->profileList[0];
         EXPECT_EQ(p->getuserID(), t.ann.id);
         EXPECT_EQ(p->getUserName(), "Ann");
         EXPECT_EQ(p->getmaxScore(), 480);
         // Only the finished race counts, not the open or the unsent one. Bea won it, hence no win
         // for Ann below.
         EXPECT_EQ(p->gettotalGames(), 1);
         EXPECT_EQ(p->getgameWon(), 0);
         EXPECT_EQ(p->getuserRank(), "1");
         EXPECT_EQ(p->gettotalUsers(), "4");
         // The country that guestLogin() sends with every guest login.
         EXPECT_EQ(p->getcountryCode(), "DE");
     }},
    {"ProfileOfNobody", kRequestGetUserGameStatus, nobody(), Calls{"failure 25"}, kUnknown, nullptr},
    {"RecentSearches", kRequestGetRecentSearches, idOf(&RequestKinds::ann), Calls{"people 2 [Bea]"},
     std::nullopt,
     [](RequestKinds& t) {
         // Ann named Bea in all three races she created, yet a single entry is expected: repeated
         // names are listed once.
         ASSERT_EQ(t.listener()->recentSearches.size(), 1u);
         EXPECT_EQ(t.listener()->recentSearches[0]->id, "0");
     }},
    {"RecentSearchesOfNobody", kRequestGetRecentSearches, nobody(), Calls{"failure 26"}, kUnknown, nullptr},
    {"Logout", kRequestLogout,
     [](RequestKinds& t) {
         // Matches the push token guestLogin() registered for Ann, "push-" followed by her device
         // id.
         return Args{t.ann.idText(), "push-device-ann"};
     },
     Calls{"complete 27"}, std::nullopt, nullptr},
    {"LogoutOfNobody", kRequestLogout,
     [](RequestKinds&) {
         return Args{kNobody, ""};
     },
     Calls{"failure 27"}, kUnknown, nullptr},
    {"SetBit", kRequestSetBit,
     [](RequestKinds& t) {
         return Args{t.ann.idText(), "1", "", "", "", "", "", RequestKinds::text(t.finished)};
     },
     Calls{"complete 28"}, std::nullopt,
     [](RequestKinds& t) {
         t.listener()->removeAllGames();
         ASSERT_EQ(t.call(kRequestGetAllGames, {t.ann.idText()}), Calls{"complete 9"});
         ASSERT_EQ(t.listener()->openGames.size(), 1u);
         EXPECT_EQ(t.listener()->openGames[0]->getgameShowBit(), 1);
     }},
    {"SetBitOnSomeoneElsesGame", kRequestSetBit,
     [](RequestKinds& t) {
         // Cid takes part in none of the three races, so the server must refuse to change this one
         // for him.
         t.become(t.cid);
         return Args{t.cid.idText(), "1", "", "", "", "", "", RequestKinds::text(t.finished)};
     },
     Calls{"failure 28"}, kOtherPlayers, nullptr},
    {"UpdateDeviceToken", kRequestUpdateDeviceToken,
     [](RequestKinds& t) {
         return Args{t.ann.idText(), "", "FR"};
     },
     Calls{}, std::nullopt,
     [](RequestKinds& t) {
         // The update itself brings no callback and leaves the device's flag as it was. The flag
         // drops only with the badge answer below, which reports what the server now holds, so
         // this line must come before that call.
         ASSERT_TRUE(CMUtility::isDeviceTokenRegistered(t.ann.id)) << "registered at login";
         ASSERT_EQ(t.call(kRequestGetBadge, {t.ann.idText()}), Calls{"complete 17"});
         EXPECT_FALSE(CMUtility::isDeviceTokenRegistered(t.ann.id)) << "the server took the empty token";
     }},
    {"UpdateDeviceTokenOfNobody", kRequestUpdateDeviceToken,
     [](RequestKinds&) {
         return Args{kNobody, "x"};
     },
     Calls{}, std::nullopt, nullptr},
    // A member the server cannot read at all is a transport-level fault (HTTP 400): the screen shows
    // its own no-connection text, not the server's.
    {"AnIdThatIsNoNumber", kRequestGetAllGames, [](RequestKinds&) { return Args{"abc"}; }, Calls{"failure 9"},
     std::nullopt, nullptr},
};

TEST_P(RequestKinds, AnswerReachesTheScreen) {
    const KindCase& c = GetParam();
    // Runs before the request under test and may log in another player or send requests of its
    // own.
    const Args args = c.prepare(*this);
    // An ASSERT that fails inside become() returns only from become(), not from here. Without this
    // stop the request would go out with the wrong user on the device.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(call(c.kind, args), c.expected);
    // The delegate noted the flag at the moment of failure; call() has lowered the listener's own
    // flag by now. On success the note stays false, so the comparison holds for both outcomes.
    EXPECT_EQ(delegate_.flagAtFailure, c.message.has_value());
    if (c.message) {
        EXPECT_EQ(delegate_.messageAtFailure, *c.message);
    }
    // Taken before the check runs, since many checks send further requests. For the kinds without
    // callbacks this is what ties the server's answer to the request.
    const auto response = lastResponse();
    EXPECT_EQ(response["kind"].asInt(), c.kind);
    if (c.check) c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, RequestKinds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KindCase>& param) {
                             // The kind number comes first, giving names such as
                             // "0_FacebookLogin". It also keeps names apart where a kind has
                             // several cases.
                             return std::to_string(param.param.kind) + "_" + param.param.name;
                         });

TEST(RequestKindTable, CoversEveryKindBothWays) {
    // Each kind has a case where the server agrees and one where it refuses.
    std::map<int, int> agreed, refused;
    for (const KindCase& c : kCases) {
        // A refusal has a message or starts with a "failure" callback; rfind from position 0 tests
        // for that prefix. AnIdThatIsNoNumber has no message but is counted through "failure 9".
        // The empty() test guards expected[0] for the silent kinds, whose cases all count as
        // agreed.
        const bool refusal =
            c.message.has_value() || (!c.expected.empty() && c.expected[0].rfind("failure", 0) == 0);
        ++(refusal ? refused : agreed)[c.kind];
    }
    // Walks the kind numbers and not the table, so a newly added kind fails here until it has
    // cases. Looking up a kind without any inserts a zero, which then fails the comparison.
    for (int kind = 0; kind < online::kRequestKindCount; ++kind) {
        EXPECT_GE(agreed[kind], 1) << "kind " << kind;
        // 13, 16 and 29 never call back; their refusal case only proves they stay silent.
        if (kind != kRequestResetNotificationCount && kind != kRequestSetBadge &&
            kind != kRequestUpdateDeviceToken) {
            EXPECT_GE(refused[kind], 1) << "kind " << kind;
        }
    }
}

}  // namespace
}  // namespace online_e2e
