/*
 * Stores generated bytes as files below one root folder and keeps running totals; text takes the
 * same path as binary data, so both are counted alike.
 */
#include "pack.hpp"

#include <fstream>
#include <stdexcept>

namespace assetgen {

Pack::Pack(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::create_directories(root_);
}

void Pack::write(std::string_view relativePath, std::span<const std::uint8_t> bytes) {
    const auto path = root_ / std::filesystem::path(relativePath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("assetgen: cannot write " + path.string());
    // The counters are atomic because picture jobs call this from several threads; writing the
    // same path twice counts twice.
    bytes_ += bytes.size();
    ++files_;
}

void Pack::writeText(std::string_view relativePath, std::string_view text) {
    write(relativePath, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace assetgen
