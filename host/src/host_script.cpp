/*
 * Turns a JSON object into a HostScript, strictly: an unknown member, a wrong type or a value out
 * of range fails the whole parse. loadHostScript() reads the text within a size limit and passes
 * it to parseHostScript(), which sends each top-level member through readMember() to the reader
 * for its key. The readers fill one shared script and report through fail(), and the first failure
 * ends the parse.
 */
#include "host/host_script.hpp"

#include "engine/core/value.hpp"
#include "engine/services/files.hpp"

namespace host {
namespace {

using engine::Value;

// Returns false in every case so that a reader can report and leave in one statement. A null error
// pointer drops the message but still fails.
bool fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = "host script: " + why;
    return false;
}

// On failure *out keeps its old value.
bool readString(const Value& value, const char* member, std::string* out, std::string* error) {
    if (!value.isString()) return fail(error, std::string("\"") + member + "\" must be a string");
    *out = value.asString();
    return true;
}

bool readNetwork(const Value& value, HostScript& script, std::string* error) {
    if (value.isBool()) {
        // A lone boolean becomes a list of one entry, so both spellings end up in the same form.
        script.network.push_back(value.asBool());
        return true;
    }
    if (!value.isArray() || value.items().empty()) {
        return fail(error, "\"network\" must be true, false or a non-empty list of them");
    }
    for (const Value& entry : value.items()) {
        if (!entry.isBool()) return fail(error, "\"network\" entries must be true or false");
        // Entries are appended in file order. If a later one is bad, the earlier ones stay in the
        // script, which is harmless because parseHostScript() then discards it.
        script.network.push_back(entry.asBool());
    }
    return true;
}

bool readVideoOutcome(const Value& value, HostScript& script, std::string* error) {
    // A value that is not a string becomes empty text, matches neither word and gets the same
    // error as a misspelt one.
    const std::string text = value.isString() ? value.asString() : std::string();
    if (text == "watched") {
        script.videos.push_back(VideoOutcome::watched);
    } else if (text == "skipped") {
        script.videos.push_back(VideoOutcome::skipped);
    } else {
        return fail(error, "\"video\" entries must be \"watched\" or \"skipped\"");
    }
    return true;
}

bool readVideo(const Value& value, HostScript& script, std::string* error) {
    // Anything but a list is tried as a single outcome, so a number here is reported by
    // readVideoOutcome().
    if (!value.isArray()) return readVideoOutcome(value, script, error);
    if (value.items().empty()) return fail(error, "\"video\" list is empty");
    for (const Value& entry : value.items()) {
        if (!readVideoOutcome(entry, script, error)) return false;
    }
    return true;
}

bool readIdentity(const Value& value, HostScript& script, std::string* error) {
    if (!value.isObject()) return fail(error, "\"identity\" must be an object");
    // Filled locally and copied to the script only after the checks below, so a half-read identity
    // never reaches it.
    ScriptedIdentity identity;
    for (const auto& [key, member] : value.members()) {
        std::string* target = key == "name"    ? &identity.name
                              : key == "id"    ? &identity.id
                              : key == "token" ? &identity.token
                                               : nullptr;
        if (target == nullptr) return fail(error, "unknown member \"identity." + key + "\"");
        // The temporary string behind c_str() lives until the end of this full expression, long
        // enough for the call.
        if (!readString(member, ("identity." + key).c_str(), target, error)) return false;
    }
    // The token is optional; only the name and id are checked.
    if (identity.name.empty() || identity.id.empty()) {
        return fail(error, "\"identity\" needs a non-empty \"name\" and \"id\"");
    }
    script.identity = identity;
    return true;
}

bool readMember(const std::string& key, const Value& value, HostScript& script, std::string* error) {
    if (key == "network") return readNetwork(value, script, error);
    if (key == "identity") return readIdentity(value, script, error);
    if (key == "video") return readVideo(value, script, error);
    // These three share one path because they are plain text; an empty string is accepted.
    if (key == "pushToken" || key == "country" || key == "advertisingId") {
        std::string text;
        if (!readString(value, key.c_str(), &text, error)) return false;
        (key == "pushToken" ? script.pushToken
         : key == "country" ? script.country
                            : script.advertisingId) = text;
        return true;
    }
    if (key == "videoFrames") {
        // The type is tested before asInt() is called, and the range check makes the narrowing to
        // int below lossless.
        if (!value.isInt() || value.asInt() < 1 || value.asInt() > 36000) {
            return fail(error, "\"videoFrames\" must be a whole number from 1 to 36000");
        }
        script.videoFrames = static_cast<int>(value.asInt());
        return true;
    }
    if (key == "notificationsAllowed") {
        if (!value.isBool()) return fail(error, "\"notificationsAllowed\" must be true or false");
        script.notificationsAllowed = value.asBool();
        return true;
    }
    // Refusing unknown keys makes a misspelt member an error instead of a setting silently
    // ignored.
    return fail(error, "unknown member \"" + key + "\"");
}

}  // namespace

std::optional<HostScript> parseHostScript(std::string_view text, std::string* error) {
    std::string why;
    const auto root = Value::parseJson(text, &why);
    if (!root) {
        fail(error, "not valid JSON: " + why);
        return std::nullopt;
    }
    if (!root->isObject()) {
        fail(error, "the top level must be an object");
        return std::nullopt;
    }
    // Members absent from the text keep the defaults of HostScript, so an empty object parses
    // successfully.
    HostScript script;
    for (const auto& [key, value] : root->members()) {
        if (!readMember(key, value, script, error)) return std::nullopt;
    }
    return script;
}

std::optional<HostScript> loadHostScript(const std::string& path, std::string* error) {
    std::string why;
    // The limit applies while reading, before any parsing; a failed read is reported with the same
    // prefix as a parse error.
    const auto text = engine::Files::readBoundedText(path, kMaxHostScriptBytes, &why);
    if (!text) {
        fail(error, why);
        return std::nullopt;
    }
    return parseHostScript(*text, error);
}

}  // namespace host
