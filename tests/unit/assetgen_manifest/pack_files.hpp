#pragma once
// Access to the generated asset pack as the game sees it: the search-path lists of the three
// layouts, name resolution through them, and small readers for the file kinds the pack holds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/plist.hpp"

namespace packtest {

struct LayoutPaths {
    std::string name;                  // "iPad", "iPhoneHD", "iPhone5"
    std::vector<std::string> folders;  // relative to the pack root, in search order
};

/// The search paths the game sets for each layout, in order.
const std::vector<LayoutPaths>& layouts();

/// The pack root (the build's asset folder).
std::filesystem::path packRoot();

/// The first file called `name` in the layout's folders, or nullopt.
std::optional<std::filesystem::path> resolve(const LayoutPaths& layout, std::string_view name);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);

/// Width and height from a PNG's header, or nullopt when the bytes are not a PNG.
std::optional<std::pair<int, int>> pngSize(const std::vector<std::uint8_t>& bytes);

/// CRC-32 as gzip and PNG use it.
std::uint32_t crc32(const std::vector<std::uint8_t>& bytes);

/// Reads and parses a property list with the game's reader; nullopt with the reason in `error`.
std::optional<engine::PlistValue> loadPlist(const std::filesystem::path& path, std::string& error);

}  // namespace packtest
