#pragma once
// Pitch change by resampling: the samples are played back `pitch` times faster, so a pitch of 2
// halves the length and raises the sound an octave. Linear interpolation between neighbouring frames.

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

/// `samples` holds interleaved frames of `channels` signed 16-bit samples. Returns the resampled
/// frames (same layout); empty input, a non-positive channel count or pitch gives an empty result.
std::vector<std::int16_t> resampleForPitch(std::span<const std::int16_t> samples, int channels, double pitch);

}  // namespace engine
