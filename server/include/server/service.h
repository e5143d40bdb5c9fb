#pragma once
// The game protocol: every request kind the client sends, answered from the store.
//
// A request is one flat JSON object of string members posted to a path; the answer is one JSON
// object with "status" (1 success, 0 failure) and, on failure, "msg", a sentence for the player.
// Refusals the player can meet (a name taken, a race already over) are answered with HTTP 200 and
// status 0, so the client shows the message; malformed requests (not JSON, members missing or of the
// wrong type, numbers that are not numbers) are answered with HTTP 400 and status 0.
//
// A request names its player by the "userId" the client sends; the login token it carries shows that
// the sender is that player. A login proves who the player is: a guest by the device that registered
// the name, a Facebook player by an access token the service's verifier accepts.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/database.h"
#include "server/facebook_verifier.h"
#include "server/json.h"

namespace server {

/// A request body: the members that hold strings, and the names of those that hold anything else.
struct Request {
    std::map<std::string, std::string, std::less<>> members;
    std::set<std::string, std::less<>> mistyped;
    /// The login token the request was sent with; empty when it carried none.
    std::string loginToken;
    /// The client's address as the sign-up limit counts it (behind a named proxy, the address the
    /// proxy forwarded for); empty when the request did not come over the network.
    std::string clientAddress;
    /// Whether the connection itself came from this machine (whatever a proxy forwarded for).
    bool fromLoopback = false;

    /// Parses a body; nullopt (with the reason in error) when it is not one JSON object in valid
    /// UTF-8 (escapes included: no lone surrogate) or names a member twice.
    static std::optional<Request> parse(std::string_view body, std::string* error);
    /// The credential of an Authorization header of the Bearer scheme; empty for any other value.
    static std::string bearerToken(std::string_view authorization);
};

struct Reply {
    int httpStatus = 200;
    Json body;
};

/// How Facebook logins are checked: by the verifier when there is one; without one they are refused,
/// or taken as the client presents them when trusted (development only).
struct FacebookLogins {
    std::shared_ptr<FacebookVerifier> verifier{};
    bool trusted = false;
};

/// New guest accounts per client address: `burst` at once, then perMinute (0: no limit).
struct SignupLimit {
    int perMinute = 10;
    int burst = 20;
};

class VerifierPool;
struct ResultCounts;

struct ServiceOptions {
    /// Seconds since the epoch; the system clock when unset.
    std::function<std::int64_t()> clock{};
    /// Seed of the random-opponent choice; a random seed when 0.
    std::uint64_t seed = 0;
    FacebookLogins facebook{};
    SignupLimit signups{};
    /// Where best scores and race results are played again; null: none is (not owned).
    VerifierPool* verifier = nullptr;
    /// Believe a result sent without a replay, as sent.
    bool acceptUnverified = false;
    /// Counted results (not owned); none counted when null.
    ResultCounts* results = nullptr;
};

/// Refusals the service counts for the operator.
struct ServiceCounts {
    std::uint64_t signupsRefused = 0;
    std::uint64_t facebookLoginsRefused = 0;
};

class Service {
public:
    /// The store must be migrated (migrateSchema) and outlive the service.
    explicit Service(Database& database, ServiceOptions options = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    /// Answers one request posted to path. Never throws: store failures become HTTP 500 answers.
    Reply handle(std::string_view path, const Request& request);
    /// Whether path is one of the protocol's paths.
    static bool knows(std::string_view path);
    /// Whether the request of a known path only reads the store (so never waits for a commit).
    static bool onlyReads(std::string_view path);
    /// Every protocol path, in a fixed order.
    static std::vector<std::string> paths();

    /// Grants lives to a player, handed over by the player's next life-update request. An operator
    /// tool, not part of the protocol. Returns false when there is no such player.
    bool grantLives(std::int64_t userId, std::int64_t lives);

    ServiceCounts counts() const;

    struct Context;

private:
    std::unique_ptr<Context> context_;
};

}  // namespace server
