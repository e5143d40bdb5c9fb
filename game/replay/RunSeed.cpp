#include "replay/RunSeed.h"

#include <initializer_list>

namespace {

constexpr std::uint64_t kStart = 0x54564F5254414E31ull;  // "TVORTAN1"

}  // namespace

std::uint64_t RunSeed::mix(std::uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z;
}

std::uint64_t RunSeed::value() const {
    std::uint64_t h = kStart;
    // Signed fields enter as their two's-complement bits, the same on every platform.
    for (const std::uint64_t v :
         {static_cast<std::uint64_t>(static_cast<std::int64_t>(raceType)),
          static_cast<std::uint64_t>(playerId), static_cast<std::uint64_t>(gameId), randomPart}) {
        h = mix(h ^ v);
    }
    return h;
}
