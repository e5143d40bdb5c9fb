// The embedded server's Facebook check: the desktop host's one identity, from this machine only.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "development_identity_verifier.hpp"
#include "server/database.h"
#include "server/service.h"

namespace {

using server::TokenVerdict;

// Checks the identity verifier first by itself and then behind the service's login. The verifier
// knows nothing until `allow` is called, and afterwards accepts only that exact pair of id and
// token. `loopbackOnly` carries the further condition, which the second test sees enforced by the
// service and not by `verify`.
TEST(DevelopmentIdentity, TakesTheHostsIdentityAlone) {
    harness::DevelopmentIdentityVerifier verifier;
    EXPECT_EQ(verifier.verify("1000001", "dev-token"), TokenVerdict::Invalid) << "nothing before the host";
    verifier.allow("1000001", "dev-token");
    struct Case {
        const char* id;
        const char* token;
        TokenVerdict verdict;
    };
    // The tokens one character shorter and one longer show that the whole token is compared, not a
    // common beginning.
    for (const Case& c :
         {Case{"1000001", "dev-token", TokenVerdict::Valid},
          Case{"1000002", "dev-token", TokenVerdict::Invalid},
          Case{"1000001", "dev-toke", TokenVerdict::Invalid},
          Case{"1000001", "dev-token2", TokenVerdict::Invalid}, Case{"1000001", "", TokenVerdict::Invalid}}) {
        EXPECT_EQ(verifier.verify(c.id, c.token), c.verdict) << c.id << " " << c.token;
    }
    EXPECT_TRUE(verifier.loopbackOnly());
}

TEST(DevelopmentIdentity, TheServiceTakesItOnlyFromThisMachine) {
    auto db = server::openDatabase("sqlite::memory:", 1);
    // The in-memory database starts empty, so the tables must exist before the service handles a
    // login.
    server::migrateSchema(*db);
    auto verifier = std::make_shared<harness::DevelopmentIdentityVerifier>();
    verifier->allow("1000001", "dev-token");
    server::Service service(*db, {.facebook = {.verifier = verifier}});
    const auto login = [&](const char* token, bool fromLoopback) {
        server::Request request;
        request.members = {{"firstName", "Ada"},
                           {"facebookId", "1000001"},
                           {"facebookAccessToken", token},
                           {"email", "ada@example.org"}};
        request.fromLoopback = fromLoopback;
        request.clientAddress = fromLoopback ? "127.0.0.1" : "192.0.2.8";
        return service.handle("/user/login", request);
    };
    const server::Reply remote = login("dev-token", false);
    EXPECT_EQ(remote.body.find("status")->number(), 0) << remote.body.dump();
    // The right token from elsewhere and a wrong token from this machine both fail, so neither
    // condition is enough alone.
    EXPECT_EQ(login("other-token", true).body.find("status")->number(), 0);
    const server::Reply local = login("dev-token", true);
    // Asserted because the email is read from the reply next. The two refused logins before it
    // must not spoil this one.
    ASSERT_EQ(local.body.find("status")->number(), 1) << local.body.dump();
    EXPECT_EQ(local.body.find("email")->text(), "ada@example.org") << "the host's identity is proved";
}

}  // namespace
