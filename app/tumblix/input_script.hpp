#pragma once
// The --input file: scripted touches, what a person does on menus, and application events, by
// harness frame.
//   [{"frame": 10, "type": "began", "id": 0, "x": 100, "y": 200},
//    {"frame": 20, "type": "tap", "tag": 1133}, {"frame": 25, "type": "tap", "tag": 7, "under": [2]},
//    {"frame": 30, "type": "text", "text": "Alice"}, {"frame": 31, "type": "key", "key": "return"},
//    {"frame": 40, "type": "background"}, {"frame": 50, "type": "clock", "seconds": 600}, ...]
// Touch points are screen points: origin top-left of the frame, y down, in pixels. A tap names a
// node by its tag (and optionally the tags of nodes above it, outermost first) and touches the
// centre of the visible node that has it, found when the event runs. Text goes to the focused edit
// box; keys are "return" and "backspace". {"frame": 400, "type": "autoplay"} hands the game over to
// the autoplaying player from that frame on (as --autoplay does from the start), so a script can
// walk the menus itself and let the player play the run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harness {

struct ScriptEvent {
    enum class Type {
        began,
        moved,
        ended,
        cancelled,
        background,
        foreground,
        clock,
        tap,
        text,
        key,
        autoplay
    };
    enum class Key { enter, backspace, back };  // back: the phone's back button (Escape)
    std::uint64_t frame = 0;
    Type type = Type::began;
    int id = 0;
    double x = 0;
    double y = 0;
    double seconds = 0;           // for clock jumps
    bool inPoints = false;        // for touches: x, y are the game's points (a replay's), not pixels
    int tag = 0;                  // for taps: the node's tag
    std::vector<int> under;       // for taps: tags of nodes above it, outermost first
    bool hostMayDeliver = false;  // for taps: no node with the tag is no fault (an alert the host answers)
    bool unreported = false;      // for taps: no "tap" event in the report (a replay's: its run made none)
    std::string text;             // for typing
    Key key = Key::enter;         // for key presses
};

/// Parses the script text; events come back sorted by frame, stable within a frame.
/// On malformed input returns nullopt with one line in *error naming the entry at fault.
std::optional<std::vector<ScriptEvent>> parseInputScript(const std::string& text, std::string* error);

/// Scripts are small; a larger file is refused unread (a mistaken --input /dev/zero must not fill memory).
constexpr std::size_t kMaxScriptBytes = 4 * 1024 * 1024;

/// Reads and parses a file; an unreadable file, or one over kMaxScriptBytes, is an error too.
std::optional<std::vector<ScriptEvent>> loadInputScript(const std::string& path, std::string* error);

}  // namespace harness
