// A guest's online session driven frame by frame, the way the screens chain it: each callback sends
// the next request. Played against a scripted server (exact answers) and, as a second opinion,
// against the reference game server.

#include "engine/core/stage.hpp"
#include "online_fixture.hpp"
#include "server/server.h"
#include "shell/CMUtility.h"

namespace online_test {
namespace {

/// Sends the next step of the session whenever the previous one is answered.
class SessionDelegate : public ServerDelegate {
public:
    virtual ~SessionDelegate() = default;
    // The kind is noted before next() runs, so completed lists the answers in the order they came,
    // including the last one, after which next() only sets done.
    void serverResponseComplete(int kind) override {
        completed.push_back(kind);
        next();
    }
    // A failure stops the chain: no further request goes out, and done ends the loop in play(), so
    // the test goes on to find the kind in failed instead of waiting out the frame limit.
    void serverListenerResponseFaliure(int kind) override {
        failed.push_back(kind);
        done = true;
    }
    // Sends the request of the current step. The step counter moves on before the request goes
    // out, so an answer always finds the following case. The user id is read afresh on each call
    // because the login's answer is what supplies it: the scripted login gives 5, and the next
    // request carries "5".
    void next() {
        ServerListener* l = ServerListener::getInstance();
        const std::string me = std::to_string(User::shared()->getUserID());
        switch (step++) {
            case 0:
                l->reteriveDataFromServer("Me", "device-me", "", "", "", "1", "tok", "DE",
                                          kRequestGuestLogin);
                break;
            case 1:
                l->reteriveDataFromServerForGame(me, "", "", "", "", "", "", "", "",
                                                 kRequestCheckUnlockedBalls);
                break;
            // The "0" is what reaches the server as opponentType.
            case 2:
                l->reteriveDataFromServerForGame(me, "", "", "0", "", "", "11", "", "",
                                                 kRequestCreateGameWithRandom);
                break;
            // The games are removed before the request goes out, not in its callback, where it
            // would throw away what the answer had just brought.
            case 3:
                l->removeAllGames();
                l->reteriveDataFromServerForGame(me, "", "", "", "", "", "", "", "", kRequestGetAllGames);
                break;
            case 4:
                l->reteriveDataFromServerForGame(me, "", "", "", "", "", "", "", "",
                                                 kRequestGetUserGameStatus);
                break;
            // Reached when the fifth answer calls next() with step at 5; nothing is sent and the
            // session counts as finished.
            default:
                done = true;
        }
    }
    // Number of the next request to send, 0 to 4; a new delegate starts with the login.
    int step = 0;
    bool done = false;
    // Request kinds in the order their callbacks came, kept apart by outcome.
    std::vector<int> completed, failed;
};

class GuestSession : public OnlineTest {
protected:
    /// Runs frames (each drains the main queue) until the session ends; bounded.
    void play() {
        // The delegate has to be in place before the first request, or its answer would go to
        // whoever was set before and the chain would never move on.
        listener()->setServerDelegate(&session_);
        session_.next();
        // Only the first request is sent from here; the others leave from callbacks while frames
        // run. The limit turns a lost answer into a failed check instead of a hang.
        for (int frame = 0; frame < 20000 && !session_.done; ++frame) {
            services_.get<engine::Stage>().runFrame();
            // Frames alone could use up the limit before a real answer arrives. With a request in
            // flight, each frame waits at least 200 microseconds, so 20000 of them allow four
            // seconds or more.
            if (http_->inFlight() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A failed ASSERT leaves play() only; the calling test still runs its own checks on
        // completed and failed.
        ASSERT_TRUE(session_.done) << "the session never finished";
    }
    // A member rather than a local of play(), as the listener is given its address and the tests
    // read its lists afterwards.
    SessionDelegate session_;
};

TEST_F(GuestSession, AgainstScriptedAnswers) {
    // The answers mix numbers and numeric strings, such as userId 5 beside lifes "6"; the checks
    // below expect plain integers from both.
    server_.script("/user/guestLogin", Answer{200, R"({"status":1,"userId":5,"name":"Me","lifes":"6",
        "deviceToken":"tok","countryCode":"DE","deviceTokenBit":1,"countryFlagBit":1})"});
    server_.script("/game/checkUnlockedBalls", Answer{200, R"({"status":1,"ballsUnlocked":"3"})"});
    server_.script("/game/createGame", Answer{200, R"({"status":1,"opponent":{"name":"Other","email":"",
        "facebookId":"","guestLogin":"1"},"guestLogin":"1","gameId":12,"gameStatus":0,"turnStatus":0,
        "userId":"5","opponentId":"6","opponentMaxScore":"90"})"});
    server_.script("/game/getAllGames",
                   Answer{200, R"({"status":1,"games":{"pending":[{"id":"12","raceType":"11",
        "gameStatus":"0","isAccepted":"1","turnStatus":"0","userId":"5","opponentId":"6","notify":"0",
        "userDetail":{"name":"Me","username":"Me"},"opponentDetail":{"name":"Other","username":"Other"}}]}})"});
    server_.script("/game/getUserGameStatus",
                   Answer{200, R"({"status":1,"userId":5,"name":"Me","maxScore":"0"})"});
    play();
    // One kind for each step, in order: login 1, unlocked balls 11, random game 4, all games 9,
    // game status 25.
    EXPECT_EQ(session_.completed, (std::vector<int>{1, 11, 4, 9, 25}));
    EXPECT_TRUE(session_.failed.empty());

    // The server saw the requests in order, each with the ids the earlier answers gave.
    const auto seen = server_.seen();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[1].body, R"({"userId":"5"})");
    EXPECT_EQ(seen[2].body, R"({"userId":"5","opponentType":"0","userName":""})");

    EXPECT_EQ(CMUtility::getNumberOfLives(), 6);
    EXPECT_EQ(CMUtility::getLastBallUnlocked(), 3);
    EXPECT_EQ(CMCurrentGameData::shared()->getcurrentGameId(), 12);
    EXPECT_EQ(CMCurrentGameData::shared()->getopponentUserName(), "Other");
    // The pending game belongs to user 5, the player signed in, so the opponent's name has to come
    // from opponentDetail.
    ASSERT_EQ(listener()->openGames.size(), 1u);
    EXPECT_EQ(listener()->openGames[0]->getOpponentName(), "Other");
    EXPECT_EQ(listener()->profileList.size(), 1u);

    // The journal pairs every request with its answer.
    const auto requests = journal_->eventsOfType("request");
    const auto responses = journal_->eventsOfType("response");
    ASSERT_EQ(requests.size(), 5u);
    ASSERT_EQ(responses.size(), 5u);
    // Comparing by index works because the session never has two requests open: request i is
    // answered before request i + 1 is sent.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(requests[i]["kind"], responses[i]["kind"]);
        EXPECT_EQ(responses[i]["tail"].asString(), "success");
        EXPECT_EQ(responses[i]["code"].asInt(), 200);
    }
}

TEST_F(GuestSession, AgainstTheReferenceServer) {
    server::Server reference({.database = "sqlite:" + (dir_ / "server.sqlite").string(),
                              .threads = 2,
                              .seed = 3,
                              .facebook = {.trusted = true},
                              .signups = {.perMinute = 0}});
    std::string error;
    // The server has to be running before its address is handed to the listener, which then sends
    // both logins and the whole session there.
    ASSERT_TRUE(reference.start(&error)) << error;
    ServerListener::setServerBaseURL(reference.url());

    // Someone to be matched with.
    listener()->reteriveDataFromServer("Other", "device-other", "", "", "", "1", "tok2", "FR",
                                       kRequestGuestLogin);
    // "Other" must be registered before the session asks for a random opponent, since the database
    // holds no one else. This login is answered to the fixture's delegate_; play() puts session_
    // in its place.
    settle();
    ASSERT_EQ(delegate_.calls, (Calls{"complete 1"}));

    play();
    EXPECT_EQ(session_.completed, (std::vector<int>{1, 11, 4, 9, 25}));
    EXPECT_TRUE(session_.failed.empty());
    EXPECT_TRUE(User::shared()->getUserLoginStatus());
    EXPECT_EQ(User::shared()->getUserName(), "Me");
    EXPECT_EQ(User::shared()->getuserLoginType(), 1);
    // The server picks the game id here, so the test asks only for a positive one, where the
    // scripted run can expect 12.
    EXPECT_GT(CMCurrentGameData::shared()->getcurrentGameId(), 0);
    EXPECT_EQ(CMCurrentGameData::shared()->getopponentUserName(), "Other");
    EXPECT_EQ(CMCurrentGameData::shared()->getchallengeAcceptanceStatus(), 2);
    ASSERT_EQ(listener()->profileList.size(), 1u);
    EXPECT_EQ(listener()->profileList[0]->getUserName(), "Me");
    reference.stop();
}

}  // namespace
}  // namespace online_test
