// Login tokens: who may send a request.
//
// Each login hands out a new token and keeps it beside the player's others, so one player can stay
// logged in on several devices; logging out ends only the token it was sent with. The store keeps a
// SHA-256 hash of each token, never the token: a copy of the database lets nobody act as a player.
// The tokens are 256 random bits, so an unsalted hash is as good as a keyed one here.

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "service_support.h"

namespace server {

namespace {

constexpr std::size_t kTokenBytes = 32;
/// Tokens of one player beyond the newest few are dropped: a device that never logs out cannot
/// pile them up.
constexpr std::int64_t kTokensPerPlayer = 10;
/// How long a logged-out token still serves the one lives update the client sends after a logout.
constexpr std::int64_t kClosingSeconds = 60;
constexpr std::string_view kClosingPath = "/game/setLife";

const char* const kNotLoggedIn = "Please log in to continue";
const char* const kLoginEnded = "Your login is no longer valid, please log in again";
const char* const kLoggedOut = "You have logged out, please log in again";
const char* const kOtherPlayer = "This login belongs to another player, please log in again";

void initSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

std::string tokenHash(const std::string& token) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return hex(digest.data(), digest.size());
}

std::string hashOf(const Request& request) {
    return request.loginToken.empty() ? std::string() : tokenHash(request.loginToken);
}

// The player the request names with the token it carries, refused unless the token is the
// caller's and live; a token logged out lately comes back in loggedOutAt, for the caller to judge.
PlayerWithToken checkedSender(Caller caller, std::optional<PlayerWithToken> found, const std::string& hash) {
    const bool byFacebookId = caller == Caller::NamedByFacebookId;
    if (!found) throw Refusal(byFacebookId ? "Unknown Facebook player, please log in again" : kUnknownPlayer);
    if (hash.empty()) throw Refusal(kNotLoggedIn);
    if (!found->tokenOwner) throw Refusal(kLoginEnded);
    if (caller != Caller::AnyPlayer && *found->tokenOwner != found->player.id) throw Refusal(kOtherPlayer);
    return std::move(*found);
}

// The statement reading the sender the request names with the token it carries.
Statement senderStatement(Caller caller, const Request& request, const std::string& hash) {
    const bool byFacebookId = caller == Caller::NamedByFacebookId;
    const Param named =
        byFacebookId ? Param{requireText(request, "facebookId")} : Param{requireId(request, "userId")};
    return playerWithTokenStatement(byFacebookId, named, hash);
}

// The sender read and checked; last when nothing else runs in the transaction (it then commits with
// the statement).
PlayerWithToken checkedSender(Connection& c, Caller caller, const Request& request, const std::string& hash,
                              bool last) {
    const Statement read = senderStatement(caller, request, hash);
    const std::vector<Row> rows =
        last ? c.lastQueryList(read.sql, read.params) : c.queryList(read.sql, read.params);
    return checkedSender(caller, playerWithTokenFrom(rows), hash);
}

Player liveSender(PlayerWithToken sender) {
    if (sender.loggedOutAt) throw Refusal(kLoggedOut);
    return std::move(sender.player);
}

}  // namespace

std::string Request::bearerToken(std::string_view authorization) {
    constexpr std::string_view kScheme = "bearer ";
    if (authorization.size() <= kScheme.size()) return {};
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        const char c = authorization[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return {};
    }
    std::string_view token = authorization.substr(kScheme.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    // The token68 form; anything longer than a token of ours can be is no token of ours.
    if (token.empty() || token.size() > 256) return {};
    for (const char c : token) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
        if (!ok) return {};
    }
    return std::string(token);
}

void authorize(Context& ctx, Caller caller, std::string_view path, const Request& request) {
    if (caller == Caller::Anyone) return;
    const std::string hash = hashOf(request);
    bool closing = false;
    ctx.db.transaction(Access::Read, [&](Connection& c) {
        const PlayerWithToken sender = checkedSender(c, caller, request, hash, true);
        closing = false;
        if (!sender.loggedOutAt) return;
        closing = path == kClosingPath && ctx.now() - *sender.loggedOutAt <= kClosingSeconds;
        if (!closing) throw Refusal(kLoggedOut);
    });
    if (!closing) return;
    // The closing update is served once: the token goes with it.
    ctx.db.transaction(Access::Write, [&](Connection& c) {
        if (!c.scalar(
                "DELETE FROM login_tokens WHERE token_hash = ? AND logged_out_at IS NOT NULL RETURNING id",
                {hash}))
            throw Refusal(kLoggedOut);
    });
}

Player authorizedPlayer(Connection& c, Caller caller, const Request& request) {
    return liveSender(checkedSender(c, caller, request, hashOf(request), false));
}

Statement senderLookup(const Request& request) {
    return senderStatement(Caller::Named, request, hashOf(request));
}

Player authorizedPlayer(Caller caller, const Request& request, const std::vector<Row>& rows) {
    return liveSender(checkedSender(caller, playerWithTokenFrom(rows), hashOf(request)));
}

std::string issueLoginToken(Connection& c, std::int64_t userId, std::int64_t now, bool newPlayer) {
    initSodium();
    std::array<unsigned char, kTokenBytes> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::string token = hex(bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    c.query("INSERT INTO login_tokens (token_hash, user_id, created_at) VALUES (?, ?, ?)",
            {tokenHash(token), userId, now});
    if (newPlayer) return token;
    c.query(
        "DELETE FROM login_tokens WHERE user_id = ? AND id NOT IN"
        " (SELECT id FROM login_tokens WHERE user_id = ? ORDER BY id DESC LIMIT ?)",
        {userId, userId, kTokensPerPlayer});
    return token;
}

void revokeLoginToken(Connection& c, const std::string& token, std::int64_t now) {
    c.query("UPDATE login_tokens SET logged_out_at = ? WHERE token_hash = ? AND logged_out_at IS NULL",
            {now, tokenHash(token)});
    // Revoked tokens past their closing minute serve nothing more.
    c.query("DELETE FROM login_tokens WHERE logged_out_at IS NOT NULL AND logged_out_at < ?",
            {now - kClosingSeconds});
}

}  // namespace server
