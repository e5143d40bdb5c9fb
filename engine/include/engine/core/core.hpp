#pragma once
// Builds the engine core in a context: clock, random source, scheduler, action manager (ticked by
// the scheduler), touch dispatcher, stage and autorelease pool.
//
// Shutting down: shutdownCore takes the scene off the stage (onExit + cleanup) and empties the
// autorelease pool, the actions, the timers and the touch listeners, so that no node outlives the
// services it uses. The context does it by itself when destroyed, as its first step, while every
// service (also those provided after the core, lazily or not) still exists; calling it earlier
// is allowed (the harness does, before its renderer goes).

#include <cstdint>
#include <optional>

#include "engine/core/stage.hpp"

namespace engine {

class Services;

struct CoreOptions {
    /// Clock start in Unix seconds; unset = the system time.
    std::optional<double> clockStart;
    /// Seed of the random source; unset = the default state.
    std::optional<std::uint64_t> seed;
    float frameWidth = Stage::kDefaultFrameSize.width;
    float frameHeight = Stage::kDefaultFrameSize.height;
};

void installCore(Services& services, const CoreOptions& options = {});

/// Empties the scene graph and everything that points into it; the core stays usable (a new scene
/// may be run). Safe to call more than once.
void shutdownCore(Services& services);

}  // namespace engine
