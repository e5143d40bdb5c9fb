// tumblix-server believes a best score or a race time only after the real verifier (the game
// binary) has played its replay again: honest runs recorded by the autoplayer are accepted and
// reach the board, a result off by one, a replay of another player, ball or game, and hostile
// replays are refused with the message while the server keeps answering; without a replay a
// result passes only with --accept-unverified; a verifier killed while it holds a replay fails
// that request alone.

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "engine/core/base64.hpp"
#include "replay/ReplayCodec.h"
#include "run_process.hpp"

namespace {

using testsupport::TempDir;

// expectUnverified compares this text exactly and the killed-verifier test looks for it inside the
// raw answer, so it must match the server's wording letter for letter.
constexpr const char* kUnverified = "This result could not be verified";

// A login answer without the expected fields leaves id 0 and an empty token; post then sends no
// Authorization header.
struct Player {
    int id = 0;
    std::string token;
};

// The rapidjson document cannot be copied, so an Answer can only be moved or returned by value.
struct Answer {
    int http = 0;  // 0 when the server did not answer
    rapidjson::Document body;
    // Gives -1 when the body is no JSON object or has no status, so a lost connection cannot pass
    // for a refusal, which is status 0.
    int status() const { return body.IsObject() && body.HasMember("status") ? body["status"].GetInt() : -1; }
    std::string message() const {
        return body.IsObject() && body.HasMember("msg") && body["msg"].IsString() ? body["msg"].GetString()
                                                                                  : "";
    }
};

/// An autoplayed run recorded by the game binary as the given player.
struct Recording {
    // The decoded form of the same bytes as base64: tests read the true outcome here and send the
    // text below.
    Replay replay;
    std::string base64;
};

// Each test gets a fresh fixture and must call startServer before any request, because client and
// port are set only there. The usual path is guest, then record with that player's id, then a body
// builder and post.
class ResultVerification : public ::testing::Test {
protected:
    /// Starts tumblix-server with the real verifier; false when it did not come up.
    bool startServer(std::vector<std::string> extra = {}, const std::string& store = "s.sqlite") {
        // Port 0 lets the system choose a free port. A single verifier is what lets the last test
        // expect exactly one child process.
        std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db",      "sqlite:" + dir.file(store),
                                         "--quiet",  "--verifier",  TUMBLIX_APP, "--verifiers",
                                         "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<testsupport::ChildProcess>(TUMBLIX_SERVER_APP, args);
        const std::string line = server->line(std::chrono::seconds(10));
        const auto at = line.find("http://127.0.0.1:");
        if (at == std::string::npos) return false;
        port = std::stoi(line.substr(at + 17));
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        // A result is answered only after its replay has been played again, so reads may take up
        // to 30 seconds.
        client->set_read_timeout(30, 0);
        return true;
    }

    // When no answer arrives, http stays 0 and the body stays null, which status() reports as -1
    // and message() as an empty text.
    Answer post(const std::string& path, const std::string& body, const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        Answer answer;
        auto result = client->Post(path, headers, body, "application/json; charset=utf-8");
        if (!result) return answer;
        answer.http = result->status;
        answer.body.Parse(result->body.c_str());
        return answer;
    }

    bool healthy() {
        auto result = client->Get("/health");
        return result && result->status == 200;
    }

    // The name goes into the JSON unescaped, so it must hold no quotes or backslashes. It also
    // forms the device id: "Ada" logs in as "dev-Ada".
    Player guest(const std::string& name) {
        const Answer a =
            post("/user/guestLogin", R"({"username":")" + name +
                                         R"(","deviceType":"1","deviceToken":"t","countryCode":"DE",)"
                                         R"("uniqueID":"dev-)" +
                                         name + R"("})");
        // The ASSERT macros need a function returning void, so the helpers that return a value use
        // EXPECT and hand back defaults on failure.
        EXPECT_EQ(a.status(), 1);
        Player p;
        if (a.body.IsObject() && a.body.HasMember("userId")) {
            const auto& id = a.body["userId"];
            // The id is accepted both as a JSON string and as a number.
            p.id = id.IsString() ? std::stoi(id.GetString()) : id.GetInt();
        }
        if (a.body.IsObject() && a.body.HasMember("loginToken")) p.token = a.body["loginToken"].GetString();
        return p;
    }

    // Names the opponent by id and leaves userName empty. Returns 0 when the answer carries no
    // integer gameId.
    int createGame(const Player& challenger, const Player& opponent) {
        const Answer a = post("/game/createGame",
                              R"({"userId":")" + std::to_string(challenger.id) +
                                  R"(","opponentType":"2",)"
                                  R"("opponentId":")" +
                                  std::to_string(opponent.id) + R"(","userName":""})",
                              challenger.token);
        EXPECT_EQ(a.status(), 1);
        return a.body.IsObject() && a.body.HasMember("gameId") && a.body["gameId"].IsInt()
                   ? a.body["gameId"].GetInt()
                   : 0;
    }

    // Plays with the same binary the server uses as its verifier. The scene text must agree with
    // what is claimed later: "game:4" goes with ball 4, and "race:3:12:" plus a game id goes with
    // ball 3, race type 12 and that game. The player id enters as a stored preference, which ties
    // the recording to that player.
    Recording record(const std::string& scene, const std::string& seed, int playerId) {
        const std::string data = dir.file("game-" + scene + "-" + seed);
        // Every recording in a test writes to this same file, so its bytes are read into memory
        // before the next call replaces them.
        const std::string file = dir.file("run.tvrp");
        const auto run =
            testsupport::runProcess(TUMBLIX_APP,
                                    {"--headless", "--autoplay", "--scene", scene, "--seed", seed, "--now",
                                     "1700000000", "--frames", "30000", "--data-dir", data, "--pref",
                                     "KEY_USER_ID=int:" + std::to_string(playerId), "--record", file},
                                    dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string bytes = testsupport::readFile(file);
        // The view borrows from bytes and is used only while bytes is alive, for decoding and for
        // encoding.
        const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                 bytes.size());
        std::string error;
        Recording recording;
        // A replay that does not decode becomes a default Replay instead of an access to an empty
        // optional; the error check below then fails the test.
        recording.replay = ReplayCodec::decode(view, &error).value_or(Replay{});
        EXPECT_TRUE(error.empty()) << error;
        recording.base64 = engine::encodeBase64(view);
        return recording;
    }

    // Numbers travel as JSON strings. An empty replay leaves the field out entirely: score 120
    // with ball 1 ends as "score":"120","ballUsed":"1" and nothing more.
    static std::string scoreBody(const Player& who, int score, int ball, const std::string& replay) {
        std::string body = R"({"userId":")" + std::to_string(who.id) + R"(","score":")" +
                           std::to_string(score) + R"(","ballUsed":")" + std::to_string(ball) + "\"";
        if (!replay.empty()) body += R"(,"replay":")" + replay + "\"";
        return body + "}";
    }

    // The race time travels in the "score" field. Unlike scoreBody, the replay field is present
    // even when empty.
    static std::string raceBody(int gameId, const Player& who, int seconds, int raceType, int ball,
                                const std::string& replay) {
        return R"({"gameId":")" + std::to_string(gameId) + R"(","userId":")" + std::to_string(who.id) +
               R"(","score":")" + std::to_string(seconds) + R"(","timeTaken":"1700000000","typeOfRace":")" +
               std::to_string(raceType) + R"(","ballUsed":")" + std::to_string(ball) + R"(","replay":")" +
               replay + "\"}";
    }

    // A refusal is an ordinary HTTP 200 answer; only status 0 and the message tell it from an
    // accepted result.
    void expectUnverified(const Answer& a) {
        EXPECT_EQ(a.http, 200);
        EXPECT_EQ(a.status(), 0);
        EXPECT_EQ(a.message(), kUnverified);
    }

    /// The overall board's own row of a player: its best score.
    std::string bestOnBoard(const Player& who, int ball) {
        const Answer a =
            post("/game/getOverallLeaderboard",
                 R"({"userId":")" + std::to_string(who.id) + R"(","ball":")" + std::to_string(ball) + "\"}",
                 who.token);
        // An empty return means no row was found, and it differs from the text of any score.
        if (!a.body.IsObject() || !a.body.HasMember("myranks")) return {};
        const auto& ranks = a.body["myranks"];
        // Takes the first entry of a filled array, or the value itself when it is a plain object.
        // An empty array is kept as it is and falls out at the object check below.
        const auto* mine = ranks.IsArray() && !ranks.Empty() ? &ranks[0] : &ranks;
        if (!mine->IsObject() || !mine->HasMember("score")) return {};
        const auto& score = (*mine)["score"];
        return score.IsString() ? score.GetString() : std::to_string(score.GetInt64());
    }

    // Empty when the server does not answer, so a search for a counter in it fails.
    std::string metrics() {
        auto result = client->Get("/metrics");
        return result ? result->body : std::string();
    }

    // Members are destroyed in reverse order: the client first, then the server process, and last
    // the directory that holds its database and the recordings.
    TempDir dir;
    std::unique_ptr<testsupport::ChildProcess> server;
    std::unique_ptr<httplib::Client> client;
    int port = 0;
};

TEST_F(ResultVerification, AnHonestBestScoreIsAcceptedAndOnePointAboveItIsRefused) {
    ASSERT_TRUE(startServer());
    const Player ada = guest("Ada");
    const Recording run = record("game:4", "8", ada.id);
    const int score = run.replay.outcome.score;
    ASSERT_GT(score, 0);

    // The inflated claim goes first, while no score of this player has been accepted. If the run
    // scored 500, 501 is refused here and 500 is accepted below with the same replay.
    expectUnverified(post("/game/storeGameScore", scoreBody(ada, score + 1, 4, run.base64), ada.token));
    EXPECT_NE(bestOnBoard(ada, 4), std::to_string(score + 1));

    const Answer honest = post("/game/storeGameScore", scoreBody(ada, score, 4, run.base64), ada.token);
    EXPECT_EQ(honest.status(), 1) << honest.message();
    EXPECT_EQ(bestOnBoard(ada, 4), std::to_string(score));

    const std::string text = metrics();
    // The counters belong to this server process, so the two posts above account for all of them:
    // one verified, one refused, two timed. The newline in the searched text keeps 1 from matching
    // 10.
    EXPECT_NE(text.find("tumblix_results_total{verdict=\"verified\"} 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("tumblix_results_total{verdict=\"refused\"} 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("tumblix_verification_seconds_count 2\n"), std::string::npos) << text;
}

TEST_F(ResultVerification, AnHonestRaceIsAcceptedAndOneSecondFasterIsRefused) {
    ASSERT_TRUE(startServer());
    const Player ada = guest("Ada");
    const Player bo = guest("Bo");
    const int game = createGame(ada, bo);
    ASSERT_GT(game, 0);
    const Recording run = record("race:3:12:" + std::to_string(game), "5", ada.id);
    const int seconds = run.replay.outcome.raceSeconds;
    // Leaves the faster claim, seconds - 1, above zero.
    ASSERT_GT(seconds, 1);

    // The refusal must leave the turn with Ada, or the honest time sent next would be turned away
    // as well.
    expectUnverified(
        post("/game/sendChallenge", raceBody(game, ada, seconds - 1, 12, 3, run.base64), ada.token));
    const Answer honest =
        post("/game/sendChallenge", raceBody(game, ada, seconds, 12, 3, run.base64), ada.token);
    EXPECT_EQ(honest.status(), 1) << honest.message();
    // The race took the time: it is the opponent's turn now.
    const Answer again =
        post("/game/sendChallenge", raceBody(game, ada, seconds, 12, 3, run.base64), ada.token);
    EXPECT_EQ(again.message(), "It is not your turn in this race");
}

TEST_F(ResultVerification, AReplayOfAnotherPlayerBallOrGameIsRefused) {
    ASSERT_TRUE(startServer());
    const Player ada = guest("Ada");
    const Player bo = guest("Bo");
    const Recording single = record("game:4", "8", ada.id);
    const int score = single.replay.outcome.score;
    // Bo sends his own id and token, so the player inside the replay is the only mismatch; the
    // next post changes only the ball.
    expectUnverified(post("/game/storeGameScore", scoreBody(bo, score, 4, single.base64), bo.token));
    expectUnverified(post("/game/storeGameScore", scoreBody(ada, score, 5, single.base64), ada.token));

    // Two games between the same players let the next refusal hinge on the game id alone.
    const int first = createGame(ada, bo);
    const int second = createGame(ada, bo);
    const Recording race = record("race:3:12:" + std::to_string(first), "5", ada.id);
    const int seconds = race.replay.outcome.raceSeconds;
    expectUnverified(
        post("/game/sendChallenge", raceBody(second, ada, seconds, 12, 3, race.base64), ada.token));
    expectUnverified(
        post("/game/sendChallenge", raceBody(first, ada, seconds, 13, 3, race.base64), ada.token));
    // A single-play replay is no race.
    expectUnverified(post("/game/sendChallenge", raceBody(first, ada, 0, 12, 4, single.base64), ada.token));
    // The race replay passes once every field matches, which shows that it was good all along and
    // that no refusal used up Ada's turn.
    EXPECT_EQ(
        post("/game/sendChallenge", raceBody(first, ada, seconds, 12, 3, race.base64), ada.token).status(),
        1);
}

TEST_F(ResultVerification, HostileReplaysAreRefusedWithAMessageWhileTheServerKeepsAnswering) {
    ASSERT_TRUE(startServer());
    const Player ada = guest("Ada");
    const Recording run = record("game:4", "8", ada.id);
    const int score = run.replay.outcome.score;

    // A frame that claims a small body over a stream of 16 MiB of zeros.
    const std::vector<std::uint8_t> zeros(16u << 20, 0);
    // compressBound gives the worst-case size for the buffer. compress2 then overwrites packedSize
    // with the real length, so only that many bytes are appended to the frame.
    uLongf packedSize = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<std::uint8_t> bomb = {'T', 'V', 'R', 'P', 1, 0, 0, 0, 1, 0};
    std::vector<std::uint8_t> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), static_cast<uLong>(zeros.size()), 9), Z_OK);
    bomb.insert(bomb.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));

    const struct {
        const char* what;
        std::string replay;
    } cases[] = {
        {"garbage", "bm90IGEgcmVwbGF5IGF0IGFsbA=="},
        {"not base64", "@@@@"},
        {"truncated", run.base64.substr(0, run.base64.size() / 2)},
        {"a compression bomb", engine::encodeBase64(bomb)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = post("/game/storeGameScore", scoreBody(ada, score, 4, c.replay), ada.token);
        // Only the status and the presence of a message are checked, since these inputs need not
        // all be refused with the same text.
        EXPECT_EQ(a.status(), 0);
        EXPECT_FALSE(a.message().empty());
        EXPECT_TRUE(healthy());
    }
    EXPECT_TRUE(healthy());
    // An honest result still has to pass afterwards, which asks more than the health check:
    // verification itself must have survived all the cases.
    EXPECT_EQ(post("/game/storeGameScore", scoreBody(ada, score, 4, run.base64), ada.token).status(), 1);
}

TEST_F(ResultVerification, AResultWithoutAReplayPassesOnlyWithAcceptUnverified) {
    for (const bool accepting : {false, true}) {
        SCOPED_TRACE(accepting ? "--accept-unverified" : "verifying");
        // Each round has its own database, so the second server starts without the first one's
        // players and scores.
        ASSERT_TRUE(startServer(
            accepting ? std::vector<std::string>{"--accept-unverified"} : std::vector<std::string>{},
            accepting ? "accepting.sqlite" : "verifying.sqlite"));
        const Player ada = guest("Ada");
        const Answer a = post("/game/storeGameScore", scoreBody(ada, 120, 1, ""), ada.token);
        if (accepting) {
            EXPECT_EQ(a.status(), 1);
            EXPECT_EQ(bestOnBoard(ada, 1), "120");
        } else {
            expectUnverified(a);
            EXPECT_NE(bestOnBoard(ada, 1), "120");
        }
        // Releases this round's server before the next one is created; assigning inside
        // startServer would build the new process before dropping the old one.
        server.reset();
    }
}

/// The verifier processes the server holds ready.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ec;
    // Linux lists children per thread, so every thread of the parent is walked, whichever one
    // started the verifier. If the directory cannot be opened, the error code keeps the
    // constructor from throwing and the list stays empty.
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", ec)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child = 0; list >> child;) children.push_back(child);
    }
    return children;
}

TEST_F(ResultVerification, AVerifierKilledWhileItHoldsAReplayFailsThatRequestOnly) {
    ASSERT_TRUE(startServer());
    const Player ada = guest("Ada");
    const Recording run = record("game:4", "8", ada.id);
    const int score = run.replay.outcome.score;
    // The pid is noted before the request, to be stopped, killed and finally compared with its
    // replacement.
    std::vector<pid_t> ready = childrenOf(server->pid());
    ASSERT_EQ(ready.size(), 1u);
    // Stopped, it takes the replay into its pipe and never answers; then it is killed.
    ASSERT_EQ(::kill(ready[0], SIGSTOP), 0);
    // The blocked request runs on its own thread with its own client, leaving the shared client
    // free for the health check. The captured references stay valid even if an assertion returns
    // early, because the future from std::async waits for the task when it is destroyed.
    auto pending = std::async(std::launch::async, [&] {
        httplib::Client own("127.0.0.1", port);
        own.set_read_timeout(30, 0);
        httplib::Headers headers{{"Authorization", "Bearer " + ada.token}};
        auto result = own.Post("/game/storeGameScore", headers, scoreBody(ada, score, 4, run.base64),
                               "application/json; charset=utf-8");
        return result ? result->body : std::string();
    });
    // Gives the request time to reach the stopped verifier. The health check then has to succeed
    // while that request is still open.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(healthy());
    // SIGKILL ends even a stopped process, whereas SIGTERM would stay pending until the process
    // was continued.
    ASSERT_EQ(::kill(ready[0], SIGKILL), 0);
    const std::string failed = pending.get();
    EXPECT_NE(failed.find(kUnverified), std::string::npos) << failed;
    // A lost verifier counts as "failed", apart from "refused", although the player gets the same
    // message.
    EXPECT_NE(metrics().find("tumblix_results_total{verdict=\"failed\"} 1\n"), std::string::npos);

    // The same result is accepted on a second try, and the server again has exactly one verifier,
    // under a new pid.
    EXPECT_EQ(post("/game/storeGameScore", scoreBody(ada, score, 4, run.base64), ada.token).status(), 1);
    const std::vector<pid_t> now = childrenOf(server->pid());
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], ready[0]);
}

}  // namespace
