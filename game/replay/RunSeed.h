#pragma once
// RunSeed: the seed of a run's own random stream, from who plays which run.
//
// The seed is a fixed hash of four fields, the same on every build and platform:
//
//   h = 0x54564F5254414E31                       (the letters "TVORTAN1")
//   for v in (race type or 0, player id, game id or run number, random part), each as 64 bits:
//       h = mix(h ^ v)
//   seed = h
//
// where mix is SplitMix64's finaliser: z ^= z >> 30; z *= 0xBF58476D1CE4E5B9; z ^= z >> 27;
// z *= 0x94D049BB133111EB; z ^= z >> 31 (all modulo 2^64). mix is a bijection, so two runs that
// differ in any one field always have different seeds: a replay relabelled with another player,
// game or race type plays a different run. The random part, drawn when the run begins, makes two
// runs of the same player and game differ.
//
//   const std::uint64_t seed = RunSeed{.playerId = 5, .gameId = 812, .raceType = 11,
//                                      .randomPart = part}.value();

#include <cstdint>

class RunSeed {
public:
    std::int64_t playerId = 0;
    /// In a race the server's game id; in single play the run's number.
    std::int64_t gameId = 0;
    /// 0 in single play, the race type (11, 12, 13) in a race.
    std::int32_t raceType = 0;
    std::uint64_t randomPart = 0;

    std::uint64_t value() const;

    /// SplitMix64's finaliser, the mixing step of value().
    static std::uint64_t mix(std::uint64_t z);
};
