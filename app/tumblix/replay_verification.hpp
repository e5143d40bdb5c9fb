#pragma once
// Verifying a replay (--verify): the run a replay names, played again headless with nothing to
// ask, and what it reached.
//
// The replay comes on standard input (the file's bytes, or their base64 as it travels on the
// wire). The run takes its input from the replay as a playback does; the answers it once waited
// on come from the replay too, on the frames it got them: the host's "checkNetwork" answers and
// the buttons pressed on the host's alerts, and the server's answers to the run's requests. The
// run is given at most a cap of frames to end in. One JSON line on standard output says what the
// run reached (the header it played, its outcome and the ball's path) or why the replay was
// refused.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/value.hpp"
#include "replay/Replay.h"

namespace harness {

/// The most frames --verify lets a run last by default: 15 minutes at 60 frames a second.
constexpr std::uint64_t kDefaultVerifyFrames = 54000;

/// Reads one replay from `in` up to its end: a replay file's bytes, or their base64 text.
/// nullopt with one line in *error for input over the codec's limits or a refused replay; no
/// more than one byte past the limit is read.
std::optional<Replay> readReplayFrom(std::FILE* in, std::string* error);

/// The ball's path, a position a frame, quantised to kQuantum points and delta-coded: each
/// frame's move from the one before, x then y, zigzag varints, the row in base64.
class BallPath {
public:
    static constexpr double kQuantum = 0.25;

    void add(double x, double y);
    std::size_t size() const { return frames_; }
    /// The path as {"quantum":0.25,"frames":N,"deltas":"..."}; the first delta is from (0, 0).
    engine::Value value() const;
    /// The positions back from a path's deltas, in quanta; nullopt for damaged text.
    static std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> decode(
        const std::string& deltas);

private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t lastX_ = 0;
    std::int64_t lastY_ = 0;
    std::size_t frames_ = 0;
};

/// The line of a verified run.
std::string verifiedLine(const Replay::Header& header, const Replay::Outcome& reached, const BallPath& path);
/// The line of a refused replay.
std::string refusedLine(const std::string& why);

}  // namespace harness
