/*
 * Encodes interleaved float samples to Ogg Vorbis in memory and can decode the result to measure
 * its peak. encodeOggVorbis checks the clip and runs a VorbisEncoder made for that one call:
 * headers first, then the audio in chunks, then an end mark, with finished pages gathered in a
 * byte vector. encodeOggVorbisUnclipped adds a feedback step, decoding the file through
 * MemoryReader and encoding a quieter copy when the peak comes out too high.
 */
#include "ogg_writer.hpp"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace assetgen {

namespace {

// Owns the libvorbis and libogg state of one encode, released in reverse order.
class VorbisEncoder {
public:
    VorbisEncoder(const AudioClip& clip, const OggSettings& settings) {
        vorbis_info_init(&info_);
        if (vorbis_encode_init_vbr(&info_, clip.channels, clip.sampleRate, settings.quality) != 0) {
            // The destructor does not run when a constructor throws, so what has been set up so
            // far is released by hand.
            vorbis_info_clear(&info_);
            throw std::runtime_error("vorbis encoder refuses " + std::to_string(clip.channels) +
                                     " channels at " + std::to_string(clip.sampleRate) + " Hz");
        }
        vorbis_comment_init(&comment_);
        for (const auto& [name, value] : settings.comments) {
            vorbis_comment_add_tag(&comment_, name.c_str(), value.c_str());
        }
        // The order matters: the analysis state is built on the configured info, and the block on
        // the analysis state.
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        // The serial comes from the settings and not from a random source, so equal input can give
        // equal bytes.
        ogg_stream_init(&stream_, settings.serial);
    }

    ~VorbisEncoder() {
        ogg_stream_clear(&stream_);
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }

    // The library structs point at one another and own heap memory; a copy would refer to the
    // other object's members and free the same memory twice.
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    // Good for one call per object, since it marks the end of the stream and moves the output
    // away.
    std::vector<std::uint8_t> encode(const AudioClip& clip) {
        writeHeaders();
        constexpr std::size_t kChunk = 1024;
        const std::size_t channels = static_cast<std::size_t>(clip.channels);
        const std::size_t frames = clip.frames();
        for (std::size_t at = 0; at < frames; at += kChunk) {
            const std::size_t count = std::min(kChunk, frames - at);
            // The library lends one array per channel, so the interleaved samples are split up
            // while copying.
            float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(count));
            for (std::size_t i = 0; i < count; ++i) {
                for (std::size_t c = 0; c < channels; ++c)
                    buffer[c][i] = clip.samples[(at + i) * channels + c];
            }
            vorbis_analysis_wrote(&dsp_, static_cast<int>(count));
            drainBlocks();
        }
        // A count of zero tells the encoder that the input has ended, which lets it release its
        // last blocks and mark the final packet. An empty clip comes straight here.
        vorbis_analysis_wrote(&dsp_, 0);
        drainBlocks();
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0) appendPage(page);
        // A member is not moved implicitly on return, so without std::move the whole file would be
        // copied.
        return std::move(out_);
    }

private:
    void writeHeaders() {
        ogg_packet identification;
        ogg_packet comments;
        ogg_packet codebooks;
        vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks);
        ogg_stream_packetin(&stream_, &identification);
        ogg_stream_packetin(&stream_, &comments);
        ogg_stream_packetin(&stream_, &codebooks);
        // The audio must start on a fresh page after the three header packets.
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0) appendPage(page);
    }

    void drainBlocks() {
        // One chunk may complete several blocks or none, as the encoder chooses block sizes
        // itself, hence a loop.
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            // No packet is requested here because the bitrate calls below deliver the packets.
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&stream_, &page) != 0) appendPage(page);
            }
        }
    }

    // The page points into memory of the stream that later calls reuse, so its bytes are copied at
    // once.
    void appendPage(const ogg_page& page) {
        out_.insert(out_.end(), page.header, page.header + page.header_len);
        out_.insert(out_.end(), page.body, page.body + page.body_len);
    }

    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
    std::vector<std::uint8_t> out_;
};

// Reading callbacks over a byte vector, for vorbisfile.
struct MemoryReader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;

    // Follows fread: returns whole items, fewer near the end, and 0 once the data is used up.
    static std::size_t read(void* into, std::size_t size, std::size_t count, void* self) {
        auto* r = static_cast<MemoryReader*>(self);
        const std::size_t n = std::min(size * count, r->bytes->size() - r->at);
        std::memcpy(into, r->bytes->data() + r->at, n);
        r->at += n;
        return size == 0 ? 0 : n / size;
    }
    static int seek(void* self, ogg_int64_t offset, int whence) {
        auto* r = static_cast<MemoryReader*>(self);
        const auto size = static_cast<ogg_int64_t>(r->bytes->size());
        const ogg_int64_t base = whence == SEEK_SET   ? 0
                                 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->at)
                                                      : size;
        // A target outside the data leaves the position unchanged. The end itself is allowed,
        // because the decoder seeks there to find the length.
        if (base + offset < 0 || base + offset > size) return -1;
        r->at = static_cast<std::size_t>(base + offset);
        return 0;
    }
    static long tell(void* self) { return static_cast<long>(static_cast<MemoryReader*>(self)->at); }
};

}  // namespace

std::vector<std::uint8_t> encodeOggVorbis(const AudioClip& clip, const OggSettings& settings) {
    // The channel count is tested first, since the remainder would otherwise divide by zero.
    if (clip.channels < 1 || clip.samples.size() % static_cast<std::size_t>(clip.channels) != 0) {
        throw std::runtime_error("audio clip with a bad channel layout");
    }
    VorbisEncoder encoder(clip, settings);
    return encoder.encode(clip);
}

}  // namespace assetgen

namespace assetgen {

float decodedPeak(const std::vector<std::uint8_t>& file) {
    MemoryReader reader{&file};
    // No close callback: the bytes belong to the caller and must outlive the decoder.
    const ov_callbacks callbacks{MemoryReader::read, MemoryReader::seek, nullptr, MemoryReader::tell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) {
        throw std::runtime_error("encoded audio does not decode");
    }
    float peak = 0.0f;
    float** pcm = nullptr;
    int section = 0;
    long frames = 0;
    const int channels = ov_info(&vf, -1)->channels;
    // A positive result is a number of frames per channel, 0 is the end and a negative value an
    // error, which is examined after the loop.
    while ((frames = ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
        for (int c = 0; c < channels; ++c) {
            for (long i = 0; i < frames; ++i) peak = std::max(peak, std::abs(pcm[c][i]));
        }
    }
    // Comes before the error check so that the decoder is released on both paths.
    ov_clear(&vf);
    if (frames < 0) throw std::runtime_error("encoded audio is damaged");
    return peak;
}

// Lossy coding can raise peaks above those of the input, so the level is judged on the decoded
// file. The clip is taken by value because its samples may be rescaled.
std::vector<std::uint8_t> encodeOggVorbisUnclipped(AudioClip clip, const OggSettings& settings) {
    constexpr float kCeiling = 0.98f;
    auto file = encodeOggVorbis(clip, settings);
    const float peak = decodedPeak(file);
    if (peak <= kCeiling) return file;
    // A peak of 1.12 gives a gain of 0.931 / 1.12, about 0.83. The factor 0.95 aims below the
    // ceiling because the peak of a second encoding does not scale exactly with the input.
    const float gain = 0.95f * kCeiling / peak;
    for (float& s : clip.samples) s *= gain;
    return encodeOggVorbis(clip, settings);
}

}  // namespace assetgen
