/*
 * Compares events, turns a run's end into its report word and back, and hashes level data.
 * Replay's own defaulted comparison reaches Event's through the event vector.
 */
#include "replay/Replay.h"

#include <bit>

bool Replay::Event::operator==(const Event& other) const {
    // Points compare by their bits: a replay keeps them exactly, −0 and NaNs included.
    return frame == other.frame && kind == other.kind && id == other.id &&
           std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(other.x) &&
           std::bit_cast<std::uint32_t>(y) == std::bit_cast<std::uint32_t>(other.y);
}

Replay::End Replay::endNamed(std::string_view name) {
    // Starts at 1 because unfinished is also the fallback. Searching through nameOf keeps both
    // directions in step, and an end numbered kEnds or above would not be found.
    for (std::uint8_t n = 1; n < kEnds; ++n) {
        if (nameOf(static_cast<End>(n)) == name) return static_cast<End>(n);
    }
    return End::unfinished;
}

std::string_view Replay::nameOf(End end) {
    switch (end) {
        case End::unfinished:
            return "unfinished";
        case End::spikes:
            return "spikes";
        case End::bomb:
            return "bomb";
        case End::rocket:
            return "rocket";
        case End::asteroid:
            return "asteroid";
        case End::boomerang:
            return "boomerang";
        case End::health:
            return "health";
        case End::raceFinished:
            return "race-finished";
        case End::quit:
            return "quit";
    }
    return "unfinished";
}

std::uint64_t Replay::levelDataHashOf(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::uint8_t b : bytes) {
        // The xor comes before the multiply, and swapping them would change the hashes. Empty
        // input returns the starting value.
        hash ^= b;
        hash *= 0x100000001B3ull;
    }
    return hash;
}
