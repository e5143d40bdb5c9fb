/*
 * Packs a Replay into a compact framed byte stream and rebuilds it, refusing input that breaks the
 * layout. To encode, the header, events and outcome go through one Writer, and the result is
 * deflated behind the frame. To decode, the frame is checked first, the body is inflated within
 * its declared size, and one Reader parses it. The write and read helpers come in pairs that must
 * visit the same fields in the same order, since nothing in the body marks where a field begins.
 * The base64 calls wrap this same path.
 */
#include "replay/ReplayCodec.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

#include "engine/core/base64.hpp"
#include "engine/core/deflate.hpp"

namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'V', 'R', 'P'};
// Four bits hold kinds 0 to 15. A kind of 16 or more would spill into the frame delta packed above
// it.
constexpr int kKindBits = 4;
constexpr int kMaxVarintBytes = 10;  // 64 bits at 7 a byte

// Moves the sign into the lowest bit so small negative numbers stay short as varints: 0, −1, 1, −2
// become 0, 1, 2, 3. For a negative v, v >> 63 is all ones and flips the remaining bits.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

// Undoes zigzag: the low bit becomes a mask of all zeros or all ones. For 5 that is 2 ^ −1 = −3.
std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// Writer and reader both ask this whether an id follows an event, so they stay aligned. For a kind
// it does not list, the id is not written and comes back as 0; a new kind that has an id must be
// added here.
bool carriesId(Replay::EventKind kind) {
    return Replay::Event::isTouch(kind) || kind == Replay::EventKind::tap ||
           kind == Replay::EventKind::network || kind == Replay::EventKind::answerOk ||
           kind == Replay::EventKind::answerFailed;
}

class Writer {
public:
    // Each byte but the last has its top bit set to say that more follow. 300 becomes 0xAC, 0x02:
    // the low seven bits (0x2C) with the flag, then 300 >> 7 = 2. Zero still takes one byte.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            out_.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<std::uint8_t>(v));
    }
    void signedVarint(std::int64_t v) { varint(zigzag(v)); }
    // The lowest byte goes first whatever the machine's byte order, and bits of v above the given
    // width are dropped.
    void fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void byte(std::uint8_t v) { out_.push_back(v); }
    // Moves the buffer out, so this is the last call on a writer.
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

// Reads the body front to back. The first failure is kept; every read after it yields 0, so a
// parse reads straight through and asks once at the end whether it went wrong.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

    std::uint64_t varint(const char* what) {
        std::uint64_t v = 0;
        for (int i = 0; i < kMaxVarintBytes; ++i) {
            if (pos_ >= in_.size()) return fail("the body ends inside ", what);
            const std::uint8_t b = in_[pos_++];
            // Nine bytes have already filled 63 bits, so the tenth may add only bit 63. Anything
            // above 1 would either be shifted out or claim an eleventh byte.
            if (i == kMaxVarintBytes - 1 && b > 1) return fail("a number too large for 64 bits in ", what);
            v |= std::uint64_t{b & 0x7Fu} << (7 * i);
            if ((b & 0x80) == 0) return v;
        }
        return fail("a number too large for 64 bits in ", what);
    }
    std::int64_t signedVarint(const char* what) { return unzigzag(varint(what)); }
    std::int32_t int32(const char* what) {
        // The value is read at full width first, so one that does not fit is reported rather than
        // silently cut to 32 bits.
        const std::int64_t v = signedVarint(what);
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(fail("a value out of range in ", what));
        return static_cast<std::int32_t>(v);
    }
    std::uint32_t uint32(const char* what) {
        const std::uint64_t v = varint(what);
        if (v > std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(fail("a value out of range in ", what));
        return static_cast<std::uint32_t>(v);
    }
    std::uint64_t fixed(int bytes, const char* what) {
        // pos_ never passes the end, so the subtraction cannot wrap. The check covers the whole
        // field before its first byte is taken.
        if (in_.size() - pos_ < static_cast<std::size_t>(bytes)) return fail("the body ends inside ", what);
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= std::uint64_t{in_[pos_++]} << (8 * i);
        return v;
    }
    std::uint8_t byte(const char* what) { return static_cast<std::uint8_t>(fixed(1, what)); }

    std::size_t remaining() const { return in_.size() - pos_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    std::uint64_t fail(const std::string& reason, const std::string& what = {}) {
        if (error_.empty()) error_ = reason + what;
        // Jumping to the end is what makes the later reads fail too. It also leaves remaining() at
        // 0, so a caller must ask failed() before taking that as a complete parse.
        pos_ = in_.size();
        return 0;
    }

private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    std::string error_;
};

void writeHeader(Writer& w, const Replay::Header& h) {
    w.varint(h.simulationVersion);
    w.signedVarint(h.playerId);
    w.signedVarint(h.ball);
    w.signedVarint(h.raceType);
    w.signedVarint(h.gameId);
    // Values that use the full 64 bits would mostly need nine or ten bytes as varints, so these
    // three take a fixed eight.
    w.fixed(h.randomPart, 8);
    w.fixed(h.seed, 8);
    w.fixed(h.levelDataHash, 8);
    w.signedVarint(h.generateLife);
    w.signedVarint(h.livesAtStart);
    w.signedVarint(h.bestScoreAtStart);
    w.varint(h.unlockedBalls);
    w.fixed(std::bit_cast<std::uint32_t>(h.visibleWidth), 4);
    w.fixed(std::bit_cast<std::uint32_t>(h.visibleHeight), 4);
}

Replay::Header readHeader(Reader& r) {
    Replay::Header h;
    h.simulationVersion = r.uint32("the simulation version");
    h.playerId = r.signedVarint("the player id");
    h.ball = r.int32("the ball");
    h.raceType = r.int32("the race type");
    h.gameId = r.signedVarint("the game id");
    h.randomPart = r.fixed(8, "the random part");
    h.seed = r.fixed(8, "the seed");
    h.levelDataHash = r.fixed(8, "the level data hash");
    h.generateLife = r.int32("the GenerateLife counter");
    h.livesAtStart = r.int32("the lives at start");
    h.bestScoreAtStart = r.int32("the best score at start");
    h.unlockedBalls = r.uint32("the unlocked balls");
    h.visibleWidth = std::bit_cast<float>(static_cast<std::uint32_t>(r.fixed(4, "the visible width")));
    h.visibleHeight = std::bit_cast<float>(static_cast<std::uint32_t>(r.fixed(4, "the visible height")));
    return h;
}

// A point's bits as the wrapping difference from the previous touch's bits.
std::int64_t bitsDelta(float value, std::uint32_t previous) {
    // The unsigned subtraction wraps, and the signed cast keeps a step down as short as a step up.
    // From 100.0f (0x42C80000) to 101.0f (0x42CA0000) the difference is 131072, three bytes after
    // zigzag.
    return static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value) - previous);
}

void writeEvents(Writer& w, const std::vector<Replay::Event>& events) {
    w.varint(events.size());
    std::uint32_t frame = 0;
    std::uint32_t lastX = 0;
    std::uint32_t lastY = 0;
    for (const auto& e : events) {
        assert(e.frame >= frame && "a replay's events come in frame order");
        // Where asserts are compiled out, an event that goes back in time is written at the frame
        // already reached; the plain unsigned difference would wrap to a huge step.
        const std::uint32_t delta = e.frame >= frame ? e.frame - frame : 0;
        frame += delta;
        // A tap (kind 8) three frames after the last event packs to 3 * 16 + 8 = 56. Steps of up
        // to 7 frames fit in one byte. Widening to 64 bits first keeps the top bits of a large
        // delta from being shifted out.
        w.varint((std::uint64_t{delta} << kKindBits) | static_cast<std::uint8_t>(e.kind));
        if (!carriesId(e.kind)) continue;
        w.signedVarint(e.id);
        if (!Replay::Event::isTouch(e.kind)) continue;
        w.signedVarint(bitsDelta(e.x, lastX));
        w.signedVarint(bitsDelta(e.y, lastY));
        // Only touches move the previous point, and all touch ids share it. The reader has to
        // update its copy at the same moments, or every later point comes out wrong.
        lastX = std::bit_cast<std::uint32_t>(e.x);
        lastY = std::bit_cast<std::uint32_t>(e.y);
    }
}

std::vector<Replay::Event> readEvents(Reader& r) {
    const std::uint64_t count = r.varint("the event count");
    // Every event takes at least one byte, so a count above what is left is damage, not a reason
    // to reserve memory.
    if (count > r.remaining()) {
        r.fail("an event count of " + std::to_string(count) + " that the body cannot hold");
        return {};
    }
    std::vector<Replay::Event> events;
    events.reserve(static_cast<std::size_t>(count));
    // Kept in 64 bits so the range check below sees the true sum: a step is below 2^60 and the
    // frame so far fits 32 bits, so adding them cannot overflow.
    std::uint64_t frame = 0;
    std::uint32_t lastX = 0;
    std::uint32_t lastY = 0;
    for (std::uint64_t i = 0; i < count && !r.failed(); ++i) {
        const std::uint64_t packed = r.varint("an event");
        const auto kind = static_cast<std::uint8_t>(packed & ((1u << kKindBits) - 1));
        // The four bits can also spell 12 to 15, which name no kind. This must be refused before
        // the cast to EventKind.
        if (kind >= Replay::kEventKinds) {
            r.fail("an event of unknown kind " + std::to_string(kind));
            break;
        }
        frame += packed >> kKindBits;
        if (frame > std::numeric_limits<std::uint32_t>::max()) {
            r.fail("an event past the last frame a run can have");
            break;
        }
        Replay::Event e;
        e.frame = static_cast<std::uint32_t>(frame);
        e.kind = static_cast<Replay::EventKind>(kind);
        if (carriesId(e.kind)) e.id = r.int32("an event's id");
        if (Replay::Event::isTouch(e.kind)) {
            // Adding modulo 2^32 undoes the wrapped difference exactly, whatever its sign.
            lastX += static_cast<std::uint32_t>(r.int32("a touch's x"));
            lastY += static_cast<std::uint32_t>(r.int32("a touch's y"));
            e.x = std::bit_cast<float>(lastX);
            e.y = std::bit_cast<float>(lastY);
        }
        // An event whose id or point failed to read is still added, but the loop then stops and
        // readBody drops the whole replay.
        events.push_back(e);
    }
    return events;
}

void writeOutcome(Writer& w, const Replay::Outcome& o) {
    w.signedVarint(o.score);
    w.signedVarint(o.raceSeconds);
    w.byte(static_cast<std::uint8_t>(o.end));
    w.varint(o.frames);
}

Replay::Outcome readOutcome(Reader& r) {
    Replay::Outcome o;
    o.score = r.int32("the score");
    o.raceSeconds = r.int32("the race seconds");
    const std::uint8_t end = r.byte("the end");
    if (end >= Replay::kEnds) r.fail("an end of unknown kind " + std::to_string(end));
    // The replacement by 0 only keeps the cast within the enumerators; the failure noted above
    // already makes readBody refuse the body.
    o.end = static_cast<Replay::End>(end < Replay::kEnds ? end : 0);
    o.frames = r.uint32("the frames");
    return o;
}

std::uint32_t readLittleEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) v |= std::uint32_t{bytes[i]} << (8 * i);
    return v;
}

// The error pointer may be null. The string is written only on a refusal, so a successful decode
// leaves the caller's text as it was.
std::optional<Replay> refuse(std::string* error, const std::string& reason) {
    if (error) *error = "replay refused: " + reason;
    return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> ReplayCodec::writeBody(const Replay& replay) {
    Writer w;
    writeHeader(w, replay.header);
    writeEvents(w, replay.events);
    writeOutcome(w, replay.outcome);
    return w.take();
}

std::optional<Replay> ReplayCodec::readBody(std::span<const std::uint8_t> body, std::string* error) {
    Reader r(body);
    Replay replay;
    replay.header = readHeader(r);
    replay.events = readEvents(r);
    replay.outcome = readOutcome(r);
    // Asked before the leftover check, because a failed read leaves no bytes remaining and would
    // pass it.
    if (r.failed()) return refuse(error, "damaged body: " + r.error());
    if (r.remaining() != 0)
        return refuse(error, "damaged body: " + std::to_string(r.remaining()) + " bytes after the outcome");
    // readEvents only ever moves forward in time, so the last event has the highest frame. An
    // event on the closing frame itself is accepted.
    if (!replay.events.empty() && replay.events.back().frame > replay.outcome.frames)
        return refuse(error, "damaged body: an event at frame " + std::to_string(replay.events.back().frame) +
                                 " of a run of " + std::to_string(replay.outcome.frames) + " frames");
    return replay;
}

std::vector<std::uint8_t> ReplayCodec::encode(const Replay& replay) {
    const std::vector<std::uint8_t> body = writeBody(replay);
    Writer w;
    for (std::uint8_t b : kMagic) w.byte(b);
    w.fixed(kFormatVersion, 2);
    // The size is that of the body before deflating. With it the frame is 4 + 2 + 4 = 10 bytes,
    // the kFrameBytes that decode skips to reach the stream.
    w.fixed(body.size(), 4);
    std::vector<std::uint8_t> out = w.take();
    const std::vector<std::uint8_t> packed = engine::deflateBytes(body);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

std::optional<Replay> ReplayCodec::decode(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.size() > kMaxFileBytes)
        return refuse(error, std::to_string(bytes.size()) + " bytes, over the limit of " +
                                 std::to_string(kMaxFileBytes) + " bytes a replay may have");
    // The length test comes first because the comparison reads four bytes. A file holding just the
    // magic passes here and is refused as truncated below.
    if (bytes.size() < sizeof kMagic || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
        return refuse(error, "not a replay file (it does not begin with \"TVRP\")");
    if (bytes.size() < kFrameBytes)
        return refuse(error, "truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the " +
                                 std::to_string(kFrameBytes) + "-byte frame");
    const std::uint32_t version = readLittleEndian(bytes.subspan(4, 2));
    if (version > kFormatVersion)
        return refuse(error, "format version " + std::to_string(version) +
                                 " is newer than this build reads (" + std::to_string(kFormatVersion) + ")");
    if (version == 0) return refuse(error, "format version 0 does not exist");
    const std::uint32_t bodySize = readLittleEndian(bytes.subspan(6, 4));
    // Must come before inflating, since the declared size sets how much output inflateBounded may
    // produce.
    if (bodySize > kMaxBodyBytes)
        return refuse(error, "a body of " + std::to_string(bodySize) + " bytes, over the limit of " +
                                 std::to_string(kMaxBodyBytes) + " bytes");
    const std::span<const std::uint8_t> packed = bytes.subspan(kFrameBytes);
    // One byte over the declared size is enough to tell a body that is longer than it says.
    const engine::Inflated body = engine::inflateBounded(packed, std::size_t{bodySize} + 1);
    if (body.status == engine::InflateStatus::tooLarge)
        return refuse(error, "the body inflates past the " + std::to_string(bodySize) +
                                 " bytes its frame declares (the limit is " + std::to_string(kMaxBodyBytes) +
                                 ")");
    if (body.status != engine::InflateStatus::ok)
        return refuse(error, "truncated or damaged compressed body");
    // Catches a body shorter than declared, and one that is longer yet still within the extra byte
    // allowed above.
    if (body.bytes.size() != bodySize)
        return refuse(error, "the body inflates to " + std::to_string(body.bytes.size()) +
                                 " bytes, not the " + std::to_string(bodySize) + " its frame declares");
    // Without this, bytes appended after the stream would go unnoticed.
    if (body.consumed != packed.size())
        return refuse(error,
                      std::to_string(packed.size() - body.consumed) + " bytes after the compressed body");
    return readBody(body.bytes, error);
}

std::string ReplayCodec::encodeBase64(const Replay& replay) {
    return engine::encodeBase64(encode(replay));
}

std::optional<Replay> ReplayCodec::decodeBase64(std::string_view text, std::string* error) {
    // Checked before decoding so an oversized text costs no work. The limit comes to 1398104
    // characters, which without padding would hold two bytes more than kMaxFileBytes, so decode
    // still checks the size itself.
    if (text.size() > kMaxBase64Chars)
        return refuse(error, std::to_string(text.size()) + " base64 characters, over the limit of " +
                                 std::to_string(kMaxBase64Chars));
    const auto bytes = engine::decodeBase64(text);
    if (!bytes) return refuse(error, "not base64");
    return decode(*bytes, error);
}
