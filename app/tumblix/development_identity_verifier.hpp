#pragma once
// The embedded server's check of a Facebook login: there is no Facebook on the desktop, so the one
// identity the desktop host hands the game (its development identity, or the script's) is the only
// one the embedded server takes, and only from a client on this machine.

#include <mutex>
#include <string>

#include "server/facebook_verifier.h"

namespace harness {

class DevelopmentIdentityVerifier : public server::FacebookVerifier {
public:
    /// The identity logins are taken for; none is taken before this is called.
    void allow(std::string facebookId, std::string accessToken);

    server::TokenVerdict verify(std::string_view facebookId, std::string_view accessToken) override;
    bool loopbackOnly() const override { return true; }

private:
    std::mutex mutex_;
    std::string facebookId_;
    std::string accessToken_;
};

}  // namespace harness
