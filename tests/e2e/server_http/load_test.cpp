// Many clients racing each other at once: every result sent is kept, every race ends with the right
// winner for both players, and the boards agree with the scores stored.

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "http_fixture.h"

namespace http_test {

namespace {

// Together these give 20 * 6 = 120 races. Races per player must stay below the number of players,
// or somebody would end up challenging themselves.
constexpr int kPlayers = 20;
constexpr int kRacesEach = 6;

// Run with the event loops sleeping as soon as they run out of work, and looking for more for a
// while first (answers handed back from the workers must be found by a loop that is looking too).
class Load : public ServerFixture, public ::testing::WithParamInterface<int> {
protected:
    // Twice as many workers as players, 40 for 20.
    int threads() const override { return 2 * kPlayers; }
    void configure(server::ServerOptions& options) override {
        options.pollBeforeSleeping = std::chrono::microseconds(GetParam());
    }
};

// Players are held as indexes into the test's ids, not as server ids. An opponentTime of -1 marks
// a race nobody has answered yet, which the final pass checks for.
struct Race {
    int challenger = 0, opponent = 0;
    int challengerTime = 0, opponentTime = -1;
};

// A request body from name and value pairs (plain text only: nothing here needs escaping).
std::string body(std::initializer_list<std::pair<std::string, std::string>> members) {
    std::string out = "{";
    for (const auto& [name, value] : members) {
        // The opening brace is already there, so a length above 1 means a member was written
        // before and a comma is due.
        if (out.size() > 1) out += ',';
        out.append("\"").append(name).append("\":\"").append(value).append("\"");
    }
    return out + "}";
}

// Works in phases: log in, challenge, answer, then compare the server's view with the test's own
// record. The threads are joined after each phase, because the next one reads what they wrote and
// needs the complete set of ids or games.
TEST_P(Load, ConcurrentRacesLoseNothingAndBoardsAgree) {
    std::vector<std::string> ids(kPlayers);
    // Each thread writes only its own element of these vectors, so they need no lock. The map
    // below does, because inserting changes its shared structure.
    std::vector<int> bestScore(kPlayers, 0);
    std::map<std::string, Race> races;
    std::mutex racesMutex;
    std::atomic<int> failures{0};

    // Only counts and reports, since a fatal assertion inside a thread would leave just the
    // function it stands in. The test itself stops at the check of failures after each phase.
    const auto expectOk = [&](const Answer& a, const char* what) {
        if (a.httpStatus != 200 || a.status() != 1) {
            ++failures;
            ADD_FAILURE() << what << ": " << a.httpStatus << " " << a.body;
        }
    };
    const auto parallel = [](const auto& work) {
        std::vector<std::thread> players;
        // Each thread gets a copy of the callable, but its captures are references, so the copies
        // share the test's variables.
        for (int i = 0; i < kPlayers; ++i) players.emplace_back(work, i);
        for (auto& t : players) t.join();
    };

    parallel([&](int i) {
        auto c = client();
        const std::string name = "Player" + std::to_string(i);
        // Even players log in with a Facebook id and odd ones as guests, so both kinds of account
        // meet in the races.
        const Answer login = i % 2 == 0
                                 ? post(*c, "/user/login",
                                        body({{"firstName", name},
                                              {"facebookId", std::to_string(7000 + i)},
                                              {"facebookAccessToken", "t"}}))
                                 : post(*c, "/user/guestLogin",
                                        body({{"username", name}, {"uniqueID", "dev" + std::to_string(i)}}));
        expectOk(login, "login");
        ids[i] = std::to_string(login.json["userId"].GetInt());
    });
    ASSERT_EQ(failures.load(), 0);

    // Every player challenges the next few players and races first; boards are read meanwhile.
    parallel([&](int i) {
        auto c = client();
        for (int k = 1; k <= kRacesEach; ++k) {
            // Wraps around the end: player 18 challenges 19, 0, 1, 2, 3 and 4. Each player is thus
            // challenged exactly as often as they challenge, six times.
            const int opponent = (i + k) % kPlayers;
            const Answer created =
                post(*c, "/game/createGame",
                     body({{"userId", ids[i]}, {"opponentType", "2"}, {"opponentId", ids[opponent]}}));
            expectOk(created, "create");
            const std::string game = std::to_string(created.json["gameId"].GetInt());
            // Spreads the times over 30 to 69. Player 3 in round 2 gets 21 + 26 = 47, 47 % 40 = 7,
            // so 37.
            const int time = 30 + (i * 7 + k * 13) % 40;
            expectOk(post(*c, "/game/sendChallenge",
                          body({{"gameId", game},
                                {"userId", ids[i]},
                                {"score", std::to_string(time)},
                                {"timeTaken", std::to_string(time)},
                                {"typeOfRace", "11"},
                                {"ballUsed", "1"}})),
                     "challenge");
            {
                // Held only for the insertion, not during requests, so that the lock does not line
                // up the players one after another.
                std::lock_guard lock(racesMutex);
                races[game] = Race{i, opponent, time, -1};
            }
            // Gives 100 to 599. Player 19 in round 6 gets 703 + 66 = 769, 769 % 500 = 269, so 369.
            const int score = 100 + (i * 37 + k * 11) % 500;
            bestScore[i] = std::max(bestScore[i], score);
            expectOk(post(*c, "/game/storeGameScore",
                          body({{"userId", ids[i]}, {"score", std::to_string(score)}, {"ballUsed", "2"}})),
                     "score");
            // Only success is checked here, because other players are storing scores at the same
            // time and the rows keep changing.
            expectOk(post(*c, "/game/getOverallLeaderboard", body({{"userId", ids[i]}, {"ball", ""}})),
                     "board");
        }
    });
    ASSERT_EQ(failures.load(), 0);

    // Every player answers the challenges waiting for them.
    parallel([&](int i) {
        auto c = client();
        const Answer list = post(*c, "/game/getAllGames", body({{"userId", ids[i]}}));
        expectOk(list, "list");
        for (const auto& game : list.json["games"]["pending"].GetArray()) {
            // The time sent below is recorded as the opponent's, so pending games with another
            // turnStatus are left alone.
            if (std::string(game["turnStatus"].GetString()) != "0") continue;
            const std::string id = game["id"].GetString();
            expectOk(post(*c, "/game/acceptChallenge", body({{"gameId", id}, {"userId", ids[i]}})), "accept");
            // Depends on the game id, so it varies between runs of the threads. Player 2 in game
            // 17 gets 22 + 51 = 73, 73 % 40 = 33, so 63. A tie with the challenger is possible.
            const int time = 30 + (i * 11 + std::stoi(id) * 3) % 40;
            expectOk(post(*c, "/game/sendChallenge",
                          body({{"gameId", id},
                                {"userId", ids[i]},
                                {"score", std::to_string(time)},
                                {"timeTaken", std::to_string(time)},
                                {"typeOfRace", "11"},
                                {"ballUsed", "3"}})),
                     "answer");
            std::lock_guard lock(racesMutex);
            // An id the challenge phase did not record would add an entry here, which the size
            // check below would catch.
            races[id].opponentTime = time;
        }
    });
    ASSERT_EQ(failures.load(), 0);
    ASSERT_EQ(races.size(), static_cast<std::size_t>(kPlayers * kRacesEach));

    auto c = client();
    std::vector<int> wins(kPlayers, 0);
    for (const auto& [id, race] : races) {
        ASSERT_GE(race.opponentTime, 0) << "race " << id << " was never answered";
        // The lower time wins. Equal times, such as 40 and 40, pass neither condition and give
        // nobody a win.
        if (race.challengerTime < race.opponentTime) ++wins[race.challenger];
        if (race.opponentTime < race.challengerTime) ++wins[race.opponent];
    }
    for (int i = 0; i < kPlayers; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        const Answer list = post(*c, "/game/getAllGames", body({{"userId", ids[i]}}));
        EXPECT_EQ(list.json["games"]["pending"].Size(), 0u);
        for (const auto& game : list.json["games"]["completed"].GetArray()) {
            // A game id this test did not create makes at throw, which fails the test.
            const Race& race = races.at(game["id"].GetString());
            const bool p1Won = race.challengerTime < race.opponentTime;
            const bool p2Won = race.opponentTime < race.challengerTime;
            EXPECT_STREQ(game["player1Wins"].GetString(), p1Won ? "1" : "0");
            EXPECT_STREQ(game["player2Wins"].GetString(), p2Won ? "1" : "0");
            // userScore belongs to the challenger and opponentScore to the challenged player,
            // whichever of the two asks for the list.
            EXPECT_EQ(std::stoi(game["userScore"].GetString()), race.challengerTime);
            EXPECT_EQ(std::stoi(game["opponentScore"].GetString()), race.opponentTime);
        }
        // Six races as challenger and six as opponent make 12. Ties count towards this total and
        // towards totalGames, but not towards gameWon.
        EXPECT_EQ(list.json["games"]["completed"].Size(), static_cast<std::size_t>(2 * kRacesEach));
        const Answer profile = post(*c, "/game/getUserGameStatus", body({{"userId", ids[i]}}));
        EXPECT_EQ(profile.json["totalGames"].GetInt(), 2 * kRacesEach);
        EXPECT_EQ(profile.json["gameWon"].GetInt(), wins[i]);
    }

    const Answer board = post(*c, "/game/getOverallLeaderboard", body({{"userId", ids[0]}, {"ball", ""}}));
    const auto& rows = board.json["leaderboard"];
    // One row per player, although each stored six scores.
    ASSERT_EQ(rows.Size(), static_cast<std::size_t>(kPlayers));
    // Larger than the highest possible score of 599, so the first row passes the order check.
    int previous = 1 << 30;
    for (rapidjson::SizeType r = 0; r < rows.Size(); ++r) {
        const int score = std::stoi(rows[r]["score"].GetString());
        EXPECT_LE(score, previous) << "rows are ordered by score";
        previous = score;
        // Ranks follow the row position even for equal scores: two players with 400 in rows 0 and
        // 1 have ranks "1" and "2".
        EXPECT_EQ(rows[r]["rank"].GetString(), std::to_string(r + 1));
        const auto player = std::find(ids.begin(), ids.end(), std::string(rows[r]["userId"].GetString()));
        ASSERT_NE(player, ids.end());
        EXPECT_EQ(score, bestScore[player - ids.begin()]) << "the board shows each player's best";
        // Asking as the player in this row must give the same rank as the shared board, so both
        // have to order equal scores alike.
        const Answer own = post(*c, "/game/getOverallLeaderboard", body({{"userId", *player}, {"ball", ""}}));
        EXPECT_EQ(own.json["myranks"][0]["myrank"].GetString(), std::to_string(r + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(LoopsPolling, Load, ::testing::Values(0, 30),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // Gives PollFor0us and PollFor30us; GoogleTest accepts only letters,
                             // digits and underscores in such names.
                             return "PollFor" + std::to_string(param.param) + "us";
                         });

}  // namespace

}  // namespace http_test
