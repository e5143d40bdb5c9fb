#pragma once
// OGG Vorbis encoding of synthesised audio. The stream serial number is fixed and the encoder
// is fed in fixed-size chunks, so the same samples always give the same file.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace assetgen {

/// A piece of audio: samples in [-1, 1], interleaved when there is more than one channel.
struct AudioClip {
    int sampleRate = 22050;
    int channels = 1;
    std::vector<float> samples;

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

struct OggSettings {
    float quality = 0.3f;  ///< libvorbisenc VBR quality, -0.1 to 1
    int serial = 1;        ///< the logical stream's serial number
    /// Extra "NAME=value" comments, e.g. loop points for players that read them.
    std::vector<std::pair<std::string, std::string>> comments;
};

/// Encodes the clip as a complete OGG Vorbis file. Throws std::runtime_error when the encoder
/// refuses the settings.
std::vector<std::uint8_t> encodeOggVorbis(const AudioClip& clip, const OggSettings& settings);

/// Encodes like encodeOggVorbis, then decodes the result: lossy coding can push peaks past
/// full scale, and a file that would clip is encoded again with its gain lowered.
std::vector<std::uint8_t> encodeOggVorbisUnclipped(AudioClip clip, const OggSettings& settings);

/// The largest sample magnitude of a decoded OGG Vorbis file. Throws std::runtime_error when
/// the bytes do not decode.
float decodedPeak(const std::vector<std::uint8_t>& file);

}  // namespace assetgen
