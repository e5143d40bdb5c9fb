#pragma once
// Random: the engine's seedable random source. All randomness of a run comes from here.
//
// It is the 48-bit linear congruential generator of POSIX drand48/lrand48
// (X' = (0x5DEECE66D · X + 0xB) mod 2^48), so seed(s) followed by lrand48() gives exactly what
// srand48(s) followed by ::lrand48() gives. Unseeded, it starts in the POSIX default state.

#include <cstdint>

namespace engine {

class Random {
public:
    Random();
    explicit Random(std::uint64_t seedValue);

    /// The random source of Services::current().
    static Random& current();

    /// Like srand48(seed): the low 32 bits of the seed set the high bits of the state.
    void seed(std::uint64_t seedValue);
    /// Like ::lrand48(): a non-negative value below 2^31.
    long lrand48();
    /// Like ::mrand48() reinterpreted as unsigned: the top 32 bits of the next state.
    std::uint32_t nextU32();
    /// Like ::drand48(): uniform in [0, 1).
    double uniform01();
    /// Uniform in [a, b], both included; a > b are swapped.
    int intBetween(int a, int b);
    /// a + r·(b − a) with r = lrand48()·2^-31.
    float floatBetween(float a, float b);

    /// The 48-bit state, for tests and for saving a run.
    std::uint64_t state() const { return state_; }
    /// Puts the generator in a state saved with state(), or any 48-bit state (higher bits are
    /// dropped): unlike seed(), it reaches every one of the 2^48 sequences.
    void setState(std::uint64_t state);

private:
    void advance();
    std::uint64_t state_ = 0;
};

}  // namespace engine
