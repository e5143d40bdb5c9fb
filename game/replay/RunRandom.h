#pragma once
// RunRandom: a run's own random stream, in force while the object lives.
//
// The game's random helpers (CMUtility::randomIntBetween and randomFloatBetween) draw from the
// newest live RunRandom, and from the engine's shared source when none is live. A run holds one
// from its start to its end, seeded with its RunSeed, so the draws that decide the run (waves,
// hazard and pack places, the ball's velocity, the wind's path) come only from its seed:
// particles, menus and the autoplayer, which keep drawing from the engine's source, cannot move
// them.
//
//   auto stream = std::make_unique<RunRandom>(RunSeed{.playerId = id, .gameId = game,
//                                                     .raceType = type, .randomPart = part});
//   ...              // the run plays; every draw of the helpers comes from the stream
//   stream.reset();  // the run is over; the helpers draw from the engine's source again
//
// Streams may end in any order: a new run's stream is made while the old run's layer still
// lives (the scene is replaced at the end of the frame), and the newest live one is in force.

#include <cstdint>

#include "engine/core/random.hpp"
#include "replay/RunSeed.h"

class RunRandom {
public:
    /// The stream starts in the state of the seed's low 48 bits.
    explicit RunRandom(const RunSeed& fields);
    ~RunRandom();
    RunRandom(const RunRandom&) = delete;
    RunRandom& operator=(const RunRandom&) = delete;

    /// What the seed was made from, as a replay's header records it.
    const RunSeed& fields() const { return fields_; }
    std::uint64_t seed() const { return seed_; }
    engine::Random& stream() { return stream_; }

    /// Where the game's random helpers draw: the newest live run's stream, else the engine's.
    static engine::Random& source();
    /// The newest live run stream, or null.
    static RunRandom* active();

private:
    RunSeed fields_;
    std::uint64_t seed_;
    engine::Random stream_;
    RunRandom* older_;
    RunRandom* newer_ = nullptr;
};
