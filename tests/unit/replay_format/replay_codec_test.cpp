// The replay file: what goes in comes back bit for bit, a dense long run stays small, and
// anything that is not a sound replay of this format is refused with one line saying why.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/base64.hpp"
#include "engine/core/deflate.hpp"
#include "replay/ReplayCodec.h"

namespace {

using Kind = Replay::EventKind;

// Encodes replays, decodes them again and compares the two, then feeds in damaged bytes and looks
// for the reason in the error text. The codec works in two layers: writeBody() and readBody()
// handle the plain body, while encode() and decode() add the frame and the compression around it.
// Most tests start from smallRace(); framed() wraps any body with any version and declared size,
// so that a wrong one can reach decode(). refusal() checks that decoding failed and hands back the
// message.
Replay::Event touch(std::uint32_t frame, Kind kind, int id, float x, float y) {
    return {.frame = frame, .kind = kind, .id = id, .x = x, .y = y};
}

// For kinds that carry no position: x and y keep their defaults, so an event read back without
// coordinates still compares equal.
Replay::Event plain(std::uint32_t frame, Kind kind, int id = 0) {
    return {.frame = frame, .kind = kind, .id = id};
}

// A short race with one of every kind of event.
Replay smallRace() {
    Replay r;
    r.header = {.simulationVersion = 1,
                .playerId = 5,
                .ball = 3,
                .raceType = 12,
                .gameId = 812,
                .randomPart = 0x0123456789ABCDEFull,
                .seed = 0xFEDCBA9876543210ull,
                .levelDataHash = 0x1122334455667788ull,
                .generateLife = 2,
                .livesAtStart = 9,
                .bestScoreAtStart = 315,
                .unlockedBalls = 0b111,
                .visibleWidth = 1136.0f,
                .visibleHeight = 640.0f};
    // Frames may repeat but never go back: two fingers move in frame 41. The ids 0 and 1 alternate
    // there, so a move has to keep its own finger.
    r.events = {plain(0, Kind::tap, 1),
                touch(40, Kind::touchBegan, 0, 300.25f, 400.5f),
                touch(41, Kind::touchMoved, 0, 310.0f, 398.75f),
                touch(41, Kind::touchMoved, 1, 20.0f, 30.0f),
                touch(52, Kind::touchEnded, 0, 420.125f, 380.0f),
                touch(53, Kind::touchCancelled, 1, 21.0f, 31.0f),
                plain(90, Kind::pause),
                plain(95, Kind::background),
                plain(96, Kind::foreground),
                plain(300, Kind::resume),
                plain(301, Kind::network, 1),
                plain(305, Kind::answerOk, 12),
                plain(306, Kind::answerFailed, 5)};
    // 58 seconds at 60 frames each make 3480 frames, well past the last event at 306. A run that
    // ended before its last event would be refused.
    r.outcome = {.score = 241, .raceSeconds = 58, .end = Replay::End::raceFinished, .frames = 3480};
    return r;
}

std::vector<std::uint8_t> encoded(const Replay& r) {
    return ReplayCodec::encode(r);
}

// Uses expectations rather than assertions, because a fatal assertion cannot be used in a function
// that returns a value.
std::string refusal(std::span<const std::uint8_t> bytes) {
    std::string error;
    const auto back = ReplayCodec::decode(bytes, &error);
    EXPECT_FALSE(back.has_value());
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    return error;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    char buf[4];
    for (std::uint8_t b : bytes) {
        // Two digits and the closing NUL take three of the four bytes. The leading zero matters:
        // without it 0x05 would print as one digit and shift everything after it.
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

// A frame around any body: magic, version, declared size, then the zlib stream.
std::vector<std::uint8_t> framed(std::uint16_t version, std::uint32_t declared,
                                 std::span<const std::uint8_t> body) {
    // The declared size is passed in rather than taken from the body, so a test can state a false
    // one. Both numbers are stored low byte first: a size of 83 becomes 53 00 00 00 in hex.
    std::vector<std::uint8_t> out = {
        'T', 'V', 'R', 'P', static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8)};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(declared >> (8 * i)));
    const auto packed = engine::deflateBytes(body);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

TEST(ReplayCodec, EveryKindOfEventComesBackExactly) {
    const Replay r = smallRace();
    std::string error;
    const auto back = ReplayCodec::decode(encoded(r), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, r);
    // Each kind of event alone, too: no kind leans on the one before it.
    for (const Replay::Event& e : r.events) {
        // Header and outcome stay, and only the event list shrinks to this one, so an event from
        // the middle of the race has to be readable as the first.
        Replay one = r;
        one.events = {e};
        const auto alone = ReplayCodec::decode(encoded(one), &error);
        ASSERT_TRUE(alone.has_value()) << error;
        EXPECT_EQ(alone->events, one.events) << "kind " << static_cast<int>(e.kind);
    }
}

TEST(ReplayCodec, ExtremeValuesAndOddFloatsKeepTheirBits) {
    Replay r;
    r.header.playerId = std::numeric_limits<std::int64_t>::min();
    r.header.gameId = std::numeric_limits<std::int64_t>::max();
    r.header.ball = std::numeric_limits<std::int32_t>::max();
    r.header.raceType = std::numeric_limits<std::int32_t>::min();
    r.header.randomPart = ~0ull;
    r.header.seed = 0;
    r.header.simulationVersion = std::numeric_limits<std::uint32_t>::max();
    r.header.unlockedBalls = std::numeric_limits<std::uint32_t>::max();
    r.header.visibleWidth = std::numeric_limits<float>::denorm_min();
    // Negative zero equals positive zero in an ordinary comparison, which is why the check further
    // down looks at its bits.
    r.header.visibleHeight = -0.0f;
    const float nan = std::bit_cast<float>(0x7FC00123u);  // a NaN with a payload
    r.events = {touch(0, Kind::touchBegan, std::numeric_limits<std::int32_t>::min(), -0.0f, nan),
                touch(0, Kind::touchMoved, std::numeric_limits<std::int32_t>::max(),
                      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::max()),
                touch(7, Kind::touchMoved, 0, 1e-38f, std::numeric_limits<float>::lowest()),
                plain(std::numeric_limits<std::uint32_t>::max(), Kind::tap, -1)};
    // The frame count has to be the maximum too: the last event sits at frame 4294967295, and an
    // event after the last frame is refused.
    r.outcome = {.score = std::numeric_limits<std::int32_t>::min(),
                 .raceSeconds = std::numeric_limits<std::int32_t>::max(),
                 .end = Replay::End::quit,
                 .frames = std::numeric_limits<std::uint32_t>::max()};
    std::string error;
    const auto back = ReplayCodec::decode(encoded(r), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->events, r.events);  // bit-exact, the NaN's payload and −0 included
    EXPECT_EQ(back->outcome, r.outcome);
    // Only the sign bit is set in negative zero, so losing the sign would give 0 here.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back->header.visibleHeight), 0x80000000u);
    EXPECT_EQ(back->header.playerId, r.header.playerId);
    EXPECT_EQ(back->header.gameId, r.header.gameId);
    EXPECT_EQ(back->header.randomPart, r.header.randomPart);
    EXPECT_EQ(back->header.raceType, r.header.raceType);
}

TEST(ReplayCodec, AReplayWithoutInputRoundTrips) {
    const Replay empty;
    std::string error;
    const auto back = ReplayCodec::decode(encoded(empty), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, empty);
    EXPECT_TRUE(back->events.empty());
}

TEST(ReplayCodec, TheBytesStayTheSame) {
    // The layout written down once. A change to the format must raise its version and change
    // these bytes on purpose; decoding the stored file must go on giving the same replay.
    Replay r;
    // The three 64-bit values are built from bytes that all differ, so a change of byte order
    // shows up in the expected text.
    r.header = {.simulationVersion = 1,
                .playerId = 5,
                .ball = 3,
                .raceType = 11,
                .gameId = 812,
                .randomPart = 0x0102030405060708ull,
                .seed = 0xA1A2A3A4A5A6A7A8ull,
                .levelDataHash = 0xB1B2B3B4B5B6B7B8ull,
                .generateLife = 2,
                .livesAtStart = 10,
                .bestScoreAtStart = 130,
                .unlockedBalls = 3,
                .visibleWidth = 1136.0f,
                .visibleHeight = 640.0f};
    r.events = {plain(0, Kind::tap, 1), touch(30, Kind::touchBegan, 0, 300.0f, 200.0f),
                touch(31, Kind::touchMoved, 0, 301.5f, 199.0f),
                touch(40, Kind::touchEnded, 0, 302.0f, 198.0f), plain(50, Kind::pause)};
    r.outcome = {.score = 37, .raceSeconds = 12, .end = Replay::End::spikes, .frames = 700};
    // Worked out by hand from the layout: version, zigzag ids, fixed fields, events, outcome.
    const std::string body =
        "010a0616d80c0807060504030201a8a7a6a5a4a3a2a1b8b7b6b5b4b3b2b1041484020300008e440000204405"
        "0802e003008080b0b9088080c0b4081100808006ffff07920100808002ffff07a4014a1801bc05";
    // The frame ("TVRP", version 1, 83 bytes) and that body deflated at zlib's best compression.
    const std::string file =
        "5456525001005300000078da63e46213bbc1c3c1cec6cac2ccc4b862f9b2a54b162f5ab863fbb6ad5b366fda"
        "c822d2c2c4ccc0d0e7c2c0a0e0c2cac1f48099a1a161c34e8e8686035b3804816cb6ffffd9273102194c40c6"
        "12462f09c63dac006c2e1c2d";
    // Body and file are compared separately: if only the file differs, the cause lies in the frame
    // or the compression and not in the layout of the fields.
    EXPECT_EQ(hex(ReplayCodec::writeBody(r)), body);
    EXPECT_EQ(hex(encoded(r)), file);
    std::vector<std::uint8_t> stored;
    // Two hex digits make one byte, hence the step of two and base 16.
    for (std::size_t i = 0; i < file.size(); i += 2)
        stored.push_back(static_cast<std::uint8_t>(std::stoi(file.substr(i, 2), nullptr, 16)));
    std::string error;
    // Decodes the stored text and not fresh output, so a change made to writer and reader alike,
    // which a round trip would not notice, still fails here.
    const auto back = ReplayCodec::decode(stored, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, r);
}

TEST(ReplayCodec, ADenseTenMinuteRunIsWellUnder64KiB) {
    // A stroke every second with a move every frame: 36,000 frames of a finger always down,
    // at the quarter points a 1136 × 640 screen gives, rising and falling across the screen.
    Replay r = smallRace();
    // Keeps the sample's header and replaces only the input.
    r.events.clear();
    const std::uint32_t frames = 10 * 60 * 60;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint32_t inStroke = f % 60;
        // Each stroke moves 15.25 points a frame, and its start shifts by one point from stroke to
        // stroke, repeating after seven. Frame 61 is the second of the second stroke: 100 + 15.25
        // + 1 = 116.25.
        const float x = 100.0f + 15.25f * static_cast<float>(inStroke) + static_cast<float>((f / 60) % 7);
        // Rounding before the multiplication by 0.25 puts y on quarter points. The sine swings by
        // 120 quarters, so y stays between 290 and 350.
        const float y = 320.0f + std::round(120.0f * std::sin(static_cast<float>(f) * 0.05f)) * 0.25f;
        const Kind kind = inStroke == 0    ? Kind::touchBegan
                          : inStroke == 59 ? Kind::touchEnded
                                           : Kind::touchMoved;
        r.events.push_back(touch(f, kind, 0, x, y));
    }
    // The last event is at frame 35,999, so the sample's own 3480 frames would make this replay
    // one that the decoder refuses.
    r.outcome.frames = frames;
    const auto bytes = encoded(r);
    // The bound is half of the 64 KiB in the test's name, which leaves room before that larger
    // size is reached.
    EXPECT_LT(bytes.size(), 32u * 1024u) << "a dense ten-minute run took " << bytes.size() << " bytes";
    std::printf("a dense ten-minute run: %zu events in %zu bytes\n", r.events.size(), bytes.size());
    std::string error;
    const auto back = ReplayCodec::decode(bytes, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->events, r.events);
}

TEST(ReplayCodec, RefusesWhatIsNotASoundReplay) {
    const auto good = encoded(smallRace());
    const auto body = ReplayCodec::writeBody(smallRace());
    // 116 bytes, as the expected messages below spell out; a change to the sample race or to the
    // layout changes those numbers too.
    const auto bodySize = static_cast<std::uint32_t>(body.size());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a replay file"});
    cases.push_back({"another file", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0}, "not a replay file"});
    // The frame is ten bytes long, four of magic, two of version and four of size, so nine bytes
    // end inside the size.
    cases.push_back({"cut inside the frame", {good.begin(), good.begin() + 9}, "truncated: 9 bytes"});
    // A zlib stream ends in a four-byte checksum. Cutting three bytes leaves the compressed data
    // whole and breaks only that checksum.
    cases.push_back({"cut inside the stream", {good.begin(), good.end() - 3}, "truncated or damaged"});
    auto flipped = good;
    // XOR with a value other than zero changes the byte whatever it was before.
    flipped[good.size() / 2] ^= 0x5A;
    cases.push_back({"a byte of the stream changed", flipped, "damaged"});
    // Size and body are right in this case and the next, so only the version can be the reason for
    // refusing them.
    cases.push_back({"a future version", framed(2, bodySize, body),
                     "format version 2 is newer than this build reads (1)"});
    cases.push_back({"version 0", framed(0, bodySize, body), "format version 0"});
    cases.push_back({"a body one byte shorter than declared", framed(1, bodySize + 1, body),
                     "inflates to 116 bytes, not the 117"});
    cases.push_back({"a body one byte longer than declared", framed(1, bodySize - 1, body),
                     "inflates to 116 bytes, not the 115"});
    // One byte off, the message can still name the full size of 116. This far off, inflating is
    // given up once the limit is passed, so only the limit is named.
    cases.push_back({"a body much longer than declared", framed(1, 10, body), "inflates past the 10 bytes"});
    auto trailing = good;
    trailing.push_back(0);
    cases.push_back({"bytes after the stream", trailing, "1 bytes after the compressed body"});
    for (const Case& c : cases) {
        const std::string error = refusal(c.bytes);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // prefix.
        EXPECT_EQ(error.rfind("replay refused: ", 0), 0u) << c.what << ": " << error;
    }
    std::string error;
    // The counterpart to the cases above: with the right version and size framed() gives a file
    // that decodes, so the refusals come from what each case altered.
    EXPECT_TRUE(ReplayCodec::decode(framed(1, bodySize, body), &error).has_value()) << error;
}

TEST(ReplayCodec, RefusesADamagedBody) {
    const auto body = ReplayCodec::writeBody(smallRace());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> body;
        const char* says;
    };
    std::vector<Case> cases;
    cases.push_back({"cut in the outcome", {body.begin(), body.end() - 1}, "ends inside the frames"});
    // Six bytes stand before the random part, so twelve bytes hold six of its eight.
    cases.push_back({"cut in the header", {body.begin(), body.begin() + 12}, "ends inside the random part"});
    auto extra = body;
    extra.push_back(7);
    cases.push_back({"a byte after the outcome", extra, "1 bytes after the outcome"});
    // The event count sits after the 4 + 2 + 8 + 8 + 8... header; find it by writing a replay
    // whose events are gone and comparing.
    Replay none = smallRace();
    none.events.clear();
    const auto bare = ReplayCodec::writeBody(none);
    // The two bodies have the same header, so the first byte that differs is the event count: 13
    // in one and 0 in the other. That difference also ends the loop before the end of the shorter
    // body.
    const std::size_t countAt = [&] {
        std::size_t i = 0;
        while (bare[i] == body[i]) ++i;
        return i;
    }();
    auto huge = body;
    huge[countAt] = 0xFF;  // a count of 127 + 128·(next byte) ... far past what the body holds
    // The two bytes now read as 127 + 128 · 127 = 16,383 events, far more than the bytes that
    // follow could describe.
    huge.insert(huge.begin() + static_cast<std::ptrdiff_t>(countAt) + 1, 0x7F);
    cases.push_back({"an event count the body cannot hold", huge, "cannot hold"});
    auto unknownKind = body;
    // The count of 13 takes a single byte, so the first event starts right after it.
    unknownKind[countAt + 1] = 0x0F;  // the first event's kind: 15, which no event has
    cases.push_back({"an unknown event kind", unknownKind, "unknown kind 15"});
    auto unknownEnd = body;
    unknownEnd[body.size() - 3] = 9;  // the end's byte, before the two-byte frame count
    cases.push_back({"an unknown end", unknownEnd, "an end of unknown kind 9"});
    auto longVarint = bare;
    // Each byte of such a number carries seven bits and a mark that more follow. Ten of them claim
    // 70 bits and still do not end.
    longVarint.insert(longVarint.begin() + static_cast<std::ptrdiff_t>(countAt), 10, 0xFF);
    cases.push_back({"a number longer than 64 bits", longVarint, "too large for 64 bits"});
    Replay late = smallRace();
    // The last event is at frame 306, so the run is made to end at 305, one frame too early.
    late.outcome.frames = late.events.back().frame - 1;
    cases.push_back({"an event after the last frame", ReplayCodec::writeBody(late),
                     "an event at frame 306 of a run of 305"});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ReplayCodec::readBody(c.body, &error).has_value()) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        // The same damage inside a whole file is refused the same way.
        const auto file = framed(1, static_cast<std::uint32_t>(c.body.size()), c.body);
        // The size declared here is the true one, so the file gets past the frame checks and fails
        // in the body, with the same reason as above.
        EXPECT_NE(refusal(file).find(c.says), std::string::npos) << c.what;
    }
    // The other side of that limit: an event in the very last frame, 306 of 306, is accepted.
    Replay atLastFrame = smallRace();
    atLastFrame.outcome.frames = atLastFrame.events.back().frame;
    std::string error;
    EXPECT_TRUE(ReplayCodec::readBody(ReplayCodec::writeBody(atLastFrame), &error).has_value()) << error;
}

TEST(ReplayCodec, RefusesFilesAndBodiesOverTheirLimits) {
    // The file limit, 1 MiB, from both sides: one byte over is refused unread.
    std::vector<std::uint8_t> over(1024 * 1024 + 1, 0);
    EXPECT_NE(refusal(over).find("1048577 bytes, over the limit of 1048576"), std::string::npos);
    std::vector<std::uint8_t> at(1024 * 1024, 0);
    EXPECT_NE(refusal(at).find("not a replay file"), std::string::npos) << "at the limit it is read";

    // A declared body over 4 MiB is refused before inflating anything.
    const std::vector<std::uint8_t> tiny = {1, 2, 3};
    // The three bytes of body do not matter: the declared 4,194,305 alone is enough to refuse the
    // file.
    EXPECT_NE(refusal(framed(1, 4 * 1024 * 1024 + 1, tiny)).find("4194305 bytes, over the limit of 4194304"),
              std::string::npos);

    // A bomb: 64 MiB of zeros deflate to some 64 KiB; the frame claims the most allowed. Inflating
    // stops at the limit and says so.
    const std::vector<std::uint8_t> zeros(64u << 20, 0);
    const auto bomb = framed(1, 4 * 1024 * 1024, zeros);
    // The compressed file has to stay under the file limit itself. Otherwise it would be refused
    // for its own size, and the limit on inflating would go untested.
    ASSERT_LT(bomb.size(), 1024u * 1024u);
    EXPECT_NE(refusal(bomb).find("inflates past the 4194304 bytes"), std::string::npos);
}

TEST(ReplayCodec, TravelsAsBase64) {
    const Replay r = smallRace();
    const std::string text = ReplayCodec::encodeBase64(r);
    EXPECT_EQ(text, engine::encodeBase64(encoded(r)));
    std::string error;
    const auto back = ReplayCodec::decodeBase64(text, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, r);

    EXPECT_FALSE(ReplayCodec::decodeBase64("not*base64", &error).has_value());
    // Compared whole, unlike the other messages, so neither the prefix nor the wording may change
    // unnoticed.
    EXPECT_EQ(error, "replay refused: not base64");
    // A 1 MiB file takes at most 1,398,104 characters; one more is refused before decoding.
    const std::string longest(1398104, 'A');
    EXPECT_FALSE(ReplayCodec::decodeBase64(longest, &error).has_value());
    EXPECT_EQ(error.find("base64 characters"), std::string::npos)
        << "decoded, then refused as a file: " << error;
    EXPECT_FALSE(ReplayCodec::decodeBase64(longest + "A", &error).has_value());
    EXPECT_NE(error.find("1398105 base64 characters, over the limit of 1398104"), std::string::npos) << error;
}

TEST(Replay, LevelDataHashIsFnv1a) {
    // The published FNV-1a 64 test vectors.
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"", 0xCBF29CE484222325ull}, {"a", 0xAF63DC4C8601EC8Cull}, {"foobar", 0x85944171F73967E8ull}};
    // The empty text checks the starting value alone, since no byte is mixed in. The longer ones
    // check the order of the steps: FNV-1a applies XOR before it multiplies, and the reverse order
    // gives other hashes.
    for (const auto& [text, hash] : cases) {
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(Replay::levelDataHashOf(bytes), hash) << '"' << text << '"';
    }
}

}  // namespace
