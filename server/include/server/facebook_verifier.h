#pragma once
// Checking a Facebook login: whether an access token a client presents is a live token of this
// game's app, issued to the Facebook id the client claims.
//
//   auto verifier = server::makeGraphTokenVerifier({.appId = "1234", .appToken = token});
//   switch (verifier->verify("10001", accessToken)) { ... }
//
// In production the answer comes from the Graph API's token-inspection endpoint (debug_token), asked
// with the app's own access token; the game's embedded server has a verifier of its own for the
// desktop host's development identity.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace server {

enum class TokenVerdict {
    /// A live token of our app for the claimed id.
    Valid,
    /// Not a token of ours for that id: expired, revoked, of another app or of another user.
    Invalid,
    /// No answer could be had (the endpoint unreachable or answering nonsense): try again later.
    Unavailable,
};

class FacebookVerifier {
public:
    virtual ~FacebookVerifier() = default;
    /// Called from several worker threads at once.
    virtual TokenVerdict verify(std::string_view facebookId, std::string_view accessToken) = 0;
    /// Whether logins checked by this verifier are taken only from clients on this machine (a
    /// development identity, which proves nothing to anyone else).
    virtual bool loopbackOnly() const { return false; }
};

struct GraphVerifierOptions {
    /// The Graph API's base address; the verifier asks BASE/debug_token.
    std::string graphUrl = "https://graph.facebook.com";
    /// Our app's id: a token the endpoint attributes to any other app is refused.
    std::string appId{};
    /// The app's access token, a secret: sent to the endpoint only, never logged.
    std::string appToken{};
    /// Seconds since the epoch, for the cache; the system clock when unset.
    std::function<std::int64_t()> clock{};
    /// How long one question to the endpoint may take.
    std::chrono::milliseconds timeout{5000};
};

/// A verifier asking the token-inspection endpoint. A valid answer is kept until the token expires
/// (an hour at most, so that a revoked token is noticed), so a player's repeated logins cost one
/// question; refusals and failures are not kept.
std::unique_ptr<FacebookVerifier> makeGraphTokenVerifier(GraphVerifierOptions options);

}  // namespace server
