#pragma once
// The output side of the asset generator: every module writes its files through a Pack,
// which keeps them under one root and counts what was written.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace assetgen {

// The three screen layouts the game chooses from by aspect ratio, each with the design
// resolution its pictures are drawn for.
struct Layout {
    std::string_view folder;  // "iPad", "iPhoneHD", "iPhone5"
    int designWidth;
    int designHeight;
};

inline constexpr Layout kLayouts[] = {
    {"iPad", 1024, 768},
    {"iPhoneHD", 960, 640},
    {"iPhone5", 1136, 640},
};

class Pack {
public:
    explicit Pack(std::filesystem::path root);

    // Writes bytes to root/relativePath, creating folders. Throws std::runtime_error on failure.
    void write(std::string_view relativePath, std::span<const std::uint8_t> bytes);
    void writeText(std::string_view relativePath, std::string_view text);

    const std::filesystem::path& root() const { return root_; }
    std::uint64_t bytesWritten() const { return bytes_; }
    std::uint64_t filesWritten() const { return files_; }

private:
    std::filesystem::path root_;
    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<std::uint64_t> files_{0};
};

}  // namespace assetgen
