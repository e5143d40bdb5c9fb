// Who a login may claim to be: Facebook logins checked against a test double of the token-inspection
// endpoint, refused without a check or taken unchecked when the operator says so, and guest
// sign-ups limited per client address.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <vector>

#include "graph_token_double.hpp"
#include "http_fixture.h"
#include "loopback.hpp"

namespace http_test {
namespace {

constexpr const char* kAppId = "4242";
constexpr const char* kAppToken = "4242|app-secret";
constexpr std::int64_t kStart = 1'900'000'000;

std::string facebookLogin(const std::string& facebookId, const std::string& token, const std::string& name,
                          const std::string& email) {
    return R"({"firstName":")" + name + R"(","lastName":"","email":")" + email + R"(","facebookId":")" +
           facebookId + R"(","facebookAccessToken":")" + token +
           R"(","deviceType":"1","deviceToken":"push","countryCode":"GB"})";
}

std::string guestLogin(const std::string& name) {
    return R"({"username":")" + name + R"(","uniqueID":"device-)" + name +
           R"(","deviceType":"1","deviceToken":"t","countryCode":"DE"})";
}

/// What the store holds about a Facebook player: name, e-mail and how many login tokens.
struct Stored {
    std::string name, email;
    int tokens = -1;
    bool operator==(const Stored&) const = default;
};

Stored storedPlayer(const std::string& databaseFile, const std::string& facebookId) {
    Stored stored;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return stored;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name, email, (SELECT COUNT(*) FROM login_tokens t WHERE t.user_id = users.id)"
                       " FROM users WHERE facebook_id = ?",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, facebookId.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        stored.name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        stored.email = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        stored.tokens = sqlite3_column_int(statement, 2);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return stored;
}

class IdentityFixture : public ServerFixture {
protected:
    std::atomic<std::int64_t> now{kStart};
    std::string databaseFile() const { return folder_ + "/server.sqlite"; }

    /// The options as the server ships (the fixture's trust and unlimited sign-ups undone), on
    /// the test's clock.
    void asShipped(server::ServerOptions& options) {
        options.clock = [this] { return now.load(); };
        options.facebook = {};
        options.signups = {};
    }
};

// ---- checked with the inspection endpoint ----------------------------------------------------------

class CheckedFacebookLogin : public IdentityFixture {
protected:
    testsupport::GraphTokenDouble graph{kAppToken};

    void configure(server::ServerOptions& options) override {
        asShipped(options);
        options.facebookGraph.graphUrl = graph.url();
        options.facebookGraph.appId = kAppId;
        options.facebookGraph.appToken = kAppToken;
    }

    void SetUp() override {
        graph.add("ann-token", {kAppId, "1001", kStart + 600, true});
        ServerFixture::SetUp();
    }
};

TEST_F(CheckedFacebookLogin, AValidTokenLogsInWithTheStoredEmail) {
    const Answer answer = post("/user/login", facebookLogin("1001", "ann-token", "Ann", "ann@example.org"));
    EXPECT_EQ(answer.status(), 1) << answer.body;
    EXPECT_EQ(answer.text("facebookId"), "1001");
    EXPECT_EQ(answer.text("email"), "ann@example.org");
    EXPECT_FALSE(answer.text("loginToken").empty());
    EXPECT_EQ(graph.asked("ann-token"), 1);
}

TEST_F(CheckedFacebookLogin, TokensThatDoNotCheckOutAreRefusedAndChangeNothingStored) {
    graph.add("other-app", {"999", "1001", kStart + 600, true});
    graph.add("other-user", {kAppId, "2002", kStart + 600, true});
    graph.add("revoked", {kAppId, "1001", kStart + 600, false});
    graph.add("expired", {kAppId, "1001", kStart - 1, true});
    ASSERT_EQ(post("/user/login", facebookLogin("1001", "ann-token", "Ann", "ann@example.org")).status(), 1);
    const Stored before = storedPlayer(databaseFile(), "1001");
    ASSERT_EQ(before, (Stored{"Ann", "ann@example.org", 1}));

    for (const char* token : {"unknown-to-facebook", "other-app", "other-user", "revoked", "expired"}) {
        SCOPED_TRACE(token);
        const Answer answer =
            post("/user/login", facebookLogin("1001", token, "Mallory", "evil@example.org"));
        EXPECT_EQ(answer.httpStatus, 200);
        EXPECT_EQ(answer.status(), 0);
        EXPECT_EQ(answer.text("msg"), "Facebook login failed, please log in to Facebook again");
        EXPECT_FALSE(answer.json.HasMember("email"));
        EXPECT_FALSE(answer.json.HasMember("loginToken"));
        EXPECT_EQ(storedPlayer(databaseFile(), "1001"), before);
    }
    // Nor is a new player made for an id whose token does not check out.
    EXPECT_EQ(post("/user/login", facebookLogin("2002", "other-app", "Eve", "")).status(), 0);
    EXPECT_EQ(storedPlayer(databaseFile(), "2002").tokens, -1);
    const Answer metrics = [&] {
        Answer a;
        const auto result = client()->Get("/metrics");
        a.body = result ? result->body : "";
        return a;
    }();
    EXPECT_NE(metrics.body.find("tumblix_facebook_logins_refused_total 6\n"), std::string::npos);
    EXPECT_NE(metrics.body.find("tumblix_facebook_login_check{mode=\"graph\"} 1\n"), std::string::npos);
}

TEST_F(CheckedFacebookLogin, AValidAnswerServesUntilTheTokenExpiresThenIsAskedAgain) {
    const std::string body = facebookLogin("1001", "ann-token", "Ann", "");
    ASSERT_EQ(post("/user/login", body).status(), 1);
    now = kStart + 599;  // a second before the token's expiry: the kept answer serves
    ASSERT_EQ(post("/user/login", body).status(), 1);
    EXPECT_EQ(graph.asked("ann-token"), 1);
    // At the expiry the endpoint is asked again, and the token it now calls expired is refused.
    now = kStart + 600;
    EXPECT_EQ(post("/user/login", body).status(), 0);
    EXPECT_EQ(graph.asked("ann-token"), 2);
    // A fresh token from the endpoint logs in again.
    graph.add("ann-token", {kAppId, "1001", kStart + 7200, true});
    EXPECT_EQ(post("/user/login", body).status(), 1);
    EXPECT_EQ(graph.asked("ann-token"), 3);
}

TEST_F(CheckedFacebookLogin, AnAnswerIsKeptAnHourAtMost) {
    graph.add("long-lived", {kAppId, "1001", 0, true});  // 0: no expiry of its own
    const std::string body = facebookLogin("1001", "long-lived", "Ann", "");
    ASSERT_EQ(post("/user/login", body).status(), 1);
    now = kStart + 3599;
    ASSERT_EQ(post("/user/login", body).status(), 1);
    EXPECT_EQ(graph.asked("long-lived"), 1);
    now = kStart + 3600;
    ASSERT_EQ(post("/user/login", body).status(), 1);
    EXPECT_EQ(graph.asked("long-lived"), 2);
}

class FacebookCheckMisconfigured : public IdentityFixture {
protected:
    testsupport::GraphTokenDouble graph{kAppToken};
    void configure(server::ServerOptions& options) override {
        asShipped(options);
        options.facebookGraph.appId = kAppId;
        options.facebookGraph.graphUrl = graphUrl();
        options.facebookGraph.appToken = appToken();
        options.facebookGraph.timeout = std::chrono::milliseconds(3000);
    }
    virtual std::string graphUrl() const { return graph.url(); }
    virtual std::string appToken() const { return "4242|wrong-secret"; }
};

// A refused question or an unreachable endpoint says nothing about the player: the login is refused
// with a message to try again, and nothing is kept.
TEST_F(FacebookCheckMisconfigured, AWrongAppTokenRefusesTheLoginToTryAgain) {
    graph.add("ann-token", {kAppId, "1001", kStart + 600, true});
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Answer answer = post("/user/login", facebookLogin("1001", "ann-token", "Ann", ""));
        EXPECT_EQ(answer.status(), 0);
        EXPECT_EQ(answer.text("msg"), "Facebook could not confirm your login, please try again later");
    }
    EXPECT_EQ(graph.asked("ann-token"), 2);
    EXPECT_EQ(storedPlayer(databaseFile(), "1001").tokens, -1);
}

class FacebookEndpointUnreachable : public FacebookCheckMisconfigured {
protected:
    std::string graphUrl() const override { return testsupport::refusedUrl(); }
    std::string appToken() const override { return kAppToken; }
};

TEST_F(FacebookEndpointUnreachable, RefusesTheLoginToTryAgain) {
    const Answer answer = post("/user/login", facebookLogin("1001", "ann-token", "Ann", ""));
    EXPECT_EQ(answer.status(), 0);
    EXPECT_EQ(answer.text("msg"), "Facebook could not confirm your login, please try again later");
}

// ---- no verifier --------------------------------------------------------------------------------------

class UncheckedFacebookLogin : public IdentityFixture {
    void configure(server::ServerOptions& options) override { asShipped(options); }
};

TEST_F(UncheckedFacebookLogin, IsRefusedWithoutAVerifier) {
    const Answer answer = post("/user/login", facebookLogin("1001", "anything", "Ann", "ann@example.org"));
    EXPECT_EQ(answer.status(), 0);
    EXPECT_EQ(answer.text("msg"), "Facebook login is not available on this server, please play as a guest");
    EXPECT_EQ(storedPlayer(databaseFile(), "1001").tokens, -1);
    // Guests still play.
    EXPECT_EQ(post("/user/guestLogin", guestLogin("Bo")).status(), 1);
}

class TrustedFacebookLogin : public IdentityFixture {
    void configure(server::ServerOptions& options) override {
        asShipped(options);
        options.facebook.trusted = true;
    }
};

TEST_F(TrustedFacebookLogin, IsTakenAsPresentedButNeverShownTheStoredEmail) {
    const Answer first = post("/user/login", facebookLogin("1001", "x", "Ann", "ann@example.org"));
    EXPECT_EQ(first.status(), 1) << first.body;
    EXPECT_EQ(first.text("email"), "");
    const Answer stranger = post("/user/login", facebookLogin("1001", "y", "Ann", ""));
    EXPECT_EQ(stranger.status(), 1);
    EXPECT_TRUE(stranger.json.HasMember("email"));
    EXPECT_EQ(stranger.text("email"), "");
    EXPECT_EQ(storedPlayer(databaseFile(), "1001").email, "ann@example.org");
    const auto metrics = client()->Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_NE(metrics->body.find("tumblix_facebook_login_check{mode=\"trusted\"} 1\n"), std::string::npos);
}

// ---- guest sign-ups -----------------------------------------------------------------------------------

class GuestSignups : public IdentityFixture {
protected:
    void configure(server::ServerOptions& options) override {
        asShipped(options);
        options.trustedProxies = {"127.0.0.1"};
    }

    /// A guest sign-up sent through the trusted proxy for `address` ("" sends it directly).
    Answer signUp(httplib::Client& c, const std::string& name, const std::string& address) const {
        httplib::Headers headers;
        if (!address.empty()) headers.emplace("X-Forwarded-For", address);
        Answer answer;
        const auto result = c.Post("/user/guestLogin", headers, guestLogin(name), "application/json");
        if (!result) return answer;
        answer.httpStatus = result->status;
        answer.body = result->body;
        answer.json.Parse(answer.body.c_str());
        return answer;
    }

    int acceptedOf(httplib::Client& c, const std::string& prefix, int count,
                   const std::string& address) const {
        int accepted = 0;
        for (int i = 0; i < count; ++i)
            accepted += signUp(c, prefix + std::to_string(i), address).status() == 1;
        return accepted;
    }
};

TEST_F(GuestSignups, OneAddressGetsTheBurstAMinuteAndOthersAreUnaffected) {
    auto c = client();
    // 1,000 sign-ups from one address within the same second: the burst of 20 is all it gets.
    EXPECT_EQ(acceptedOf(*c, "flood", 1000, "203.0.113.7"), 20);
    const Answer refused = signUp(*c, "late", "203.0.113.7");
    EXPECT_EQ(refused.httpStatus, 200);
    EXPECT_EQ(refused.status(), 0);
    EXPECT_EQ(refused.text("msg"),
              "Too many new players from your network, please try again in a few minutes");
    // Other addresses, and the proxy's own, keep their own buckets.
    EXPECT_EQ(acceptedOf(*c, "neighbour", 25, "198.51.100.2"), 20);
    EXPECT_EQ(acceptedOf(*c, "local", 3, ""), 3);
    // A guest of the flooded address logging in again is not a sign-up.
    EXPECT_EQ(signUp(*c, "flood0", "203.0.113.7").status(), 1);

    const auto metrics = c->Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_NE(metrics->body.find("tumblix_signups_refused_total 986\n"), std::string::npos);
}

TEST_F(GuestSignups, TheBucketRefillsOneSignupEachSixSeconds) {
    auto c = client();
    ASSERT_EQ(acceptedOf(*c, "a", 20, "203.0.113.7"), 20);
    now = kStart + 5;
    EXPECT_EQ(signUp(*c, "b", "203.0.113.7").status(), 0);
    now = kStart + 6;
    EXPECT_EQ(signUp(*c, "c", "203.0.113.7").status(), 1);
    EXPECT_EQ(signUp(*c, "d", "203.0.113.7").status(), 0);
    // A quiet stretch refills it to the burst, never beyond.
    now = kStart + 6 + 3600;
    EXPECT_EQ(acceptedOf(*c, "e", 25, "203.0.113.7"), 20);
}

TEST_F(GuestSignups, TheClientIsTheNearestForwardedAddressThatIsNoTrustedProxy) {
    auto c = client();
    // What the client wrote before the proxy's own entry is not believed: the last entry counts.
    ASSERT_EQ(acceptedOf(*c, "a", 20, "192.0.2.1, 203.0.113.7"), 20);
    EXPECT_EQ(signUp(*c, "b", "192.0.2.99, 203.0.113.7").status(), 0);
    EXPECT_EQ(signUp(*c, "c", "203.0.113.7, 127.0.0.1").status(), 0);
    // An entry that is no address counts as the proxy that passed it on.
    EXPECT_EQ(acceptedOf(*c, "d", 21, "not-an-address"), 20);
}

class GuestSignupsWithoutProxy : public GuestSignups {
    void configure(server::ServerOptions& options) override { asShipped(options); }
};

TEST_F(GuestSignupsWithoutProxy, AForwardedForFromAnUnnamedSenderIsIgnored) {
    auto c = client();
    int accepted = 0;
    // Each sign-up claims an address of its own; all count as the one sender.
    for (int i = 0; i < 30; ++i) {
        std::string claimed = "10.0.0.";
        claimed += std::to_string(i);
        std::string name = "g";
        name += std::to_string(i);
        accepted += signUp(*c, name, claimed).status() == 1;
    }
    EXPECT_EQ(accepted, 20);
}

class GuestSignupsUnlimited : public GuestSignups {
    void configure(server::ServerOptions& options) override {
        asShipped(options);
        options.signups.perMinute = 0;
    }
};

TEST_F(GuestSignupsUnlimited, ZeroPerMinuteLetsEverySignupThrough) {
    auto c = client();
    EXPECT_EQ(acceptedOf(*c, "g", 100, ""), 100);
}

}  // namespace
}  // namespace http_test
