// Base64 and bounded inflating: the two encodings binary payloads travel in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/base64.hpp"
#include "engine/core/deflate.hpp"

namespace {

// Checks Base64 in both directions and inflating under a size limit, for good input and for input
// that must be refused. This helper turns text into the byte vectors that both groups of tests
// compare with. The inflate tests first pack their own data with `deflateBytes`, so they test the
// pair against each other and not against a stored stream.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // RFC 4648's test vectors: every padding length.
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(engine::encodeBase64(bytesOf(plain)), encoded) << plain;
        // The empty text must decode to an empty vector, which differs from the empty optional
        // that refused input gives.
        EXPECT_EQ(engine::decodeBase64(encoded), bytesOf(plain)) << encoded;
    }
    // Covers every byte value, including those above 127 that a signed char would spoil. 256 is 85
    // groups of three and one byte over, so the padding is used as well.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(engine::decodeBase64(engine::encodeBase64(all)), all);
}

TEST(Base64, DecodingSkipsWhitespaceTakesUrlLettersAndRefusesTheRest) {
    EXPECT_EQ(engine::decodeBase64("Zm9v\n YmFy\t"), bytesOf("foobar"));
    // `-` and `_` stand for the same values, 62 and 63, as `+` and `/`.
    EXPECT_EQ(engine::decodeBase64("-_-_"), engine::decodeBase64("+/+/"));
    EXPECT_FALSE(engine::decodeBase64("Zm9v*").has_value());
    EXPECT_FALSE(engine::decodeBase64("Zg==Zg==").has_value()) << "data after padding";
}

TEST(InflateBounded, GivesBackWhatWasDeflatedWithinItsLimit) {
    const std::vector<std::uint8_t> raw(1000, 'x');
    const auto packed = engine::deflateBytes(raw);
    ASSERT_LT(packed.size(), raw.size());

    // The limit is inclusive: 1000 bytes fit into a limit of 1000.
    const engine::Inflated atLimit = engine::inflateBounded(packed, 1000);
    EXPECT_EQ(atLimit.status, engine::InflateStatus::ok);
    EXPECT_EQ(atLimit.bytes, raw);
    EXPECT_EQ(atLimit.consumed, packed.size());

    const engine::Inflated shortOfIt = engine::inflateBounded(packed, 999);
    EXPECT_EQ(shortOfIt.status, engine::InflateStatus::tooLarge);
    // One byte over the limit gives no partial output, so a caller cannot mistake a cut result for
    // a whole one.
    EXPECT_TRUE(shortOfIt.bytes.empty());
}

TEST(InflateBounded, SaysWhereTheStreamEndsAndRefusesBrokenOnes) {
    const auto packed = engine::deflateBytes(bytesOf("a replay body"));
    auto followed = packed;
    followed.insert(followed.end(), {1, 2, 3});
    const engine::Inflated whole = engine::inflateBounded(followed, 100);
    EXPECT_EQ(whole.status, engine::InflateStatus::ok);
    // `consumed` counts packed bytes, so a caller can find what follows the stream; here that is
    // the three added bytes.
    EXPECT_EQ(whole.consumed, packed.size()) << "the bytes after the stream are left to the caller";

    // Losing only the last byte leaves the stream unfinished, which must be reported as damage and
    // not as a short result.
    const std::vector<std::uint8_t> cut(packed.begin(), packed.end() - 1);
    EXPECT_EQ(engine::inflateBounded(cut, 100).status, engine::InflateStatus::damaged);
    EXPECT_EQ(engine::inflateBounded(bytesOf("plain text"), 100).status, engine::InflateStatus::damaged);
    // Empty input is damaged too, not a valid stream of zero bytes.
    EXPECT_EQ(engine::inflateBounded({}, 100).status, engine::InflateStatus::damaged);
}

}  // namespace
