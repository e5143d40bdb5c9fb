/*
 * Turns a layout and a bare file name into a file of the asset pack, and reads what is found. Each
 * layout carries an ordered folder list, and resolve() walks it, so the first folder holding the
 * name wins and order decides which variant is seen. The lists are built once, on the first call
 * of layouts(), and shared as const after that. The readers stand apart from the lookup: bytes
 * loaded by readBytes() feed pngSize() or crc32(), while loadPlist() takes a path directly.
 */
#include "pack_files.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace packtest {

namespace {

// Which folders precede the shared ones: the layout's own picture folders, then the layout
// folder (iPhone5 borrows iPhoneHD's) with its per-feature subfolders.
LayoutPaths makeLayout(const std::string& name, const std::string& folder, bool layoutFolderFirst) {
    LayoutPaths out{name, {}};
    // For iPhone5 the search runs iPhone5, iPhone5/Background and so on, then iPhoneHD, so its own
    // files hide the borrowed ones.
    if (layoutFolderFirst) out.folders.push_back(name);
    for (const char* sub :
         {"Background", "Sky", "Spikes", "ShopScreen", "Score", "ParticleEffect", "GameChart"}) {
        out.folders.push_back(name + "/" + sub);
    }
    out.folders.push_back(folder);
    for (const char* sub : {"FloatingBombs", "Rocket", "WindAnim", "AsteroidBlast", "PowerUps", "GamePlay",
                            "AsteroidTrail", "CommonGraphics", "SettingScreen"}) {
        out.folders.push_back(folder + "/" + sub);
    }
    for (const char* shared : {"common", "Resources", "soundsAndroid", "fonts"})
        out.folders.push_back(shared);
    return out;
}

}  // namespace

const std::vector<LayoutPaths>& layouts() {
    static const std::vector<LayoutPaths> all = {
        makeLayout("iPad", "iPad", false),
        makeLayout("iPhoneHD", "iPhoneHD", false),
        makeLayout("iPhone5", "iPhoneHD", true),
    };
    return all;
}

std::filesystem::path packRoot() {
    return TUMBLIX_ASSET_DIR;
}

std::optional<std::filesystem::path> resolve(const LayoutPaths& layout, std::string_view name) {
    for (const std::string& folder : layout.folders) {
        const auto candidate = packRoot() / folder / std::string(name);
        // Directories that happen to carry the name are passed over, and the search goes on.
        if (std::filesystem::is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::pair<int, int>> pngSize(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The last byte read below is at index 23, hence the minimum of 24.
    if (bytes.size() < 24 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
        return std::nullopt;
    const auto big32 = [&](std::size_t at) {
        // Big-endian: the bytes 00 00 04 00 give 1024.
        return static_cast<int>((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) |
                                bytes[at + 3]);
    };
    return std::pair{big32(16), big32(20)};
}

std::uint32_t crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) {
        c ^= b;
        // One step per bit, lowest bit first. Empty input skips the loop and yields 0.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

std::optional<engine::PlistValue> loadPlist(const std::filesystem::path& path, std::string& error) {
    if (!std::filesystem::is_regular_file(path)) {
        error = "no such file";
        return std::nullopt;
    }
    return engine::parsePlist(readBytes(path), &error);
}

}  // namespace packtest
