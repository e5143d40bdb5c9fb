#pragma once
// A gzip member whose deflate stream uses stored (uncompressed) blocks. Used to embed PNG files,
// which are deflated already, where a format asks for gzip bytes; no compression library needed.

#include <cstdint>
#include <span>
#include <vector>

namespace assetgen {

/// The bytes as a complete gzip file (RFC 1952): fixed header with no time stamp, stored
/// deflate blocks (RFC 1951), CRC-32 and length trailer.
std::vector<std::uint8_t> gzipStored(std::span<const std::uint8_t> bytes);

/// The CRC-32 (IEEE 802.3 polynomial, as gzip and PNG use it) of the bytes.
std::uint32_t crc32Of(std::span<const std::uint8_t> bytes);

}  // namespace assetgen
