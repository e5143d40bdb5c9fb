/*
 * Walks the output frames and blends, for each, the two input frames around its position in the
 * source, channel by channel.
 */
#include "services/audio_resample.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

std::vector<std::int16_t> resampleForPitch(std::span<const std::int16_t> samples, int channels,
                                           double pitch) {
    // The negated test refuses a NaN pitch too.
    if (channels <= 0 || !(pitch > 0.0)) return {};
    const auto width = static_cast<std::size_t>(channels);
    const std::size_t frames = samples.size() / width;
    if (frames == 0) return {};
    const auto outFrames = static_cast<std::size_t>(std::floor(static_cast<double>(frames) / pitch));
    std::vector<std::int16_t> out(outFrames * width);
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double at = static_cast<double>(i) * pitch;
        const std::size_t i0 = std::min(static_cast<std::size_t>(at), frames - 1);
        // Past the last frame there is no neighbour: 4 frames at pitch 0.5 give 8, and output 7
        // lies at 3.5, so i0 and i1 are both 3 and the last sample repeats.
        const std::size_t i1 = std::min(i0 + 1, frames - 1);
        const double t = at - static_cast<double>(i0);
        for (std::size_t c = 0; c < width; ++c) {
            const double a = samples[i0 * width + c];
            const double b = samples[i1 * width + c];
            out[i * width + c] = static_cast<std::int16_t>(std::lround(a + (b - a) * t));
        }
    }
    return out;
}

}  // namespace engine
