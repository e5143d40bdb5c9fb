#pragma once
// Clock: the engine's wall clock, in Unix seconds. The only place the engine reads the system
// clock (once, at construction). Frames advance it by exact frame counts, so now() after n frames
// is start + n/60 with no accumulated rounding.

#include <cstdint>

namespace engine {

class Clock {
public:
    /// Starts at the real system time.
    Clock();
    /// Starts at `unixSeconds`.
    explicit Clock(double unixSeconds);

    /// The clock of Services::current().
    static Clock& current();

    double now() const;
    /// Whole seconds of now(), rounded down.
    std::int64_t nowSeconds() const;
    void set(double unixSeconds);
    /// Jumps forward (or back, for a negative value).
    void advance(double seconds);
    /// Adds whole frames of 1/60 s (the stage calls this once per frame).
    void advanceFrames(std::uint64_t frames);

private:
    double base_ = 0.0;
    std::uint64_t frames_ = 0;
};

}  // namespace engine
