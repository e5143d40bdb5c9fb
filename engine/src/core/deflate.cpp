/*
 * Packs bytes into a zlib stream, and unpacks zlib or gzip streams with a cap on the output size.
 */
#include "engine/core/deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace engine {

std::vector<std::uint8_t> deflateBytes(std::span<const std::uint8_t> bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> out(size);
    // size goes in as the buffer's capacity and comes back as the length written. Even empty input
    // packs to a few bytes, so an empty result means failure.
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        return {};
    out.resize(size);
    return out;
}

Inflated inflateBounded(std::span<const std::uint8_t> in, std::size_t limit) {
    Inflated result;
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return result;  // 32: detect gzip or zlib headers
    // zlib counts input in uInt; a longer input is fed no further than that, which ends it early.
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), std::numeric_limits<uInt>::max()));
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        zs.next_out = buffer;
        zs.avail_out = sizeof buffer;
        status = inflate(&zs, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        const std::size_t produced = sizeof buffer - zs.avail_out;
        // out never exceeds limit, so the subtraction cannot wrap. With a limit of 20000, a full
        // first buffer of 16384 leaves 3616; a second one of 5000 ends in tooLarge.
        if (produced > limit - out.size()) {
            result.status = InflateStatus::tooLarge;
            inflateEnd(&zs);
            return result;
        }
        out.insert(out.end(), buffer, buffer + produced);
    }
    // zlib stops at the end of its stream, so consumed tells where any bytes after it begin.
    result.consumed = static_cast<std::size_t>(zs.total_in);
    inflateEnd(&zs);
    if (status != Z_STREAM_END) return result;
    result.status = InflateStatus::ok;
    result.bytes = std::move(out);
    return result;
}

}  // namespace engine
