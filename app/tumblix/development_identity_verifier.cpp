/*
 * Keeps one id and token pair under a mutex: allow replaces both together and verify compares a
 * login with both, so a login never meets half of a new pair.
 */
#include "development_identity_verifier.hpp"

#include <sodium.h>

namespace harness {

void DevelopmentIdentityVerifier::allow(std::string facebookId, std::string accessToken) {
    std::lock_guard lock(mutex_);
    facebookId_ = std::move(facebookId);
    accessToken_ = std::move(accessToken);
}

server::TokenVerdict DevelopmentIdentityVerifier::verify(std::string_view facebookId,
                                                         std::string_view accessToken) {
    std::lock_guard lock(mutex_);
    // An empty stored token matches nothing, so logins before allow are Invalid; sodium_memcmp
    // reads one length from both buffers, hence the size test first.
    const bool sameToken = !accessToken_.empty() && accessToken.size() == accessToken_.size() &&
                           sodium_memcmp(accessToken.data(), accessToken_.data(), accessToken_.size()) == 0;
    return sameToken && facebookId == facebookId_ ? server::TokenVerdict::Valid
                                                  : server::TokenVerdict::Invalid;
}

}  // namespace harness
