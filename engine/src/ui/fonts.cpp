/*
 * Opens TrueType fonts through SDL_ttf and bitmap fonts with their page textures, and shares them
 * between users. The cache resolves a name to a path, returns the font already stored for it, or
 * loads one and stores it only on success; a failed load gives null and is tried again on the next
 * request. A TrueType font measures and renders one line at a time through a handle that keeps the
 * library initialised. Fonts are handed out as shared pointers, so they can outlive the cache.
 */
#include "fonts.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/files.hpp"
#include "engine/ui/text_layout.hpp"

namespace engine {

namespace {

constexpr const char* kTag = "Label";

/// Resolves a resource name through the context's search paths (a plain path without them).
std::string resolve(const std::string& name) {
    // An empty name gives an empty path, which the cache treats as a missing font.
    if (name.empty()) return {};
    return Files::ofCurrentContext().fullPathFor(name);
}

std::optional<std::string> readFile(const std::string& path) {
    return Files::ofCurrentContext().readText(path);
}

}  // namespace

// ---- TrueType ---------------------------------------------------------------------------------------

struct TTFFont::Handle {
    TTF_Font* font = nullptr;
    ~Handle() {
        if (font) TTF_CloseFont(font);
        // Each open font holds one initialisation of the library (it counts them), so a label
        // outliving the font cache still closes its font before the library goes.
        TTF_Quit();
    }
};

TTFFont::TTFFont(std::string path, float size, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), size_(size), handle_(std::move(handle)) {}

TTFFont::~TTFFont() = default;

// Returns the step for c including its kerning against previous, where 0 means there is none. A
// glyph step of 12 with kerning -1 gives 11; if the metrics cannot be read the character takes no
// width.
float TTFFont::advance(char32_t previous, char32_t c) const {
    int advance = 0;
    if (TTF_GlyphMetrics32(handle_->font, static_cast<Uint32>(c), nullptr, nullptr, nullptr, nullptr,
                           &advance) != 0) {
        return 0;
    }
    int kern = previous ? TTF_GetFontKerningSizeGlyphs32(handle_->font, static_cast<Uint32>(previous),
                                                         static_cast<Uint32>(c))
                        : 0;
    return static_cast<float>(advance + kern);
}

float TTFFont::lineSkip() const {
    return static_cast<float>(TTF_FontLineSkip(handle_->font));
}

// Measures the line as a whole instead of adding up advance, so it matches what renderLine draws
// from the same string.
float TTFFont::lineWidth(const std::u32string& line) const {
    if (line.empty()) return 0;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(handle_->font, encodeUtf8(line).c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
}

// Draws in white with the glyph shapes in the alpha channel, so the image can be tinted to a
// colour later. Empty text and failures give an empty image.
Image TTFFont::renderLine(const std::u32string& line) const {
    if (line.empty()) return Image();
    SDL_Surface* drawn =
        TTF_RenderUTF8_Blended(handle_->font, encodeUtf8(line).c_str(), SDL_Color{255, 255, 255, 255});
    if (!drawn) return Image();
    // RGBA32 is the alias whose bytes are R, G, B, A in memory on any machine, as Image wants.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (!rgba) return Image();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) *
                                     4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are copied one by one because SDL may pad them: a row 5 pixels wide holds 20 bytes,
        // but its pitch may be larger. The image is tightly packed.
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w) * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
                    static_cast<std::size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    Image image(rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return image;
}

// ---- The cache ------------------------------------------------------------------------------------------

FontCache::FontCache() = default;
FontCache::~FontCache() = default;

// Creates the cache on first use and stores it in the current services, so each set of services
// has its own fonts.
FontCache& FontCache::current() {
    Services& services = Services::current();
    if (FontCache* cache = services.tryGet<FontCache>()) return *cache;
    return services.provide(std::make_unique<FontCache>());
}

std::shared_ptr<LoadedBMFont> FontCache::bmfont(const std::string& name) {
    std::string path = resolve(name);
    if (path.empty()) {
        logMissing(kTag, "bitmap font " + name);
        return nullptr;
    }
    // Keyed by the resolved path, so different names leading to one file share a single loaded
    // font.
    if (auto it = bmfonts_.find(path); it != bmfonts_.end()) return it->second;

    std::optional<std::string> bytes = readFile(path);
    if (!bytes) {
        logMissing(kTag, "bitmap font " + name);
        return nullptr;
    }
    BMFontParseResult parsed = parseBMFont(*bytes);
    if (!parsed.font) {
        logFault(kTag, "bitmap font " + name + ": " + parsed.error);
        return nullptr;
    }
    auto loaded = std::make_shared<LoadedBMFont>();
    loaded->path = path;
    loaded->data = std::move(*parsed.font);
    const std::string folder = Files::folderOf(path);
    for (const BMFontPage& page : loaded->data.pages) {
        // Page file names are taken relative to the folder of the font description, not looked up
        // through the search paths.
        const std::string pagePath = folder + page.file;
        Texture* texture =
            Files::fileExistsAt(pagePath) ? TextureCache::current().addImage(pagePath) : nullptr;
        if (!texture) {
            logMissing(kTag, "page " + page.file + " of bitmap font " + name);
            // A missing page does not fail the font: it stays usable with the pages that did load.
            continue;
        }
        loaded->pages[page.id] = texture;
    }
    if (loaded->pages.empty()) return nullptr;  // nothing could ever draw; each page was logged
    bmfonts_[path] = loaded;
    return loaded;
}

std::shared_ptr<TTFFont> FontCache::ttf(const std::string& name, float size) {
    std::string path = resolve(name);
    // Tried only when the plain name was not found and has no dot anywhere, so "Arial" may become
    // "Arial.ttf" but "Arial.otf" is left alone.
    if (path.empty() && name.find('.') == std::string::npos) path = resolve(name + ".ttf");
    if (path.empty()) {
        logMissing(kTag, "TrueType font " + name);
        return nullptr;
    }
    // Fonts open at whole sizes of at least 1: 17.6 becomes 18 and 0.3 becomes 1. Requests for
    // 17.6 and 18.2 therefore share one cache entry, and the font records the rounded size.
    const int points = std::max(1, static_cast<int>(std::lround(size)));
    auto key = std::make_pair(path, points);
    if (auto it = ttfs_.find(key); it != ttfs_.end()) return it->second;

    if (TTF_Init() != 0) {
        logFault(kTag, std::string("TrueType library: ") + TTF_GetError());
        return nullptr;
    }
    // Made only after TTF_Init has succeeded, since its destructor calls TTF_Quit and would
    // otherwise undo an initialisation belonging to another font.
    auto handle = std::make_unique<TTFFont::Handle>();
    handle->font = TTF_OpenFont(path.c_str(), points);
    if (!handle->font) {
        logFault(kTag, "TrueType font " + name + ": " + TTF_GetError());
        return nullptr;  // the handle's destructor balances TTF_Init
    }
    auto font = std::make_shared<TTFFont>(path, static_cast<float>(points), std::move(handle));
    ttfs_[key] = font;
    return font;
}

}  // namespace engine
