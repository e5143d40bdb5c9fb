// The game's fonts: three bitmap fonts in the AngelCode text layout with one page each, and a
// TrueType font for edit boxes.
//
// Glyphs are rasterised with cairo from the DejaVu faces of the system. They are white, so a
// label's colour tints them, inside a dark outline and a soft drop shadow that keep them
// readable on any background; the outline and shadow live inside each glyph's rectangle and
// its offsets, so renderers need no special handling. Advances include the outline, so outlined
// neighbours never overlap.

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.hpp"
#include "generators.hpp"

namespace assetgen {

namespace {

struct FontLook {
    const char* name;  // file stem of the .fnt and its page
    bool bold;
    double pixelSize;  // em size in page pixels
    double outline;    // outline width around the glyph, in pixels
    double shadowX;    // drop-shadow offset, y down
    double shadowY;
    double shadowAlpha;
    double fillBottomGrey;  // the fill fades from white at the top to this grey at the baseline
};

// Each font has its own look: the main label font, a lighter one for long texts, and a large
// heavy one for level and score numbers.
constexpr FontLook kLooks[] = {
    {"IskoolaFont", true, 40.0, 2.5, 0.0, 2.5, 0.55, 1.0},
    {"IskoolaFont2", false, 34.0, 1.8, 1.5, 2.0, 0.5, 1.0},
    {"LevelFont", true, 56.0, 4.0, 0.0, 4.0, 0.6, 0.82},
};

constexpr double kOutlineGrey = 0.06;
// The font package's licence, shipped beside the TrueType copy.
constexpr const char* kDejaVuLicence = "/usr/share/doc/fonts-dejavu-core/copyright";
constexpr int kSpacing = 2;  // free pixels between glyph rectangles on the page

// The characters every font holds: printable ASCII, the Latin-1 supplement and Latin
// Extended-A, which cover the letters of the players' names.
std::vector<char32_t> fontCharacters() {
    std::vector<char32_t> out;
    for (char32_t c = 0x20; c <= 0x7E; ++c) out.push_back(c);
    for (char32_t c = 0xA0; c <= 0x17F; ++c) out.push_back(c);
    return out;
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

void selectFace(cairo_t* cr, const FontLook& look) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           look.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, look.pixelSize);
}

// The system's font matching may fall back to another family when DejaVu is missing; the pack
// would then differ from machine to machine, so that is an error.
void requireDejaVu(cairo_t* cr, const FontLook& look) {
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    const std::string family = face != nullptr && face->family_name != nullptr ? face->family_name : "";
    const bool bold = face != nullptr && (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    if (face != nullptr) cairo_ft_scaled_font_unlock_face(scaled);
    if (family != "DejaVu Sans" || bold != look.bold) {
        throw std::runtime_error(std::string("font ") + look.name + " needs DejaVu Sans" +
                                 (look.bold ? " Bold" : "") + " (fonts-dejavu-core); the system gave \"" +
                                 family + "\"");
    }
}

struct Glyph {
    char32_t id;
    std::string text;
    int left, top, width,
        height;  // ink rectangle with outline and shadow, relative to the pen on the baseline
    int advance;
    int x = 0, y = 0;  // place on the page
};

struct Layout {
    std::vector<Glyph> glyphs;
    int lineHeight;
    int base;
};

// Glyph rectangles and metrics. A rectangle grows by the outline on every side and by the
// shadow offset towards the shadow.
Layout measure(cairo_t* cr, const FontLook& look) {
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const double pad = look.outline + 1.0;
    Layout layout{{},
                  static_cast<int>(std::ceil(font.ascent + font.descent + look.outline)),
                  static_cast<int>(std::ceil(font.ascent))};
    for (const char32_t c : fontCharacters()) {
        Glyph g{c, utf8(c), 0, 0, 0, 0, 0};
        cairo_text_extents_t ink;
        cairo_text_extents(cr, g.text.c_str(), &ink);
        g.advance = static_cast<int>(std::lround(ink.x_advance + look.outline));
        if (ink.width > 0.0 && ink.height > 0.0) {
            g.left = static_cast<int>(std::floor(ink.x_bearing - pad + std::min(0.0, look.shadowX)));
            g.top = static_cast<int>(std::floor(ink.y_bearing - pad + std::min(0.0, look.shadowY)));
            const int right =
                static_cast<int>(std::ceil(ink.x_bearing + ink.width + pad + std::max(0.0, look.shadowX)));
            const int bottom =
                static_cast<int>(std::ceil(ink.y_bearing + ink.height + pad + std::max(0.0, look.shadowY)));
            g.width = right - g.left;
            g.height = bottom - g.top;
        }
        layout.glyphs.push_back(std::move(g));
    }
    return layout;
}

// Shelf packing, tallest first, on a page of the given width; returns the height used.
int placeOnShelves(std::vector<Glyph>& glyphs, int pageWidth) {
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs) {
        if (g.width > 0) order.push_back(&g);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    int x = kSpacing;
    int y = kSpacing;
    int shelf = 0;
    for (Glyph* g : order) {
        if (x + g->width + kSpacing > pageWidth) {
            x = kSpacing;
            y += shelf + kSpacing;
            shelf = 0;
        }
        g->x = x;
        g->y = y;
        x += g->width + kSpacing;
        shelf = std::max(shelf, g->height);
    }
    return y + shelf + kSpacing;
}

int roundUp(int v, int step) {
    return (v + step - 1) / step * step;
}

void drawGlyph(cairo_t* cr, const FontLook& look, const Glyph& g, double ascent) {
    const double penX = g.x - g.left;
    const double penY = g.y - g.top;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // Soft shadow: a wide faint stroke under a narrower, denser one.
    cairo_new_path(cr);
    cairo_move_to(cr, penX + look.shadowX, penY + look.shadowY);
    cairo_text_path(cr, g.text.c_str());
    cairo_set_source_rgba(cr, 0, 0, 0, look.shadowAlpha * 0.45);
    cairo_set_line_width(cr, 2.0 * look.outline + 2.0);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, look.shadowAlpha);
    cairo_set_line_width(cr, 2.0 * look.outline);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);

    cairo_new_path(cr);
    cairo_move_to(cr, penX, penY);
    cairo_text_path(cr, g.text.c_str());
    cairo_set_source_rgba(cr, kOutlineGrey, kOutlineGrey, kOutlineGrey + 0.04, 1.0);
    cairo_set_line_width(cr, 2.0 * look.outline);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, penY - ascent, 0, penY);
    cairo_pattern_add_color_stop_rgb(fill, 0.0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(fill, 1.0, look.fillBottomGrey, look.fillBottomGrey,
                                     look.fillBottomGrey);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
}

std::string fntText(const FontLook& look, const Layout& layout, int pageWidth, int pageHeight,
                    const std::string& page) {
    std::string out;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "info face=\"%s\" size=%d bold=%d italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=%d,%d outline=0\n",
        look.name, static_cast<int>(look.pixelSize), look.bold ? 1 : 0, kSpacing, kSpacing);
    out += line;
    // Alpha holds glyph and outline, the colour channels the white glyph on the dark outline.
    std::snprintf(line, sizeof line,
                  "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=1 redChnl=0 "
                  "greenChnl=0 blueChnl=0\n",
                  layout.lineHeight, layout.base, pageWidth, pageHeight);
    out += line;
    out += "page id=0 file=\"" + page + "\"\n";
    out += "chars count=" + std::to_string(layout.glyphs.size()) + "\n";
    for (const Glyph& g : layout.glyphs) {
        const bool ink = g.width > 0;
        std::snprintf(
            line, sizeof line,
            "char id=%-5u x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d yoffset=%-5d xadvance=%-5d "
            "page=0  chnl=15\n",
            static_cast<unsigned>(g.id), g.x, g.y, g.width, g.height, ink ? g.left : 0,
            ink ? layout.base + g.top : layout.base, g.advance);
        out += line;
    }
    return out;
}

void writeBitmapFont(Pack& pack, const FontLook& look) {
    Canvas scratch(1, 1);
    selectFace(scratch.cr(), look);
    requireDejaVu(scratch.cr(), look);
    cairo_font_extents_t font;
    cairo_font_extents(scratch.cr(), &font);
    Layout layout = measure(scratch.cr(), look);

    long area = 0;
    for (const Glyph& g : layout.glyphs)
        area += static_cast<long>(g.width + kSpacing) * (g.height + kSpacing);
    const int pageWidth = area * 5 / 4 < 512L * 512L ? 512 : 1024;
    const int pageHeight = roundUp(placeOnShelves(layout.glyphs, pageWidth), 16);

    Canvas page(pageWidth, pageHeight);
    selectFace(page.cr(), look);
    for (const Glyph& g : layout.glyphs) {
        if (g.width > 0) drawGlyph(page.cr(), look, g, font.ascent);
    }
    const std::string pageName = std::string(look.name) + "_0.png";
    pack.write("fonts/" + pageName, encodePng(page.surface()));
    pack.writeText(std::string("fonts/") + look.name + ".fnt",
                   fntText(look, layout, pageWidth, pageHeight, pageName));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The edit boxes' TrueType font, an unmodified copy of DejaVu Sans under the names the game
// asks for ("iskpotab.ttf", and the family name "IskoolaPota" with the usual extension), with
// the font's licence beside it as the licence requires.
void writeTrueTypeFont(Pack& pack) {
    const auto ttf = readFile(std::string(TUMBLIX_FONT_DIR) + "/DejaVuSans.ttf");
    pack.write("fonts/iskpotab.ttf", ttf);
    pack.write("fonts/IskoolaPota.ttf", ttf);
    const auto licence = readFile(kDejaVuLicence);
    std::string text =
        "iskpotab.ttf and IskoolaPota.ttf are unmodified copies of DejaVu Sans (DejaVuSans.ttf from the\n"
        "fonts-dejavu-core package). The bitmap fonts beside them are rendered from DejaVu Sans and\n"
        "DejaVu Sans Bold. Their licence follows.\n\n";
    text.append(licence.begin(), licence.end());
    pack.writeText("fonts/iskpotab-LICENSE.txt", text);
}

}  // namespace

void generateFonts(Pack& pack) {
    for (const FontLook& look : kLooks) writeBitmapFont(pack, look);
    writeTrueTypeFont(pack);
}

}  // namespace assetgen
