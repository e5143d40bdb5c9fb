// Country flags: one frame per ISO 3166-1 alpha-2 code, plus "blank". Each is the country's
// real flag from Debian's iso-flags pictures (320 x 240 PNGs with a transparent margin around
// the flag): its opaque body is scaled with cairo into our rounded frame, under our cloth
// shine and ink border. A code the package lacks (or a build without the package) gets a
// design of our own instead: the code picks a layout (stripes, cross, canton, disc, diagonal)
// and its colours, and its letters are written across it. One sheet serves every layout.

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "art.hpp"

namespace assetgen {

using namespace art;

namespace {

constexpr std::string_view kCodes =
    "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV "
    "BW "
    "BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET "
    "FI "
    "FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM "
    "IN "
    "IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD "
    "ME "
    "MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE "
    "PF "
    "PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST "
    "SV "
    "SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS "
    "YE "
    "YT ZA ZM ZW";

constexpr Rgb kFlagColours[] = {hex(0xD52B1E), hex(0xFFFFFF), hex(0x0033A0), hex(0x009B3A), hex(0xFFCE00),
                                hex(0x000000), hex(0x75AADB), hex(0xFF8200), hex(0x7B1F3A), hex(0x00796B)};

// Fills the frame (already clipped to its rounded shape) with a design of our own.
void generatedDesign(cairo_t* cr, double w, double h, std::string_view code) {
    const unsigned a = static_cast<unsigned>(code[0] - 'A'), b = static_cast<unsigned>(code[1] - 'A');
    const unsigned hash = a * 31 + b * 17 + a * b;
    const Rgb c1 = kFlagColours[(a + b) % 10];
    Rgb c2 = kFlagColours[(a * 3 + b * 7 + 1) % 10];
    if (c2.r == c1.r && c2.g == c1.g && c2.b == c1.b) c2 = kFlagColours[(a + b + 1) % 10];
    Rgb c3 = kFlagColours[(hash + 5) % 10];
    if ((c3.r == c2.r && c3.g == c2.g && c3.b == c2.b) || (c3.r == c1.r && c3.g == c1.g && c3.b == c1.b))
        c3 = kFlagColours[(hash + 2) % 10];
    switch (hash % 6) {
        case 0:  // three horizontal bands
            for (int i = 0; i < 3; ++i) {
                cairo_rectangle(cr, 0, h * i / 3, w, h / 3 + 1);
                setColor(cr, i == 0 ? c1 : (i == 1 ? c2 : c3));
                cairo_fill(cr);
            }
            break;
        case 1:  // three vertical bands
            for (int i = 0; i < 3; ++i) {
                cairo_rectangle(cr, w * i / 3, 0, w / 3 + 1, h);
                setColor(cr, i == 0 ? c1 : (i == 1 ? c2 : c3));
                cairo_fill(cr);
            }
            break;
        case 2:  // Nordic cross
            setColor(cr, c1);
            cairo_paint(cr);
            cairo_rectangle(cr, w * 0.28, 0, w * 0.14, h);
            cairo_rectangle(cr, 0, h * 0.42, w, h * 0.16);
            setColor(cr, c2);
            cairo_fill(cr);
            break;
        case 3:  // disc on a field
            setColor(cr, c1);
            cairo_paint(cr);
            cairo_arc(cr, w / 2, h / 2, h * 0.3, 0, 2 * M_PI);
            setColor(cr, c2);
            cairo_fill(cr);
            break;
        case 4:  // diagonal halves
            setColor(cr, c1);
            cairo_paint(cr);
            cairo_move_to(cr, w, 0);
            cairo_line_to(cr, w, h);
            cairo_line_to(cr, 0, h);
            cairo_close_path(cr);
            setColor(cr, c2);
            cairo_fill(cr);
            break;
        default:  // two bands with a hoist triangle
            cairo_rectangle(cr, 0, 0, w, h / 2);
            setColor(cr, c1);
            cairo_fill(cr);
            cairo_rectangle(cr, 0, h / 2, w, h / 2);
            setColor(cr, c2);
            cairo_fill(cr);
            cairo_move_to(cr, 0, 0);
            cairo_line_to(cr, w * 0.4, h / 2);
            cairo_line_to(cr, 0, h);
            cairo_close_path(cr);
            setColor(cr, c3);
            cairo_fill(cr);
            break;
    }
}

/// The package's picture of `code`, or null when there is none.
cairo_surface_t* packagePicture(std::string_view code) {
    std::string name(code);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string path = std::string(TUMBLIX_ISO_FLAGS_DIR) + "/" + name + ".png";
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return nullptr;
    }
    return picture;
}

}  // namespace

FlagBody opaqueBody(cairo_surface_t* picture) {
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    FlagBody body{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Fully opaque only: the picture's soft drop shadow is not part of the flag.
            if ((row[x] >> 24) < 250) continue;
            body.x0 = std::min(body.x0, x);
            body.y0 = std::min(body.y0, y);
            body.x1 = std::max(body.x1, x + 1);
            body.y1 = std::max(body.y1, y + 1);
        }
    }
    if (body.x1 <= body.x0 || body.y1 <= body.y0) return {0, 0, width, height};
    return body;
}

namespace {

/// Draws one flag frame; true when it came from the package.
bool flag(cairo_t* cr, double w, double h, std::string_view code) {
    cairo_surface_t* picture = packagePicture(code);
    cairo_save(cr);
    roundedRect(cr, 1, 1, w - 2, h - 2, h * 0.08);
    cairo_clip(cr);
    if (picture != nullptr) {
        const FlagBody body = opaqueBody(picture);
        cairo_save(cr);
        cairo_translate(cr, 1, 1);
        cairo_scale(cr, (w - 2) / (body.x1 - body.x0), (h - 2) / (body.y1 - body.y0));
        cairo_set_source_surface(cr, picture, -body.x0, -body.y0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
    } else {
        generatedDesign(cr, w, h, code);
    }
    // Cloth shading: a soft highlight and shade for a little wave.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 0.3, 1, 1, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(p, 0.6, 0, 0, 0, 0.1);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.15);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
    roundedRect(cr, 1, 1, w - 2, h - 2, h * 0.08);
    setColor(cr, palette::kInk, 0.8);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    if (picture == nullptr) {
        // Our own designs read by their letters.
        TextStyle t;
        t.size = h * 0.5;
        t.outlineWidth = h * 0.07;
        t.outline = hex(0x111111);
        text(cr, code, w / 2, h / 2, t);
    }
    return picture != nullptr;
}

}  // namespace

void writeFlags(Pack& pack) {
    SheetBuilder sheet("FlagSpriteSheet");
    const int w = 60, h = 40;
    std::atomic<int> fromPackage{0};
    int codes = 0;
    for (std::size_t i = 0; i + 1 < kCodes.size(); i += 3, ++codes) {
        const std::string code(kCodes.substr(i, 2));
        sheet.frame(code + ".png", w, h, [&, code](cairo_t* cr) {
            if (flag(cr, w, h, code)) ++fromPackage;
        });
    }
    sheet.frame("blank.png", w, h, [&](cairo_t* cr) {
        roundedRect(cr, 1, 1, w - 2, h - 2, h * 0.08);
        fillVertical(cr, 0, h, hex(0xF4F4F4), hex(0xCFCFCF));
        setColor(cr, palette::kGrey);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    });
    sheet.write(pack, "common", {"common"});
    if (fromPackage < codes) {
        std::printf("assetgen: %d of %d flags drawn from %s, the others generated\n", fromPackage.load(),
                    codes, TUMBLIX_ISO_FLAGS_DIR);
    }
}

}  // namespace assetgen
