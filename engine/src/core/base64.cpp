/*
 * Turns bytes into padded base64 text and back, both ways working in 6-bit groups. Encoding writes
 * the standard letters; decoding also takes '-' and '_' for 62 and 63, skips white space, and
 * returns nullopt for any other character.
 */
#include "engine/core/base64.hpp"

#include <cctype>

namespace engine {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 letter, or -1.
int letterValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

}  // namespace

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const bool second = i + 1 < bytes.size();
        const bool third = i + 2 < bytes.size();
        // Missing bytes of the last group count as zero bits. The single byte 0x4D gives n =
        // 0x4D0000, hence the values 19 and 16 and the text TQ==.
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (second ? std::uint32_t{bytes[i + 1]} << 8 : 0u) |
                                (third ? std::uint32_t{bytes[i + 2]} : 0u);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += second ? kAlphabet[(n >> 6) & 63] : '=';
        out += third ? kAlphabet[n & 63] : '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isspace(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        if (padding) return std::nullopt;  // data after padding
        const int v = letterValue(c);
        if (v < 0) return std::nullopt;
        // Old bits are not cleared from acc; they shift out at the top, and only the 8 bits above
        // those still waiting are read. For TQ: 19 * 64 + 16 = 1232 with 12 bits, and 1232 >> 4 =
        // 0x4D.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace engine
