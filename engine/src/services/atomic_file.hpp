#pragma once
// Whole-file helpers shared by the services: reading a file, and replacing one atomically.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// The whole content of the file at `path`; nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFileAt(const std::string& path);

/// Writes `bytes` to a temporary file beside `path`, syncs it and renames it over `path`, so a
/// reader sees the old content or the new, never a part. On failure (logged) no temporary is left.
bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace engine
