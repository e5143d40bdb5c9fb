#pragma once
// Test support: players, games and scores seeded at a running game server through its own HTTP
// API, exactly as clients would have made them (a guest or Facebook login, a best score, a game
// created, raced, quit or marked seen).

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <string>

namespace testsupport {

/// A player seeded at the server.
struct SeededPlayer {
    int id = 0;
    std::string name;
    std::string facebookId;
    /// The login token its requests carry.
    std::string token;
};

class RaceSeed {
public:
    explicit RaceSeed(int port) : client_("127.0.0.1", port) {}

    /// The parsed answer; fails the test when the server refuses or does not answer.
    rapidjson::Document post(const std::string& path, const std::string& body,
                             const std::string& token = "") {
        rapidjson::Document answer;
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto result = client_.Post(path, headers, body, "application/json; charset=utf-8");
        if (!result) {
            ADD_FAILURE() << path << ": no answer";
            answer.SetObject();
            return answer;
        }
        answer.Parse(result->body.c_str());
        EXPECT_FALSE(answer.HasParseError()) << path << ": " << result->body;
        if (!answer.IsObject()) answer.SetObject();
        EXPECT_TRUE(answer.HasMember("status") && answer["status"].IsNumber() &&
                    answer["status"].GetInt() != 0)
            << path << " " << body << " -> " << result->body;
        return answer;
    }

    SeededPlayer guest(const std::string& name) {
        auto answer =
            post("/user/guestLogin", R"({"username":")" + name + R"(","deviceType":"1","deviceToken":"t-)" +
                                         name + R"(","countryCode":"DE","uniqueID":"dev-)" + name + R"("})");
        return SeededPlayer{idOf(answer), name, "", tokenOf(answer)};
    }

    SeededPlayer facebook(const std::string& name, const std::string& facebookId) {
        auto answer = post("/user/login", R"({"firstName":")" + name +
                                              R"(","lastName":"","email":"","facebookId":")" + facebookId +
                                              R"(","facebookAccessToken":"dev","deviceType":"1",)"
                                              R"("deviceToken":"t","countryCode":"GB"})");
        return SeededPlayer{idOf(answer), name, facebookId, tokenOf(answer)};
    }

    void bestScore(const SeededPlayer& who, int score) {
        post("/game/storeGameScore",
             R"({"userId":")" + text(who.id) + R"(","score":")" + text(score) + R"(","ballUsed":"1"})",
             who.token);
    }

    /// A game created by `challenger` against the guest `opponent`; returns its id.
    int createGame(const SeededPlayer& challenger, const SeededPlayer& opponent) {
        auto answer = post("/game/createGame",
                           R"({"userId":")" + text(challenger.id) + R"(","opponentType":"2","opponentId":")" +
                               text(opponent.id) + R"(","userName":""})",
                           challenger.token);
        return answer.HasMember("gameId") && answer["gameId"].IsInt() ? answer["gameId"].GetInt() : 0;
    }

    /// One player's race time in a game (the challenger's sends the challenge).
    void race(int gameId, const SeededPlayer& who, int seconds, int raceType = 11) {
        post("/game/sendChallenge",
             R"({"gameId":")" + text(gameId) + R"(","userId":")" + text(who.id) + R"(","score":")" +
                 text(seconds) + R"(","timeTaken":")" + text(seconds) + R"(","typeOfRace":")" +
                 text(raceType) + R"(","ballUsed":"1"})",
             who.token);
    }

    void cancel(int gameId, const SeededPlayer& who) {
        post("/game/cancelGame",
             R"({"userId":")" + text(who.id) + R"(","gameId":")" + text(gameId) +
                 R"(","raceType":"11", "ballUsed":"1"})",
             who.token);
    }

    void markSeen(int gameId, const SeededPlayer& who) {
        post("/game/setBit",
             R"({"bit":"1","gameId":")" + text(gameId) + R"(","userId":")" + text(who.id) + R"("})",
             who.token);
    }

    static std::string text(int value) { return std::to_string(value); }

private:
    static std::string tokenOf(const rapidjson::Document& answer) {
        return answer.HasMember("loginToken") && answer["loginToken"].IsString()
                   ? answer["loginToken"].GetString()
                   : "";
    }
    static int idOf(const rapidjson::Document& answer) {
        return answer.HasMember("userId") && answer["userId"].IsInt() ? answer["userId"].GetInt() : 0;
    }

    httplib::Client client_;
};

}  // namespace testsupport
