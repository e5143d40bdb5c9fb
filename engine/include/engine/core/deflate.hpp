#pragma once
// zlib compression with a bound on what inflating may produce, so a small input cannot make a
// large allocation (a compression bomb). Inflating takes zlib and gzip streams alike.
//
//   auto packed = engine::deflateBytes(raw);
//   engine::Inflated back = engine::inflateBounded(packed, 1 << 20);
//   if (back.status != engine::InflateStatus::ok) ...

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

/// A zlib stream (RFC 1950) of the bytes at the best compression. The same bytes give the same
/// stream with the same zlib.
std::vector<std::uint8_t> deflateBytes(std::span<const std::uint8_t> bytes);

enum class InflateStatus {
    ok,        // one whole stream inflated within the limit
    damaged,   // not a zlib or gzip stream, a broken one, or one that ends early
    tooLarge,  // the stream inflates past the limit; inflating stopped there
};

struct Inflated {
    InflateStatus status = InflateStatus::damaged;
    std::vector<std::uint8_t> bytes;  // the inflated bytes when ok, otherwise empty
    std::size_t consumed = 0;         // input bytes the stream took; the rest follows it
};

/// Inflates one stream from the start of `in`, never producing more than `limit` bytes.
Inflated inflateBounded(std::span<const std::uint8_t> in, std::size_t limit);

}  // namespace engine
