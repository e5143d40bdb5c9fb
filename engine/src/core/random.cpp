/*
 * A 48-bit linear congruential generator with the constants and state layout of POSIX drand48.
 * Each draw advances the state once, so equal states followed by equal calls give equal results.
 */
#include "engine/core/random.hpp"

#include <utility>

#include "engine/core/services.hpp"

namespace engine {
namespace {

constexpr std::uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr std::uint64_t kIncrement = 0xBULL;
constexpr std::uint64_t kMask = (1ULL << 48) - 1;
// The state POSIX gives the generator before any seeding call.
constexpr std::uint64_t kDefaultState = 0x1234ABCD330EULL;

}  // namespace

Random::Random() : state_(kDefaultState) {}

Random::Random(std::uint64_t seedValue) {
    seed(seedValue);
}

Random& Random::current() {
    return Services::current().get<Random>();
}

void Random::seed(std::uint64_t seedValue) {
    // Only the low 32 bits of the seed count; they become the upper bits of the state, above the
    // fixed 0x330E.
    state_ = ((seedValue & 0xFFFFFFFFULL) << 16) | 0x330EULL;
}

void Random::setState(std::uint64_t state) {
    state_ = state & kMask;
}

void Random::advance() {
    state_ = (kMultiplier * state_ + kIncrement) & kMask;
}

long Random::lrand48() {
    advance();
    // 48 - 17 = 31 bits remain, so the result runs from 0 to 2147483647.
    return static_cast<long>(state_ >> 17);
}

std::uint32_t Random::nextU32() {
    advance();
    return static_cast<std::uint32_t>(state_ >> 16);
}

double Random::uniform01() {
    advance();
    return static_cast<double>(state_) / static_cast<double>(1ULL << 48);
}

int Random::intBetween(int a, int b) {
    if (a > b) std::swap(a, b);
    // 64-bit, as b - a + 1 can exceed int. For 1 to 6 the span is 6, and a draw of 0.5 gives
    // offset 3, hence 4.
    const std::int64_t span = static_cast<std::int64_t>(b) - a + 1;
    const auto offset = static_cast<std::int64_t>(uniform01() * static_cast<double>(span));
    return static_cast<int>(a + (offset < span ? offset : span - 1));
}

float Random::floatBetween(float a, float b) {
    const double r = static_cast<double>(lrand48()) / 2147483648.0;
    return static_cast<float>(a + r * (b - a));
}

}  // namespace engine
