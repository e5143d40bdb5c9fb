/*
 * Checks that pictures survive encoding, decoding and writing, and that damaged or oversized input
 * is refused. Most inputs are made in memory: a synthetic picture is encoded as PNG or JPEG, and
 * some of the bytes are then cut or patched at known offsets. The tests look at the raw PNG bytes
 * as well as the decoded picture, so a wrong channel layout cannot hide behind a forgiving
 * decoder. Reading only the header is held to the same verdict as a full decode for every case in
 * its table.
 */
#include "engine/services/image.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "jpeg_bytes.hpp"
#include "test_support.hpp"

namespace {

using engine::Image;
using engine::ImageFormat;
using engine::PngChannels;
using services_test::readBytes;
using services_test::TempDir;
using testsupport::encodeJpeg;
using testsupport::speckledPicture;

/// A picture with four coloured quadrants, alpha falling off to the right.
Image quadrants(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
            // The halves give four distinct colours: (10, 30, 40) top left, (240, 30, 200) top
            // right, (10, 220, 200) bottom left and (240, 220, 40) bottom right. A swapped channel
            // or a flipped row therefore shows up.
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            p[0] = right ? 240 : 10;
            p[1] = bottom ? 220 : 30;
            p[2] = (right != bottom) ? 200 : 40;
            // For w = 64 alpha runs from 255 at x = 0 through 128 at x = 32 to 4 at x = 63. It
            // does not reach 0, as x stays below w.
            p[3] = static_cast<std::uint8_t>(255 - x * 255 / w);
        }
    }
    return Image(w, h, std::move(rgba));
}

std::vector<std::uint8_t> toBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

/// PNG colour type from the IHDR chunk: 2 RGB, 6 RGBA.
int pngColourType(const std::vector<std::uint8_t>& png) {
    // The colour type follows the 8-byte signature, the chunk's length and type (8), width and
    // height (8) and the bit depth (1), which makes offset 25. Shorter data gives -1, which
    // matches no colour type.
    return png.size() > 25 ? png[25] : -1;
}

/// Compares colours (not alpha). With a tolerance (lossy JPEG), only pixels away from the quadrant
/// edges count, where chroma subsampling blurs by design.
void expectNear(const Image& a, const Image& b, int tolerance) {
    // The loops index both pixel arrays with one offset, so the sizes must match first. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    const int w = a.width();
    const int h = a.height();
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // In a picture 64 wide this skips columns 29 to 35. With tolerance 0 nothing is
            // skipped and the colours must be identical.
            const bool nearEdge = std::abs(x - w / 2) < 4 || std::abs(y - h / 2) < 4;
            if (tolerance > 0 && nearEdge) continue;
            for (int c = 0; c < 3; ++c) {
                const auto i = static_cast<std::size_t>((y * w + x) * 4 + c);
                // Only the largest difference is kept, so a bad picture gives one failure with a
                // telling number instead of one for each pixel.
                worst = std::max(worst, std::abs(int(a.pixels()[i]) - int(b.pixels()[i])));
            }
        }
    }
    EXPECT_LE(worst, tolerance);
}

TEST(Image, PngRoundTripKeepsPixelsAndAlpha) {
    // The odd width puts the quadrant edge off centre, at column 18 of 37.
    const Image original = quadrants(37, 20);
    const auto png = original.encodePng(PngChannels::rgba);
    EXPECT_EQ(Image::detectFormat(png), ImageFormat::png);
    EXPECT_EQ(pngColourType(png), 6);
    const auto decoded = Image::decode(png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->hasAlpha());
    // This compares all four channels, unlike expectNear, which leaves alpha out.
    EXPECT_EQ(decoded->pixels(), original.pixels());
}

TEST(Image, DecodedPicturesWriteBackAsRgbPng) {
    const Image source = quadrants(64, 48);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int tolerance;
    } cases[] = {
        {"png", source.encodePng(PngChannels::rgba), 0},
        {"jpeg", encodeJpeg(source), 12},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = Image::decode(c.bytes);
        ASSERT_TRUE(decoded.has_value());
        // JPEG has no alpha channel, so only the PNG case may report one.
        EXPECT_EQ(decoded->hasAlpha(), std::string(c.name) == "png");
        expectNear(*decoded, source, c.tolerance);

        const std::string path = dir.file(std::string("1000") + c.name + ".png");
        ASSERT_TRUE(decoded->writePng(path, PngChannels::rgb));
        const auto written = toBytes(readBytes(path));
        EXPECT_EQ(pngColourType(written), 2) << "written without an alpha channel";
        const auto reread = Image::load(path);
        ASSERT_TRUE(reread.has_value());
        EXPECT_FALSE(reread->hasAlpha());
        // Writing as RGB must drop alpha without blending it into the colours, hence no tolerance
        // even where the source was nearly transparent.
        expectNear(*reread, *decoded, 0);
        // Every fourth byte from index 3 is alpha, which reading fills with 255. ASSERT stops at
        // the first wrong pixel.
        for (std::size_t i = 3; i < reread->pixels().size(); i += 4) ASSERT_EQ(reread->pixels()[i], 255);
    }
}

TEST(Image, RejectsBytesThatAreNotAUsablePicture) {
    const auto png = quadrants(16, 16).encodePng();
    const auto jpeg = encodeJpeg(quadrants(16, 16));
    // A PNG whose header claims a picture far larger than allowed (with a valid header checksum).
    auto huge = png;
    const std::uint32_t side = 1u << 20;
    // Width sits at bytes 16 to 19 and height at 20 to 23, highest byte first. The side of
    // 1,048,576 becomes 00 10 00 00 in both.
    for (int i = 0; i < 4; ++i) huge[16 + i] = huge[20 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right after them at 29. Left stale, it could get the picture refused for its checksum
    // and not for its size.
    const auto crc = static_cast<std::uint32_t>(crc32(0, huge.data() + 12, 17));
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", toBytes("<html>not found</html>")},
        {"truncated png",
         std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"truncated jpeg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 40)},
        {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
        {"huge png", huge},
    };
    services_test::LogCapture logs;
    for (const auto& c : cases) EXPECT_FALSE(Image::decode(c.bytes).has_value()) << c.name;
    // Refusals must leave a trace in the log; this asks for at least one line over all the cases,
    // not one for each.
    EXPECT_FALSE(logs.lines().empty());
}

// The offset of the first chunk of `type` in PNG bytes (its length field), or 0.
std::size_t pngChunkAt(const std::vector<std::uint8_t>& png, const char* type) {
    // The walk starts after the 8-byte signature, and the bound guarantees that length and type
    // can be read.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
                                     (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
        if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
        // The length counts only the chunk's data; the other 12 bytes are its length field, type
        // and checksum.
        at += 12 + length;
    }
    // No chunk can start at 0, where the signature lies, so 0 is free to mean not found.
    return 0;
}

/// The first `count` bytes.
std::vector<std::uint8_t> cut(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    // The caller must keep count within the size, as the range is not checked.
    return {bytes.begin(), bytes.begin() + static_cast<long>(count)};
}

TEST(Image, ReadingTheHeaderAcceptsWhatDecodingAcceptsAndGivesItsSize) {
    const auto png = quadrants(40, 24).encodePng();
    const auto jpeg = encodeJpeg(quadrants(40, 24));
    const auto busy = encodeJpeg(speckledPicture(64, 48));
    const auto progressive = encodeJpeg(speckledPicture(64, 48), true);
    // An application segment holding end markers of its own (as a thumbnail does) before the
    // picture's scan.
    auto thumbnailed = busy;
    // The segment length 00 06 counts its own two bytes, leaving four for the payload: two end
    // markers, FF D9. A reader that searches for end markers without stepping over segments would
    // stop here.
    const std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xD9, 0xFF, 0xD9};
    // It goes in directly after the two-byte start marker.
    thumbnailed.insert(thumbnailed.begin() + 2, segment.begin(), segment.end());
    auto trailing = jpeg;
    for (const char c : std::string("trailing bytes")) trailing.push_back(static_cast<std::uint8_t>(c));
    const std::size_t idat = pngChunkAt(png, "IDAT");
    const std::size_t iend = pngChunkAt(png, "IEND");
    // An offset of 0 would mean the chunk was not found, and the edits below would then hit the
    // wrong bytes.
    ASSERT_GT(idat, 0u);
    ASSERT_GT(iend, idat);
    auto damagedData = png;  // a byte of the compressed pixels flipped: the checksum no longer holds
    // The chunk's data begins 8 bytes after its start, so this is the fifth byte of the compressed
    // stream.
    damagedData[idat + 12] ^= 0x5A;
    auto damagedChecksum = png;
    damagedChecksum[iend - 1] ^= 0x01;  // the last byte of the pixel chunk's checksum
    auto ancillary = png;               // a private text chunk, damaged, before the end chunk
    // The length is 2 for the data 'a' and 0, and the four zeros at the end stand where the
    // checksum belongs but do not match. The lower-case first letter of the type marks the chunk
    // as one a decoder may skip.
    const std::vector<std::uint8_t> note = {0, 0, 0, 2, 't', 'E', 'X', 't', 'a', 0, 0, 0, 0, 0};
    ancillary.insert(ancillary.begin() + static_cast<long>(iend), note.begin(), note.end());
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"whole png", png, true},
        {"whole jpeg", jpeg, true},
        {"png with a damaged ancillary chunk", ancillary, true},
        {"png without its end chunk",
         std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<long>(iend)),
         true},  // the decoder stops once the pixels are in
        {"png cut in its end chunk", std::vector<std::uint8_t>(png.begin(), png.end() - 2), true},
        {"empty", {}, false},
        {"text", toBytes("<html>not found</html>"), false},
        {"png cut in its pixel data",
         std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<long>(idat + 20)), false},

        {"png with damaged pixel data", damagedData, false},
        {"png with a damaged pixel checksum", damagedChecksum, false},
        {"jpeg cut in its header", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 40), false},
        {"whole progressive jpeg", progressive, true},
        {"jpeg with a thumbnail's end markers", thumbnailed, true},
        {"jpeg with bytes after its end", trailing, true},
        {"jpeg cut before its last two bytes", cut(busy, busy.size() - 2), false},
        {"jpeg cut in its pixel data", cut(busy, busy.size() * 2 / 3), false},
        {"progressive jpeg cut after its first scans", cut(progressive, progressive.size() * 2 / 3), false},
        {"thumbnailed jpeg cut in its pixel data", cut(thumbnailed, thumbnailed.size() * 2 / 3), false},
    };
    services_test::LogCapture logs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = Image::readHeader(c.bytes);
        const auto decoded = Image::decode(c.bytes);
        // Both results are compared with the expected verdict separately, so a failure tells which
        // of the two readers went wrong.
        EXPECT_EQ(header.has_value(), c.accepted);
        EXPECT_EQ(decoded.has_value(), c.accepted) << "the header read agrees with a full decode";
        if (header && decoded) {
            EXPECT_EQ(header->width, decoded->width());
            EXPECT_EQ(header->height, decoded->height());
        }
    }
    // The picture is 40 wide, so a limit of 39 refuses it, while a limit of exactly 40 lets the
    // JPEG of the same size through: the limit is inclusive.
    EXPECT_FALSE(Image::readHeader(png, 39).has_value()) << "the side limit holds before any pixel";
    EXPECT_TRUE(Image::readHeader(jpeg, 40).has_value());
}

TEST(Image, WriteFailureLeavesNoFile) {
    TempDir dir;
    services_test::LogCapture logs;
    // The parent folder does not exist, so the file cannot be opened for writing.
    EXPECT_FALSE(quadrants(4, 4).writePng(dir.file("missing-folder/pic.png")));
    // A default-made Image has no picture to encode; the write must report failure and not leave
    // an empty file under that name.
    EXPECT_FALSE(Image().writePng(dir.file("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
}

}  // namespace
