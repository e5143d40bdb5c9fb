#pragma once
// The desktop host's script: scripted answers for tests (the harness's --host FILE).
//
//   {
//     "network": true,                 // or false, or a list used one entry per "checkNetwork"
//                                      // call, the last entry repeating: [true, false, true]
//     "identity": {"name": "Ada", "id": "1000001", "token": "dev-token"},
//     "pushToken": "abc123",           // "getTokenIDOfPhone"
//     "country": "GB",                 // "callForCountryCode"
//     "advertisingId": "ad-1",         // "getDeviceAdvertisementID"
//     "video": "watched",              // or "skipped", or a list used one entry per video
//     "videoFrames": 120,              // how long the simulated video runs, in frames
//     "notificationsAllowed": true
//   }
//
// Every member is optional; an absent member leaves the host's own desktop answer. Unknown members
// and wrong types are errors, so a misspelt script cannot pass unseen.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScriptedIdentity {
    std::string name;
    std::string id;
    std::string token;
};

enum class VideoOutcome { watched, skipped };

struct HostScript {
    /// Network up (true) or down (false) per "checkNetwork" call; empty: ask the game server.
    std::vector<bool> network;
    std::optional<ScriptedIdentity> identity;
    std::optional<std::string> pushToken;
    std::optional<std::string> country;
    std::optional<std::string> advertisingId;
    /// Per rewarded video; empty: every video is watched.
    std::vector<VideoOutcome> videos;
    std::optional<int> videoFrames;
    std::optional<bool> notificationsAllowed;
};

/// Parses script text; nullopt with one line in *error naming what is wrong.
std::optional<HostScript> parseHostScript(std::string_view text, std::string* error);
/// A host script is small; a larger file is refused unread.
constexpr std::size_t kMaxHostScriptBytes = 4 * 1024 * 1024;

/// Reads and parses a file; an unreadable file, or one over kMaxHostScriptBytes, is an error too.
std::optional<HostScript> loadHostScript(const std::string& path, std::string* error);

}  // namespace host
