#pragma once
// Bitmap fonts in the AngelCode BMFont layout: glyph metrics, pages and kerning pairs.
//
// parseBMFont() reads all three encodings a .fnt file may use (the text form, the XML form and
// the binary form), telling them apart by their first bytes. The parser never throws and never
// crashes on bad input: it returns an error text instead, which callers log with the file name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/types.hpp"
#include "engine/ui/text_layout.hpp"

namespace engine {

/// One glyph. Coordinates are in page pixels with y down, as the font tool writes them.
struct BMFontGlyph {
    std::int32_t id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xoffset = 0;
    int yoffset = 0;
    int xadvance = 0;
    int page = 0;   ///< the page *id* (not the order of the page lines)
    int chnl = 15;  ///< channel mask; 15 = all channels
};

struct BMFontPage {
    int id = 0;
    std::string file;  ///< relative to the folder of the .fnt file
};

/// A parsed font. Metrics are unscaled pixels.
struct BMFontData {
    std::string face;
    int size = 0;  ///< absolute value of the generator's size
    int lineHeight = 0;
    int base = 0;
    int scaleW = 0;
    int scaleH = 0;
    bool packed = false;
    std::vector<BMFontPage> pages;
    std::unordered_map<std::int32_t, BMFontGlyph> glyphs;
    /// Key: (first << 32) | second as unsigned 32-bit halves.
    std::unordered_map<std::uint64_t, int> kernings;

    /// The glyph for a code point; falls back to glyph -1 (the tool's invalid-character glyph),
    /// then to '?'. Null when the font has none of them.
    const BMFontGlyph* glyphFor(char32_t codePoint) const;
    /// The x adjustment when `second` follows `first`; 0 without a pair.
    int kerning(std::int32_t first, std::int32_t second) const;
    /// The page with this id, or null.
    const BMFontPage* page(int id) const;

    static std::uint64_t kerningKey(std::int32_t first, std::int32_t second) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32) |
               static_cast<std::uint32_t>(second);
    }
};

struct BMFontParseResult {
    std::optional<BMFontData> font;
    std::string error;  ///< why parsing failed; empty on success
};

/// Parses the bytes of a .fnt file (text, XML or binary form).
BMFontParseResult parseBMFont(std::string_view bytes);

/// One glyph image placed for drawing.
struct GlyphQuad {
    int page = 0;  ///< page id
    Rect source;   ///< in page pixels, origin at the top-left, y down (as in the font file)
    Rect target;   ///< in the text block's space: origin bottom-left, y up, unscaled
};

/// Text laid out in a font: the glyph quads and the block they fill.
struct BMFontTextLayout {
    std::vector<GlyphQuad> quads;
    Size size;  ///< width: the fixed width, else the widest line; height: lines x line height
    std::size_t lineCount = 0;
};

/// The pen advance of `c` after `previous` in this font (kerning included); 0 for a character
/// the font cannot show.
float bmfontAdvance(const BMFontData& font, char32_t previous, char32_t c);

/// Lays out text: lines break at '\n' and, when maxLineWidth > 0, between words at that width;
/// each line is aligned within fixedWidth when it is > 0, else within the widest line.
/// Empty text has no lines and a height of 0.
BMFontTextLayout layoutBMFontText(const BMFontData& font, std::u32string_view text, TextHAlignment alignment,
                                  float maxLineWidth, float fixedWidth);

}  // namespace engine
