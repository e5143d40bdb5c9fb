/*
 * Keeps one in-memory player record in step with the preference store of the engine context
 * current at each call. Saving writes the store first and then loads the record back through the
 * same path used at start. Creating the shared record does not load it, so it holds defaults until
 * a load or save.
 */
#include "shell/User.h"

#include "engine/core/services.hpp"
#include "engine/services/preferences.hpp"
#include "shell/PrefKeys.h"

namespace {
User* sharedUser = nullptr;
}  // namespace

User* User::shared() {
    if (sharedUser == nullptr) sharedUser = new User();
    return sharedUser;
}

void User::purgeShared() {
    if (sharedUser != nullptr) sharedUser->release();
    sharedUser = nullptr;
}

// A key absent from the store reads as logged out for the status and 0 for the user id and login
// type.
void User::getUserDetails() {
    const auto& store = engine::Services::current().get<engine::Preferences>();
    setUserLoginStatus(store.getBool(PrefKey::kLogin, false));
    setUserID(store.getInt(PrefKey::kUserId, 0));
    setUserName(store.getString(PrefKey::kFirstName));
    setUserEmailID(store.getString(PrefKey::kEmailId));
    setUserFacebookId(store.getString(PrefKey::kFacebookId));
    setUserDeviceToken(store.getString(PrefKey::kUserDeviceToken));
    setuserLoginType(store.getInt(PrefKey::kLoginType, 0));
}

void User::setUserDetails(LoginStatus status, int userId, UserLogin loginType, const std::string& name,
                          const std::string& emailId, const std::string& deviceToken,
                          const std::string& facebookId, const std::string& countryCode) {
    auto& store = engine::Services::current().get<engine::Preferences>();
    store.setInt(PrefKey::kUserId, userId);
    store.setString(PrefKey::kFirstName, name);
    store.setString(PrefKey::kEmailId, emailId);
    store.setString(PrefKey::kUserDeviceToken, deviceToken);
    store.setString(PrefKey::kFacebookId, facebookId);
    store.setInt(PrefKey::kLoginType, static_cast<int>(loginType));
    store.setString(PrefKey::kUserCountryCode, countryCode);
    // Stored as a bool because getUserDetails reads this key with getBool.
    store.setBool(PrefKey::kLogin, status == LoginStatus::LoggedIn);
    getUserDetails();
}
