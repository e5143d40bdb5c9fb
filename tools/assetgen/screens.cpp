// Full-screen pictures and the title: the sun-burst welcome background, the loading splash,
// the six illustrated help pages, the pop-up shade, the "Tumblix Vortan" logo and the big
// box picture. Full-screen pictures are drawn at each layout's visible size.

#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "art.hpp"

namespace assetgen {

using namespace art;

namespace {

std::string at(std::string_view folder, const std::string& name) {
    std::string out(folder);
    out += '/';
    out += name;
    return out;
}

// The circle is cut into 24 slots of 15 degrees and every second one is filled, which leaves 12
// pale rays. Their length is the canvas diagonal, so their outer ends stay off the picture: at
// 1024 × 768 they are 1280 long, while the farthest corner is about 664 from the centre.
void sunburst(cairo_t* cr, double w, double h, Rgb inner, Rgb outer) {
    cairo_rectangle(cr, 0, 0, w, h);
    fillRadial(cr, w / 2, h * 0.45, std::hypot(w, h) * 0.6, inner, outer);
    // The background rectangle must not be in the path when the rays are filled, or the whole
    // canvas would be tinted.
    cairo_new_path(cr);
    const int rays = 24;
    const double cx = w / 2, cy = h * 0.45, r = std::hypot(w, h);
    for (int i = 0; i < rays; i += 2) {
        const double a0 = i * 2 * M_PI / rays, a1 = (i + 1) * 2 * M_PI / rays;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
        cairo_line_to(cr, cx + r * std::cos(a1), cy + r * std::sin(a1));
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_fill(cr);
}

// Rolling green hills along the bottom, with a few balls resting on them.
void meadow(cairo_t* cr, double w, double h, double unit) {
    // Traces the hill line from the bottom left in 4-pixel steps, two full waves across the width.
    // With unit = h / 20 the line swings between 0.82 and 0.90 of the height. A width divisible by
    // 4, such as 1136, puts the last sample exactly on the right edge.
    cairo_move_to(cr, 0, h);
    for (double x = 0; x <= w; x += 4)
        cairo_line_to(cr, x, h * 0.86 + unit * 0.8 * std::sin(x / w * 2 * M_PI * 2 + 0.5));
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    fillVertical(cr, h * 0.8, h, hex(0x7BD45A), hex(0x3E8E2E));
    // The outline strokes the same hill path, so fillVertical has to leave that path in place.
    setColor(cr, hex(0x2A5E1E));
    cairo_set_line_width(cr, unit * 0.12);
    cairo_stroke(cr);
    const int balls[] = {1, 4, 7, 2, 10, 6};
    for (int i = 0; i < 6; ++i) {
        const double x = w * (0.08 + i * 0.17), r = unit * (0.7 + 0.12 * (i % 3));
        // Repeats the hill formula at the ball's x and must change along with it. Lifting the
        // centre by 0.9 of the radius sinks each ball slightly into the grass, so it doesn't seem
        // to hover.
        const double y = h * 0.86 + unit * 0.8 * std::sin(x / w * 2 * M_PI * 2 + 0.5) - r * 0.9;
        drawBall(cr, x, y, r, balls[i]);
    }
}

// Draws the name into a w × h box whose corner is the current origin; callers translate first to
// place it. One loop measures the letters, then a second draws each in three passes: shadow,
// outlined colour, gloss.
void titleLogo(cairo_t* cr, double w, double h) {
    const std::string words[] = {"Tumblix", "Vortan"};
    const Rgb colours[] = {palette::kRed,  palette::kOrange, palette::kYellow, palette::kGreen,
                           palette::kTeal, palette::kBlue,   palette::kPurple, palette::kPink};
    const double size = h * 0.44;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    // Measure both words on one line with a gap.
    double total = 0;
    std::vector<double> advances;
    for (int word = 0; word < 2; ++word) {
        for (char ch : words[word]) {
            const char glyph[2] = {ch, 0};
            cairo_text_extents_t e;
            cairo_text_extents(cr, glyph, &e);
            // Letters are measured one at a time and set 2% tighter than the font's advance. The
            // drawing loop reuses these stored advances, so its positions agree with the total.
            advances.push_back(e.x_advance * 0.98);
            total += e.x_advance * 0.98;
        }
        if (word == 0) total += size * 0.3;
    }
    // Only ever shrinks: a 1000-wide name in a 760-wide box gets 760 * 0.94 / 1000 = 0.7144, while
    // a name that already fits keeps its size. Everything drawn below uses the unscaled units.
    const double scale = std::min(1.0, w * 0.94 / total);
    cairo_save(cr);
    cairo_translate(cr, (w - total * scale) / 2, h * 0.64);
    cairo_scale(cr, scale, scale);
    double x = 0;
    int index = 0, colour = 0;
    for (int word = 0; word < 2; ++word) {
        for (char ch : words[word]) {
            const char glyph[2] = {ch, 0};
            // The wobble depends on the letter's index alone, so each run gives the same logo.
            // Letters shift by at most 6% of the font size and tilt by at most 0.08 radians, under
            // 5 degrees.
            const double bob = std::sin(index * 1.3) * size * 0.06, tilt = std::sin(index * 2.1) * 0.08;
            for (int pass = 0; pass < 3; ++pass) {
                // The matrix is changed only while the glyph path is built, with the rotation
                // about the letter's middle. Cairo's save and restore do not cover the path, so
                // the tilted outline survives the restore, while the gradient and the gloss
                // rectangle below use untilted coordinates. Each pass ends with an empty path, so
                // letters do not run together.
                cairo_save(cr);
                cairo_translate(cr, x + advances[index] / 2, bob);
                cairo_rotate(cr, tilt);
                cairo_move_to(cr, -advances[index] / 2, pass == 0 ? size * 0.06 : 0);
                cairo_text_path(cr, glyph);
                cairo_restore(cr);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                if (pass == 0) {  // drop shadow
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
                    // Wider than the 0.17 ink line of the next pass and set lower by 0.06 of the
                    // size, so the shadow shows around and below the letter.
                    cairo_set_line_width(cr, size * 0.2);
                    cairo_stroke_preserve(cr);
                    cairo_fill(cr);
                } else if (pass == 1) {  // thick outline
                    // Strokes are centred on the letter's edge, so order matters: wide ink,
                    // narrower white on top, then the colour over the inner halves. Outside the
                    // edge that leaves 0.035 of the size in white and a further 0.05 in ink.
                    setColor(cr, palette::kInk);
                    cairo_set_line_width(cr, size * 0.17);
                    cairo_stroke_preserve(cr);
                    setColor(cr, palette::kWhite);
                    cairo_set_line_width(cr, size * 0.07);
                    cairo_stroke_preserve(cr);
                    // Thirteen letters share eight colours, and the count runs on across the
                    // words, so the ninth letter, the "o" of "Vortan", starts again at red.
                    const Rgb c = colours[colour % 8];
                    fillVertical(cr, -size * 0.8 + bob, bob, c.lighter(0.45), c.darker(0.1));
                    cairo_new_path(cr);
                } else {  // gloss on the upper half of each letter
                    cairo_save(cr);
                    // The letter becomes the clip, so the wide rectangle lightens only its inside,
                    // down to 0.38 of the size above the baseline. The restore lifts the clip
                    // again; without it the later letters would be cut away.
                    cairo_clip(cr);
                    cairo_rectangle(cr, x - size, -size + bob, advances[index] + 2 * size, size * 0.62);
                    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
                    cairo_fill(cr);
                    cairo_restore(cr);
                    cairo_new_path(cr);
                }
            }
            x += advances[index];
            ++index;
            ++colour;
        }
        // Also added after the second word, where it has no effect because nothing more is drawn.
        x += size * 0.3;
    }
    cairo_restore(cr);
}

struct HelpPage {
    const char* title;
    std::vector<const char*> lines;
};

// The list is built on the first call and only read after that. C++ runs a local static's
// initialisation once even when the layouts' threads arrive together. The order must match the
// case numbers in helpIllustration, with the sixth page handled by its default.
const std::vector<HelpPage>& helpPages() {
    static const std::vector<HelpPage> pages = {
        {"Draw Ramps",
         {"Drag your finger to draw a ramp.", "The ball rolls and bounces on it.",
          "Only your newest ramp stays:", "draw the next one ahead of the ball!"}},
        {"Ink",
         {"Every line you draw costs ink.", "The bar at the top shows what is left.",
          "Long lines drain it faster.", "When the bar is empty, the run is over."}},
        {"Hazards",
         {"Bombs and rockets freeze the ball.", "Wind grabs it and throws it back,",
          "the boomerang splits it in two,", "asteroids knock it away. Spikes pop it!"}},
        {"Packs",
         {"Yellow ink pack: a full bar again.", "Shield pack: a bubble that guards",
          "you against every hazard a while.", "Heart pack: one extra life."}},
        {"Lives",
         {"You have up to ten lives.", "Each run that ends costs one.", "A spent life comes back every five",
          "minutes, even while the game is closed."}},
        {"Races",
         {"Race a friend, a guest or anyone.", "You both race the same course:",
          "the shorter time wins the race.", "Check the game chart for results!"}},
    };
    return pages;
}

// The picture of a help page, inside the left part of its board.
void helpIllustration(cairo_t* cr, int page, double x, double y, double w, double h, double unit) {
    // The frame is stroked before it becomes the clip, so its full line width stays visible. From
    // there until the closing restore, every drawing is cut to the rounded frame.
    cairo_save(cr);
    roundedRect(cr, x, y, w, h, unit * 0.6);
    fillVertical(cr, y, y + h, hex(0x9ED8FF), hex(0xE6F6FF));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, unit * 0.1);
    cairo_stroke_preserve(cr);
    cairo_clip(cr);
    const double cx = x + w / 2, cy = y + h / 2;
    // The sag pushes both control points down, since y grows downwards, while the ends stay put.
    // The middle of the curve drops by three quarters of it: a sag of 40 lowers the centre by 30.
    auto ramp = [&](double x0, double y0, double x1, double y1, double sag) {
        cairo_move_to(cr, x0, y0);
        cairo_curve_to(cr, x0 + (x1 - x0) * 0.3, y0 + sag, x0 + (x1 - x0) * 0.7, y1 + sag, x1, y1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColor(cr, palette::kInk);
        cairo_set_line_width(cr, unit * 0.32);
        cairo_stroke(cr);
    };
    switch (page) {
        case 1: {
            ramp(x + w * 0.12, y + h * 0.45, x + w * 0.85, y + h * 0.7, h * 0.25);
            drawBall(cr, x + w * 0.22, y + h * 0.45 - unit * 0.95, unit * 0.8, 1);
            // A fingertip finishing the stroke, with dashes showing its path.
            cairo_arc(cr, x + w * 0.86, y + h * 0.78, unit * 0.9, 0, 2 * M_PI);
            fillRadial(cr, x + w * 0.84, y + h * 0.75, unit, hex(0xFFE0C8), hex(0xE8A880));
            setColor(cr, palette::kInk);
            cairo_set_line_width(cr, unit * 0.08);
            cairo_stroke(cr);
            double dashes[] = {unit * 0.3, unit * 0.3};
            cairo_set_dash(cr, dashes, 2, 0);
            cairo_move_to(cr, x + w * 0.3, y + h * 0.25);
            cairo_curve_to(cr, x + w * 0.45, y + h * 0.2, x + w * 0.6, y + h * 0.22, x + w * 0.75,
                           y + h * 0.3);
            cairo_set_line_width(cr, unit * 0.1);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
            break;
        }
        case 2: {
            const double bw = w * 0.7, bh = unit * 1.1;
            roundedRect(cr, cx - bw / 2, cy - bh - unit, bw, bh, bh / 2);
            setColor(cr, hex(0x3A2A20));
            cairo_fill(cr);
            roundedRect(cr, cx - bw / 2 + unit * 0.2, cy - bh - unit + unit * 0.2, bw * 0.45, bh - unit * 0.4,
                        bh / 2);
            fillVertical(cr, cy - bh - unit, cy - unit, palette::kYellow.lighter(0.4), palette::kOrange);
            cairo_new_path(cr);
            boltPath(cr, cx + bw / 2, cy - bh / 2 - unit, unit * 0.9, unit * 1.4);
            setColor(cr, palette::kYellow);
            cairo_fill(cr);
            ramp(x + w * 0.15, cy + h * 0.15, x + w * 0.85, cy + h * 0.1, h * 0.15);
            break;
        }
        case 3: {
            const Icon icons[] = {Icon::Bomb, Icon::Rocket, Icon::Wind, Icon::Boomerang, Icon::Asteroid};
            for (int i = 0; i < 5; ++i) {
                // Three icons stand in the top row at 20%, 50% and 80% of the width. The other two
                // are moved right by 15% on the next line, to 35% and 65%, so they sit between
                // those above.
                const double ix = x + w * (0.2 + 0.3 * (i % 3)), iy = y + h * (i < 3 ? 0.3 : 0.62);
                drawIcon(cr, icons[i], ix + (i >= 3 ? w * 0.15 : 0), iy, unit * 2.2);
            }
            for (int i = 0; i < 8; ++i) {  // a row of spikes along the bottom
                const double sx = x + w * i / 8.0, sw = w / 8.0;
                cairo_move_to(cr, sx, y + h);
                cairo_line_to(cr, sx + sw / 2, y + h - unit * 1.1);
                cairo_line_to(cr, sx + sw, y + h);
                cairo_close_path(cr);
                fillVertical(cr, y + h - unit, y + h, hex(0xF2F4F8), hex(0x7D8594));
                setColor(cr, palette::kInk);
                cairo_set_line_width(cr, unit * 0.06);
                cairo_stroke(cr);
            }
            break;
        }
        case 4: {
            drawIcon(cr, Icon::HealthPack, x + w * 0.22, cy, unit * 2.4);
            drawIcon(cr, Icon::ShieldPack, cx, cy, unit * 2.4);
            drawIcon(cr, Icon::Heart, x + w * 0.78, cy, unit * 2.4);
            break;
        }
        case 5: {
            for (int i = 0; i < 10; ++i) {
                const double hx = x + w * (0.14 + 0.18 * (i % 5)), hy = y + h * (i < 5 ? 0.32 : 0.58);
                heartPath(cr, hx, hy, unit * 1.4);
                // Seven of the ten hearts are filled and the last three are grey. Both branches
                // must keep the heart path, because the ink outline below strokes it.
                if (i < 7) {
                    fillRadial(cr, hx - unit * 0.2, hy - unit * 0.2, unit, palette::kPink.lighter(0.3),
                               palette::kRed);
                } else {
                    setColor(cr, palette::kGrey.lighter(0.4));
                    cairo_fill_preserve(cr);
                }
                setColor(cr, palette::kInk);
                cairo_set_line_width(cr, unit * 0.08);
                cairo_stroke(cr);
            }
            TextStyle t;
            t.size = unit * 0.9;
            t.outlineWidth = unit * 0.1;
            text(cr, "+1 every 5:00", cx, y + h * 0.83, t);
            break;
        }
        default: {
            drawBall(cr, x + w * 0.28, cy - unit * 0.4, unit * 1.4, 3);
            drawBall(cr, x + w * 0.72, cy - unit * 0.4, unit * 1.4, 6);
            TextStyle t;
            t.size = unit * 1.2;
            t.fill = palette::kYellow;
            t.outlineWidth = unit * 0.12;
            text(cr, "VS", cx, cy - unit * 0.4, t);
            // The style object is reused, so the outline width set for "VS" also applies to both
            // times. The shorter time, 01 : 12, is the green one.
            t.size = unit * 0.8;
            t.fill = palette::kGreen.lighter(0.3);
            text(cr, "01 : 12", x + w * 0.28, cy + unit * 1.7, t);
            t.fill = palette::kRed.lighter(0.3);
            text(cr, "01 : 20", x + w * 0.72, cy + unit * 1.7, t);
            break;
        }
    }
    cairo_restore(cr);
}

// page counts from 1 and must lie between 1 and 6, since page - 1 indexes the list without a
// check. Sizes are in units of a twentieth of the height, 32 pixels at 640, so layouts of equal
// height get equal lettering and a wider one gets a wider board.
Canvas helpPage(const ArtScale& s, int page) {
    const double w = s.width, h = s.height, unit = h / 20.0;
    Canvas c(s.width, s.height);
    cairo_t* cr = c.cr();
    sunburst(cr, w, h, hex(0x7FD3FF), hex(0x2E7FD0));
    meadow(cr, w, h, unit);
    // The board ends at 0.78 of the height, just above the highest hill crest at 0.82.
    const double bx = w * 0.08, by = h * 0.1, bw = w * 0.84, bh = h * 0.68;
    PanelStyle board;
    board.top = hex(0xFFF8E6);
    board.bottom = palette::kParchment;
    board.radius = unit * 1.2;
    board.outlineWidth = unit * 0.16;
    board.shadow = unit * 0.6;
    board.sheen = false;
    panel(cr, bx, by, bw, bh, board);
    const HelpPage& p = helpPages()[static_cast<std::size_t>(page - 1)];
    // Title ribbon.
    PanelStyle ribbon;
    ribbon.top = palette::kOrange.lighter(0.3);
    ribbon.bottom = palette::kOrange.darker(0.15);
    ribbon.radius = unit * 0.9;
    ribbon.outlineWidth = unit * 0.14;
    panel(cr, w * 0.3, by - unit * 0.9, w * 0.4, unit * 2.2, ribbon);
    TextStyle title;
    title.size = unit * 1.2;
    title.outlineWidth = unit * 0.14;
    title.maxWidth = w * 0.36;
    // The ribbon starts 0.9 units above the board and is 2.2 high, so its middle, where the title
    // goes, is 0.2 units below the board's top edge.
    text(cr, p.title, w / 2, by + unit * 0.2, title);
    // The board is 13.6 units high, which makes this picture 10.2 high. It ends 12.4 units below
    // the board's top, just clear of the page dots centred at 12.7.
    helpIllustration(cr, page, bx + unit * 1.2, by + unit * 2.2, bw * 0.42, bh - unit * 3.4, unit);
    TextStyle body;
    body.size = unit * 0.7;
    body.fill = palette::kInk;
    // The text column starts at 48% of the board's width, and this limit ends it 1.2 units before
    // the right edge, matching the picture's margin on the left.
    body.maxWidth = bw * 0.52 - unit * 1.2;
    const double tx = bx + bw * 0.48;
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        textLeft(cr, p.lines[i], tx, by + unit * 4 + i * unit * 1.5, body);
    }
    // Page dots.
    for (int i = 1; i <= 6; ++i) {
        // Subtracting 3.5 centres the six dots: they run from 2.25 units left of the middle to
        // 2.25 right. Changing the number of pages means changing this, the loop bound and the
        // loop in writeScreens.
        cairo_arc(cr, w / 2 + (i - 3.5) * unit * 0.9, by + bh - unit * 0.9, unit * 0.25, 0, 2 * M_PI);
        setColor(cr, i == page ? palette::kOrange : palette::kGrey.lighter(0.3));
        cairo_fill(cr);
    }
    return c;
}

}  // namespace

// Each picture's canvas lives in its own block or call and is gone before the next one is made.
// The file name's ending selects the encoder in writePicture: ".jpeg" gives JPEG, anything else
// PNG.
void writeScreens(Pack& pack, const ArtScale& s, std::string_view folder) {
    const double w = s.width, h = s.height, unit = h / 20.0;
    {
        Canvas c(s.width, s.height);
        sunburst(c.cr(), w, h, hex(0xFFE27A), hex(0xFF8A1F));
        meadow(c.cr(), w, h, unit);
        writePicture(pack, folder, at(folder, "welcomeBg.jpeg"), c);
    }
    {
        Canvas c(s.width, s.height);
        cairo_t* cr = c.cr();
        sunburst(cr, w, h, hex(0x7FD3FF), hex(0x1D5CB8));
        meadow(cr, w, h, unit);
        cairo_save(cr);
        const double tw = s.px(760), th = s.px(240);
        // Centres the logo's box across the screen and on 28% of its height, as titleLogo draws
        // from the origin.
        cairo_translate(cr, (w - tw) / 2, h * 0.28 - th / 2);
        titleLogo(cr, tw, th);
        cairo_restore(cr);
        TextStyle t;
        t.size = unit * 1.1;
        t.outlineWidth = unit * 0.12;
        t.shadow = true;
        text(cr, "Loading...", w / 2, h * 0.58, t);
        for (int i = 0; i < 5; ++i)
            drawBall(cr, w / 2 + (i - 2) * unit * 1.6, h * 0.66, unit * 0.6, i * 2 + 1);
        writePicture(pack, folder, at(folder, "LoadingScreen.jpeg"), c);
    }
    for (int page = 1; page <= 6; ++page) {
        writePicture(pack, folder, at(folder, "helpScreen_" + std::to_string(page) + ".jpeg"),
                     helpPage(s, page));
    }
    {
        // The pop-up shade: dims the screen behind a pop-up (and catches its touches).
        Canvas c(s.width, s.height);
        // The shade needs its 55% opacity to survive in the file, so it is saved as PNG; JPEG has
        // no alpha channel.
        cairo_set_source_rgba(c.cr(), 0.02, 0.02, 0.08, 0.55);
        cairo_paint(c.cr());
        writePicture(pack, folder, at(folder, "TumblixBox.png"), c);
    }
}

// folder decides where the files go, while the registry entry is filed under the layout's own
// name. The title canvas is exactly the logo's box, so no translation is needed here.
void writeTitleAndBoxes(Pack& pack, const ArtScale& s, std::string_view folder) {
    const int tw = s.px(680), th = s.px(210);
    Canvas title(tw, th);
    titleLogo(title.cr(), tw, th);
    writePicture(pack, s.layout.folder, at(folder, "tumblixTitle.png"), title);
    writePicture(pack, s.layout.folder, at(folder, "MenuBox.png"), drawMenuBox(s));
}

}  // namespace assetgen
