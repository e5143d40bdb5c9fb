#pragma once
// RunRandom: a run's own random stream, in force while the object lives.
//
// The game's random helpers (CMUtility::randomIntBetween and randomFloatBetween) draw from the
// innermost live RunRandom, and from the engine's shared source when none is live. A run holds
// one from its start to its end, seeded with its RunSeed, so the draws that decide the run (waves,
// hazard and pack places, the ball's velocity, the wind's path) come only from its seed: particles,
// menus and the autoplayer, which keep drawing from the engine's source, cannot move them.
//
//   auto stream = std::make_unique<RunRandom>(RunSeed{...}.value());   // at the run's start
//   ...                                                                  // the run plays
//   stream.reset();                                                      // at its end
//
// Scopes nest: a RunRandom made while another lives takes over, and the older one is in force
// again when the newer one goes. They must end in the reverse order of their making.

#include <cstdint>

#include "engine/core/random.hpp"

class RunRandom {
public:
    /// The stream starts in the state of the seed's low 48 bits.
    explicit RunRandom(std::uint64_t seed);
    ~RunRandom();
    RunRandom(const RunRandom&) = delete;
    RunRandom& operator=(const RunRandom&) = delete;

    std::uint64_t seed() const { return seed_; }
    engine::Random& stream() { return stream_; }

    /// Where the game's random helpers draw: the innermost live run's stream, else the engine's.
    static engine::Random& source();
    /// The innermost live run stream, or null.
    static RunRandom* active();

private:
    std::uint64_t seed_;
    engine::Random stream_;
    RunRandom* previous_;
};
