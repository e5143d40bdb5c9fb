#pragma once
// Test support: JPEG bytes as a camera or a picture service sends them, made with libjpeg itself,
// and a busy picture whose coded pixel data outweighs its headers (so that bytes cut at a fraction
// of their length are cut inside the pixels).

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/services/image.hpp"

namespace testsupport {

/// Each colour channel from a small generator, opaque.
inline engine::Image speckledPicture(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        state = state * 1103515245u + 12345u;
        rgba[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(state >> 24);
    }
    return engine::Image(width, height, std::move(rgba));
}

/// The picture as JPEG bytes (alpha dropped) at high quality; a progressive one comes in several
/// scans, each refining the whole picture.
inline std::vector<std::uint8_t> encodeJpeg(const engine::Image& image, bool progressive = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(image.pixels().data() +
                                         info.next_scanline * static_cast<std::size_t>(image.width()) * 4);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

}  // namespace testsupport
