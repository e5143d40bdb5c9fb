// Every request kind over HTTP, in the order of a real session: each answers success with the members
// and types the client reads, and refuses a bad variant with status 0 and a message. The session plays
// a whole race between two players on the way.

#include <map>
#include <sstream>
#include <vector>

#include "http_fixture.h"

namespace http_test {

namespace {

// Drives the server through a table of requests, where each row holds a body that must succeed,
// the expected members with their types, and a body that must be refused. The main test walks the
// table in order with one client and keeps ids from the answers in a map, which substitute uses to
// fill the {NAME} placeholders of later bodies. Rows therefore depend on the state left by earlier
// rows and cannot be reordered freely. After the walk, the same test checks the race, leaderboard
// and profile that the session produced. Two further tests cover malformed requests and the plain
// GET routes.
struct Step {
    // Used for the failure trace and for the count of distinct kinds; the request itself is chosen
    // by path and body. Kinds 2, 3 and 4 all post to /game/createGame and differ in opponentType.
    int kind;
    std::string path;
    // May hold placeholders such as {A}, filled in just before sending. A name that has not been
    // captured yet would be sent literally, braces included.
    std::string body;
    std::string types;     // "member:t ..." with t n number, s string, a array, o object, g games
    std::string failBody;  // a variant the server refuses
    std::string capture;   // "NAME=member": remember a member of the answer
};

// The session: A is a guest, B and D are Facebook players, C is a second guest.
const std::vector<Step>& session() {
    // Members common to both login kinds; the first guest login adds username to the list. These
    // strings must be declared before steps, whose initializer reads them.
    static const std::string login =
        "userId:n name:s email:s deviceToken:s facebookId:s countryCode:s lifes:s deviceTokenBit:n "
        "countryFlagBit:n";
    // Shared by the three createGame kinds and the rematch, since each of them answers with a
    // game. Rows add guestLogin where the answer must carry it as well.
    static const std::string race =
        "opponent:o gameId:n gameStatus:n turnStatus:n userId:s opponentId:s player1UnlockedBalls:s "
        "player2UnlockedBalls:s opponentMaxScore:s";
    // The order carries the story. A opens game G against B and scores 61, B accepts and scores
    // 58, then B asks for rematch R and deletes it. A opens H against C, who cancels it. C opens K
    // with opponentType 0, so the opponent is known only from the answer and is captured as KO,
    // who then declines. User 999 stands for an id that no login in the session created. A's
    // logout comes last because earlier rows still act as A.
    static const std::vector<Step> steps = {
        {0, "/user/login",
         R"({"firstName":"Bob","lastName":"","email":"","facebookId":"5001","facebookAccessToken":"t","deviceType":"1","deviceToken":"p","countryCode":"US"})",
         login, R"({"firstName":"Bob","facebookId":"../etc","facebookAccessToken":"t"})", "B=userId"},
        {0, "/user/login", R"({"firstName":"Dee","facebookId":"5004","facebookAccessToken":"t"})", login,
         R"({"firstName":" ","facebookId":"5004","facebookAccessToken":"t"})", "D=userId"},
        {1, "/user/guestLogin",
         R"({"username":"Ann","deviceType":"1","deviceToken":"p","countryCode":"IN","uniqueID":"d1"})",
         login + " username:s", R"({"username":"ann","uniqueID":"d9"})", "A=userId"},
        {1, "/user/guestLogin", R"({"username":"Cy","uniqueID":"d3"})", login,
         R"({"username":"","uniqueID":"d3"})", "C=userId"},
        {2, "/game/createGame",
         R"({"userId":"{A}","opponentType":"1","opponentFbId":"5001","userName":"Bob"})", race,
         R"({"userId":"{A}","opponentType":"1","opponentFbId":"777","userName":"Nobody"})", "G=gameId"},
        {5, "/game/sendChallenge",
         R"({"gameId":"{G}","userId":"{A}","score":"61","timeTaken":"61","typeOfRace":"13","ballUsed":"2"})",
         "score:s",
         R"({"gameId":"{G}","userId":"{C}","score":"61","timeTaken":"61","typeOfRace":"13","ballUsed":"2"})",
         ""},
        {9, "/game/getAllGames", R"({"userId":"{B}"})", "games:g", R"({"userId":"999"})", ""},
        {6, "/game/acceptChallenge", R"({"gameId":"{G}","userId":"{B}"})", "opponentMaxScore:s opponentId:s",
         R"({"gameId":"{G}","userId":"{A}"})", ""},
        {5, "/game/sendChallenge",
         R"({"gameId":"{G}","userId":"{B}","score":"58","timeTaken":"58","typeOfRace":"13","ballUsed":"1"})",
         "score:s",
         R"({"gameId":"{G}","userId":"{B}","score":"50","timeTaken":"50","typeOfRace":"13","ballUsed":"1"})",
         ""},
        {28, "/game/setBit", R"({"bit":"1","gameId":"{G}","userId":"{A}"})", "",
         R"({"bit":"1","gameId":"999","userId":"{A}"})", ""},
        {14, "/game/rematch", R"({"gameId":"{G}","userId":"{B}"})", race + " guestLogin:s",
         R"({"gameId":"999","userId":"{B}"})", "R=gameId"},
        {10, "/game/deleteGame", R"({"gameId":"{R}","userId":"{B}"})", "",
         R"({"gameId":"{G}","userId":"{C}"})", ""},
        {3, "/game/createGame", R"({"userId":"{A}","opponentType":"2","opponentId":"{C}","userName":"Cy"})",
         race, R"({"userId":"{A}","opponentType":"2","opponentId":"{A}","userName":"Ann"})", "H=gameId"},
        {23, "/game/cancelGame", R"({"userId":"{C}","gameId":"{H}","raceType":"11","ballUsed":"1"})", "",
         R"({"userId":"{C}","gameId":"{H}","raceType":"11","ballUsed":"1"})", ""},
        {4, "/game/createGame", R"({"userId":"{C}","opponentType":"0","userName":""})",
         race + " guestLogin:s", R"({"userId":"999","opponentType":"0","userName":""})",
         "K=gameId KO=opponentId"},
        {5, "/game/sendChallenge",
         R"({"gameId":"{K}","userId":"{C}","score":"70","timeTaken":"70","typeOfRace":"11","ballUsed":"1"})",
         "score:s",
         R"({"gameId":"{K}","userId":"{C}","score":"70","timeTaken":"70","typeOfRace":"11","ballUsed":"1"})",
         ""},
        {7, "/game/declineChallenge", R"({"gameId":"{K}","userId":"{KO}"})", "",
         R"({"gameId":"{K}","userId":"{KO}"})", ""},
        {8, "/game/getAllGuestUsers", R"({"userId":"{A}"})", "users:a", R"({"userId":"999"})", ""},
        {11, "/game/checkUnlockedBalls", R"({"userId":"{A}"})", "ballsUnlocked:s", R"({"userId":"999"})", ""},
        {12, "/game/unlockBall", R"({"userId":"{A}","ballUnlock":"3"})", "",
         R"({"userId":"999","ballUnlock":"3"})", ""},
        {13, "/game/resetNotificationCount", R"({"userId":"{A}"})", "", R"({"userId":"999"})", ""},
        {15, "/user/getFbFriends", R"({"facebookId":"5001","fb_access_token":"t"})", "friends:a",
         R"({"facebookId":"nobody","fb_access_token":"t"})", ""},
        {16, "/game/setBadge", R"({"userId":"{A}","badge":"0","getNotifications":"1"})", "",
         R"({"userId":"999","badge":"0","getNotifications":"1"})", ""},
        {17, "/game/getBadge", R"({"userId":"{A}"})",
         "badge:s maxScore:s ballsUnlocked:s userId:s deviceTokenBit:n countryFlagBit:n",
         R"({"userId":"999"})", ""},
        {18, "/user/getNotifications", R"({"userId":"{A}","getNotifications":"0"})", "getNotifications:s",
         R"({"userId":"999","getNotifications":"0"})", ""},
        {19, "/game/getLifeUpdates", R"({"userId":"{A}","lifes":"6"})", "lifes:n",
         R"({"userId":"999","lifes":"6"})", ""},
        {22, "/game/storeGameScore", R"({"userId":"{A}","score":"410","ballUsed":"3"})", "",
         R"({"userId":"999","score":"410","ballUsed":"3"})", ""},
        {22, "/game/storeGameScore", R"({"userId":"{B}","score":"520","ballUsed":"1"})", "",
         R"({"userId":"999","score":"1","ballUsed":"1"})", ""},
        {20, "/game/getOverallLeaderboard", R"({"userId":"{A}","ball":""})", "leaderboard:a myranks:a",
         R"({"userId":"999","ball":""})", ""},
        {21, "/game/getFriendsLeaderboard", R"({"userId":"{B}","ball":""})", "leaderboard:a myranks:a",
         R"({"userId":"{A}","ball":""})", ""},
        {24, "/game/setLife", R"({"userId":"{A}","lifes":"8"})", "", R"({"userId":"999","lifes":"8"})", ""},
        {25, "/game/getUserGameStatus", R"({"userId":"{B}"})",
         "userId:n totalGames:n gameWon:n name:s facebookId:s countryCode:s maxScore:s totalUsers:s "
         "userRank:s",
         R"({"userId":"999"})", ""},
        {26, "/game/getRecentSearches", R"({"userId":"{A}"})", "searches:a", R"({"userId":"999"})", ""},
        {29, "/user/updateDeviceToken", R"({"userId":"{A}","deviceToken":"q","countryCode":"IN"})", "",
         R"({"userId":"999","deviceToken":"q","countryCode":"IN"})", ""},
        {27, "/user/logout", R"({"userId":"{A}","deviceToken":"q"})", "",
         R"({"userId":"999","deviceToken":"q"})", ""},
    };
    // The table is a function-local static, so the returned reference stays valid and the rows are
    // built only once.
    return steps;
}

// Takes the text by value, so the rows of the session stay unchanged. The token includes both
// braces, which keeps {K} from matching inside {KO} and leaves the braces of the JSON alone. With
// G=1, the text {"gameId":"{G}"} becomes {"gameId":"1"}.
std::string substitute(std::string text, const std::map<std::string, std::string>& vars) {
    for (const auto& [name, value] : vars) {
        const std::string token = "{" + name + "}";
        // The search resumes behind the inserted value, so a value that contained its own token
        // could not loop forever.
        for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
            text.replace(at, token.size(), value);
    }
    return text;
}

// Maps the letter after the colon in Step::types to a RapidJSON check. An unknown letter gives
// false, so a typing error in the table fails the test instead of passing unnoticed.
bool hasType(const rapidjson::Value& v, char type) {
    switch (type) {
        case 'n':
            // True only for a JSON integer that fits a signed 32-bit int: 5 passes, while "5" and
            // 5.0 do not.
            return v.IsInt();
        case 's':
            return v.IsString();
        case 'a':
            return v.IsArray();
        case 'o':
            return v.IsObject();
        case 'g':
            // The game list may be a plain array or an object with both pending and completed; an
            // object with only one of them is refused.
            return v.IsArray() || (v.IsObject() && v.HasMember("pending") && v.HasMember("completed"));
        default:
            return false;
    }
}

// Checks each member of each row, naming the offending one on failure. An empty array passes, so
// callers must check the size themselves where it matters.
void expectAllStrings(const rapidjson::Value& rows, const char* what) {
    // ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(rows.IsArray());
    for (const auto& row : rows.GetArray())
        for (const auto& member : row.GetObject())
            EXPECT_TRUE(member.value.IsString())
                << what << "." << member.name.GetString() << " is not a string";
}

class Protocol : public ServerFixture {};

TEST_F(Protocol, EveryKindAnswersItsMembersAndRefusesWithAMessage) {
    // Captured ids by name, filled as the session advances and read again by the checks after the
    // loop.
    std::map<std::string, std::string> vars;
    std::set<int> kinds;
    auto c = client();
    for (const Step& step : session()) {
        // Adds the kind and path to the message of any failure inside this iteration, which would
        // otherwise not tell which row broke.
        SCOPED_TRACE("kind " + std::to_string(step.kind) + " " + step.path);
        kinds.insert(step.kind);
        const Answer good = post(*c, step.path, substitute(step.body, vars));
        // These two are ASSERTs because later rows need the state and ids this one creates; going
        // on would only pile up follow-on failures.
        ASSERT_EQ(good.httpStatus, 200) << good.body;
        ASSERT_EQ(good.status(), 1) << good.body;
        std::istringstream types(step.types);
        // Splits on whitespace, so an empty list runs no checks. For "lifes:n" the name is "lifes"
        // and the last character, n, is the type.
        for (std::string token; types >> token;) {
            const std::string name = token.substr(0, token.find(':'));
            // Must stop here when the member is absent, because RapidJSON's operator[] requires an
            // existing member.
            ASSERT_TRUE(good.json.HasMember(name.c_str())) << name << " missing in " << good.body;
            EXPECT_TRUE(hasType(good.json[name.c_str()], token.back()))
                << name << " has the wrong type in " << good.body;
        }
        std::istringstream captures(step.capture);
        // One row may capture several members: "K=gameId KO=opponentId" stores two names.
        for (std::string capture; captures >> capture;) {
            const auto eq = capture.find('=');
            const auto& v = good.json[capture.substr(eq + 1).c_str()];
            // Ids arrive as numbers in some members (userId:n, gameId:n) and as strings in others
            // (opponentId:s). Both are stored as text, since the request bodies send them in
            // quotes.
            vars[capture.substr(0, eq)] = v.IsInt() ? std::to_string(v.GetInt()) : v.GetString();
        }
        // Sent after the good request on purpose: some variants are refused only because of it.
        // Cancelling H a second time, declining K again and repeating C's score for K use exactly
        // the body that has just succeeded.
        const Answer bad = post(*c, step.path, substitute(step.failBody, vars));
        // A refusal by the game rules is still HTTP 200, with status 0 in the body; HTTP 400 is
        // kept for malformed requests, tested further down.
        EXPECT_EQ(bad.httpStatus, 200) << bad.body;
        EXPECT_EQ(bad.status(), 0) << bad.body;
        EXPECT_FALSE(bad.text("msg").empty()) << bad.body;
    }
    // Kinds run from 0 to 29. Those that occur in several rows, such as 5 and 22, count once in
    // the set.
    EXPECT_EQ(kinds.size(), 30u) << "every request kind is in the session";
    // The session ended with A's logout: A logs in again on the same device.
    ASSERT_EQ(post(*c, "/user/guestLogin", R"({"username":"Ann","uniqueID":"d1"})").status(), 1);

    // The race between A and B as both see it: finished, B won with the lower time, A revealed it.
    for (const std::string& who : {vars["A"], vars["B"]}) {
        const Answer list = post(*c, "/game/getAllGames", R"({"userId":")" + who + R"("})");
        // Needs the object form of games; the plain array that hasType also accepts has no
        // completed member.
        const auto& completed = list.json["games"]["completed"];
        bool found = false;
        for (const auto& game : completed.GetArray()) {
            // Other games of the same player may be listed too, so only G is examined. The ids in
            // this list are strings, as in vars.
            if (std::string(game["id"].GetString()) != vars["G"]) continue;
            found = true;
            EXPECT_STREQ(game["gameStatus"].GetString(), "1");
            // A created G, so B is player 2, and 58 beats 61. The flag is the same whichever of
            // the two players asks.
            EXPECT_STREQ(game["player2Wins"].GetString(), "1");
            EXPECT_STREQ(game["raceType"].GetString(), "13");
            // Only A sent setBit for G in the session, so the bit must be set in A's view and
            // remain "0" in B's.
            EXPECT_STREQ(game["bit"].GetString(), who == vars["A"] ? "1" : "0");
            for (const auto& member : game.GetObject())
                EXPECT_TRUE(member.value.IsString() || member.value.IsObject()) << member.name.GetString();
        }
        // Without this, a list that lacks G would pass, as the checks in the loop would never run.
        EXPECT_TRUE(found) << list.body;
    }
    const Answer board =
        post(*c, "/game/getOverallLeaderboard", R"({"userId":")" + vars["A"] + R"(","ball":""})");
    // Only A (410) and B (520) stored a score through storeGameScore. C's race score of 70 in K
    // must not add a row. The size is asserted before rows are indexed.
    ASSERT_EQ(board.json["leaderboard"].Size(), 2u) << board.body;
    EXPECT_STREQ(board.json["leaderboard"][0]["rank"].GetString(), "1");
    // The higher score leads here, 520 before 410, whereas in the race the lower time wins.
    EXPECT_STREQ(board.json["leaderboard"][0]["userId"].GetString(), vars["B"].c_str());
    EXPECT_STREQ(board.json["myranks"][0]["myrank"].GetString(), "2");
    expectAllStrings(board.json["leaderboard"], "leaderboard");
    expectAllStrings(board.json["myranks"], "myranks");
    // B won the race against A, and lost the random race if C drew B and B declined it.
    const Answer profile = post(*c, "/game/getUserGameStatus", R"({"userId":")" + vars["B"] + R"("})");
    // G always counts and the deleted rematch R does not. K adds a second game only if B was the
    // opponent drawn, so the expected total depends on the captured KO; the number of wins stays 1
    // either way.
    EXPECT_EQ(profile.json["totalGames"].GetInt(), vars["KO"] == vars["B"] ? 2 : 1) << profile.body;
    EXPECT_EQ(profile.json["gameWon"].GetInt(), 1);
    EXPECT_STREQ(profile.json["userRank"].GetString(), "1");
    // A, B, C and D. The refused logins and A's second login on the same device must not have
    // added users.
    EXPECT_STREQ(profile.json["totalUsers"].GetString(), "4");
}

TEST_F(Protocol, MalformedMembersAreHttp400WithAJsonFailure) {
    // Player 1, logged in: the members of their requests are what is wrong.
    ASSERT_EQ(post("/user/guestLogin", R"({"username":"Ann","uniqueID":"d1"})").status(), 1);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/game/getBadge", "{}"},
        {"/game/getBadge", R"({"userId":5})"},
        {"/game/getBadge", R"({"userId":"five"})"},
        {"/game/sendChallenge",
         R"({"gameId":"1","userId":"1","score":"-4","timeTaken":"1","typeOfRace":"11","ballUsed":"1"})"},
        {"/user/guestLogin", R"({"username":"A\u0001B","uniqueID":"x"})"},
        {"/game/getBadge", "not json"},
        {"/game/getBadge", "[]"},
    };
    for (const auto& [path, body] : cases) {
        const Answer answer = post(path, body);
        // Unlike a refusal in the session, the HTTP status itself reports the error, yet the body
        // still carries status 0 and a message for the client.
        EXPECT_EQ(answer.httpStatus, 400) << body;
        EXPECT_EQ(answer.status(), 0) << body;
        EXPECT_FALSE(answer.text("msg").empty()) << body;
    }
}

TEST_F(Protocol, HealthAndPictures) {
    auto c = client();
    const auto health = c->Get("/health");
    // The result must hold a response before it is dereferenced; the same guard precedes the later
    // reads.
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // Matches the raw text, so a space after the colon would fail even though the JSON would mean
    // the same.
    EXPECT_NE(health->body.find("\"status\":1"), std::string::npos);

    // Nobody logs in during this test, so the picture must be served without a preceding login.
    const auto picture = c->Get("/5001/picture?type=normal&height=210&width=210");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(picture->body.substr(1, 3), "PNG");
    const auto again = c->Get("/5001/picture?type=normal&height=210&width=210");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, picture->body) << "the same id always gives the same picture";
    // A dot-dot segment, an id containing a dot, and an extra segment after picture. Each must get
    // a real 404 answer, not a dropped connection.
    for (const char* bad : {"/../picture", "/a.b/picture", "/x/picture/extra"}) {
        const auto missing = c->Get(bad);
        ASSERT_TRUE(missing) << bad;
        EXPECT_EQ(missing->status, 404) << bad;
    }
}

}  // namespace

}  // namespace http_test
