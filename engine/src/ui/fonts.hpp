#pragma once
// Font loading shared by labels: parsed bitmap fonts with their page textures, and TrueType fonts
// rendering text into pictures. Both are cached per engine context (a service made on first use)
// so screens that build dozens of labels load each font once.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/graphics/texture.hpp"
#include "engine/services/image.hpp"
#include "engine/ui/bmfont.hpp"

namespace engine {

struct LoadedBMFont {
    std::string path;
    BMFontData data;
    std::map<int, RefPtr<Texture>> pages;  // by page id; a missing page has no entry
};

/// A TrueType face at one size. Wraps the platform font; only this module sees its type.
class TTFFont {
public:
    struct Handle;
    TTFFont(std::string path, float size, std::unique_ptr<Handle> handle);
    ~TTFFont();

    /// Pen advance of `c` after `previous` (kerning included), in points.
    float advance(char32_t previous, char32_t c) const;
    /// Distance from one line to the next.
    float lineSkip() const;
    /// Width of a line as drawn.
    float lineWidth(const std::u32string& line) const;
    /// One line in white with coverage in alpha; an empty image for an empty line.
    Image renderLine(const std::u32string& line) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    float size_;
    std::unique_ptr<Handle> handle_;
};

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    /// The cache of Services::current(), provided on first use.
    static FontCache& current();

    /// The font `name` resolves to through the search paths, or null (logged: missing or
    /// malformed file, with its name).
    std::shared_ptr<LoadedBMFont> bmfont(const std::string& name);
    /// The TrueType font `name` at `size`, or null (logged). A name without an extension is also
    /// tried with ".ttf".
    std::shared_ptr<TTFFont> ttf(const std::string& name, float size);

private:
    std::map<std::string, std::shared_ptr<LoadedBMFont>> bmfonts_;
    std::map<std::pair<std::string, int>, std::shared_ptr<TTFFont>> ttfs_;
};

}  // namespace engine
