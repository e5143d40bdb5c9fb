/*
 * Turns a request kind and its positional string arguments into a server path and a JSON body,
 * driven by one table with a row per kind. Adding or changing a request is therefore mostly a
 * table edit: the path lookup and the member list both read the same row, and the body writer
 * serialises that member list in its order. The table is built and checked the first time a lookup
 * needs it, then shared read-only by later calls. Kinds outside the range never reach the table;
 * they give an empty path, no members and the body "{}".
 */
#include "online/ServerRequest.h"

#include "engine/core/value.hpp"

namespace online {

namespace {

/// A body member: its name and the argument it takes (1 to 9), or a fixed value when arg is 0.
/// An optional member is left out of the body when its argument is empty.
struct MemberRule {
    // An optional rule must name an argument from 1 up, because the emptiness test in
    // requestMembers indexes args[arg - 1] before it looks at fixed values.
    const char* name;
    int arg;
    const char* fixed = "";
    bool optional = false;
};

// The order of members is the order on the wire. An argument number has no meaning of its own:
// argument 2 is an opponent's id in one row, a replay in another and a device token in a third, so
// callers must fill the slots by the row of the kind they send.
struct KindRow {
    int kind;
    const char* path;
    std::vector<MemberRule> members;
};

// Rows are looked up by position; each names its kind, and a row out of place stops the program
// on first use rather than sending one request's members under another's path.
std::array<KindRow, kRequestKindCount> checkedOrder(std::array<KindRow, kRequestKindCount> rows) {
    // This also catches a forgotten row. If kRequestKindCount grew to 31 with no new row, the last
    // element would be zero-filled, hold kind 0 at row 30 and abort here; a surplus row does not
    // compile.
    for (int i = 0; i < kRequestKindCount; ++i) {
        if (rows[static_cast<std::size_t>(i)].kind != i) {
            std::fprintf(stderr, "online: the request table holds kind %d at row %d\n",
                         rows[static_cast<std::size_t>(i)].kind, i);
            std::abort();
        }
    }
    return rows;
}

const std::array<KindRow, kRequestKindCount>& catalogue() {
    // A function-local static, so checkedOrder runs once, on the first call, and later calls get a
    // reference to the same array.
    static const std::array<KindRow, kRequestKindCount> kinds = checkedOrder({{
        {kRequestLogin,
         "/user/login",
         {{"firstName", 1},
          {"lastName", 2},
          {"email", 3},
          {"facebookId", 4},
          {"facebookAccessToken", 5},
          {"deviceType", 6},
          {"deviceToken", 7},
          {"countryCode", 8}}},
        {kRequestGuestLogin,
         "/user/guestLogin",
         {{"username", 1}, {"deviceType", 6}, {"deviceToken", 7}, {"countryCode", 8}, {"uniqueID", 2}}},
        {kRequestCreateGameWithFriend,
         "/game/createGame",
         {{"userId", 1}, {"opponentType", 4}, {"opponentFbId", 2}, {"userName", 3}}},
        {kRequestCreateGameWithGuest,
         "/game/createGame",
         {{"userId", 1}, {"opponentType", 4}, {"opponentId", 2}, {"userName", 3}}},
        {kRequestCreateGameWithRandom,
         "/game/createGame",
         {{"userId", 1}, {"opponentType", 4}, {"userName", 5}}},
        {kRequestSendChallenge,
         "/game/sendChallenge",
         {{"gameId", 8},
          {"userId", 1},
          {"score", 5},
          {"timeTaken", 6},
          {"typeOfRace", 7},
          {"ballUsed", 9},
          {"replay", 2, "", true}}},
        {kRequestAcceptChallenge, "/game/acceptChallenge", {{"gameId", 8}, {"userId", 1}}},
        {kRequestDeclineChallenge, "/game/declineChallenge", {{"gameId", 8}, {"userId", 1}}},
        {kRequestGetAllGuestUsers, "/game/getAllGuestUsers", {{"userId", 1}}},
        {kRequestGetAllGames, "/game/getAllGames", {{"userId", 1}}},
        {kRequestDeleteGame, "/game/deleteGame", {{"gameId", 8}, {"userId", 1}}},
        {kRequestCheckUnlockedBalls, "/game/checkUnlockedBalls", {{"userId", 1}}},
        {kRequestUnlockBall, "/game/unlockBall", {{"userId", 1}, {"ballUnlock", 9}}},
        {kRequestResetNotificationCount, "/game/resetNotificationCount", {{"userId", 1}}},
        {kRequestRematch, "/game/rematch", {{"gameId", 8}, {"userId", 1}}},
        {kRequestGetFbFriends, "/user/getFbFriends", {{"facebookId", 4}, {"fb_access_token", 5}}},
        {kRequestSetBadge, "/game/setBadge", {{"userId", 1}, {"badge", 0, "0"}, {"getNotifications", 2}}},
        {kRequestGetBadge, "/game/getBadge", {{"userId", 1}}},
        {kRequestGetNotifications, "/user/getNotifications", {{"userId", 1}, {"getNotifications", 2}}},
        {kRequestGetLifeUpdates, "/game/getLifeUpdates", {{"userId", 1}, {"lifes", 2}}},
        {kRequestGetOverallLeaderboard, "/game/getOverallLeaderboard", {{"userId", 1}, {"ball", 9}}},
        {kRequestGetFriendsLeaderboard, "/game/getFriendsLeaderboard", {{"userId", 1}, {"ball", 9}}},
        {kRequestStoreGameScore,
         "/game/storeGameScore",
         {{"userId", 1}, {"score", 5}, {"ballUsed", 9}, {"replay", 2, "", true}}},
        {kRequestCancelGame,
         "/game/cancelGame",
         {{"userId", 1}, {"gameId", 8}, {"raceType", 7}, {"ballUsed", 9}}},
        {kRequestSetLife, "/game/setLife", {{"userId", 1}, {"lifes", 2}}},
        {kRequestGetUserGameStatus, "/game/getUserGameStatus", {{"userId", 1}}},
        {kRequestGetRecentSearches, "/game/getRecentSearches", {{"userId", 1}}},
        {kRequestLogout, "/user/logout", {{"userId", 1}, {"deviceToken", 2}}},
        {kRequestSetBit, "/game/setBit", {{"bit", 2}, {"gameId", 8}, {"userId", 1}}},
        {kRequestUpdateDeviceToken,
         "/user/updateDeviceToken",
         {{"userId", 1}, {"deviceToken", 2}, {"countryCode", 3}}},
    }});
    return kinds;
}

}  // namespace

bool isRequestKind(int kind) {
    return kind >= 0 && kind < kRequestKindCount;
}

// The rows of these three kinds use no argument beyond the eighth, which is what lets the shorter
// entry point serve them.
bool isServedByEightArguments(int kind) {
    return kind == kRequestLogin || kind == kRequestGuestLogin || kind == kRequestGetFbFriends;
}

// The range test has to come first, since the array is indexed with no check of its own; -1 and 30
// both give "".
std::string requestPath(int kind) {
    return isRequestKind(kind) ? catalogue()[kind].path : "";
}

RequestMembers requestMembers(int kind, const RequestArguments& args) {
    RequestMembers members;
    if (!isRequestKind(kind)) return members;
    for (const MemberRule& m : catalogue()[kind].members) {
        // Only optional members vanish when empty. A required one is still sent with an empty
        // string, so a missing gameId goes out as "gameId":"" and not as an absent member.
        if (m.optional && args[m.arg - 1].empty()) continue;
        members.emplace_back(m.name, m.arg == 0 ? std::string(m.fixed) : args[m.arg - 1]);
    }
    return members;
}

std::string requestBody(int kind, const RequestArguments& args) {
    std::string body = "{";
    bool first = true;
    for (const auto& [name, value] : requestMembers(kind, args)) {
        // A cancel-game body for user 7, game 12, race type 1 and ball 3 comes out as
        // {"userId":"7","gameId":"12","raceType":"1", "ballUsed":"3"}. Numbers stay quoted because
        // the arguments are strings throughout.
        if (!first) body += kind == kRequestCancelGame && name == "ballUsed" ? ", " : ",";
        first = false;
        body += engine::Value(name).toJson();
        body += ':';
        body += engine::Value(value).toJson();
    }
    body += '}';
    return body;
}

}  // namespace online
