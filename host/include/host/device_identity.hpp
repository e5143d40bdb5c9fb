#pragma once
// The desktop's stand-ins for the phone's identifiers: a development social identity, a push token,
// an advertising id and the country. They are derived once from the operating system's user name
// (so they are the same between runs and between data directories of one user), then kept in a
// small JSON file in the writable directory so later runs answer the same even if the user name or
// locale changes. The access token is never written down: it is derived again from the stored name.

#include <string>

namespace host {

struct DeviceIdentity {
    std::string userName;     ///< development identity: name
    std::string facebookId;   ///< development identity: numeric id
    std::string accessToken;  ///< development identity: access token (a secret; never logged)
    std::string pushToken;
    std::string advertisingId;
    std::string country;  ///< two letters, from the locale
};

/// The operating system's user name ("player" when none can be found).
std::string osUserName();
/// The country of a locale name such as "en_GB.UTF-8" ("US" for "C", "POSIX" or none).
std::string countryFromLocale(const std::string& locale);
/// The locale of the environment (LC_ALL, LC_MESSAGES, LANG, in that order).
std::string environmentLocale();
/// Identifiers derived from a user name and a locale (pure: the same input gives the same values).
DeviceIdentity deriveIdentity(const std::string& userName, const std::string& locale);
/// The stored identifiers at `path`, or new ones derived and stored there. A damaged file is
/// replaced (logged).
DeviceIdentity loadOrCreateIdentity(const std::string& path);

}  // namespace host
