#include "server/avatar.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace server {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// FNV-1a: a stable hash, so pictures never change between runs or machines.
std::uint32_t hashId(std::string_view id) {
    std::uint32_t h = 2166136261u;
    for (const char c : id) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

Rgb fromHue(std::uint32_t hue, float saturation, float value) {
    const float h = static_cast<float>(hue % 360) / 60.0f;
    const float c = value * saturation;
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = c;
            g = x;
            break;
        case 1:
            r = x;
            g = c;
            break;
        case 2:
            g = c;
            b = x;
            break;
        case 3:
            g = x;
            b = c;
            break;
        case 4:
            r = x;
            b = c;
            break;
        default:
            r = c;
            b = x;
            break;
    }
    const float m = value - c;
    const auto channel = [m](float v) { return static_cast<std::uint8_t>(std::lround((v + m) * 255.0f)); };
    return Rgb{channel(r), channel(g), channel(b)};
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

}  // namespace

std::string renderAvatarPng(std::string_view id, int width, int height) {
    width = std::clamp(width, 16, 1024);
    height = std::clamp(height, 16, 1024);
    const std::uint32_t h = hashId(id);
    const Rgb background = fromHue(h, 0.35f, 0.95f);
    const Rgb figure = fromHue(h / 360 + 180, 0.6f, 0.55f);

    std::vector<png_byte> pixels(static_cast<std::size_t>(width) * height * 3);
    const float w = static_cast<float>(width), ht = static_cast<float>(height);
    const float headX = 0.5f * w, headY = 0.4f * ht, headR = 0.2f * std::min(w, ht);
    const float bodyX = 0.5f * w, bodyY = 1.05f * ht, bodyRx = 0.38f * w, bodyRy = 0.4f * ht;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float hx = (px - headX) / headR, hy = (py - headY) / headR;
            const float bx = (px - bodyX) / bodyRx, by = (py - bodyY) / bodyRy;
            const bool inFigure = hx * hx + hy * hy <= 1.0f || bx * bx + by * by <= 1.0f;
            const Rgb& c = inFigure ? figure : background;
            png_byte* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }

    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &pixels[static_cast<std::size_t>(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace server
