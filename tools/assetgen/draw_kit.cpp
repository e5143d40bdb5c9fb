/*
 * Paints vector shapes, panels, buttons, text and icons onto a cairo context that the caller owns.
 * The path helpers only add an outline to the current path, while the fill helpers paint that path
 * and keep it, so one shape can be filled and then stroked. Panels and buttons are layered from
 * these pieces, back to front: shadow or lip, gradient body, outline, then a clipped white sheen.
 * Colour, line width and line cap are shared state on the context and often stay changed after a
 * call, so set them again before relying on them.
 */
#include "draw_kit.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace assetgen::art {

// The weight t is not clamped, so values outside 0 to 1 overshoot the two colours. A channel of
// 0.5 becomes 0.625 with lighter(0.25) and 0.35 with darker(0.3).
Rgb Rgb::mix(Rgb other, double t) const {
    return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t};
}

// The state advances by an odd constant and wraps modulo 2^64, so it passes through every 64-bit
// value before repeating. The same seed and order of calls give the same art, so an extra draw
// shifts the results after it.
std::uint64_t Rng::next() {
    // splitmix64: small, fast and the same everywhere.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::uniform(double a, double b) {
    // Dropping 11 bits leaves 53, as many as a double holds exactly, and the divisor is 2^53, so
    // the fraction stays below 1. A fraction of 0.5 between 10 and 20 gives 15.
    return a + (b - a) * (static_cast<double>(next() >> 11) / 9007199254740992.0);
}

void setColor(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Corners are limited to half the shorter side so that opposite arcs cannot overlap. A 100 by
    // 20 box asked for radius 16 gets 10 and becomes a pill.
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    // Starting a sub-path stops cairo from joining the first arc to an earlier current point.
    // Cairo draws the straight sides itself, as a line from the end of each arc to the start of
    // the next.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr, p);
    // The path survives so that the caller can stroke it, which also means the caller must consume
    // or clear it before building another shape.
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern. The gradient remains the current source
    // until another is set, so choose a colour before stroking.
    cairo_pattern_destroy(p);
}

void fillRadial(cairo_t* cr, double cx, double cy, double r, Rgb inner, Rgb outer, double innerAlpha,
                double outerAlpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, innerAlpha);
    cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outerAlpha);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

// Stacks translucent rectangles from the largest to the smallest, so the middle lies under all the
// layers and the rim under just one. With spread 10 and alpha 0.35 there are 10 layers of 0.042,
// which build up to about 0.35 in the middle. The largest reaches 5 past each side, 2 above and 8
// below, so the shadow falls downwards.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread, double alpha) {
    // At least three layers are drawn, which also keeps the divisions by steps valid when spread
    // is below 1.
    const int steps = std::max(3, static_cast<int>(spread));
    for (int i = steps; i >= 1; --i) {
        const double grow = spread * i / steps;
        roundedRect(cr, x - grow * 0.5, y - grow * 0.2, w + grow, h + grow, r + grow);
        cairo_set_source_rgba(cr, 0, 0, 0, alpha / steps * 1.2);
        cairo_fill(cr);
    }
}

void glow(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    // Having 0.35 of the alpha at half radius, less than the 0.5 of a straight fade, gives a
    // bright core with a long faint tail.
    cairo_pattern_add_color_stop_rgba(p, 0.5, c.r, c.g, c.b, alpha * 0.35);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void panel(cairo_t* cr, double x, double y, double w, double h, const PanelStyle& s) {
    const double inset = s.shadow;
    // The body shrinks to make room for the shadow, split as softShadow grows. A 200 by 100 panel
    // at the origin with shadow 10 has its body at (5, 2), sized 190 by 90.
    double bx = x + inset * 0.5, by = y + inset * 0.2, bw = w - inset, bh = h - inset;
    if (s.shadow > 0) softShadow(cr, bx, by + s.shadow * 0.3, bw, bh, s.radius, s.shadow);
    const double o = s.outlineWidth;
    // A stroke is centred on its path, so moving the path in by half the outline width puts the
    // outer edge of the outline on the body's edge.
    roundedRect(cr, bx + o / 2, by + o / 2, bw - o, bh - o, s.radius);
    fillVertical(cr, by, by + bh, s.top, s.bottom);
    if (o > 0) {
        setColor(cr, s.outline);
        cairo_set_line_width(cr, o);
        cairo_stroke(cr);
    } else {
        // fillVertical kept the path. Without this reset the rim below would be added to it, and
        // its stroke would trace the body as well.
        cairo_new_path(cr);
    }
    if (s.innerRim) {
        // With an outline of 4 the rim is centred 6.4 inside the body and is 2 wide, so a strip of
        // about 1.4 of the body shows between the two lines.
        roundedRect(cr, bx + o * 1.6, by + o * 1.6, bw - o * 3.2, bh - o * 3.2, std::max(1.0, s.radius - o));
        setColor(cr, s.top.lighter(0.55), 0.8);
        cairo_set_line_width(cr, std::max(1.0, o * 0.5));
        cairo_stroke(cr);
    }
    if (s.sheen) {
        // A clip can only shrink until the state is restored, so the save and restore pair keeps
        // it from cutting off later drawing.
        cairo_save(cr);
        roundedRect(cr, bx + o * 2, by + o * 2, bw - o * 4, std::max(1.0, (bh - o * 4) * 0.45),
                    std::max(1.0, s.radius - o * 1.5));
        cairo_clip(cr);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, by, 0, by + bh * 0.5);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.45);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.05);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
        cairo_restore(cr);
    }
}

void button(cairo_t* cr, double w, double h, Rgb colour, bool pressed, std::string_view label,
            double radiusFactor) {
    // For h = 100 the lip is 9, the outline 5 and the face 86 high. At rest the face spans 2.5 to
    // 88.5 over a lip ending at 97.5, so 9 of the lip shows. Pressed, the face starts at 7.2 and
    // only 4.3 shows.
    const double lip = std::max(2.0, h * 0.09);  // the darker underside that gives depth
    const double o = std::max(2.0, h * 0.05);
    const double r = (h - lip) * radiusFactor;
    const Rgb face = pressed ? colour.darker(0.18) : colour;
    const double top = pressed ? lip * 0.8 : o / 2;
    // Shadow and lip.
    roundedRect(cr, o / 2, o / 2 + lip, w - o, h - o - lip, r);
    // The lip uses the unpressed colour, so pressing changes the face and not the underside.
    setColor(cr, colour.darker(0.45));
    cairo_fill_preserve(cr);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    // Face.
    const double faceH = h - o - lip;
    roundedRect(cr, o / 2, top, w - o, faceH, r);
    fillVertical(cr, top, top + faceH, face.lighter(0.25), face.darker(0.08));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    // Sheen.
    cairo_save(cr);
    roundedRect(cr, o * 1.8, top + o * 1.2, w - o * 3.6, faceH * 0.42, std::max(1.0, r - o));
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, top + faceH * 0.5);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, pressed ? 0.25 : 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.08);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
    if (!label.empty()) {
        TextStyle t;
        // Size and outline follow the face height. A long label is shrunk to 84% of the button
        // width, and paintText thins its outline in proportion.
        t.size = faceH * 0.5;
        t.outlineWidth = std::max(2.0, faceH * 0.09);
        t.maxWidth = w * 0.84;
        text(cr, label, w / 2, top + faceH / 2, t);
    }
}

namespace {

void selectFont(cairo_t* cr, const TextStyle& s, double size) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           s.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Returns the size to use and leaves the context's font set to it, which the callers rely on when
// they measure and paint. Size 40 with an advance of 300 and maxWidth 150 gives 20. The outline is
// not counted in the width.
double fittedSize(cairo_t* cr, const std::string& str, const TextStyle& s) {
    double size = s.size;
    selectFont(cr, s, size);
    if (s.maxWidth > 0) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, str.c_str(), &e);
        if (e.x_advance > s.maxWidth) {
            size *= s.maxWidth / e.x_advance;
            selectFont(cr, s, size);
        }
    }
    return size;
}

void paintText(cairo_t* cr, const std::string& str, double x, double baseline, const TextStyle& s,
               double size) {
    if (s.shadow) {
        cairo_move_to(cr, x, baseline + size * 0.08);
        cairo_text_path(cr, str.c_str());
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        if (s.outlineWidth > 0) {
            // The fill later hides the inner half of the stroke, hence the doubling. The size
            // ratio keeps the outline in proportion: width 3 on text shrunk from 40 to 20 is
            // stroked at 3, leaving 1.5 visible.
            cairo_set_line_width(cr, s.outlineWidth * 2 * size / s.size);
            // Round joins avoid the long spikes that mitred joins make at sharp glyph corners.
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke_preserve(cr);
        }
        cairo_fill(cr);
    }
    cairo_move_to(cr, x, baseline);
    cairo_text_path(cr, str.c_str());
    if (s.outlineWidth > 0) {
        setColor(cr, s.outline);
        cairo_set_line_width(cr, s.outlineWidth * 2 * size / s.size);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The outline goes under the fill, so letters keep their full weight; the path is kept so
        // both use the same glyphs.
        cairo_stroke_preserve(cr);
    }
    setColor(cr, s.fill);
    cairo_fill(cr);
}

}  // namespace

void text(cairo_t* cr, std::string_view s, double cx, double cy, const TextStyle& style) {
    // A string_view need not end in a null character, but the cairo text calls need one, so the
    // text is copied.
    const std::string str(s);
    cairo_save(cr);
    const double size = fittedSize(cr, str, style);
    cairo_text_extents_t e;
    cairo_text_extents(cr, str.c_str(), &e);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    // Capitals are taken as 0.72 of the font size. At size 50 that is 36, so the baseline sits 18
    // below cy; letters without descenders look centred.
    const double capHeight = size * 0.72;
    paintText(cr, str, cx - e.x_advance / 2, cy + capHeight / 2, style, size);
    cairo_restore(cr);
}

void textLeft(cairo_t* cr, std::string_view s, double x, double cy, const TextStyle& style) {
    const std::string str(s);
    cairo_save(cr);
    const double size = fittedSize(cr, str, style);
    // The factor 0.36 is half of the 0.72 used in text, so both functions line up on the same cy.
    paintText(cr, str, x, cy + size * 0.36, style, size);
    cairo_restore(cr);
}

void ballShine(cairo_t* cr, double cx, double cy, double r) {
    // Rim shade: darkens the lower right edge so the sphere reads as lit from the top left.
    cairo_pattern_t* shade = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.35, r * 0.2, cx, cy, r);
    // The inner circle sits up and to the left of the outer one, so the clear area lies there and
    // the shade gathers at the lower right.
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(shade, 0.75, 0, 0, 0, 0.08);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.45);
    cairo_set_source(cr, shade);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    // Big soft highlight and a sharp specular spot.
    cairo_save(cr);
    cairo_translate(cr, cx - r * 0.32, cy - r * 0.42);
    // The squash applies to both the gradient and the circle, giving an ellipse 0.55r by 0.34r in
    // half-axes. The source must be set while this transform is active, because cairo fixes a
    // pattern to the user space of that moment.
    cairo_scale(cr, 1.0, 0.62);
    cairo_pattern_t* hl = cairo_pattern_create_radial(0, 0, 0, 0, 0, r * 0.55);
    cairo_pattern_add_color_stop_rgba(hl, 0, 1, 1, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(hl, 1, 1, 1, 1, 0);
    cairo_set_source(cr, hl);
    cairo_arc(cr, 0, 0, r * 0.55, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(hl);
    cairo_restore(cr);
    cairo_arc(cr, cx - r * 0.38, cy - r * 0.45, r * 0.11, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_fill(cr);
    // Bounce light from below.
    cairo_save(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    // The bounce light is centred 1.1r below the middle, outside the ball, so without the clip it
    // would spill onto the background.
    cairo_clip(cr);
    cairo_pattern_t* bl =
        cairo_pattern_create_radial(cx + r * 0.2, cy + r * 1.1, 0, cx + r * 0.2, cy + r * 1.1, r * 0.7);
    cairo_pattern_add_color_stop_rgba(bl, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(bl, 1, 1, 1, 1, 0);
    cairo_set_source(cr, bl);
    cairo_paint(cr);
    cairo_pattern_destroy(bl);
    cairo_restore(cr);
}

void glossyBall(cairo_t* cr, double cx, double cy, double r, Rgb colour) {
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_pattern_t* body = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r);
    const Rgb hi = colour.lighter(0.35), lo = colour.darker(0.3);
    cairo_pattern_add_color_stop_rgb(body, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(body, 0.6, colour.r, colour.g, colour.b);
    cairo_pattern_add_color_stop_rgb(body, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // The shine is translucent and must come after the opaque body, which would otherwise cover
    // it.
    ballShine(cr, cx, cy, r);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Subtracting a quarter turn points the first tip upwards; turn is in radians and rotates
        // clockwise on screen. Five points make ten vertices 36 degrees apart, alternating between
        // the two radii.
        const double a = turn - M_PI / 2 + i * M_PI / points;
        const double rad = (i % 2 == 0) ? outer : inner;
        cairo_line_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
    }
    cairo_close_path(cr);
}

void heartPath(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    // The outline starts at the bottom tip, climbs the left lobe to the notch at cy - 0.22s and
    // returns down the right as a mirror image. Change both halves together to keep the symmetry.
    cairo_move_to(cr, cx, cy + s * 0.42);
    cairo_curve_to(cr, cx - s * 0.62, cy + s * 0.02, cx - s * 0.55, cy - s * 0.5, cx - s * 0.22,
                   cy - s * 0.45);
    cairo_curve_to(cr, cx - s * 0.08, cy - s * 0.43, cx, cy - s * 0.32, cx, cy - s * 0.22);
    cairo_curve_to(cr, cx, cy - s * 0.32, cx + s * 0.08, cy - s * 0.43, cx + s * 0.22, cy - s * 0.45);
    cairo_curve_to(cr, cx + s * 0.55, cy - s * 0.5, cx + s * 0.62, cy + s * 0.02, cx, cy + s * 0.42);
    cairo_close_path(cr);
}

void gearPath(cairo_t* cr, double cx, double cy, double outer, double inner, int teeth) {
    cairo_new_sub_path(cr);
    const int n = teeth * 4;
    for (int i = 0; i < n; ++i) {
        const double a = i * 2 * M_PI / n;
        // Each tooth takes four vertices, two on the outer radius and two on the inner, and the
        // lines between the pairs form sloping flanks. Eight teeth give 32 vertices, 11.25 degrees
        // apart.
        const double rad = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        cairo_line_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
    }
    cairo_close_path(cr);
}

void boltPath(cairo_t* cr, double cx, double cy, double w, double h) {
    const double x = cx - w / 2, y = cy - h / 2;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + w * 0.62, y);
    cairo_line_to(cr, x + w * 0.05, y + h * 0.58);
    cairo_line_to(cr, x + w * 0.45, y + h * 0.58);
    cairo_line_to(cr, x + w * 0.3, y + h);
    cairo_line_to(cr, x + w * 0.95, y + h * 0.38);
    cairo_line_to(cr, x + w * 0.55, y + h * 0.38);
    cairo_line_to(cr, x + w * 0.78, y);
    cairo_close_path(cr);
}

void arrowLeftPath(cairo_t* cr, double cx, double cy, double w, double h) {
    const double x = cx - w / 2, y = cy - h / 2;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x, cy);
    // The head fills the left half at full height, and the shaft is the middle 40% of the height.
    cairo_line_to(cr, x + w * 0.5, y);
    cairo_line_to(cr, x + w * 0.5, y + h * 0.3);
    cairo_line_to(cr, x + w, y + h * 0.3);
    cairo_line_to(cr, x + w, y + h * 0.7);
    cairo_line_to(cr, x + w * 0.5, y + h * 0.7);
    cairo_line_to(cr, x + w * 0.5, y + h);
    cairo_close_path(cr);
}

void speakerIcon(cairo_t* cr, double cx, double cy, double s, bool waves) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx - s * 0.45, cy - s * 0.15);
    cairo_line_to(cr, cx - s * 0.25, cy - s * 0.15);
    cairo_line_to(cr, cx, cy - s * 0.4);
    cairo_line_to(cr, cx, cy + s * 0.4);
    cairo_line_to(cr, cx - s * 0.25, cy + s * 0.15);
    cairo_line_to(cr, cx - s * 0.45, cy + s * 0.15);
    cairo_close_path(cr);
    cairo_fill(cr);
    if (waves) {
        cairo_set_line_width(cr, s * 0.08);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 1; i <= 2; ++i) {
            cairo_new_sub_path(cr);
            // The arcs have radii 0.22s and 0.39s and open about 46 degrees above and below the
            // horizontal, facing right.
            cairo_arc(cr, cx + s * 0.02, cy, s * 0.17 * i + s * 0.05, -0.8, 0.8);
            cairo_stroke(cr);
        }
    }
}

void noteIcon(cairo_t* cr, double cx, double cy, double s) {
    cairo_save(cr);
    cairo_translate(cr, cx - s * 0.22, cy + s * 0.27);
    cairo_scale(cr, 1.25, 1.0);
    cairo_arc(cr, 0, 0, s * 0.13, 0, 2 * M_PI);
    // Cairo stores path points already transformed, so restoring before the fill keeps the note
    // head elliptical.
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, cx + s * 0.24, cy + s * 0.17);
    cairo_scale(cr, 1.25, 1.0);
    cairo_arc(cr, 0, 0, s * 0.13, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, cx - s * 0.1, cy - s * 0.38, s * 0.07, s * 0.66);
    cairo_rectangle(cr, cx + s * 0.36, cy - s * 0.48, s * 0.07, s * 0.66);
    cairo_fill(cr);
    // The beam's slanted top meets the tops of both stems and spans their outer edges, so moving a
    // stem means moving these corners too.
    cairo_move_to(cr, cx - s * 0.1, cy - s * 0.38);
    cairo_line_to(cr, cx + s * 0.43, cy - s * 0.48);
    cairo_line_to(cr, cx + s * 0.43, cy - s * 0.32);
    cairo_line_to(cr, cx - s * 0.1, cy - s * 0.22);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void bellIcon(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx - s * 0.38, cy + s * 0.22);
    cairo_curve_to(cr, cx - s * 0.26, cy + s * 0.05, cx - s * 0.3, cy - s * 0.36, cx, cy - s * 0.36);
    cairo_curve_to(cr, cx + s * 0.3, cy - s * 0.36, cx + s * 0.26, cy + s * 0.05, cx + s * 0.38,
                   cy + s * 0.22);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The clapper overlaps the base of the bell by 0.01s and the knob overlaps its top by 0.02s,
    // so neither floats free.
    cairo_arc(cr, cx, cy + s * 0.3, s * 0.09, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy - s * 0.4, s * 0.06, 0, 2 * M_PI);
    cairo_fill(cr);
}

void crossOut(cairo_t* cr, double cx, double cy, double s) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - s * 0.4, cy - s * 0.4);
    cairo_line_to(cr, cx + s * 0.4, cy + s * 0.4);
    cairo_set_line_width(cr, s * 0.2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The same line is stroked wide in white and then narrower in red, leaving a white edge of
    // 0.045s on either side that separates it from the icon. Draw the icon first.
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, s * 0.11);
    setColor(cr, palette::kRed);
    cairo_stroke(cr);
}

void userSilhouette(cairo_t* cr, double cx, double cy, double s) {
    cairo_arc(cr, cx, cy - s * 0.16, s * 0.2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    // With y pointing down, this range of angles is the upper half circle, and closing it gives
    // flat-based shoulders. They start 0.02s below the head, leaving a thin gap.
    cairo_arc(cr, cx, cy + s * 0.42, s * 0.36, M_PI, 2 * M_PI);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void facebookGlyph(cairo_t* cr, double cx, double cy, double s) {
    // A lower-case f: stem, arch and bar.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, s * 0.16);
    // Clears any leftover path so that it is not stroked with the letter. The colour is whatever
    // source the caller has set.
    cairo_new_path(cr);
    cairo_move_to(cr, cx + s * 0.02, cy + s * 0.5);
    cairo_line_to(cr, cx + s * 0.02, cy - s * 0.12);
    // The arch begins exactly where the stem ends, since 0.24 - 0.22 = 0.02, and finishes at the
    // height of the short line after it. Changing the radius or centre alone would break these
    // joins.
    cairo_arc(cr, cx + s * 0.24, cy - s * 0.12, s * 0.22, M_PI, 1.5 * M_PI);
    cairo_line_to(cr, cx + s * 0.34, cy - s * 0.34);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.16, cy + s * 0.02);
    cairo_line_to(cr, cx + s * 0.28, cy + s * 0.02);
    cairo_stroke(cr);
}

}  // namespace assetgen::art
