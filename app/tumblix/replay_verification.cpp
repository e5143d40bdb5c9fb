/*
 * Reads a replay from a stream, packs the ball's path and writes the JSON line that reports a
 * verified or refused replay. BallPath::add rounds each position to the grid, takes the difference
 * from the last one and appends it as varints; value() wraps the bytes in base64 and decode()
 * undoes both steps. Encoder and decoder have to change together, since the deltas carry no
 * version.
 */
#include "replay_verification.hpp"

#include <cmath>
#include <string_view>

#include "engine/core/base64.hpp"
#include "engine/core/value.hpp"
#include "replay/ReplayCodec.h"

namespace harness {
namespace {

// Seven bits a byte, lowest first, the high bit set on each byte but the last: 300 becomes 0xAC
// 0x02.
void putVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Folds the sign into the lowest bit so that small moves either way stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. The shift is done unsigned, where it cannot overflow.
std::uint64_t zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// The low bit gives a mask of all zeros or all ones: 3 is 1 with the mask set, hence -2.
std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

std::int64_t quantise(double value) {
    // Far outside any level; a position this large is clamped rather than overflowing.
    constexpr double kLimit = 1e12;
    // Halves round away from zero: 10.125 / 0.25 is 40.5 and gives 41. fmin and fmax pass over a
    // NaN, so one ends up at the upper limit and llround never sees it.
    return static_cast<std::int64_t>(
        std::llround(std::fmax(-kLimit, std::fmin(kLimit, value / BallPath::kQuantum))));
}

// The base64 of a file that starts this way begins with "VFZS", so the two forms cannot be
// confused.
bool isReplayFile(std::string_view text) {
    return text.size() >= 4 && text.substr(0, 4) == "TVRP";
}

}  // namespace

std::optional<Replay> readReplayFrom(std::FILE* in, std::string* error) {
    // The longer of the two forms bounds the read; one byte past it is enough to refuse.
    constexpr std::size_t kLimit = ReplayCodec::kMaxBase64Chars;
    std::string text;
    char chunk[65536];
    while (text.size() <= kLimit) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, in);
        // Zero means the end of the input or a read error; either way the decoder judges what has
        // arrived.
        if (got == 0) break;
        text.append(chunk, got);
    }
    if (text.size() > kLimit) {
        *error = "the replay is over " + std::to_string(kLimit) + " bytes";
        return std::nullopt;
    }
    if (isReplayFile(text)) {
        // Points into text, which has to outlive the call.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        return ReplayCodec::decode({bytes, text.size()}, error);
    }
    return ReplayCodec::decodeBase64(text, error);
}

void BallPath::add(double x, double y) {
    // Rounding comes before subtracting, so errors do not add up over the frames. Positions 10.1
    // and 10.2 become 40 and 41, stored as moves of 40 and 1.
    const std::int64_t qx = quantise(x);
    const std::int64_t qy = quantise(y);
    putVarint(bytes_, zigzag(qx - lastX_));
    putVarint(bytes_, zigzag(qy - lastY_));
    lastX_ = qx;
    lastY_ = qy;
    ++frames_;
}

engine::Value BallPath::value() const {
    return engine::Value::object()
        .set("quantum", kQuantum)
        .set("frames", static_cast<std::int64_t>(frames_))
        .set("deltas", engine::encodeBase64(bytes_));
}

std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>> BallPath::decode(
    const std::string& deltas) {
    const auto bytes = engine::decodeBase64(deltas);
    if (!bytes) return std::nullopt;
    std::vector<std::uint64_t> values;
    std::uint64_t value = 0;
    int shift = 0;
    for (std::uint8_t byte : *bytes) {
        // A 64-bit value takes at most ten bytes, with shifts 0 to 63. An eleventh means damage,
        // and shifting by 70 would be undefined.
        if (shift > 63) return std::nullopt;
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        shift += 7;
        if ((byte & 0x80) != 0) continue;
        values.push_back(value);
        value = 0;
        shift = 0;
    }
    // A shift left over means the text stops inside a number; an odd count means an x without its
    // y.
    if (shift != 0 || values.size() % 2 != 0) return std::nullopt;
    std::vector<std::pair<std::int64_t, std::int64_t>> positions;
    std::int64_t x = 0;
    std::int64_t y = 0;
    // The running sums start at (0, 0) as add() does, so the first pair is a position itself.
    for (std::size_t i = 0; i < values.size(); i += 2) {
        x += unzigzag(values[i]);
        y += unzigzag(values[i + 1]);
        positions.emplace_back(x, y);
    }
    return positions;
}

// Player, ball, race type and game id are taken from the header, while score, time, end and frames
// are what the run reached.
std::string verifiedLine(const Replay::Header& header, const Replay::Outcome& reached, const BallPath& path) {
    engine::Value line = engine::Value::object()
                             .set("verified", true)
                             .set("player", header.playerId)
                             .set("ball", static_cast<std::int64_t>(header.ball))
                             .set("raceType", static_cast<std::int64_t>(header.raceType))
                             .set("gameId", header.gameId)
                             .set("score", static_cast<std::int64_t>(reached.score))
                             .set("raceSeconds", static_cast<std::int64_t>(reached.raceSeconds))
                             .set("end", std::string(Replay::nameOf(reached.end)))
                             .set("frames", static_cast<std::int64_t>(reached.frames))
                             .set("path", path.value());
    return line.toJson();
}

// Has the same "verified" key as the other line, so a reader can branch on that first.
std::string refusedLine(const std::string& why) {
    return engine::Value::object().set("verified", false).set("refusal", why).toJson();
}

}  // namespace harness
