#pragma once
// The device's push token as the host hands it over. A phone that may not post notifications
// answers with the placeholder "123456789" (or nothing); such a token is stored all the same, but
// only a real one marks the token as obtained ("DeviceTokenValue"), so a later screen asks again.

#include <string>

namespace PushToken {

inline constexpr const char* kPlaceholder = "123456789";

/// Neither empty nor the placeholder.
bool isReal(const std::string& token);
/// Stores the token (CMUtility::setDeviceToken); a real one also sets "DeviceTokenValue".
/// Returns isReal(token).
bool store(const std::string& token);

}  // namespace PushToken
