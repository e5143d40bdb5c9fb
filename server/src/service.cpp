/*
 * Answers game requests: a body is parsed into string members, its path is looked up in a constant
 * table, the sender is authorized, and the route's handler builds the JSON answer. Failures travel
 * as exceptions from the handlers and the helpers below up to Service::handle, which alone turns
 * them into replies. One Context holds the database, clock, random generator and counters for
 * every request, so what changes in it needs a lock or an atomic. The later half is what handlers
 * share: reading members, checking text and turning user rows into players.
 */
#include "server/service.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "handlers.h"

namespace server {

namespace {

// How a route's handler uses the store.
enum class StoreUse {
    // Also what a route gets when its row names no use.
    Writes,
    /// Only reads: never waits for a commit to be made durable.
    Reads,
    /// Only reads, and checks the sender itself within the transaction it reads in
    /// (authorizedPlayer): the most frequent reads then cost one transaction, not two.
    ReadsCheckingSender,
};

// A row may leave out use and then counts as writing, so a route that only reads has to say so.
struct Route {
    std::string_view path;
    handlers::Handler handler;
    Caller caller;
    StoreUse use = StoreUse::Writes;
};

// The path does not settle the use: /user/getNotifications and /game/getLifeUpdates take the
// default, Writes, although other get routes read.
constexpr std::array kRoutes = {
    Route{"/user/login", handlers::login, Caller::Anyone},
    Route{"/user/guestLogin", handlers::guestLogin, Caller::Anyone},
    Route{"/game/createGame", handlers::createGame, Caller::Named},
    Route{"/game/sendChallenge", handlers::sendChallenge, Caller::Named},
    Route{"/game/acceptChallenge", handlers::acceptChallenge, Caller::Named},
    Route{"/game/declineChallenge", handlers::declineChallenge, Caller::Named},
    Route{"/game/getAllGuestUsers", handlers::getAllGuestUsers, Caller::Named, StoreUse::Reads},
    Route{"/game/getAllGames", handlers::getAllGames, Caller::Named, StoreUse::Reads},
    Route{"/game/deleteGame", handlers::deleteGame, Caller::Named},
    Route{"/game/checkUnlockedBalls", handlers::checkUnlockedBalls, Caller::Named, StoreUse::Reads},
    Route{"/game/unlockBall", handlers::unlockBall, Caller::Named},
    Route{"/game/resetNotificationCount", handlers::resetNotificationCount, Caller::Named},
    Route{"/game/rematch", handlers::rematch, Caller::Named},
    Route{"/user/getFbFriends", handlers::getFbFriends, Caller::NamedByFacebookId, StoreUse::Reads},
    Route{"/game/setBadge", handlers::setBadge, Caller::Named},
    Route{"/game/getBadge", handlers::getBadge, Caller::Named, StoreUse::Reads},
    Route{"/user/getNotifications", handlers::getNotifications, Caller::Named},
    Route{"/game/getLifeUpdates", handlers::getLifeUpdates, Caller::Named},
    Route{"/game/getOverallLeaderboard", handlers::overallLeaderboard, Caller::Named,
          StoreUse::ReadsCheckingSender},
    Route{"/game/getFriendsLeaderboard", handlers::friendsLeaderboard, Caller::Named,
          StoreUse::ReadsCheckingSender},
    Route{"/game/storeGameScore", handlers::storeGameScore, Caller::Named},
    Route{"/game/cancelGame", handlers::cancelGame, Caller::Named},
    Route{"/game/setLife", handlers::setLife, Caller::Named},
    Route{"/game/getUserGameStatus", handlers::userGameStatus, Caller::AnyPlayer,
          StoreUse::ReadsCheckingSender},
    Route{"/game/getRecentSearches", handlers::getRecentSearches, Caller::Named, StoreUse::Reads},
    Route{"/user/logout", handlers::logout, Caller::Named},
    Route{"/game/setBit", handlers::setBit, Caller::Named},
    Route{"/user/updateDeviceToken", handlers::updateDeviceToken, Caller::Named},
};

// Compares whole paths exactly, so another case or a trailing slash is an unknown route. The
// pointer leads into the constant table and stays valid; null means no such route.
const Route* findRoute(std::string_view path) {
    for (const Route& route : kRoutes)
        if (route.path == path) return &route;
    return nullptr;
}

// The body carries status 0 whatever the HTTP status is, since a refusal goes out as HTTP 200 and
// only the body tells it from a success.
Reply failure(int httpStatus, std::string_view message) {
    Reply reply;
    reply.httpStatus = httpStatus;
    reply.body = Json::object().set("status", 0).set("msg", std::string(message));
    return reply;
}

// Whole seconds since the Unix epoch, used when the options bring no clock. This is wall time and
// may step backwards when the system clock is set.
std::int64_t systemSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Strings go to members, and of other values only the name goes to mistyped. {"a": "1", "b": 2}
// therefore parses, and b is refused only if a handler asks for it. On failure the result is
// empty, and error, which may be null, receives the reason.
std::optional<Request> Request::parse(std::string_view body, std::string* error) {
    // Iterative parsing: deeply nested input cannot exhaust a worker's stack.
    rapidjson::Document document;
    // The length is passed because a string_view need not end in a zero byte. An empty body, or
    // text after the first JSON value, is a parse error too.
    document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(body.data(),
                                                                                           body.size());
    if (document.HasParseError()) {
        if (error)
            *error = std::string("malformed JSON: ") + rapidjson::GetParseError_En(document.GetParseError());
        return std::nullopt;
    }
    // Valid JSON can also be an array or a bare value, on which GetObject below may not be called.
    if (!document.IsObject()) {
        if (error) *error = "the body must be a JSON object";
        return std::nullopt;
    }
    Request request;
    for (const auto& member : document.GetObject()) {
        std::string name(member.name.GetString(), member.name.GetStringLength());
        // The raw bytes were checked; an escape may still spell half a surrogate pair.
        const bool text = member.value.IsString();
        if (!isValidUtf8(name) ||
            (text && !isValidUtf8({member.value.GetString(), member.value.GetStringLength()}))) {
            if (error) *error = "The request holds text that is not valid Unicode";
            return std::nullopt;
        }
        // RapidJSON keeps repeated members, and emplace would silently keep the first. Both sets
        // are searched, so a name sent once as a string and once as a number is caught as well.
        // The test has to precede the moves below, which empty name.
        if (request.members.count(name) || request.mistyped.count(name)) {
            if (error) *error = "member \"" + name + "\" appears twice";
            return std::nullopt;
        }
        if (member.value.IsString()) {
            request.members.emplace(std::move(name),
                                    std::string(member.value.GetString(), member.value.GetStringLength()));
        } else {
            request.mistyped.insert(std::move(name));
        }
    }
    return request;
}

// Draws evenly from 0 to count - 1, so pick(3) gives 0, 1 or 2. count must be at least 1: with 0
// the upper bound falls below the lower, which the distribution does not allow. Each draw changes
// the generator, hence the lock.
std::int64_t Context::pick(std::int64_t count) {
    std::lock_guard lock(randomMutex);
    return std::uniform_int_distribution<std::int64_t>(0, count - 1)(random);
}

Service::Service(Database& database, ServiceOptions options)
    : context_(
          new Context{database, options.clock ? options.clock : systemSeconds, options, {}, {}, {}, {}}) {
    // Seed 0 asks for a random seed; any other value repeats the same sequence of draws on each
    // run.
    context_->random.seed(options.seed != 0 ? options.seed : std::random_device{}());
    context_->facebook = std::move(options.facebook);
    context_->signups = std::make_unique<SignupLimiter>(options.signups.perMinute, options.signups.burst);
}

// The two counters are loaded one after the other, so under load the pair need not belong to a
// single instant.
ServiceCounts Service::counts() const {
    return {context_->signupsRefused.load(), context_->facebookLoginsRefused.load()};
}

Service::~Service() = default;

bool Service::knows(std::string_view path) {
    return findRoute(path) != nullptr;
}

// Both reading uses count; an unknown path gives false, as a writing route does.
bool Service::onlyReads(std::string_view path) {
    const Route* route = findRoute(path);
    return route != nullptr && route->use != StoreUse::Writes;
}

std::vector<std::string> Service::paths() {
    std::vector<std::string> all;
    for (const Route& route : kRoutes) all.emplace_back(route.path);
    return all;
}

// The kind of exception chooses the reply: Refusal gives HTTP 200 with status 0 and a message for
// the player, BadRequest 400, any other std::exception 500. The first matching catch wins, so the
// general one must stay last.
Reply Service::handle(std::string_view path, const Request& request) {
    const Route* route = findRoute(path);
    if (route == nullptr) return failure(404, "Unknown request");
    try {
        // Inside the try, so that a sender who fails the check gets a normal reply. For
        // ReadsCheckingSender nothing is checked here: a handler listed with that use must call
        // authorizedPlayer itself.
        if (route->use != StoreUse::ReadsCheckingSender) authorize(*context_, route->caller, path, request);
        Json answer = route->handler(*context_, request);
        answer.prepend("status", 1);
        return Reply{200, std::move(answer)};
    } catch (const Refusal& refusal) {
        return failure(200, refusal.what());
    } catch (const BadRequest& bad) {
        return failure(400, bad.what());
    } catch (const std::exception& error) {
        // A store fault: logged for the operator, the player only learns that it failed.
        std::fprintf(stderr, "server: %.*s failed: %s\n", static_cast<int>(path.size()), path.data(),
                     error.what());
        return failure(500, "The server could not complete the request, please try again");
    }
}

// Adds to lives_granted and leaves lives alone. The sum is made in the statement, so two grants at
// once both count, and RETURNING yields a row only if the user exists, which is how an unknown id
// becomes false.
bool Service::grantLives(std::int64_t userId, std::int64_t lives) {
    bool found = false;
    context_->db.transaction(Access::Write, [&](Connection& c) {
        found = c.scalar("UPDATE users SET lives_granted = lives_granted + ? WHERE id = ? RETURNING id",
                         {lives, userId})
                    .has_value();
    });
    return found;
}

// ---- shared handler support ----------------------------------------------------------------------

const std::string& requireText(const Request& request, std::string_view name) {
    // Tested before the lookup, or a member sent as a number would be reported as missing. The
    // reference returned below points into the request and lives only as long as it does.
    if (request.mistyped.count(name))
        throw BadRequest("member \"" + std::string(name) + "\" must be a string");
    const auto found = request.members.find(name);
    if (found == request.members.end()) throw BadRequest("missing member \"" + std::string(name) + "\"");
    return found->second;
}

// A missing member and an empty one look the same to the caller; one of the wrong type is still
// refused. Returns a copy, as a missing member has no stored string to refer to.
std::string optionalText(const Request& request, std::string_view name) {
    if (request.mistyped.count(name))
        throw BadRequest("member \"" + std::string(name) + "\" must be a string");
    const auto found = request.members.find(name);
    return found == request.members.end() ? std::string() : found->second;
}

// Accepts an optional sign and 1 to 18 digits, with no spaces or other characters around them; min
// and max are both allowed values.
std::int64_t requireNumber(const Request& request, std::string_view name, std::int64_t min,
                           std::int64_t max) {
    const std::string& text = requireText(request, name);
    std::size_t at = 0;
    bool negative = false;
    // The increment steps past the sign while the comparison still reads it: "-5" sets negative
    // and leaves at on the 5, "+5" only moves on.
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    // The first test catches empty text and a lone sign. Eighteen digits reach at most
    // 999999999999999999, below the 64-bit limit of about 9.2 * 10^18, so the loop and the
    // negation cannot overflow. Leading zeros count towards the 18.
    if (at == text.size() || text.size() - at > 18) {
        throw BadRequest("member \"" + std::string(name) + "\" must hold a number");
    }
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            throw BadRequest("member \"" + std::string(name) + "\" must hold a number");
        value = value * 10 + (text[at] - '0');
    }
    if (negative) value = -value;
    if (value < min || value > max) throw BadRequest("member \"" + std::string(name) + "\" is out of range");
    return value;
}

// Any number reads as an id: one no row carries (0 from a client that is not logged in, say) is
// then refused like every unknown id, with a message the player sees, rather than as a bad request.
std::int64_t requireId(const Request& request, std::string_view name) {
    // 2^53 is 9007199254740992, sixteen digits, so the whole range fits under the digit limit of
    // requireNumber.
    return requireNumber(request, name, -(std::int64_t{1} << 53), (std::int64_t{1} << 53));
}

namespace {

bool hasControl(std::string_view text) {
    for (const char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass as less than
        // 0x20, turning every accented letter into a control character.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

}  // namespace

namespace {

/// One code point decoded from well-formed UTF-8 (the text passed isValidUtf8).
struct CodePoint {
    char32_t value;
    // How far to advance to reach the next code point.
    std::size_t bytes;
};

// Checks nothing itself: the whole sequence must lie within text. isValidUtf8 calls it too, but
// only once it has tested the length and the continuation bytes.
CodePoint decodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    // For "é", bytes C3 A9: C3 & 1F is 3, shifted by 6 gives C0, and A9 & 3F is 29, together E9.
    if (lead < 0xE0) return {char32_t(lead & 0x1F) << 6 | (byte(1) & 0x3F), 2};
    if (lead < 0xF0)
        return {char32_t(lead & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F), 3};
    return {char32_t(lead & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 | char32_t(byte(2) & 0x3F) << 6 |
                (byte(3) & 0x3F),
            4};
}

/// Spaces, and characters that show nothing on their own: a name made of them looks empty.
bool isInvisible(char32_t c) {
    return c == 0x20 || c == 0x85 || c == 0xA0 || c == 0xAD || c == 0x034F || c == 0x115F || c == 0x1160 ||
           c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || c == 0xFFA0 || (c >= 0xE0000 && c <= 0xE007F);
}

/// Embeddings, overrides and isolates: they reorder the text around a name where it is shown.
bool isBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

// Goes through the text one code point at a time and stops at the first bad one. Empty text is
// valid.
bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // Length 0 marks a byte that cannot start a sequence: 80 to BF only continue one, C0 and
        // C1 could only start overlong forms, and F5 upwards would exceed the last code point.
        // Overlong two-byte forms are thus already excluded here.
        std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
        // Has to come before the reads below, which would run past the end if the text stops in
        // the middle of a sequence.
        if (length == 0 || at + length > text.size()) return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
        // Well-shaped bytes can still give a forbidden value: E0 80 80 decodes to 0, an overlong
        // form, and ED A0 80 to D800, a surrogate half.
        const char32_t c = decodeAt(text, at).value;
        // Overlong forms, surrogate halves (what an escaped lone "\udc00" decodes to) and values
        // beyond the last code point are no text.
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

// Returns the trimmed name or throws: BadRequest for broken text or control characters, Refusal
// for what a player can correct. what is the noun put into the messages.
std::string cleanName(const std::string& text, std::string_view what, std::size_t maxBytes) {
    if (!isValidUtf8(text)) throw BadRequest("the " + std::string(what) + " is not valid text");
    // Trimmed of invisible characters at both ends; kept inside, between visible ones.
    std::size_t first = text.size(), last = 0;
    bool bidi = false;
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint cp = decodeAt(text, at);
        // In "  Al b " the first visible character is at 2 and the last ends at 6, so the four
        // bytes "Al b" remain, with the inner space.
        if (!isInvisible(cp.value)) {
            first = std::min(first, at);
            last = at + cp.bytes;
        }
        // Looks at the whole text, not just the part kept. These characters also count as
        // invisible, so one at the end is trimmed off, yet the name is still refused.
        bidi = bidi || isBidiControl(cp.value);
        at += cp.bytes;
    }
    // With nothing visible, first is still the text's size and last still 0; for empty text both
    // are 0, hence >= and not >.
    if (first >= last) throw Refusal("Please enter a " + std::string(what));
    std::string name = text.substr(first, last - first);
    // Tab and newline are not among the invisible characters, so they are not trimmed even at the
    // ends: "Bob\n" arrives here whole and is refused.
    if (hasControl(name)) throw BadRequest("the " + std::string(what) + " holds control characters");
    if (bidi) {
        throw Refusal("The " + std::string(what) +
                      " may not hold characters that change the direction of the text");
    }
    // Measured after trimming and in UTF-8 bytes, so "é" uses two of them.
    if (name.size() > maxBytes) {
        throw Refusal("The " + std::string(what) + " is too long (at most " + std::to_string(maxBytes) +
                      " characters)");
    }
    return name;
}

// Folds ASCII letters only. Bytes of other characters are never between A and Z, so UTF-8 text
// stays valid and keeps its length, while "É" and "é" give different keys.
std::string foldName(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Returns the text unchanged or throws; nothing is trimmed or shortened, and an empty token
// passes.
std::string cleanToken(const std::string& text, std::string_view what, std::size_t maxBytes) {
    if (hasControl(text) || text.size() > maxBytes) throw BadRequest("invalid " + std::string(what));
    return text;
}

// Takes 1 to 64 ASCII letters, digits, underscores or hyphens, so a space, dot, slash or percent
// sign fails.
bool isValidFacebookId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// Gives two or three capital letters, or an empty string for anything else, and never throws: "us"
// becomes "US", "u1" becomes empty. Only the form is checked, not whether such a country exists.
std::string cleanCountryCode(std::string_view text) {
    if (text.size() < 2 || text.size() > 3) return {};
    std::string code(text);
    for (char& c : code) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return {};
    }
    return code;
}

namespace {

// users.id, not id: the statement that reads a player with their login token joins a table that has
// an id of its own.
constexpr const char* kPlayerColumns =
    "users.id, kind, facebook_id, name, email, device_token, country_code, notifications, badge, lives,"
    " lives_granted, balls_unlocked, max_score, max_score_ball, max_score_at";

// Positions in a row, so the order must match kPlayerColumns name by name. The assertion below
// checks the number of columns but not their order. kMaxScoreAt must stay last, because the
// token's columns are found by counting on from it.
enum PlayerColumn : std::size_t {
    kId,
    kKind,
    kFacebookId,
    kName,
    kEmail,
    kDeviceToken,
    kCountryCode,
    kNotifications,
    kBadge,
    kLives,
    kLivesGranted,
    kBallsUnlocked,
    kMaxScore,
    kMaxScoreBall,
    kMaxScoreAt,
};
// The token's owner and logout follow the player's columns.
static_assert(kMaxScoreAt + 3 == kPlayerWithTokenColumns);

// Serves rows with and without the token's columns, since the player's columns come first in both
// statements.
Player playerFrom(const Row& row) {
    Player p;
    p.id = row.integer(kId);
    p.kind = static_cast<int>(row.integer(kKind));
    p.facebookId = row.text(kFacebookId);
    p.name = row.text(kName);
    p.email = row.text(kEmail);
    p.deviceToken = row.text(kDeviceToken);
    p.countryCode = row.text(kCountryCode);
    p.notifications = row.integer(kNotifications);
    p.badge = row.integer(kBadge);
    p.lives = row.integer(kLives);
    p.livesGranted = row.integer(kLivesGranted);
    p.ballsUnlocked = row.integer(kBallsUnlocked);
    p.maxScore = row.integer(kMaxScore);
    p.maxScoreBall = row.integer(kMaxScoreBall);
    p.maxScoreAt = row.integer(kMaxScoreAt);
    return p;
}

// A player with the login token of a hash: one statement for the check before every request.
// Built once and never destroyed, as a request may still be running on a worker while the process
// exits.
const std::string& playerWithTokenSql(bool byFacebookId) {
    // The LEFT JOIN still returns the player when no token has that hash, with nulls in the
    // token's columns. key becomes part of the SQL itself, so it must be a column name fixed in
    // the code.
    const auto build = [](const char* key) {
        return new std::string("SELECT " + std::string(kPlayerColumns) +
                               ", t.user_id, t.logged_out_at FROM users"
                               " LEFT JOIN login_tokens t ON t.token_hash = ? WHERE users." +
                               key + " = ?");
    };
    // The language runs these initializers once, even when several workers arrive here first
    // together.
    static const std::string& byId = *build("id");
    static const std::string& byFacebook = *build("facebook_id");
    return byFacebookId ? byFacebook : byId;
}

}  // namespace

// where is pasted into the statement as it stands, so values belong in params. Only the first row
// is used and no order is set: a condition matching several players would return an arbitrary one.
std::optional<Player> findPlayer(Connection& c, std::string_view where, std::initializer_list<Param> params) {
    const auto rows =
        c.query("SELECT " + std::string(kPlayerColumns) + " FROM users WHERE " + std::string(where), params);
    if (rows.empty()) return std::nullopt;
    return playerFrom(rows.front());
}

// The hash goes first because its placeholder, in the join, precedes the one in WHERE. player must
// be an id or a Facebook id, in step with byFacebookId.
Statement playerWithTokenStatement(bool byFacebookId, const Param& player, const std::string& tokenHash) {
    return {playerWithTokenSql(byFacebookId), {tokenHash, player}};
}

// An empty result means no such player; a player without tokenOwner means no token has that hash.
// The join matches on the hash alone, so tokenOwner may be someone else and has to be compared
// with the player's id.
std::optional<PlayerWithToken> playerWithTokenFrom(const std::vector<Row>& rows) {
    if (rows.empty()) return std::nullopt;
    const Row& row = rows.front();
    PlayerWithToken found{playerFrom(row), {}, {}};
    if (!row.isNull(kMaxScoreAt + 1)) found.tokenOwner = row.integer(kMaxScoreAt + 1);
    if (!row.isNull(kMaxScoreAt + 2)) found.loggedOutAt = row.integer(kMaxScoreAt + 2);
    return found;
}

// For callers that cannot go on without the player: an unknown id ends the request as a Refusal.
Player loadPlayer(Connection& c, std::int64_t id) {
    auto player = findPlayer(c, "id = ?", {id});
    if (!player) throw Refusal(kUnknownPlayer);
    return *player;
}

// Follows the field order of Standing. Score and ball are both 64-bit integers there, so swapping
// them would compile and count the player on the wrong nodes.
ranks::Standing standing(const Player& player) {
    return {player.kind, player.id, player.maxScore, player.maxScoreBall};
}

// A token of exactly "123456789" counts as none, just like an empty one.
int deviceTokenBit(const Player& player) {
    return !player.deviceToken.empty() && player.deviceToken != "123456789" ? 1 : 0;
}

int countryFlagBit(const Player& player) {
    return player.countryCode.empty() ? 0 : 1;
}

// Uses the same test for a missing code as countryFlagBit, so "blank" goes with a flag bit of 0.
std::string boardCountry(const std::string& countryCode) {
    return countryCode.empty() ? std::string("blank") : countryCode;
}

std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace server
