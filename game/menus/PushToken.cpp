/*
 * Hands the device token to CMUtility whatever it is, and sets a preference flag only for a real
 * one.
 */
#include "menus/PushToken.h"

#include "engine/core/services.hpp"
#include "engine/services/preferences.hpp"
#include "shell/CMUtility.h"
#include "shell/PrefKeys.h"

namespace PushToken {

bool isReal(const std::string& token) {
    return !token.empty() && token != kPlaceholder;
}

bool store(const std::string& token) {
    CMUtility::setDeviceToken(token);
    // A placeholder or empty token leaves the flag as it was.
    if (!isReal(token)) return false;
    engine::Services::current().get<engine::Preferences>().setBool(PrefKey::kDeviceTokenValue, true);
    return true;
}

}  // namespace PushToken
