#pragma once
// The --input file: scripted touches and application events, by harness frame.
//   [{"frame": 10, "type": "began", "id": 0, "x": 100, "y": 200},
//    {"frame": 30, "type": "background"}, {"frame": 40, "type": "clock", "seconds": 600}, ...]
// Touch points are screen points: origin top-left of the frame, y down, in pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harness {

struct ScriptEvent {
    enum class Type { began, moved, ended, cancelled, background, foreground, clock };
    std::uint64_t frame = 0;
    Type type = Type::began;
    int id = 0;
    double x = 0;
    double y = 0;
    double seconds = 0;  // for clock jumps
};

/// Parses the script text; events come back sorted by frame, stable within a frame.
/// On malformed input returns nullopt with one line in *error naming the entry at fault.
std::optional<std::vector<ScriptEvent>> parseInputScript(const std::string& text, std::string* error);

/// Scripts are small; a larger file is refused unread (a mistaken --input /dev/zero must not fill memory).
constexpr std::size_t kMaxScriptBytes = 4 * 1024 * 1024;

/// Reads and parses a file; an unreadable file, or one over kMaxScriptBytes, is an error too.
std::optional<std::vector<ScriptEvent>> loadInputScript(const std::string& path, std::string* error);

}  // namespace harness
