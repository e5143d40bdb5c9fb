#pragma once
// Playing a replay back (--replay) and writing one (--record).
//
// A replay plays back through the input script's paths: its touches become touch events with
// their points as recorded (in the game's points, bit for bit), the pause button, "Continue", the
// start screen and the pause menu's buttons become taps on their nodes, the trips to the
// background become application events, each at the harness frame of its run frame (the run is
// built at launch, in frame 1, so run frame f is harness frame f + 1). The host's and the
// server's answers are not fed: the same host script and server give them again, and the replay
// the playback records itself must then equal the one played, which the playback checks.
//
// As the run begins the store is set as the header says ("GenerateLife", the lives, the best
// score, the unlocked balls) and the run takes the header's seed fields.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input_script.hpp"
#include "replay/Replay.h"

namespace harness {

/// Reads and decodes a replay file; nullopt with one line in *error when it is unreadable or
/// refused (damaged, truncated, too large, of a newer version).
std::optional<Replay> loadReplay(const std::string& path, std::string* error);
/// Writes a replay file; false with one line in *error.
bool saveReplay(const std::string& path, const Replay& replay, std::string* error);

/// The --scene that starts the replay's run: "game:B", or "race:B:T" ("race:B:T:G" in the
/// server's game G).
std::string sceneOf(const Replay& replay);
/// The events the replay feeds, as an input script, sorted by frame.
std::vector<ScriptEvent> scriptOf(const Replay& replay);
/// The harness frame on which the replay's run ends.
std::uint64_t lastFrameOf(const Replay& replay);
/// The next run starts as the header says (the store's values and the seed fields, set as the
/// run begins).
void presetRunOf(const Replay& replay);

/// Empty when `played` (the playback's own recording) is the run of `recorded`; else one line
/// naming the first difference.
std::string differenceBetween(const Replay& recorded, const Replay& played);

}  // namespace harness
