#pragma once
// Test support: the art of the built pack as screenshots are checked against it. A test that
// asks "is the button's colour there" takes the colour from the pack's own frame, so a recolour
// of the art moves the test along with it instead of failing it.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/graphics/plist.hpp"
#include "engine/services/image.hpp"

namespace testsupport {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    int brightness() const { return r + g + b; }
};

/// The largest difference of one channel.
inline int colourDistance(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

/// The pixel at (x, y), origin top-left.
inline Rgb pixelAt(const engine::Image& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width() + x) * 4;
    const auto& p = image.pixels();
    return {p[i], p[i + 1], p[i + 2]};
}

/// The frame `frame` of the sprite sheet `sheet` of the built pack (a path below the pack's
/// folder, e.g. "iPhone5/GameChart/gameChart.plist"), cut out of the sheet's picture; nullopt
/// when the sheet, its picture or the frame is missing, or the frame is stored rotated.
inline std::optional<engine::Image> packFrame(const std::string& sheet, const std::string& frame) {
    const std::filesystem::path plistPath = std::filesystem::path(TUMBLIX_ASSET_DIR) / sheet;
    std::ifstream in(plistPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto plist = engine::parsePlist(std::string_view(text));
    if (!plist) return std::nullopt;
    const engine::PlistValue* entry = (*plist)["frames"].find(frame);
    if (entry == nullptr || (*entry)["rotated"].asBool()) return std::nullopt;
    float rect[4] = {};
    if (engine::parseGeometryNumbers((*entry)["frame"].asString(), rect, 4) != 4) return std::nullopt;
    const auto picture = engine::Image::load(
        (plistPath.parent_path() / (*plist)["metadata"]["textureFileName"].asString()).string());
    if (!picture) return std::nullopt;
    const int x0 = static_cast<int>(rect[0]), y0 = static_cast<int>(rect[1]);
    const int w = static_cast<int>(rect[2]), h = static_cast<int>(rect[3]);
    if (w <= 0 || h <= 0 || x0 + w > picture->width() || y0 + h > picture->height()) return std::nullopt;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(w) * h * 4);
    for (int y = y0; y < y0 + h; ++y) {
        const auto row =
            picture->pixels().begin() + (static_cast<std::ptrdiff_t>(y) * picture->width() + x0) * 4;
        rgba.insert(rgba.end(), row, row + static_cast<std::ptrdiff_t>(w) * 4);
    }
    return engine::Image(w, h, std::move(rgba));
}

/// The colour that covers most of the opaque part of a picture: pixels are counted by their
/// channels in steps of 16 (so the shades of a soft gradient count together), and the mean of
/// the largest group is returned.
inline Rgb dominantColour(const engine::Image& image) {
    std::map<std::tuple<int, int, int>, std::tuple<long, long, long, long>> groups;
    const auto& p = image.pixels();
    for (std::size_t i = 0; i + 3 < p.size(); i += 4) {
        if (p[i + 3] < 250) continue;
        auto& [n, r, g, b] = groups[{p[i] / 16, p[i + 1] / 16, p[i + 2] / 16}];
        ++n;
        r += p[i];
        g += p[i + 1];
        b += p[i + 2];
    }
    std::tuple<long, long, long, long> best{0, 0, 0, 0};
    for (const auto& [key, group] : groups) {
        if (std::get<0>(group) > std::get<0>(best)) best = group;
    }
    const long n = std::max(std::get<0>(best), 1L);
    return {static_cast<int>(std::get<1>(best) / n), static_cast<int>(std::get<2>(best) / n),
            static_cast<int>(std::get<3>(best) / n)};
}

}  // namespace testsupport
