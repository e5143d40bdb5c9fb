// The scenery of the ten levels and the three race types. Each level has a ground picture
// and a sky picture, both one visible width wide and two visible heights tall:
//  - side by side they tile: every shape is a periodic function of x or is drawn at x and
//    x ± width;
//  - the sky tiles stack on themselves and on the ground: the sky's top and bottom rows and
//    the ground's top row all have the theme's edge colour, and sky features wrap vertically.
// The ground's lower half is what shows while the ball is low: hills, scenery and the ground
// the spikes strip lies on. Spikes strips are one width wide and tile the same way.

#include <cairo.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "art.hpp"

namespace assetgen {

using namespace art;

namespace {

// What stands along the near hills. The choice also decides the far layer in groundTile: Pine,
// Crag and Crystal get a mountain ridge, Building gets a skyline, and the rest get rolling hills.
enum class Prop {
    RoundTree,
    Cactus,
    Palm,
    Pine,
    AutumnTree,
    Lollipop,
    Crag,
    Building,
    Mushroom,
    Flag,
    Crystal
};
// Picks the features scattered by skyFeatures, and the light in the ground tile: a sun for Sun, a
// moon for Stars and Aurora, a low glow for Embers, nothing extra for Clouds and Snow.
enum class SkyKind { Clouds, Sun, Snow, Stars, Embers, Aurora };

// The look of one level or race type. themeFor fills it by position, so a new field belongs at the
// end with a default; one put in the middle would shift the values after it.
struct Theme {
    Rgb edge;     // sky colour at the tile edges (top and bottom of the sky, top of the ground)
    Rgb skyDeep;  // sky colour midway up the sky tile
    Rgb horizon;  // sky colour at the horizon of the ground tile
    Rgb farHill, nearHill, soil;
    Prop prop;
    SkyKind sky;
    bool water = false;  // a sea between the far and the near hills
};

// Takes the picture number used in the file names. Numbers 1 to 12 have their own case, and 13,
// like any other number, lands in the default.
Theme themeFor(int n) {
    switch (n) {
        case 1:
            return {hex(0x5DB8F5), hex(0x3A8FE0), hex(0xBDE9FF),   hex(0x7BC96F),
                    hex(0x4CAF3E), hex(0x7A5230), Prop::RoundTree, SkyKind::Clouds};
        case 2:
            return {hex(0xF7B45A), hex(0xF08A3C), hex(0xFFE7A8), hex(0xE9B866),
                    hex(0xD99A45), hex(0xB8742F), Prop::Cactus,  SkyKind::Sun};
        case 3:
            // The closing true turns on the sea; the other themes leave it at its default of
            // false.
            return {hex(0x62D2F0), hex(0x2FB0E0), hex(0xD8F7FF),   hex(0x3FA9D9), hex(0xF3D58E),
                    hex(0xD9B26A), Prop::Palm,    SkyKind::Clouds, true};
        case 4:
            return {hex(0xA9CFEF), hex(0x7FB0E0), hex(0xEAF6FF), hex(0xDDE9F5),
                    hex(0xFFFFFF), hex(0xB9CCE0), Prop::Pine,    SkyKind::Snow};
        case 5:
            return {hex(0xF5A25D), hex(0xD9694A), hex(0xFFD9A0),    hex(0xB5653A),
                    hex(0x8E4A2A), hex(0x5E3420), Prop::AutumnTree, SkyKind::Clouds};
        case 6:
            return {hex(0xFFB3D9), hex(0xF58CC8), hex(0xFFE6F3),  hex(0xB9E3FF),
                    hex(0xFFD3E8), hex(0xE7A0C8), Prop::Lollipop, SkyKind::Clouds};
        case 7:
            return {hex(0x5A1A1A), hex(0x3A0E12), hex(0xE05A2A), hex(0x3A2A2A),
                    hex(0x241A1A), hex(0x160F0F), Prop::Crag,    SkyKind::Embers};
        case 8:
            return {hex(0x1C2A5A), hex(0x0E1636), hex(0x4A5FA8),  hex(0x2A3A6E),
                    hex(0x1A244A), hex(0x141A33), Prop::Building, SkyKind::Stars};
        case 9:
            return {hex(0x5A2A8A), hex(0x3A1466), hex(0xE08AFF),  hex(0x2AB5A0),
                    hex(0x17826F), hex(0x0E4A40), Prop::Mushroom, SkyKind::Stars};
        case 10:
            return {hex(0x2A1A4A), hex(0x140A2A), hex(0xFFB85A), hex(0x6A3A6A),
                    hex(0x3A2246), hex(0x221430), Prop::Crystal, SkyKind::Sun};
        case 11:
            return {hex(0x7FC9F2), hex(0x5AA8E8), hex(0xFFE0B0), hex(0x86C76A),
                    hex(0x5FAF48), hex(0x6E5A3A), Prop::Flag,    SkyKind::Sun};
        case 12:
            return {hex(0x6A5AA8), hex(0x3A2E7A), hex(0xFF9A7A), hex(0x4A4A8A),
                    hex(0x34386E), hex(0x232646), Prop::Flag,    SkyKind::Clouds};
        default:
            return {hex(0x102A3A), hex(0x06141F), hex(0x2A7A8A), hex(0x1F3F4F),
                    hex(0x15303C), hex(0x0C1C24), Prop::Pine,    SkyKind::Aurora};
    }
}

// A periodic hill line: y at x for a tile of width w (integer frequencies keep it seamless).
double hillY(double x, double w, double base, double amp, std::uint64_t seed) {
    // The generator is rebuilt from the seed on each call, so the same seed gives the same waves
    // at whatever x is asked for. That is what lets props, the hill outline and the crest line be
    // drawn separately and still meet.
    Rng rng(seed);
    double y = base;
    for (int k = 1; k <= 4; ++k) {
        const int freq = 1 + rng.below(2 + k);
        // Later waves are weaker: amp, amp/2, amp/3 and amp/4. Together they move the line by at
        // most about 2.08 × amp from base, a bound worth keeping in mind when placing things above
        // or below a hill.
        y += amp / k * std::sin(2 * M_PI * freq * x / w + rng.uniform(0, 2 * M_PI));
    }
    return y;
}

// How far outline paths reach past the picture's sides and bottom, so their strokes fall off the
// picture: a side stroked at the tile's edge would draw a seam wherever two tiles meet.
constexpr double kPastTheEdge = 16.0;

// Only builds the path; the caller fills and strokes it. Points left of 0 and right of w are valid
// because hillY repeats with period w.
void hillPath(cairo_t* cr, double w, double bottom, double base, double amp, std::uint64_t seed) {
    const double m = kPastTheEdge;
    cairo_move_to(cr, -m, bottom + m);
    for (double x = -m; x <= w + m; x += 4) cairo_line_to(cr, x, hillY(x, w, base, amp, seed));
    // Steps of 4 may stop short of the far end, so the last point is added by hand. With w = 1135
    // the loop ends at 1148, while the path has to reach 1151.
    cairo_line_to(cr, w + m, hillY(w + m, w, base, amp, seed));
    cairo_line_to(cr, w + m, bottom + m);
    cairo_close_path(cr);
}

// Mountain ridges: a periodic zigzag with a given number of peaks.
void ridgePath(cairo_t* cr, double w, double bottom, double base, double height, int peaks,
               std::uint64_t seed) {
    Rng rng(seed);
    std::vector<double> tops(peaks);
    // Each peak gets between 55 and 100 percent of the full height.
    for (auto& t : tops) t = rng.uniform(0.55, 1.0);
    // From half a valley before the left edge to half a valley past the right one (the zigzag is
    // periodic), closed below the picture: no stroke runs along a side.
    const double step = w / peaks / 2;
    cairo_move_to(cr, -step, bottom + kPastTheEdge);
    cairo_line_to(cr, -step, base - height * 0.2);
    // Runs one peak further than the count: the extra one at x = w takes tops[0] again and so
    // matches the peak at x = 0. With w = 1000 and 5 peaks, step is 100, peaks stand at 0, 200 and
    // so on to 1000, and valleys lie at -100, 100 and so on to 1100.
    for (int i = 0; i <= peaks; ++i) {
        const double x = w * i / peaks;
        cairo_line_to(cr, x, base - height * tops[i % peaks]);
        cairo_line_to(cr, x + step, base - height * 0.2);
    }
    cairo_line_to(cr, w + step, bottom + kPastTheEdge);
    cairo_close_path(cr);
}

// Paints the current path and then outlines it. The fill has to preserve the path for the stroke;
// the stroke then clears it, so the next shape starts from an empty path.
void outlineFill(cairo_t* cr, Rgb fill, Rgb line, double width) {
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    setColor(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// One scenery prop standing at (x, ground y), of height s.
void drawProp(cairo_t* cr, Prop prop, double x, double y, double s, Rng& rng, const Theme& t) {
    // The outline grows with the prop but never gets thinner than 1.5 pixels, so small props keep
    // a visible edge.
    const double lw = std::max(1.5, s * 0.03);
    const Rgb ink = t.soil.darker(0.6);
    // Shapes are given in fractions of s, with y growing downward, so minus goes up from the foot.
    // Parts drawn later cover earlier ones, which is why trunks and poles come before crowns.
    // Draws from rng set the variations, and their order is part of the look: an extra draw
    // changes what follows it.
    switch (prop) {
        case Prop::RoundTree:
        case Prop::AutumnTree: {
            const Rgb leaf = prop == Prop::RoundTree ? hex(0x3E9E34).mix(hex(0x7BD45A), rng.uniform(0, 1))
                                                     : hex(0xE8742A).mix(hex(0xFFC23A), rng.uniform(0, 1));
            cairo_rectangle(cr, x - s * 0.06, y - s * 0.45, s * 0.12, s * 0.45);
            outlineFill(cr, hex(0x7A4A28), ink, lw);
            // Three overlapping crowns, the middle one 0.12 s higher; its top reaches 0.74 + 0.24
            // = 0.98 of s.
            for (int i = 0; i < 3; ++i) {
                cairo_arc(cr, x + (i - 1) * s * 0.17, y - s * (0.62 + (i == 1 ? 0.12 : 0)), s * 0.24, 0,
                          2 * M_PI);
                outlineFill(cr, leaf, ink, lw);
            }
            cairo_arc(cr, x - s * 0.08, y - s * 0.82, s * 0.08, 0, 2 * M_PI);
            setColor(cr, leaf.lighter(0.4), 0.8);
            cairo_fill(cr);
            break;
        }
        case Prop::Cactus: {
            const Rgb green = hex(0x4E9A3A);
            roundedRect(cr, x - s * 0.08, y - s * 0.8, s * 0.16, s * 0.8, s * 0.08);
            outlineFill(cr, green, ink, lw);
            // Each arm is an upright and a crossbar. The bar overlaps the foot of the upright and
            // ends inside the trunk, so no gap shows at the elbow.
            roundedRect(cr, x - s * 0.3, y - s * 0.55, s * 0.1, s * 0.28, s * 0.05);
            outlineFill(cr, green, ink, lw);
            roundedRect(cr, x - s * 0.3, y - s * 0.32, s * 0.26, s * 0.09, s * 0.04);
            outlineFill(cr, green, ink, lw);
            roundedRect(cr, x + s * 0.2, y - s * 0.68, s * 0.1, s * 0.3, s * 0.05);
            outlineFill(cr, green, ink, lw);
            roundedRect(cr, x + s * 0.04, y - s * 0.44, s * 0.26, s * 0.09, s * 0.04);
            outlineFill(cr, green, ink, lw);
            break;
        }
        case Prop::Palm: {
            cairo_move_to(cr, x - s * 0.05, y);
            cairo_curve_to(cr, x - s * 0.05, y - s * 0.4, x + s * 0.1, y - s * 0.7, x + s * 0.15,
                           y - s * 0.85);
            cairo_line_to(cr, x + s * 0.22, y - s * 0.84);
            cairo_curve_to(cr, x + s * 0.18, y - s * 0.7, x + s * 0.05, y - s * 0.4, x + s * 0.06, y);
            cairo_close_path(cr);
            outlineFill(cr, hex(0xA9743E), ink, lw);
            // Five fronds fan out from the top of the trunk, from -0.05π (almost level to the
            // right) to -0.93π (almost level to the left). Negative angles point up here.
            for (int i = 0; i < 5; ++i) {
                const double a = -M_PI * (0.05 + i * 0.22);
                const double tx = x + s * 0.18 + std::cos(a) * s * 0.45,
                             ty = y - s * 0.85 + std::sin(a) * s * 0.3 + s * 0.18;
                cairo_move_to(cr, x + s * 0.18, y - s * 0.86);
                cairo_curve_to(cr, x + s * 0.18 + std::cos(a) * s * 0.2, y - s * 1.0, tx, ty - s * 0.12, tx,
                               ty);
                cairo_curve_to(cr, tx - std::cos(a) * s * 0.1, ty - s * 0.1, x + s * 0.2, y - s * 0.9,
                               x + s * 0.18, y - s * 0.82);
                outlineFill(cr, hex(0x3E9E34), ink, lw);
            }
            break;
        }
        case Prop::Pine: {
            const Rgb needle = t.sky == SkyKind::Aurora ? hex(0x0F2E2A) : hex(0x2E7D4F);
            cairo_rectangle(cr, x - s * 0.05, y - s * 0.2, s * 0.1, s * 0.2);
            outlineFill(cr, hex(0x6A4426), ink, lw);
            // Three tiers from the bottom up, each narrower (half widths 0.3, 0.23 and 0.16 of s)
            // and laid over the one below. The top tip is at 0.94 + 0.3 = 1.24 s, so a pine stands
            // taller than its nominal height.
            for (int i = 0; i < 3; ++i) {
                const double top = y - s * (0.5 + i * 0.22), half = s * (0.3 - i * 0.07);
                cairo_move_to(cr, x, top - s * 0.3);
                cairo_line_to(cr, x + half, top + s * 0.1);
                cairo_line_to(cr, x - half, top + s * 0.1);
                cairo_close_path(cr);
                outlineFill(cr, needle, ink, lw);
                if (t.sky == SkyKind::Snow) {
                    cairo_move_to(cr, x, top - s * 0.3);
                    // The cap ends 0.18 s below the tip of a tier 0.4 s tall. 0.18 / 0.4 = 0.45,
                    // so at 0.45 of the half width its corners lie exactly on the tier's sides.
                    cairo_line_to(cr, x + half * 0.45, top - s * 0.12);
                    cairo_line_to(cr, x - half * 0.45, top - s * 0.12);
                    cairo_close_path(cr);
                    setColor(cr, palette::kWhite);
                    cairo_fill(cr);
                }
            }
            break;
        }
        case Prop::Lollipop: {
            cairo_rectangle(cr, x - s * 0.03, y - s * 0.6, s * 0.06, s * 0.6);
            outlineFill(cr, palette::kWhite, ink, lw);
            const Rgb c = rng.below(2) ? palette::kPink : palette::kTeal.lighter(0.2);
            cairo_arc(cr, x, y - s * 0.75, s * 0.22, 0, 2 * M_PI);
            outlineFill(cr, c, ink, lw);
            cairo_new_path(cr);
            // A spiral of three turns whose radius grows from 0 to 0.2 s, just inside the candy's
            // 0.22 s. With an empty path the first line_to only sets the starting point.
            for (double a = 0; a < 3 * 2 * M_PI; a += 0.1) {
                const double r = s * 0.2 * a / (6 * M_PI);
                cairo_line_to(cr, x + r * std::cos(a), y - s * 0.75 + r * std::sin(a));
            }
            setColor(cr, palette::kWhite, 0.9);
            cairo_set_line_width(cr, s * 0.035);
            cairo_stroke(cr);
            break;
        }
        case Prop::Crag: {
            cairo_move_to(cr, x - s * 0.35, y);
            cairo_line_to(cr, x - s * 0.15, y - s * 0.6);
            cairo_line_to(cr, x + s * 0.05, y - s * 0.45);
            cairo_line_to(cr, x + s * 0.2, y - s * 0.75);
            cairo_line_to(cr, x + s * 0.38, y);
            cairo_close_path(cr);
            outlineFill(cr, hex(0x2E2222), hex(0x0A0606), lw);
            cairo_move_to(cr, x + s * 0.2, y - s * 0.7);
            cairo_line_to(cr, x + s * 0.12, y - s * 0.35);
            cairo_line_to(cr, x + s * 0.22, y - s * 0.1);
            setColor(cr, palette::kOrange);
            cairo_set_line_width(cr, s * 0.04);
            cairo_stroke(cr);
            break;
        }
        case Prop::Building: {
            // The height may reach 1.3 s, more than the nominal size, which gives the street an
            // uneven roofline.
            const double bw = s * rng.uniform(0.35, 0.55), bh = s * rng.uniform(0.7, 1.3);
            cairo_rectangle(cr, x - bw / 2, y - bh, bw, bh);
            outlineFill(cr, hex(0x2A3566).mix(hex(0x3A4580), rng.uniform(0, 1)), hex(0x0A0F22), lw);
            // Window rows and columns are spaced by s, not by the size of the building, so larger
            // buildings get more windows instead of bigger ones.
            for (double wy = y - bh + s * 0.08; wy < y - s * 0.1; wy += s * 0.12) {
                for (double wx = x - bw / 2 + s * 0.06; wx < x + bw / 2 - s * 0.08; wx += s * 0.1) {
                    cairo_rectangle(cr, wx, wy, s * 0.05, s * 0.06);
                    setColor(cr, rng.below(3) ? palette::kYellow : hex(0x1A2040));
                    cairo_fill(cr);
                }
            }
            break;
        }
        case Prop::Mushroom: {
            roundedRect(cr, x - s * 0.08, y - s * 0.5, s * 0.16, s * 0.5, s * 0.05);
            outlineFill(cr, hex(0xE6F0D0), ink, lw);
            cairo_new_path(cr);
            // From π to 2π the arc passes over the top, because y grows downward; closing the path
            // draws the flat underside of the cap.
            cairo_arc(cr, x, y - s * 0.5, s * 0.32, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            outlineFill(cr, rng.below(2) ? hex(0xFF5FD0) : hex(0x5FE0FF), ink, lw);
            for (int i = 0; i < 3; ++i) {
                cairo_arc(cr, x + (i - 1) * s * 0.15, y - s * (0.62 + (i == 1 ? 0.08 : 0)), s * 0.04, 0,
                          2 * M_PI);
                setColor(cr, palette::kWhite);
                cairo_fill(cr);
            }
            glow(cr, x, y - s * 0.6, s * 0.5, hex(0xFF9AFF), 0.25);
            break;
        }
        case Prop::Crystal: {
            // Left, middle and right shard, the middle one tallest. (i + 1) / 2.0 gives 0, 0.5 and
            // 1, so the colour shifts from violet to pale blue across the group.
            for (int i = -1; i <= 1; ++i) {
                const double h = s * (i == 0 ? 0.9 : 0.55), cx = x + i * s * 0.14;
                cairo_move_to(cr, cx - s * 0.08, y);
                cairo_line_to(cr, cx - s * 0.09, y - h * 0.75);
                cairo_line_to(cr, cx, y - h);
                cairo_line_to(cr, cx + s * 0.09, y - h * 0.75);
                cairo_line_to(cr, cx + s * 0.08, y);
                cairo_close_path(cr);
                outlineFill(cr, hex(0xB58AFF).mix(hex(0x7FE0FF), (i + 1) / 2.0), hex(0x201030), lw);
            }
            glow(cr, x, y - s * 0.5, s * 0.6, hex(0xC9A0FF), 0.3);
            break;
        }
        case Prop::Flag: {
            cairo_rectangle(cr, x - s * 0.02, y - s * 0.9, s * 0.04, s * 0.9);
            outlineFill(cr, hex(0xDDDDDD), ink, lw);
            const Rgb c =
                (rng.below(3) == 0) ? palette::kRed : (rng.below(2) ? palette::kYellow : palette::kBlue);
            cairo_move_to(cr, x + s * 0.02, y - s * 0.9);
            cairo_curve_to(cr, x + s * 0.2, y - s * 0.95, x + s * 0.3, y - s * 0.8, x + s * 0.42,
                           y - s * 0.82);
            cairo_line_to(cr, x + s * 0.42, y - s * 0.6);
            cairo_curve_to(cr, x + s * 0.3, y - s * 0.58, x + s * 0.2, y - s * 0.73, x + s * 0.02,
                           y - s * 0.68);
            cairo_close_path(cr);
            outlineFill(cr, c, ink, lw);
            break;
        }
    }
}

// Props along a periodic ground line; each is drawn at x and at x ± w so edges match.
void propRow(cairo_t* cr, const Theme& t, double w, double base, double amp, std::uint64_t seed, int count,
             double size) {
    // Placement has its own generator, apart from the one that shapes a prop, so the number of
    // draws made by drawProp cannot move the props that follow.
    Rng placement(seed * 31 + 7);
    for (int i = 0; i < count; ++i) {
        // Each prop stays within its own slot, clear of the borders. With w = 1000 and count = 5 a
        // slot is 200 wide, the first prop falls between 20 and 180, and the second starts no
        // earlier than 220.
        const double x = w * (i + placement.uniform(0.1, 0.9)) / count;
        const double s = size * placement.uniform(0.75, 1.2);
        const std::uint64_t propSeed = placement.next();
        for (int copy = -1; copy <= 1; ++copy) {
            const double px = x + copy * w;
            // Skips copies too far outside to show. With w = 1000 and size = 200, a prop at 950 is
            // also drawn at -50, where its right part enters the tile, but the copy at 1950 is
            // dropped.
            if (px < -size || px > w + size) continue;
            // Restarted for each copy so that they come out alike; otherwise the half cut off at
            // the right edge would not fit the half at the left.
            Rng shape(propSeed);
            // The foot is sunk by 0.05 s below the hill line. groundTile paints the hill after the
            // props, which hides the sunken part.
            drawProp(cr, t.prop, px, hillY(x, w, base, amp, seed) + s * 0.05, s, shape, t);
        }
    }
}

void cloud(cairo_t* cr, double x, double y, double s, double alpha) {
    for (int i = 0; i < 4; ++i) {
        // The two middle puffs are larger and sit higher, giving a domed top. The outer ones reach
        // 0.48 + 0.22 = 0.7 s to either side, within the margin of s that skyFeatures allows.
        const double dx = (i - 1.5) * s * 0.32, dy = (i == 1 || i == 2) ? -s * 0.18 : 0;
        cairo_arc(cr, x + dx, y + dy, s * (i == 1 || i == 2 ? 0.3 : 0.22), 0, 2 * M_PI);
    }
    cairo_rectangle(cr, x - s * 0.5, y, s, s * 0.2);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    // Puffs and base are filled as one path. Filled one by one, the half transparent shapes would
    // show brighter patches where they overlap.
    cairo_fill(cr);
}

// Features of the sky, wrapped in x (period w) and in y (period h) so the tiles join.
void skyFeatures(cairo_t* cr, const Theme& t, double w, double h, double unit, std::uint64_t seed,
                 double yFrom, double yTo) {
    Rng rng(seed);
    // Draws a feature at its own place and at the neighbouring periods, up to nine copies, leaving
    // out those that lie more than margin outside. Random values must be drawn before this call,
    // not inside the callback, or the copies would differ.
    auto wrapped = [&](double x, double y, double margin, const std::function<void(double, double)>& draw) {
        for (int cx = -1; cx <= 1; ++cx) {
            for (int cy = -1; cy <= 1; ++cy) {
                // With w = 1000, a cloud at x = 990 gets a copy at -10 that continues it on the
                // left. groundTile passes a huge h, which throws the vertical copies out of range
                // and leaves only the sideways wrap.
                const double px = x + cx * w, py = y + cy * h;
                if (px < -margin || px > w + margin || py < yFrom - margin || py > yTo + margin) continue;
                draw(px, py);
            }
        }
    };
    const double span = yTo - yFrom;
    switch (t.sky) {
        case SkyKind::Clouds:
        case SkyKind::Sun: {
            // A sunny sky uses the same clouds, only fewer of them.
            const int n = t.sky == SkyKind::Clouds ? 7 : 3;
            for (int i = 0; i < n; ++i) {
                const double x = rng.uniform(0, w), y = yFrom + rng.uniform(0, span),
                             s = unit * rng.uniform(2.2, 4.2);
                const double a = rng.uniform(0.55, 0.9);
                wrapped(x, y, s, [&](double px, double py) { cloud(cr, px, py, s, a); });
            }
            break;
        }
        case SkyKind::Snow: {
            for (int i = 0; i < 120; ++i) {
                const double x = rng.uniform(0, w), y = yFrom + rng.uniform(0, span),
                             r = unit * rng.uniform(0.04, 0.1);
                wrapped(x, y, r, [&](double px, double py) {
                    cairo_arc(cr, px, py, r, 0, 2 * M_PI);
                    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
                    cairo_fill(cr);
                });
            }
            break;
        }
        case SkyKind::Stars:
        case SkyKind::Aurora: {
            for (int i = 0; i < 140; ++i) {
                const double x = rng.uniform(0, w), y = yFrom + rng.uniform(0, span),
                             r = unit * rng.uniform(0.03, 0.09);
                const double a = rng.uniform(0.4, 1);
                const bool sparkle = rng.below(8) == 0;
                // The margin of 4 r covers the sparkle, whose points reach 3 r.
                wrapped(x, y, r * 4, [&](double px, double py) {
                    if (sparkle) {
                        starPath(cr, px, py, r * 3, r * 0.6, 4);
                    } else {
                        cairo_arc(cr, px, py, r, 0, 2 * M_PI);
                    }
                    cairo_set_source_rgba(cr, 1, 1, 0.95, a);
                    cairo_fill(cr);
                });
            }
            if (t.sky == SkyKind::Aurora) {
                // Three ribbons at 0.25, 0.5 and 0.75 of the span. They wave 2, 3 and 4 times
                // across the tile; whole numbers keep the left and right edges at the same height.
                for (int band = 0; band < 3; ++band) {
                    const double base = yFrom + span * (0.25 + band * 0.25);
                    cairo_pattern_t* p = cairo_pattern_create_linear(0, base - unit * 2, 0, base + unit * 2);
                    cairo_pattern_add_color_stop_rgba(p, 0, 0.3, 1, 0.6, 0);
                    cairo_pattern_add_color_stop_rgba(p, 0.5, 0.3, 1, 0.7, 0.35);
                    cairo_pattern_add_color_stop_rgba(p, 1, 0.5, 0.4, 1, 0);
                    // The upper edge is traced to the right and the lower edge back to the left, 3
                    // units below it, to close the ribbon. Its colour is strongest at base and
                    // fades to nothing 2 units above and below.
                    cairo_move_to(cr, 0, base);
                    for (double x = 0; x <= w; x += 8)
                        cairo_line_to(
                            cr, x, base + unit * std::sin(2 * M_PI * (band + 2) * x / w + band) - unit * 1.5);
                    for (double x = w; x >= 0; x -= 8)
                        cairo_line_to(
                            cr, x, base + unit * std::sin(2 * M_PI * (band + 2) * x / w + band) + unit * 1.5);
                    cairo_close_path(cr);
                    cairo_set_source(cr, p);
                    cairo_fill(cr);
                    cairo_pattern_destroy(p);
                }
            }
            break;
        }
        case SkyKind::Embers: {
            for (int i = 0; i < 90; ++i) {
                const double x = rng.uniform(0, w), y = yFrom + rng.uniform(0, span),
                             r = unit * rng.uniform(0.05, 0.14);
                // The margin equals the radius of the glow, so an ember is copied across an edge
                // as soon as its light touches it.
                wrapped(x, y, r * 3,
                        [&](double px, double py) { glow(cr, px, py, r * 3, palette::kOrange, 0.8); });
            }
            break;
        }
    }
}

// The sky tile: the edge colour at top and bottom, deeper in the middle, features wrapped.
Canvas skyTile(const Theme& t, int w, int h2, double unit, int n) {
    Canvas c(w, h2);
    cairo_t* cr = c.cr();
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h2);
    for (int i = 0; i <= 8; ++i) {
        // One full cosine wave over the height: depth is 0 at the top, 0.5 at a quarter, 1 in the
        // middle and 0 again at the bottom. The colour also levels off at both ends, so stacked
        // tiles join without a visible crease.
        const double f = i / 8.0, depth = 0.5 - 0.5 * std::cos(2 * M_PI * f);  // 0 at both edges
        const Rgb col = t.edge.mix(t.skyDeep, depth);
        cairo_pattern_add_color_stop_rgb(p, f, col.r, col.g, col.b);
    }
    cairo_set_source(cr, p);
    cairo_paint(cr);
    // Cairo holds its own reference to a pattern that is set as source, so this only gives up
    // ours.
    cairo_pattern_destroy(p);
    skyFeatures(cr, t, w, h2, unit, 500 + n, 0, h2);
    return c;
}

// The ground tile: sky fading from the edge colour to the horizon, sun or moon, far ridge or
// sea, near hills with props, and the soil down to the bottom edge.
Canvas groundTile(const Theme& t, int w, int h2, double unit, int n) {
    // h is one visible height and the tile is two, so heights from 1.0 h to 2.0 h below are in the
    // lower half. The layers are painted from back to front, and each relies on the next to cover
    // its lower part.
    const double h = h2 / 2.0;
    Canvas c(w, h2);
    cairo_t* cr = c.cr();
    // The fade ends at 1.4 h; below that the gradient carries on with the horizon colour.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h * 1.4);
    cairo_pattern_add_color_stop_rgb(p, 0, t.edge.r, t.edge.g, t.edge.b);
    cairo_pattern_add_color_stop_rgb(p, 1, t.horizon.r, t.horizon.g, t.horizon.b);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    // Sky features in the upper part, kept clear of the top edge so the join stays clean.
    skyFeatures(cr, t, w, 1e9, unit, 700 + n, h * 0.3, h * 1.0);
    if (t.sky == SkyKind::Sun) {
        const double sx = w * 0.72, sy = h * 1.08, r = unit * 2.2;
        glow(cr, sx, sy, r * 3, palette::kYellow.lighter(0.4), 0.6);
        cairo_arc(cr, sx, sy, r, 0, 2 * M_PI);
        fillRadial(cr, sx, sy, r, palette::kWhite, palette::kYellow);
        cairo_new_path(cr);
    } else if (t.sky == SkyKind::Stars || t.sky == SkyKind::Aurora) {
        const double mx = w * 0.25, my = h * 0.85, r = unit * 1.5;
        glow(cr, mx, my, r * 3, hex(0xDDE8FF), 0.4);
        cairo_arc(cr, mx, my, r, 0, 2 * M_PI);
        cairo_arc_negative(cr, mx + r * 0.45, my - r * 0.25, r * 0.85, 2 * M_PI, 0);
        setColor(cr, hex(0xFFF6D0));
        cairo_fill(cr);
    } else if (t.sky == SkyKind::Embers) {
        // Centred on the tile, so both sides receive the same light and still join. The ridge is
        // painted afterwards and stands dark against it.
        glow(cr, w * 0.5, h * 1.3, w * 0.6, palette::kOrange, 0.45);
    }
    const double line = std::max(2.0, unit * 0.08);
    // Far layer.
    if (t.prop == Prop::Pine || t.prop == Prop::Crag || t.prop == Prop::Crystal) {
        // Five peaks with tops between 1.0 h and about 1.14 h, and valleys at about 1.26 h.
        ridgePath(cr, w, h2, h * 1.32, h * 0.32, 5, 40 + n);
        fillVertical(cr, h, h * 1.4, t.farHill.lighter(0.15), t.farHill.darker(0.1));
        // The stroke uses the path built by ridgePath, so the fill before it has to leave that
        // path in place.
        setColor(cr, t.farHill.darker(0.4));
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
    } else if (t.prop == Prop::Building) {
        Rng rng(80 + n);
        const int count = 14;
        for (int i = 0; i < count; ++i) {
            const double bw = w / count, bh = h * rng.uniform(0.15, 0.42);
            // A block fills 0.92 of its slot and leaves the rest as a gap, including after the
            // last block, so the rhythm continues into the next tile. The rectangle runs to 2.4 h,
            // past the bottom, so no lower edge shows.
            cairo_rectangle(cr, i * bw, h * 1.4 - bh, bw * 0.92, bh + h);
            setColor(cr, t.farHill);
            cairo_fill(cr);
        }
    } else {
        hillPath(cr, w, h2, h * 1.3, h * 0.1, 60 + n);
        fillVertical(cr, h * 1.2, h * 1.5, t.farHill.lighter(0.15), t.farHill.darker(0.1));
        setColor(cr, t.farHill.darker(0.35));
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
    }
    if (t.water) {
        // Painted over the far hills from 1.38 h down, which turns their feet into a shoreline.
        // The near hills later cover the lower part of the water.
        cairo_rectangle(cr, 0, h * 1.38, w, h);
        fillVertical(cr, h * 1.38, h * 1.7, hex(0x2FA3E0), hex(0x1A6FB8));
        cairo_new_path(cr);
        // Three crest lines with 10, 14 and 18 waves, whole numbers again so they meet at the
        // tile's sides.
        for (int i = 0; i < 3; ++i) {
            const double y = h * (1.42 + i * 0.05);
            cairo_move_to(cr, 0, y);
            for (double x = 0; x <= w; x += 4)
                cairo_line_to(cr, x, y + unit * 0.08 * std::sin(2 * M_PI * (10 + i * 4) * x / w));
            cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
            cairo_set_line_width(cr, line * 0.8);
            cairo_stroke(cr);
        }
    }
    // Near hills with props, then the soil.
    const double nearBase = h * 1.58, nearAmp = h * 0.045;
    // Uses the same base, amplitude and seed as the hill path below and the lip after it. The
    // three must change together, or the props would float above the ground or sink into it. A
    // unit is 0.05 h, so props are about 0.17 h to 0.28 h tall.
    propRow(cr, t, w, nearBase, nearAmp, 90 + n, 5, unit * 4.6);
    hillPath(cr, w, h2, nearBase, nearAmp, 90 + n);
    fillVertical(cr, h * 1.5, h2, t.nearHill.lighter(0.1), t.soil);
    setColor(cr, t.nearHill.darker(0.4));
    cairo_set_line_width(cr, line * 1.3);
    cairo_stroke(cr);
    // A lighter lip along the hill crest, and pebbles in the soil.
    cairo_move_to(cr, 0, hillY(0, w, nearBase, nearAmp, 90 + n) + line * 2);
    for (double x = 0; x <= w; x += 4)
        cairo_line_to(cr, x, hillY(x, w, nearBase, nearAmp, 90 + n) + line * 2);
    setColor(cr, t.nearHill.lighter(0.35), 0.7);
    cairo_set_line_width(cr, line * 1.2);
    cairo_stroke(cr);
    Rng rng(120 + n);
    // The pebbles begin at 1.72 h, while the hill line dips to about 1.67 h at the lowest, so none
    // lies above the ground. At the bottom they keep 0.3 unit away with a radius of at most 0.2,
    // so they need copies only sideways.
    for (int i = 0; i < 40; ++i) {
        const double x = rng.uniform(0, w), y = rng.uniform(h * 1.72, h2 - unit * 0.3),
                     r = unit * rng.uniform(0.08, 0.2);
        for (int copy = -1; copy <= 1; ++copy) {
            cairo_save(cr);
            cairo_translate(cr, x + copy * w, y);
            // The circle is laid down under a stretched matrix and becomes an ellipse 1.6 times as
            // wide as it is high. Restoring the matrix doesn't undo this, as the path isn't part
            // of the saved state.
            cairo_scale(cr, 1.6, 1);
            cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
            cairo_restore(cr);
            setColor(cr, t.soil.darker(0.25), 0.6);
            cairo_fill(cr);
        }
    }
    return c;
}

// light and dark colour the two faces of a spike and, mixed, the rivets; base colours the bar
// below and, darkened, the outlines.
struct SpikeStyle {
    Rgb light, dark, base;
};

// Styles 1 to 4 are named; 5 and any other number take the default.
SpikeStyle spikeStyle(int n) {
    switch (n) {
        case 1:
            return {hex(0xF2F4F8), hex(0x7D8594), hex(0x4A4F5A)};  // steel
        case 2:
            return {hex(0xFFE9A0), hex(0xC98A1E), hex(0x7A4A12)};  // gold
        case 3:
            return {hex(0xE6FBFF), hex(0x6FC6E8), hex(0x2F7FA8)};  // ice
        case 4:
            return {hex(0xFFB08A), hex(0xC8321E), hex(0x5A1010)};  // red-hot
        default:
            return {hex(0xD8B5FF), hex(0x6A3AA8), hex(0x2A1446)};  // dark thorns
    }
}

Canvas spikesStrip(int n, int w, int h) {
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    const SpikeStyle st = spikeStyle(n);
    // The count is rounded and the spike width then derived from it, so the last spike ends
    // exactly at the tile's edge. For w = 1024 and h = 64 that is 1024 / 39.68 = 25.8, so 26
    // spikes about 39.4 wide.
    const int count = std::max(4, static_cast<int>(std::lround(w / (h * 0.62))));  // whole spikes per tile
    const double sw = static_cast<double>(w) / count, baseH = h * 0.22, line = std::max(1.5, h * 0.04);
    for (int i = 0; i < count; ++i) {
        // In style 5 every second spike is shorter: its tip starts at 0.18 h instead of 0.04 h
        // from the top.
        const double x0 = i * sw, tip = x0 + sw / 2, top = (n == 5 && i % 2) ? h * 0.18 : h * 0.04;
        // Left (lit) and right (shaded) faces.
        cairo_move_to(cr, x0, h - baseH);
        cairo_line_to(cr, tip, top);
        cairo_line_to(cr, tip, h - baseH);
        cairo_close_path(cr);
        fillVertical(cr, top, h, st.light, st.light.mix(st.dark, 0.4));
        cairo_new_path(cr);
        cairo_move_to(cr, tip, top);
        cairo_line_to(cr, x0 + sw, h - baseH);
        cairo_line_to(cr, tip, h - baseH);
        cairo_close_path(cr);
        fillVertical(cr, top, h, st.dark.lighter(0.2), st.dark);
        cairo_new_path(cr);
        // An open outline over both faces, with no line along the foot, where the base bar will
        // lie.
        cairo_move_to(cr, x0, h - baseH);
        cairo_line_to(cr, tip, top);
        cairo_line_to(cr, x0 + sw, h - baseH);
        setColor(cr, st.base.darker(0.3));
        cairo_set_line_width(cr, line);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        cairo_arc(cr, tip - sw * 0.08, top + h * 0.12, sw * 0.05, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
        cairo_fill(cr);
    }
    // Painted after the spikes so that it covers the ends of their outlines.
    cairo_rectangle(cr, 0, h - baseH, w, baseH);
    fillVertical(cr, h - baseH, h, st.base.lighter(0.25), st.base.darker(0.3));
    cairo_new_path(cr);
    // Only the top edge of the bar is stroked. Outlining the whole rectangle would put a line down
    // each side and show a seam between tiles.
    cairo_move_to(cr, 0, h - baseH);
    cairo_line_to(cr, w, h - baseH);
    setColor(cr, st.base.darker(0.5));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    for (int i = 0; i < count; ++i) {  // rivets
        // (i + 0.5) * sw is also the x of the tip, so each rivet sits right below its spike.
        glossyBall(cr, (i + 0.5) * sw, h - baseH / 2, baseH * 0.18, st.light.mix(st.dark, 0.5));
    }
    return c;
}

// Builds the path of a picture in the pack. An empty sub adds no second slash: "iPad", "Sky" and
// "a.png" give "iPad/Sky/a.png", and without the sub "iPad/a.png".
std::string join(std::string_view folder, std::string_view sub, const std::string& name) {
    std::string out(folder);
    out += '/';
    out += sub;
    if (!sub.empty()) out += '/';
    out += name;
    return out;
}

}  // namespace

void writeBackgrounds(Pack& pack, const ArtScale& s, std::string_view folder) {
    const int w = s.width, h2 = s.height * 2;
    const double unit = s.height / 20.0;  // the ball's size: scenery is measured in balls
    // n chooses the theme and also feeds the seeds and file names, so giving a theme another
    // number changes the shapes of its scenery too.
    for (int n = 1; n <= 13; ++n) {
        const Theme t = themeFor(n);
        writePicture(pack, folder,
                     join(folder, "Background", "gameBackground_" + std::to_string(n) + ".jpeg"),
                     groundTile(t, w, h2, unit, n));
        writePicture(pack, folder, join(folder, "Sky", "sky_" + std::to_string(n) + ".jpeg"),
                     skyTile(t, w, h2, unit, n));
    }
    // Scaled with the layout's height, while the strip's width is the full visible width.
    const int spikeH = s.px(64);
    for (int n = 1; n <= 5; ++n) {
        writePicture(pack, folder, join(folder, "Spikes", "spikes_" + std::to_string(n) + ".png"),
                     spikesStrip(n, w, spikeH));
    }
    // The ball selection screen's background behind a locked ball: the first level's
    // scenery in grey under a dark veil.
    Canvas locked = groundTile(themeFor(1), w, h2, unit, 1);
    cairo_t* cr = locked.cr();
    // This operator takes only the saturation from the source and keeps hue and brightness. Grey
    // has no saturation, so the colour drains away and the light and dark of the scenery stay.
    cairo_set_operator(cr, CAIRO_OPERATOR_HSL_SATURATION);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    // Back to normal painting; under the saturation operator the veil would change the colours
    // instead of darkening them.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0.05, 0.05, 0.12, 0.45);
    cairo_paint(cr);
    writePicture(pack, folder, join(folder, "", "LockedBackground.jpeg"), locked);
}

void writeCheckered(Pack& pack, const ArtScale& s, std::string_view folder) {
    // Two columns of 32 squares: the height divides evenly, so stacked copies continue the pattern.
    const int rows = 32, square = s.height / rows, w = square * 2 + s.px(8), h = square * rows;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // The spare width is shared between both sides. At a height of 768 the squares are 24 wide and
    // the canvas 48 + 8 = 56, so the columns start at 4.
    const double x0 = (w - square * 2) / 2.0;
    // A translucent dark backing for the whole strip, which remains visible only in the margins
    // beside the squares.
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < 2; ++col) {
            cairo_rectangle(cr, x0 + col * square, r * square, square, square);
            // Row 0 starts dark and row 31 starts white, so a copy placed below goes on
            // alternating. This needs an even number of rows.
            if ((r + col) % 2 == 0) {
                cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
            } else {
                cairo_set_source_rgb(cr, 1, 1, 1);
            }
            cairo_fill(cr);
        }
    }
    writePicture(pack, s.layout.folder, join(folder, "", "Checkered.png"), c);
}

}  // namespace assetgen
