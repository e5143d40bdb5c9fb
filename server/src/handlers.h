#pragma once
// The request handlers, one per protocol path. Each returns the members of a successful answer
// ("status" is added by the caller) or throws Refusal or BadRequest.

#include "service_support.h"

namespace server::handlers {

using Handler = Json (*)(Context&, const Request&);

// accounts and progress
Json login(Context&, const Request&);
Json guestLogin(Context&, const Request&);
Json logout(Context&, const Request&);
Json updateDeviceToken(Context&, const Request&);
Json getNotifications(Context&, const Request&);
Json setBadge(Context&, const Request&);
Json getBadge(Context&, const Request&);
Json resetNotificationCount(Context&, const Request&);
Json getLifeUpdates(Context&, const Request&);
Json setLife(Context&, const Request&);
Json checkUnlockedBalls(Context&, const Request&);
Json unlockBall(Context&, const Request&);
Json storeGameScore(Context&, const Request&);
Json getFbFriends(Context&, const Request&);
Json getAllGuestUsers(Context&, const Request&);
Json getRecentSearches(Context&, const Request&);

// races
Json createGame(Context&, const Request&);
Json sendChallenge(Context&, const Request&);
Json acceptChallenge(Context&, const Request&);
Json declineChallenge(Context&, const Request&);
Json getAllGames(Context&, const Request&);
Json deleteGame(Context&, const Request&);
Json rematch(Context&, const Request&);
Json cancelGame(Context&, const Request&);
Json setBit(Context&, const Request&);

// leaderboards and profiles
Json overallLeaderboard(Context&, const Request&);
Json friendsLeaderboard(Context&, const Request&);
Json userGameStatus(Context&, const Request&);

/// Moves a player whose best score rose on every board's counts, and marks the tops it may change.
void recordBestScore(Connection& c, const Player& before, const ranks::Standing& after);

}  // namespace server::handlers
