/*
 * Wraps a byte sequence in a gzip container without compressing it. gzipStored writes a fixed
 * header, cuts the input into stored deflate blocks and closes with the checksum and length. The
 * checksum comes from crc32Of, which walks a table worked out at compile time, so nothing has to
 * be set up before the first call.
 */
#include "gzip_stored.hpp"

#include <algorithm>
#include <array>

namespace assetgen {

namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Bit-reversed form of the polynomial: bits leave at the low end, which is why crc32Of
        // also shifts right.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();

void putLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> gzipStored(std::span<const std::uint8_t> bytes) {
    // ID1 ID2, CM deflate, no flags, MTIME 0, XFL 0, OS unknown (255): nothing varies by machine.
    std::vector<std::uint8_t> out = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 255};
    // The length field of a stored block has 16 bits, so 70000 bytes become blocks of 65535 and
    // 4465.
    constexpr std::size_t kMaxBlock = 65535;
    std::size_t at = 0;
    // Tests at the bottom so that empty input still gets one final block of length 0; a deflate
    // stream needs a last block.
    do {
        const std::size_t length = std::min(kMaxBlock, bytes.size() - at);
        const bool last = at + length == bytes.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        // The ones' complement of the length, which a decoder compares with the length itself.
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < bytes.size());
    putLittleEndian32(out, crc32Of(bytes));
    putLittleEndian32(out, static_cast<std::uint32_t>(bytes.size()));
    return out;
}

}  // namespace assetgen
