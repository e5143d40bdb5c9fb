// The wire form of every request kind: method, path, the one content type, the exact body text for
// given arguments, the tag, and the journal entry; escaping of hostile text; the queued send.

#include <rapidjson/document.h>

#include "online_fixture.hpp"
#include "shell/CMUtility.h"

namespace online_test {
namespace {

// Sends requests through the queue to the fixture's test server and compares what arrives with
// literal expected text. Most tests take the same path: send() queues the calls, settle() lets the
// queue finish, and only then are server_.seen(), journal_ and delegate_ read. One test skips the
// server and compares requestBody() with requestMembers() directly. The arguments here are
// numbered by position, so an "a5" in an expected body shows that the fifth argument feeds that
// member.
const online::RequestArguments kArgs = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};

// Rows are matched by position, the i-th request seen against row i, so the table order is also
// the order of sending. An argument's meaning depends on the kind: the second is "opponentId" in
// kind 3, "replay" in kinds 5 and 22 and "lifes" in kind 24.
struct WireCase {
    int kind;
    const char* path;
    const char* body;
};

// Each body as the server must receive it, byte for byte, for the arguments a1..a9 above.
const WireCase kWire[] = {
    {0, "/user/login",
     R"({"firstName":"a1","lastName":"a2","email":"a3","facebookId":"a4","facebookAccessToken":"a5","deviceType":"a6","deviceToken":"a7","countryCode":"a8"})"},
    {1, "/user/guestLogin",
     R"({"username":"a1","deviceType":"a6","deviceToken":"a7","countryCode":"a8","uniqueID":"a2"})"},
    {2, "/game/createGame", R"({"userId":"a1","opponentType":"a4","opponentFbId":"a2","userName":"a3"})"},
    {3, "/game/createGame", R"({"userId":"a1","opponentType":"a4","opponentId":"a2","userName":"a3"})"},
    {4, "/game/createGame", R"({"userId":"a1","opponentType":"a4","userName":"a5"})"},
    {5, "/game/sendChallenge",
     R"({"gameId":"a8","userId":"a1","score":"a5","timeTaken":"a6","typeOfRace":"a7","ballUsed":"a9","replay":"a2"})"},
    {6, "/game/acceptChallenge", R"({"gameId":"a8","userId":"a1"})"},
    {7, "/game/declineChallenge", R"({"gameId":"a8","userId":"a1"})"},
    {8, "/game/getAllGuestUsers", R"({"userId":"a1"})"},
    {9, "/game/getAllGames", R"({"userId":"a1"})"},
    {10, "/game/deleteGame", R"({"gameId":"a8","userId":"a1"})"},
    {11, "/game/checkUnlockedBalls", R"({"userId":"a1"})"},
    {12, "/game/unlockBall", R"({"userId":"a1","ballUnlock":"a9"})"},
    {13, "/game/resetNotificationCount", R"({"userId":"a1"})"},
    {14, "/game/rematch", R"({"gameId":"a8","userId":"a1"})"},
    {15, "/user/getFbFriends", R"({"facebookId":"a4","fb_access_token":"a5"})"},
    {16, "/game/setBadge", R"({"userId":"a1","badge":"0","getNotifications":"a2"})"},
    {17, "/game/getBadge", R"({"userId":"a1"})"},
    {18, "/user/getNotifications", R"({"userId":"a1","getNotifications":"a2"})"},
    {19, "/game/getLifeUpdates", R"({"userId":"a1","lifes":"a2"})"},
    {20, "/game/getOverallLeaderboard", R"({"userId":"a1","ball":"a9"})"},
    {21, "/game/getFriendsLeaderboard", R"({"userId":"a1","ball":"a9"})"},
    {22, "/game/storeGameScore", R"({"userId":"a1","score":"a5","ballUsed":"a9","replay":"a2"})"},
    {23, "/game/cancelGame", R"({"userId":"a1","gameId":"a8","raceType":"a7", "ballUsed":"a9"})"},
    {24, "/game/setLife", R"({"userId":"a1","lifes":"a2"})"},
    {25, "/game/getUserGameStatus", R"({"userId":"a1"})"},
    {26, "/game/getRecentSearches", R"({"userId":"a1"})"},
    {27, "/user/logout", R"({"userId":"a1","deviceToken":"a2"})"},
    {28, "/game/setBit", R"({"bit":"a2","gameId":"a8","userId":"a1"})"},
    {29, "/user/updateDeviceToken", R"({"userId":"a1","deviceToken":"a2","countryCode":"a3"})"},
};

using Requests = OnlineTest;

TEST_F(Requests, EveryKindOnTheWire) {
    // The queue sends one at a time in order, so the server sees them in the order sent.
    for (const WireCase& c : kWire) send(c.kind, kArgs);
    settle();
    const auto seen = server_.seen();
    // An assertion, not an expectation: the loop indexes kWire by the server's count, so one
    // request too many would read past the table.
    ASSERT_EQ(seen.size(), std::size(kWire));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const WireCase& c = kWire[i];
        EXPECT_EQ(seen[i].method, "POST") << c.kind;
        EXPECT_EQ(seen[i].path, c.path) << c.kind;
        EXPECT_EQ(seen[i].body, c.body) << c.kind;
        // The whole list is compared, so a missing content type fails, and so does a second one
        // beside the right one.
        EXPECT_EQ(seen[i].contentTypes, std::vector<std::string>{"application/json; charset=utf-8"})
            << c.kind;
    }
    // Each answer came back under its kind's tag.
    const auto responses = journal_->eventsOfType("response");
    ASSERT_EQ(responses.size(), std::size(kWire));
    for (std::size_t i = 0; i < responses.size(); ++i) EXPECT_EQ(responses[i]["kind"].asInt(), kWire[i].kind);
}

// Kind 16 has no argument for its badge, and the ninth argument, "7", shows up nowhere in the
// body. Kind 4 takes its name from the fifth argument; when that is empty the member stays, with
// an empty value.
TEST_F(Requests, KindSixteenAlwaysSendsBadgeZeroAndKindFourAnEmptyName) {
    send(16, {"5", "1", "", "", "", "", "", "", "7"});
    send(4, {"5", "", "", "0", "", "", "12", "", ""});
    settle();
    const auto seen = server_.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].body, R"({"userId":"5","badge":"0","getNotifications":"1"})");
    EXPECT_EQ(seen[1].body, R"({"userId":"5","opponentType":"0","userName":""})");
}

// An empty second argument drops the "replay" member altogether in kinds 22 and 5, unlike the
// empty name of kind 4, which is still sent. The third request repeats the first with a replay, to
// show the member coming back at the end of the body.
TEST_F(Requests, AResultWithoutAReplaySendsNoReplayMember) {
    send(22, {"5", "", "", "", "300", "", "", "", "2"});
    send(5, {"5", "", "", "", "41", "1700000000", "12", "9", "3"});
    send(22, {"5", "UFZSVA==", "", "", "300", "", "", "", "2"});
    settle();
    const auto seen = server_.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].body, R"({"userId":"5","score":"300","ballUsed":"2"})");
    EXPECT_EQ(
        seen[1].body,
        R"({"gameId":"9","userId":"5","score":"41","timeTaken":"1700000000","typeOfRace":"12","ballUsed":"3"})");
    EXPECT_EQ(seen[2].body, R"({"userId":"5","score":"300","ballUsed":"2","replay":"UFZSVA=="})");
}

TEST_F(Requests, HostileTextStaysInsideItsValue) {
    // Covers the characters with a short escape, two control characters without one (0x01 and
    // 0x1F), text that would close the name and start a second "deviceType", and a two-byte UTF-8
    // letter that must pass through unescaped.
    const std::string name =
        std::string("a\"b\\c\n\t\r\b\f") + '\x01' + '\x1f' + "\",\"deviceType\":\"9" + "\xc3\xa9";
    send(1, {name, "ad-id", "", "", "", "1", "tok", "DE", ""});
    settle();
    const auto seen = server_.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(
        seen[0].body,
        "{\"username\":\"a\\\"b\\\\c\\n\\t\\r\\b\\f\\u0001\\u001F\\\",\\\"deviceType\\\":\\\"9\xc3\xa9\","
        "\"deviceType\":\"1\",\"deviceToken\":\"tok\",\"countryCode\":\"DE\",\"uniqueID\":\"ad-id\"}");
    // A JSON reader sees the same five members, the name intact.
    rapidjson::Document doc;
    doc.Parse(seen[0].body.c_str(), seen[0].body.size());
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc.MemberCount(), 5u);
    EXPECT_EQ(std::string(doc["username"].GetString(), doc["username"].GetStringLength()), name);
    // Looking a member up by name finds the first match. Had the name broken out of its quotes,
    // its "deviceType" of "9" would stand before the real one and be read here.
    EXPECT_STREQ(doc["deviceType"].GetString(), "1");
}

// Quotation marks, reverse solidi, every control character (NUL too), text that would close the
// value and open a member, and UTF-8 of two, three and four bytes: in every argument of every
// kind, each member still reads back exactly as given and no member is added.
TEST(RequestBody, EveryKindKeepsHostileArgumentsInsideTheirValues) {
    std::string hostile = "q\"b\\s/";
    // Starts at 0, so the text holds a NUL in its middle. From here on it must be handled with its
    // length, since a plain C string would end there.
    for (int c = 0; c < 0x20; ++c) hostile += static_cast<char>(c);
    hostile += "\",\"userId\":\"0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\x88";
    online::RequestArguments args;
    // The number at the end makes all nine arguments different, so a value that landed in another
    // member is noticed.
    for (std::size_t i = 0; i < args.size(); ++i) args[i] = hostile + std::to_string(i + 1);
    for (int kind = 0; kind <= 29; ++kind) {
        const std::string body = online::requestBody(kind, args);
        // The member list serves as the expected result: this loop proves that the escaping can be
        // undone, while the table of literal bodies above proves which argument goes where.
        const online::RequestMembers members = online::requestMembers(kind, args);
        rapidjson::Document doc;
        doc.Parse(body.c_str(), body.size());
        ASSERT_FALSE(doc.HasParseError()) << kind << ": " << body;
        ASSERT_TRUE(doc.IsObject()) << kind;
        ASSERT_EQ(doc.MemberCount(), members.size()) << kind;
        // Members are read in step with the list, so their order is checked as well. The count
        // asserted just before keeps this iterator inside the object.
        auto read = doc.MemberBegin();
        for (const auto& [name, value] : members) {
            EXPECT_EQ(std::string(read->name.GetString(), read->name.GetStringLength()), name) << kind;
            // Built from pointer and length because the value contains a NUL; comparing C strings
            // would stop there and miss the rest.
            EXPECT_EQ(std::string(read->value.GetString(), read->value.GetStringLength()), value)
                << kind << " " << name;
            ++read;
        }
    }
    // The cancel-game body keeps its one space before "ballUsed" whatever the arguments hold.
    EXPECT_NE(online::requestBody(23, args).find("\", \"ballUsed\":"), std::string::npos);
}

TEST_F(Requests, JournalRecordsEachRequestWithCredentialsHidden) {
    send(0, {"Ann", "", "", "fb1", "TOKEN-123", "1", "dev", "DE", ""});
    send(22, {"5", "", "", "", "37", "", "", "", "3"});
    settle();
    const auto requests = journal_->eventsOfType("request");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["kind"].asInt(), 0);
    EXPECT_EQ(requests[0]["path"].asString(), "/user/login");
    EXPECT_EQ(requests[0]["body"]["facebookAccessToken"].asString(), "<secret>");
    EXPECT_EQ(requests[0]["body"]["firstName"].asString(), "Ann");
    // Searches the whole entry as text, so the token would also be found in a member other than
    // the one that is masked.
    EXPECT_EQ(requests[0].toJson().find("TOKEN-123"), std::string::npos);
    EXPECT_EQ(requests[1]["path"].asString(), "/game/storeGameScore");
    // The journal shows the body as it was sent: the empty replay is left out here too.
    EXPECT_EQ(requests[1]["body"].toJson(), R"({"userId":"5","score":"37","ballUsed":"3"})");
    // The token itself still went to the server.
    EXPECT_NE(server_.seen()[0].body.find("\"facebookAccessToken\":\"TOKEN-123\""), std::string::npos);
}

// A login's token goes with every later request as a bearer credential, is kept as a secret, never
// reaches the journal, and goes with a logout; the lives update after the logout still carries it.
TEST_F(Requests, TheLoginTokenTravelsInTheAuthorizationHeaderUntilTheLogout) {
    // Long and uniform, so a search of the journal text cannot match it by chance.
    const std::string token(64, 'f');
    ASSERT_EQ(
        exchange(kRequestGuestLogin,
                 R"({"status":1,"userId":5,"name":"Ann","lifes":"10","loginToken":")" + token + R"("})"),
        Calls{"complete 1"});
    EXPECT_TRUE(prefs_->isSecret("logintoken"));
    EXPECT_EQ(CMUtility::getLoginToken(), token);
    // Headers are compared as a list: one entry means exactly one credential, and an empty list
    // means that no such header was sent.
    const std::vector<std::string> bearer{"Bearer " + token};
    struct Step {
        const char* what;
        int kind;
        std::vector<std::string> authorizations;
    };
    // The order is part of the test, because each request depends on those before it. The same
    // lives update appears twice: the first after the logout carries the token, the second does
    // not.
    const Step steps[] = {
        {"a request after the login", kRequestGetBadge, bearer},
        {"a login carries none: it makes a token of its own", kRequestLogin, {}},
        {"the logout", kRequestLogout, bearer},
        {"the lives update the settings send after it", kRequestSetLife, bearer},
        {"nothing after that", kRequestSetLife, {}},
        {"nor any other kind", kRequestGetAllGames, {}},
    };
    for (const Step& step : steps) send(step.kind, {"5"});
    settle();
    const auto seen = server_.seen();
    // One more than the steps, because the guest login made by exchange() is the first request
    // seen; step i is therefore found at i + 1.
    ASSERT_EQ(seen.size(), std::size(steps) + 1);
    EXPECT_EQ(seen[0].authorizations, std::vector<std::string>{}) << "the login itself";
    for (std::size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(seen[i + 1].authorizations, steps[i].authorizations) << steps[i].what;
    // By the end the stored token is gone as well, not merely left out of the headers.
    EXPECT_EQ(CMUtility::getLoginToken(), "");
    for (const auto& event : journal_->eventsOfType("request"))
        EXPECT_EQ(event.toJson().find(token), std::string::npos);
}

TEST_F(Requests, TheBaseUrlIsASetting) {
    EXPECT_EQ(prefs_->getString(ServerListener::kServerBaseURLKey), server_.url());
    // A trailing slash is dropped on the way. The request paths begin with a slash of their own,
    // so keeping it would double the slash where the two meet.
    ServerListener::setServerBaseURL(server_.url() + "/");
    EXPECT_EQ(ServerListener::getServerBaseURL(), server_.url());
    prefs_->remove(ServerListener::kServerBaseURLKey);
    // With the setting removed the getter falls back to a local address instead of returning an
    // empty string.
    EXPECT_EQ(ServerListener::getServerBaseURL(), "http://127.0.0.1:8080");
}

// There are two entry points, one taking eight text arguments and one taking nine, and each
// accepts only its own kinds. A mismatch still reaches the delegate as a failure carrying the
// kind, 9 and then 0, so the caller is not left waiting for an answer.
TEST_F(Requests, AKindSentThroughTheWrongEntryPointIsNotSentAndFails) {
    listener()->reteriveDataFromServer("5", "", "", "", "", "", "", "", kRequestGetAllGames);
    listener()->reteriveDataFromServerForGame("5", "", "", "", "", "", "", "", "", kRequestLogin);
    settle();
    EXPECT_TRUE(server_.seen().empty());
    EXPECT_EQ(delegate_.calls, (Calls{"failure 9", "failure 0"}));
}

}  // namespace
}  // namespace online_test
