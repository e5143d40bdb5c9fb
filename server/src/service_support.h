#pragma once
// Shared pieces of the request handlers: reading members, refusing, loading players.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

#include "rank_counts.h"
#include "server/service.h"
#include "signup_limiter.h"

namespace server {

// The top rows of one board as last read, with the version of the top they were read at.
struct BoardTop {
    std::int64_t version = -1;
    std::shared_ptr<const Json::Frozen> rows;
};

struct Service::Context {
    Database& db;
    std::function<std::int64_t()> clock;
    ServiceOptions checks;
    std::mutex randomMutex;
    std::mt19937_64 random;
    std::mutex topsMutex;
    std::map<int, BoardTop> tops;
    FacebookLogins facebook{};
    std::unique_ptr<SignupLimiter> signups{};
    std::atomic<std::uint64_t> signupsRefused{0};
    std::atomic<std::uint64_t> facebookLoginsRefused{0};

    std::int64_t now() const { return clock(); }
    /// A uniform pick in [0, count).
    std::int64_t pick(std::int64_t count);
};

using Context = Service::Context;

/// The player's request was understood and is refused: status 0 with a message, HTTP 200.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The request is malformed: status 0 with a message, HTTP 400.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// A required string member; BadRequest when missing or not a string.
const std::string& requireText(const Request& request, std::string_view name);
/// An optional string member ("" when absent); BadRequest when present but not a string.
std::string optionalText(const Request& request, std::string_view name);
/// A required member holding a decimal integer within [min, max].
std::int64_t requireNumber(const Request& request, std::string_view name, std::int64_t min, std::int64_t max);
/// A required member holding a record id (a positive integer).
std::int64_t requireId(const Request& request, std::string_view name);
/// A display name or search term: trimmed of Unicode spaces and invisible characters, at least one
/// visible character, 1 to maxBytes bytes, no control characters, no bidirectional overrides.
std::string cleanName(const std::string& text, std::string_view what, std::size_t maxBytes);
/// Whether text is well-formed UTF-8: shortest forms only, no surrogate code points, at most U+10FFFF.
bool isValidUtf8(std::string_view text);
/// A name folded to ASCII lower case, the key that names are compared by.
std::string foldName(std::string_view text);
/// A device token or similar free text: at most maxBytes, no control characters; BadRequest otherwise.
std::string cleanToken(const std::string& text, std::string_view what, std::size_t maxBytes);
/// A Facebook id as the client may use it in a file name: 1 to 64 of [A-Za-z0-9_-].
bool isValidFacebookId(std::string_view id);
/// A country code as stored: 2 or 3 ASCII letters in upper case, or "" when the text is not one.
std::string cleanCountryCode(std::string_view text);

/// The result a best score or race result request claims.
struct ClaimedResult {
    std::int64_t player = 0;
    std::int64_t ball = 0;
    /// 0 for single play, else the race type; a race's game must match too.
    std::int64_t raceType = 0;
    std::int64_t gameId = 0;
    /// The score in single play, the race seconds in a race.
    std::int64_t result = 0;
};

/// Plays the request's "replay" again and returns when its run ends with exactly the claimed
/// result, for that player, ball, race type and game; else Refusal ("This result could not be
/// verified"). A request without a replay passes only when the service accepts unverified results.
void checkResult(Context& ctx, const Request& request, const ClaimedResult& claim);

constexpr std::int64_t kMaxLives = 1000;
constexpr std::int64_t kMaxScore = 2147483647;
constexpr int kBallCount = 10;
constexpr int kShortRace = 11;
constexpr int kLongRace = 13;

/// A new player owns the first two balls, as a fresh install of the game does.
constexpr std::int64_t kFirstBallsUnlocked = 2;

/// The columns of a player that the handlers read.
struct Player {
    std::int64_t id = 0;
    int kind = 0;  // 0 Facebook, 1 guest
    std::string facebookId, name, email, deviceToken, countryCode;
    std::int64_t notifications = 1, badge = 0, lives = 0, livesGranted = 0,
                 ballsUnlocked = kFirstBallsUnlocked;
    std::int64_t maxScore = 0, maxScoreBall = 0, maxScoreAt = 0;
};

/// The refusal of a request naming a player the store does not hold.
inline constexpr const char* kUnknownPlayer = "Unknown player, please log in again";

/// The player with this id; Refusal when there is none.
Player loadPlayer(Connection& c, std::int64_t id);
std::optional<Player> findPlayer(Connection& c, std::string_view where, std::initializer_list<Param> params);

/// A player with the login token of a hash beside them: who owns the token and when it was logged
/// out (nullopt when the store holds no such token, or it is live).
struct PlayerWithToken {
    Player player;
    std::optional<std::int64_t> tokenOwner;
    std::optional<std::int64_t> loggedOutAt;
};
/// The statement reading the player of this id (or Facebook id) with the token of this hash, alone or
/// within one that reads more beside it: its rows' first kPlayerWithTokenColumns columns are read
/// back by playerWithTokenFrom.
Statement playerWithTokenStatement(bool byFacebookId, const Param& player, const std::string& tokenHash);
std::optional<PlayerWithToken> playerWithTokenFrom(const std::vector<Row>& rows);
inline constexpr std::size_t kPlayerWithTokenColumns = 17;

/// Where the player stands on the boards.
ranks::Standing standing(const Player& player);

/// 1 when the store holds a usable push token for the player (the placeholder token is not one).
int deviceTokenBit(const Player& player);
int countryFlagBit(const Player& player);
/// A stored country code as the boards and profiles show it: "blank" when none is stored.
std::string boardCountry(const std::string& countryCode);

std::string decimal(std::int64_t value);

// ---- login tokens ----------------------------------------------------------------------------------

/// Who a request must come from, checked before its handler runs.
enum class Caller {
    /// Nobody in particular: the logins, which hand the tokens out.
    Anyone,
    /// The player the body's "userId" names, with one of their live tokens.
    Named,
    /// The player whose Facebook id the body's "facebookId" is.
    NamedByFacebookId,
    /// Any logged-in player: the body's "userId" names a player whose public profile is read.
    AnyPlayer,
};

/// Refusal unless the request carries a live login token of the caller it must come from. A token
/// revoked by a logout still serves, once and for a minute, the lives the client stores right after.
void authorize(Context& ctx, Caller caller, std::string_view path, const Request& request);
/// The same check made inside the handler's own transaction, for a request other than the closing
/// lives update (which a revoked token still serves); returns the player the request names.
Player authorizedPlayer(Connection& c, Caller caller, const Request& request);
/// The lookup of the sender that authorizedPlayer makes (by the body's "userId"), for a statement that
/// reads more beside it; BadRequest without a "userId".
Statement senderLookup(const Request& request);
/// authorizedPlayer's check of a sender read by such a statement (rows are its answer).
Player authorizedPlayer(Caller caller, const Request& request, const std::vector<Row>& rows);
/// A fresh token (256 random bits, in hex) for the player, of which only the hash is stored. Runs
/// inside the login's transaction; the player keeps their newest tokens, one per device or login.
/// A player just created has no older token to drop, and skipping that read keeps sign-ups at once
/// on PostgreSQL from conflicting over the index pages they share.
std::string issueLoginToken(Connection& c, std::int64_t userId, std::int64_t now, bool newPlayer);
/// Revokes the token a logout was sent with.
void revokeLoginToken(Connection& c, const std::string& token, std::int64_t now);

}  // namespace server
