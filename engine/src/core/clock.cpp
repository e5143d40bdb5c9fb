/*
 * Counts time as a base in Unix seconds plus whole frames; the system clock is read only by the
 * default constructor, so afterwards time moves only as callers move it.
 */
#include "engine/core/clock.hpp"

#include <chrono>
#include <cmath>

#include "engine/core/services.hpp"
#include "engine/core/types.hpp"

namespace engine {

Clock::Clock() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    base_ = std::chrono::duration<double>(sinceEpoch).count();
}

Clock::Clock(double unixSeconds) : base_(unixSeconds) {}

Clock& Clock::current() {
    return Services::current().get<Clock>();
}

double Clock::now() const {
    return base_ + static_cast<double>(frames_) / kFramesPerSecond;
}

std::int64_t Clock::nowSeconds() const {
    // floor, not a bare cast: -0.5 gives -1, where a cast would give 0.
    return static_cast<std::int64_t>(std::floor(now()));
}

void Clock::set(double unixSeconds) {
    base_ = unixSeconds;
    frames_ = 0;
}

void Clock::advance(double seconds) {
    base_ += seconds;
}

void Clock::advanceFrames(std::uint64_t frames) {
    frames_ += frames;
}

}  // namespace engine
