/*
 * Gives this device a made-up but stable identity, kept as JSON in a file. loadOrCreateIdentity()
 * reads the file first and derives a fresh identity from the OS user name and the environment's
 * locale when it is absent or unusable. Derivation is pure hashing without random input, so the
 * same name and locale give the same identity again.
 */
#include "host/device_identity.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/core/value.hpp"
#include "engine/services/files.hpp"

namespace host {
namespace {

// The byte is mixed in before the multiplication, and overflow wraps modulo 2^64. Stored and
// derived ids depend on these exact constants, so changing one changes the ids made for a given
// name.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string hex(std::uint64_t value) {
    // Sixteen zero-padded digits plus the terminator; the fixed width is what deriveIdentity()
    // relies on when it cuts a digest by position.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
    return buffer;
}

// Joins two hashes of the same parts in opposite order into 32 hex digits. The purpose keeps one
// user's tokens different from each other.
std::string digest(const std::string& userName, const char* purpose) {
    return hex(fnv1a(std::string("tumblix-desktop:") + purpose + ":" + userName)) +
           hex(fnv1a(userName + ":" + purpose + ":tumblix-desktop"));
}

// A missing member and one of another type both read as empty, so callers need only one test.
std::string member(const engine::Value& root, const char* key) {
    const engine::Value* value = root.find(key);
    return value != nullptr && value->isString() ? value->asString() : std::string();
}

}  // namespace

std::string osUserName() {
    if (const passwd* entry = getpwuid(getuid());
        entry != nullptr && entry->pw_name != nullptr && *entry->pw_name) {
        return entry->pw_name;
    }
    for (const char* variable : {"USER", "LOGNAME"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value) return value;
    }
    return "player";
}

std::string countryFromLocale(const std::string& locale) {
    const auto underscore = locale.find('_');
    // Two characters must follow the underscore: "de_DE.UTF-8" has it at 2, and 2 + 3 fits in 11,
    // giving "DE". "C" has none and falls through to "US".
    if (underscore != std::string::npos && underscore + 3 <= locale.size()) {
        const std::string code = locale.substr(underscore + 1, 2);
        if (code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) &&
            std::isalpha(static_cast<unsigned char>(code[1]))) {
            return {static_cast<char>(std::toupper(static_cast<unsigned char>(code[0]))),
                    static_cast<char>(std::toupper(static_cast<unsigned char>(code[1])))};
        }
    }
    return "US";
}

std::string environmentLocale() {
    // The first non-empty variable wins, so LC_ALL overrides the others.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value) return value;
    }
    return {};
}

DeviceIdentity deriveIdentity(const std::string& userName, const std::string& locale) {
    DeviceIdentity identity;
    identity.userName = userName;
    // Social ids are long decimal numbers; a fixed prefix keeps them clear of real-looking ones.
    identity.facebookId = "9900" + std::to_string(fnv1a("id:" + userName) % 10000000000ull);
    identity.accessToken = "DEV" + digest(userName, "access-token");
    identity.pushToken = digest(userName, "push-token");
    // The 32 digits are used up exactly by groups of 8, 4, 4, 4 and 12.
    const std::string ad = digest(userName, "advertising-id");
    identity.advertisingId = ad.substr(0, 8) + "-" + ad.substr(8, 4) + "-" + ad.substr(12, 4) + "-" +
                             ad.substr(16, 4) + "-" + ad.substr(20, 12);
    identity.country = countryFromLocale(locale);
    return identity;
}

DeviceIdentity loadOrCreateIdentity(const std::string& path) {
    if (std::ifstream in(path, std::ios::binary); in) {
        std::ostringstream text;
        text << in.rdbuf();
        std::string why;
        if (const auto root = engine::Value::parseJson(text.str(), &why); root && root->isObject()) {
            // The access token is never written down; it is derived again from the stored name.
            const std::string userName = member(*root, "userName");
            DeviceIdentity identity{userName,
                                    member(*root, "facebookId"),
                                    "DEV" + digest(userName, "access-token"),
                                    member(*root, "pushToken"),
                                    member(*root, "advertisingId"),
                                    member(*root, "country")};
            // An empty userName or advertisingId does not reject the file; the other three stored
            // members must be present.
            if (!identity.facebookId.empty() && !identity.pushToken.empty() && !identity.country.empty()) {
                return identity;
            }
        }
        engine::logFault("DesktopHost", path);
    }
    // Reached silently when the file cannot be opened, or after the log entry when its content was
    // rejected. Writing the result fixes the country, so a later locale change has no effect while
    // the file stays usable.
    const DeviceIdentity identity = deriveIdentity(osUserName(), environmentLocale());
    engine::Value root = engine::Value::object();
    root.set("userName", identity.userName)
        .set("facebookId", identity.facebookId)
        .set("pushToken", identity.pushToken)
        .set("advertisingId", identity.advertisingId)
        .set("country", identity.country);
    engine::Files files;
    files.writeText(path, root.toPrettyJson());
    return identity;
}

}  // namespace host
