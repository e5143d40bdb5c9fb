#pragma once
// ReplayCodec: a Replay as the bytes of a replay file, and back; and as base64 for the wire.
//
// A file is a 10-byte frame and a zlib stream:
//
//   "TVRP"        4 bytes, the magic
//   version       2 bytes, little-endian: the format version (kFormatVersion)
//   body size     4 bytes, little-endian: the size of the inflated body
//   zlib stream   the body, deflated, up to the end of the file
//
// The body is a row of varints (LEB128, 7 bits a byte, low first; signed values zigzag-coded)
// and a few fixed-width fields, in this order:
//
//   varint simulation version, zigzag player id, zigzag ball, zigzag race type, zigzag game id,
//   u64 random part, u64 seed, u64 level data hash (fixed 8 bytes each, little-endian),
//   zigzag generateLife, zigzag lives at start, zigzag best score at start, varint unlocked balls,
//   u32 visible width, u32 visible height (float bits), varint event count, the events,
//   zigzag score, zigzag race seconds, u8 end, varint frames.
//
// An event is varint (frame delta << 4 | kind); a touch then adds zigzag id and the x and y bits
// as zigzag deltas from the previous touch's bits (wrapping 32-bit differences, so every bit
// pattern comes back exactly); a tap, network or answer event adds zigzag id; the others nothing.
// A stroke of small moves costs a few bytes a frame before zlib squeezes its repeats.
//
// Decoding believes nothing: it never reads past its input, inflates no more than kMaxBodyBytes,
// and refuses with one line (naming the limit or the damage) a file that is not a replay, is
// truncated, damaged, over a limit, or of a newer format than this build reads.
//
//   std::vector<std::uint8_t> bytes = ReplayCodec::encode(replay);
//   std::string error;
//   std::optional<Replay> back = ReplayCodec::decode(bytes, &error);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "replay/Replay.h"

class ReplayCodec {
public:
    /// The layout this build writes and the newest it reads. Raised for any change to the
    /// layout; a file of a newer version is refused, never guessed at.
    static constexpr std::uint16_t kFormatVersion = 1;
    static constexpr std::size_t kFrameBytes = 10;
    /// The largest file accepted: an hour of a finger moving every frame fits many times over.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    /// The most a body may inflate to; a stream that would give more is refused as a bomb.
    static constexpr std::size_t kMaxBodyBytes = 4u << 20;
    /// The longest base64 text accepted: that of a file of kMaxFileBytes.
    static constexpr std::size_t kMaxBase64Chars = (kMaxFileBytes + 2) / 3 * 4;

    static std::vector<std::uint8_t> encode(const Replay& replay);
    /// nullopt on a refused file, with the one-line reason in *error.
    static std::optional<Replay> decode(std::span<const std::uint8_t> bytes, std::string* error);

    /// The file as base64 (RFC 4648, padded), as it travels inside a JSON member.
    static std::string encodeBase64(const Replay& replay);
    static std::optional<Replay> decodeBase64(std::string_view text, std::string* error);

    /// The body alone, uncompressed: the layout above without the frame and zlib.
    static std::vector<std::uint8_t> writeBody(const Replay& replay);
    static std::optional<Replay> readBody(std::span<const std::uint8_t> body, std::string* error);
};
