#pragma once
// The thirty request kinds of the game server and the wire form of each: the path on the server
// and the members of the JSON body, in order, with the argument each one takes.
//
// A kind's number, written in decimal, is also its request's tag, which is how an answer finds its
// handler; the numbers are part of the protocol and never change.

#include <array>
#include <string>
#include <utility>
#include <vector>

enum ServerRequest : int {
    kRequestLogin = 0,
    kRequestGuestLogin = 1,
    kRequestCreateGameWithFriend = 2,
    kRequestCreateGameWithGuest = 3,
    kRequestCreateGameWithRandom = 4,
    kRequestSendChallenge = 5,
    kRequestAcceptChallenge = 6,
    kRequestDeclineChallenge = 7,
    kRequestGetAllGuestUsers = 8,
    kRequestGetAllGames = 9,
    kRequestDeleteGame = 10,
    kRequestCheckUnlockedBalls = 11,
    kRequestUnlockBall = 12,
    kRequestResetNotificationCount = 13,
    kRequestRematch = 14,
    kRequestGetFbFriends = 15,
    kRequestSetBadge = 16,
    kRequestGetBadge = 17,
    kRequestGetNotifications = 18,
    kRequestGetLifeUpdates = 19,
    kRequestGetOverallLeaderboard = 20,
    kRequestGetFriendsLeaderboard = 21,
    kRequestStoreGameScore = 22,
    kRequestCancelGame = 23,
    kRequestSetLife = 24,
    kRequestGetUserGameStatus = 25,
    kRequestGetRecentSearches = 26,
    kRequestLogout = 27,
    kRequestSetBit = 28,
    kRequestUpdateDeviceToken = 29,
};

namespace online {

inline constexpr int kRequestKindCount = 30;

/// The entry points' string arguments a1..a9 (index 0 is a1).
using RequestArguments = std::array<std::string, 9>;
/// Body members in wire order: name and value.
using RequestMembers = std::vector<std::pair<std::string, std::string>>;

/// True for 0 to 29.
bool isRequestKind(int kind);
/// True for the kinds the eight-argument entry point serves (0, 1 and 15).
bool isServedByEightArguments(int kind);
/// The path on the game server, e.g. "/user/guestLogin"; "" for an unknown kind.
std::string requestPath(int kind);
/// The body members of a kind for the given arguments; empty for an unknown kind.
RequestMembers requestMembers(int kind, const RequestArguments& args);
/// The body on the wire: one flat JSON object, every value a JSON string (escaped by the engine's
/// JSON writer, so no argument can add or change members), no spaces but the one before
/// "ballUsed" of the cancel-game body (the server's peers have always sent it so).
std::string requestBody(int kind, const RequestArguments& args);

}  // namespace online
