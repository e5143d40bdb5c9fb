// The player's balls and what they wear: ten designs drawn at two sizes (small in play,
// large on the selection screen), the grey locked ball and its padlock, the shield bubble
// with its shimmer and flicker frames, the electric aura and trail of ball 9 and the
// turning sun core of ball 10.

#include <cairo.h>

#include <cmath>
#include <string>

#include "art.hpp"

namespace assetgen {

using namespace art;

namespace {

// Narrows the current clip to a circle. cairo_clip can only shrink the clip and also consumes the
// path, so the caller must wrap the call in cairo_save and cairo_restore, as drawBall does, to get
// the full drawing area back.
void clipCircle(cairo_t* cr, double cx, double cy, double r) {
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_clip(cr);
}

// Fills the disc with a gradient centred 0.3 r up and to the left, so the lit side agrees for the
// designs that start from it. fillRadial leaves the circle as the current path, and without the
// final cairo_new_path the next arc or line would be joined to it.
void base(cairo_t* cr, double cx, double cy, double r, Rgb c) {
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    fillRadial(cr, cx - r * 0.3, cy - r * 0.3, r * 1.3, c.lighter(0.25), c.darker(0.15));
    cairo_new_path(cr);
}

// The pattern of each design, painted inside the ball's circle before the shine.
void pattern(cairo_t* cr, double cx, double cy, double r, int index) {
    // Index 1 to 10 picks a design; anything else, such as the 0 used for "Grey.png", falls to the
    // locked ball. The caller has already clipped to the circle, so the designs may overshoot the
    // edge freely.
    switch (index) {
        case 1: {  // the classic: orange with a white star
            base(cr, cx, cy, r, palette::kOrange);
            starPath(cr, cx, cy, r * 0.62, r * 0.27, 5);
            setColor(cr, palette::kYellow.lighter(0.6));
            // The star is kept after the fill so that the stroke below outlines the same path.
            cairo_fill_preserve(cr);
            setColor(cr, palette::kOrange.darker(0.35));
            cairo_set_line_width(cr, r * 0.06);
            cairo_stroke(cr);
            break;
        }
        case 2: {  // beach ball: six coloured segments around a white cap
            const Rgb colours[] = {palette::kBlue,  palette::kWhite,  palette::kRed,
                                   palette::kWhite, palette::kYellow, palette::kWhite};
            // Each segment spans a sixth of a turn, shifted by -0.3 rad: the first runs from -0.3
            // to about 0.75 rad. Together they cover the whole disc, which is why this design
            // needs no base. The radius of 1.1 r runs past the clip, so no gap shows at the rim.
            for (int i = 0; i < 6; ++i) {
                cairo_move_to(cr, cx, cy);
                cairo_arc(cr, cx, cy, r * 1.1, i * M_PI / 3 - 0.3, (i + 1) * M_PI / 3 - 0.3);
                cairo_close_path(cr);
                setColor(cr, colours[i]);
                cairo_fill(cr);
            }
            cairo_arc(cr, cx, cy, r * 0.2, 0, 2 * M_PI);
            setColor(cr, palette::kWhite);
            cairo_fill(cr);
            break;
        }
        case 3: {  // green swirl
            base(cr, cx, cy, r, palette::kGreen);
            cairo_set_line_width(cr, r * 0.16);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            setColor(cr, palette::kGreen.lighter(0.55));
            // An Archimedean spiral made of short lines: the radius grows by 0.06 r per radian and
            // ends near 0.87 r after 2.3 turns. With no current point, the first cairo_line_to
            // acts as a move, so the path must be empty here; base leaves it so.
            for (double a = 0; a < 4.6 * M_PI; a += 0.05) {
                const double rr = r * 0.06 * a;
                cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
            }
            cairo_stroke(cr);
            break;
        }
        case 4: {  // galaxy: violet with stars
            base(cr, cx, cy, r, palette::kPurple.darker(0.2));
            // The fixed seed gives the same stars on every run. All random values are multiplied
            // by r, so the small ball in play and the large one on the selection screen show the
            // same pattern.
            Rng rng(4);
            for (int i = 0; i < 18; ++i) {
                // The square root spreads the stars evenly over the area. Without it they would
                // crowd the middle: a draw of 0.25 gives 0.5 r, so a quarter of the stars fall in
                // the inner half of the radius, which holds a quarter of the area.
                const double a = rng.uniform(0, 2 * M_PI), d = std::sqrt(rng.uniform(0, 1)) * r;
                starPath(cr, cx + d * std::cos(a), cy + d * std::sin(a), r * rng.uniform(0.05, 0.14),
                         r * 0.03, 4);
                setColor(cr, palette::kWhite, rng.uniform(0.6, 1));
                cairo_fill(cr);
            }
            cairo_arc(cr, cx + r * 0.25, cy + r * 0.2, r * 0.35, 0, 2 * M_PI);
            fillRadial(cr, cx + r * 0.25, cy + r * 0.2, r * 0.35, palette::kPink, palette::kPink, 0.5, 0);
            cairo_new_path(cr);
            break;
        }
        case 5: {  // tennis ball: yellow-green with the curved seam
            base(cr, cx, cy, r, hex(0xD4E93A));
            cairo_set_line_width(cr, r * 0.1);
            setColor(cr, palette::kWhite);
            // The seam is part of a circle centred outside the ball. It comes nearest the middle
            // at 0.3 r to the left, and its ends at 1.2 rad lie about 1.05 r from the ball's
            // centre, so the clip cuts them cleanly at the edge.
            cairo_arc(cr, cx - r * 1.05, cy, r * 0.75, -1.2, 1.2);
            cairo_stroke(cr);
            cairo_arc(cr, cx + r * 1.05, cy, r * 0.75, M_PI - 1.2, M_PI + 1.2);
            cairo_stroke(cr);
            break;
        }
        case 6: {  // candy: pink and white spiral stripes
            base(cr, cx, cy, r, palette::kWhite);
            // Each stripe goes outwards along one spiral and returns along the same spiral turned
            // by 0.5 rad. Stripes start about 1.05 rad apart, so pink and the white base between
            // them are nearly equally wide.
            for (int i = 0; i < 6; ++i) {
                cairo_new_path(cr);
                const double a0 = i * M_PI / 3;
                // The step of 0.05 is not exact in binary, so the last point may fall at 0.95
                // instead of 1. That does no harm, since 1.2 r * 0.95 is 1.14 r, still beyond the
                // clip.
                for (double t = 0; t <= 1.0; t += 0.05)
                    cairo_line_to(cr, cx + r * 1.2 * t * std::cos(a0 + t * 2.2),
                                  cy + r * 1.2 * t * std::sin(a0 + t * 2.2));
                for (double t = 1.0; t >= 0; t -= 0.05)
                    cairo_line_to(cr, cx + r * 1.2 * t * std::cos(a0 + 0.5 + t * 2.2),
                                  cy + r * 1.2 * t * std::sin(a0 + 0.5 + t * 2.2));
                cairo_close_path(cr);
                setColor(cr, palette::kPink);
                cairo_fill(cr);
            }
            break;
        }
        case 7: {  // bubble: clear teal water with inner bubbles
            base(cr, cx, cy, r, palette::kTeal);
            Rng rng(7);
            for (int i = 0; i < 7; ++i) {
                // The farthest centre, 0.65 r, plus the largest bubble, 0.17 r, gives 0.82 r, so
                // the rings stay whole inside the ball.
                const double a = rng.uniform(0, 2 * M_PI), d = rng.uniform(0.1, 0.65) * r;
                const double br = r * rng.uniform(0.07, 0.17);
                cairo_arc(cr, cx + d * std::cos(a), cy + d * std::sin(a), br, 0, 2 * M_PI);
                setColor(cr, palette::kWhite, 0.55);
                cairo_set_line_width(cr, r * 0.04);
                cairo_stroke(cr);
            }
            // With y pointing down, the angles from 0.2 to pi - 0.2 pass through the bottom of the
            // circle, so this is a light curve along the lower edge, 0.9 r below the centre at its
            // lowest.
            cairo_arc(cr, cx, cy + r * 0.1, r * 0.8, 0.2, M_PI - 0.2);
            setColor(cr, palette::kTeal.lighter(0.5), 0.6);
            cairo_set_line_width(cr, r * 0.08);
            cairo_stroke(cr);
            break;
        }
        case 8: {  // lava: dark rock with glowing cracks
            base(cr, cx, cy, r, hex(0x5A1E12));
            glow(cr, cx, cy, r * 1.1, palette::kOrange, 0.55);
            Rng rng(8);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            for (int i = 0; i < 6; ++i) {
                // Six cracks start 0.15 r from the centre, a sixth of a turn apart with up to 0.3
                // rad of scatter. Four steps of 0.24 r take them to 1.11 r, past the clip, so they
                // run off the edge of the ball.
                double a = i * M_PI / 3 + rng.uniform(-0.3, 0.3), d = r * 0.15;
                cairo_move_to(cr, cx + d * std::cos(a), cy + d * std::sin(a));
                for (int j = 0; j < 4; ++j) {
                    d += r * 0.24;
                    a += rng.uniform(-0.35, 0.35);
                    cairo_line_to(cr, cx + d * std::cos(a), cy + d * std::sin(a));
                }
                setColor(cr, palette::kYellow);
                cairo_set_line_width(cr, r * 0.09);
                // Keeping the path lets the thin white stroke run down the middle of the wider
                // yellow one, which reads as a hot core.
                cairo_stroke_preserve(cr);
                setColor(cr, palette::kWhite, 0.7);
                cairo_set_line_width(cr, r * 0.03);
                cairo_stroke(cr);
            }
            break;
        }
        case 9: {  // electric: deep blue with cyan veins
            base(cr, cx, cy, r, palette::kNavy);
            glow(cr, cx, cy, r, hex(0x5FE8FF), 0.5);
            Rng rng(9);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            for (int i = 0; i < 5; ++i) {
                // Five veins start at the centre and take five steps of 0.22 r, reaching 1.1 r.
                // The direction drifts by up to 0.5 rad per step, and the drift adds up, so
                // neighbouring veins can bend towards each other.
                double a = i * 2 * M_PI / 5, d = 0;
                cairo_move_to(cr, cx, cy);
                for (int j = 0; j < 5; ++j) {
                    d += r * 0.22;
                    a += rng.uniform(-0.5, 0.5);
                    cairo_line_to(cr, cx + d * std::cos(a), cy + d * std::sin(a));
                }
                setColor(cr, hex(0x9FF4FF));
                cairo_set_line_width(cr, r * 0.06);
                cairo_stroke(cr);
            }
            // Drawn after the veins to cover the point where they all meet.
            cairo_arc(cr, cx, cy, r * 0.18, 0, 2 * M_PI);
            setColor(cr, palette::kWhite);
            cairo_fill(cr);
            break;
        }
        case 10: {  // sun: molten gold with a corona pattern
            base(cr, cx, cy, r, hex(0xFFB000));
            // Twelve triangular rays, 30 degrees apart, with their bases at 0.35 r and their tips
            // at 1.05 r. The disc of 0.42 r painted afterwards hides the bases, so it must stay
            // larger than 0.35 r and come last.
            for (int i = 0; i < 12; ++i) {
                const double a = i * M_PI / 6;
                cairo_move_to(cr, cx + r * 0.35 * std::cos(a - 0.18), cy + r * 0.35 * std::sin(a - 0.18));
                cairo_line_to(cr, cx + r * 1.05 * std::cos(a), cy + r * 1.05 * std::sin(a));
                cairo_line_to(cr, cx + r * 0.35 * std::cos(a + 0.18), cy + r * 0.35 * std::sin(a + 0.18));
                setColor(cr, palette::kRed.mix(palette::kOrange, 0.5), 0.6);
                cairo_fill(cr);
            }
            cairo_arc(cr, cx, cy, r * 0.42, 0, 2 * M_PI);
            fillRadial(cr, cx, cy, r * 0.42, palette::kWhite, palette::kYellow);
            cairo_new_path(cr);
            break;
        }
        default: {  // locked: grey with a faint question mark
            base(cr, cx, cy, r, palette::kGrey);
            TextStyle t;
            t.size = r * 1.1;
            t.fill = palette::kGrey.lighter(0.45);
            text(cr, "?", cx, cy, t);
            break;
        }
    }
}

// Outline colour for each design. The cases must match those of pattern: a design added only there
// would get the grey rim of the locked ball.
Rgb rimColour(int index) {
    switch (index) {
        case 1:
            return palette::kOrange.darker(0.5);
        case 2:
            return palette::kNavy;
        case 3:
            return palette::kGreen.darker(0.55);
        case 4:
            return palette::kPurple.darker(0.6);
        case 5:
            return hex(0x6F7A10);
        case 6:
            return palette::kPink.darker(0.5);
        case 7:
            return palette::kTeal.darker(0.55);
        case 8:
            return hex(0x2A0A04);
        case 9:
            return hex(0x0A1433);
        case 10:
            return hex(0xA35A00);
        default:
            return palette::kGrey.darker(0.5);
    }
}

}  // namespace

// Draws a complete ball that fits exactly in radius r. The rim is centred on a circle half its
// width further in: for r = 110 the line is 7.7 wide and inner is 106.15, so the stroke ends at
// 110 and the frame's edge does not cut it.
void drawBall(cairo_t* cr, double cx, double cy, double r, int index) {
    const double line = std::max(1.0, r * 0.07);
    const double inner = r - line / 2;
    cairo_save(cr);
    clipCircle(cr, cx, cy, inner);
    pattern(cr, cx, cy, inner, index);
    ballShine(cr, cx, cy, inner);
    // The clip has to end before the rim is stroked, or the outer half of the line would be lost.
    cairo_restore(cr);
    cairo_arc(cr, cx, cy, inner, 0, 2 * M_PI);
    setColor(cr, rimColour(index));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

namespace {

// Fills a w by h frame, the shackle first so that the body is painted over its lower ends. The
// shackle is stroked twice, 0.17 w in ink and 0.1 w in grey, which leaves an ink edge of 0.035 w
// on both sides.
void padlock(cairo_t* cr, double w, double h) {
    const double o = std::max(1.5, w * 0.06);
    // Shackle.
    cairo_new_path(cr);
    cairo_arc(cr, w / 2, h * 0.4, w * 0.26, M_PI, 2 * M_PI);
    cairo_set_line_width(cr, w * 0.17);
    setColor(cr, palette::kInk);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, w * 0.1);
    setColor(cr, hex(0xC9CED6));
    cairo_stroke(cr);
    // Body.
    roundedRect(cr, w * 0.1, h * 0.4, w * 0.8, h * 0.56, w * 0.12);
    fillVertical(cr, h * 0.4, h * 0.96, palette::kYellow.lighter(0.2), palette::kOrange);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    // Keyhole.
    cairo_arc(cr, w / 2, h * 0.62, w * 0.08, 0, 2 * M_PI);
    // The slot joins the round hole in one path. Both run in the same direction, so under cairo's
    // default winding rule their overlap is filled and not cut out.
    cairo_rectangle(cr, w / 2 - w * 0.035, h * 0.62, w * 0.07, h * 0.16);
    setColor(cr, palette::kInk);
    cairo_fill(cr);
}

// The shield bubble: clear blue glass with a bright rim. phase turns a shimmer band around
// it; strength fades the whole bubble (for the flicker before it wears off).
void bubble(cairo_t* cr, double size, double phase, double strength) {
    // The margin of 3 % of the size, at least one pixel, leaves room for the outer half of the
    // blue rim stroked last. At size 60, r is 28.2 and the 1.5 wide rim ends at 28.95, inside the
    // frame's 30.
    const double c = size / 2, r = size / 2 - std::max(1.0, size * 0.03);
    const Rgb glass = hex(0x7FD8FF);
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    // The gradient starts at 0.55 r. Inside that circle cairo repeats the first stop, so the
    // middle stays almost clear, at 0.05 opacity, and the ball shows through.
    cairo_pattern_t* p = cairo_pattern_create_radial(c, c, r * 0.55, c, c, r);
    cairo_pattern_add_color_stop_rgba(p, 0, glass.r, glass.g, glass.b, 0.05 * strength);
    cairo_pattern_add_color_stop_rgba(p, 0.8, glass.r, glass.g, glass.b, 0.3 * strength);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.85 * strength);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    // cairo_set_source holds its own reference, so this gives up only the one from the create
    // call.
    cairo_pattern_destroy(p);
    // Shimmer band.
    cairo_save(cr);
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_translate(cr, c, c);
    // The rotation must come before cairo_set_source, which fixes the gradient to the coordinates
    // in force at that moment. The band lies across the turned x axis, from -0.3 r to 0.3 r, and
    // is brightest at the centre line.
    cairo_rotate(cr, phase);
    cairo_pattern_t* band = cairo_pattern_create_linear(-r, 0, r, 0);
    cairo_pattern_add_color_stop_rgba(band, 0.35, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(band, 0.5, 1, 1, 1, 0.45 * strength);
    cairo_pattern_add_color_stop_rgba(band, 0.65, 1, 1, 1, 0);
    cairo_set_source(cr, band);
    // cairo_paint covers everything inside the clip, so the circular clip above is what keeps the
    // band within the bubble.
    cairo_paint(cr);
    cairo_pattern_destroy(band);
    cairo_restore(cr);
    // Fixed glint at the top left.
    cairo_new_path(cr);
    cairo_arc(cr, c, c, r * 0.78, M_PI * 1.1, M_PI * 1.45);
    cairo_set_line_width(cr, r * 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8 * strength);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    cairo_set_line_width(cr, std::max(1.0, size * 0.025));
    setColor(cr, hex(0x2E9BEA), 0.9 * strength);
    cairo_stroke(cr);
}

// One jagged bolt between two points, jitter in proportion to its length.
void bolt(cairo_t* cr, Rng& rng, double x0, double y0, double x1, double y1, int segments, double jitter) {
    // Only builds the path; the caller strokes it with strokeElectric. The two end points must
    // differ, because the direction is divided by the length.
    cairo_move_to(cr, x0, y0);
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    // The unit normal of the line. Inner points move along it alone: for a bolt from (0, 0) to
    // (10, 0) it is (0, 1), so they shift up or down and keep their even spacing.
    const double nx = -dy / len, ny = dx / len;
    for (int i = 1; i < segments; ++i) {
        const double t = static_cast<double>(i) / segments, off = rng.uniform(-jitter, jitter) * len;
        cairo_line_to(cr, x0 + dx * t + nx * off, y0 + dy * t + ny * off);
    }
    cairo_line_to(cr, x1, y1);
}

// Strokes the current path three times, widest first: a faint blue halo, a light cyan line and a
// white core. The first two keep the path and the last consumes it, so the next bolt starts clean.
void strokeElectric(cairo_t* cr, double width, double alpha) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, hex(0x3FB8FF), 0.45 * alpha);
    cairo_set_line_width(cr, width * 3);
    cairo_stroke_preserve(cr);
    setColor(cr, hex(0xA8F4FF), alpha);
    cairo_set_line_width(cr, width * 1.3);
    cairo_stroke_preserve(cr);
    setColor(cr, palette::kWhite, alpha);
    cairo_set_line_width(cr, width * 0.5);
    cairo_stroke(cr);
}

}  // namespace

// Adds the ball, shield and electric frames to their sheets. The drawing callbacks capture the
// sizes and the loop counter by reference, so they are valid only while this function, and for i
// the current loop pass, is running.
void drawBallSheets(const ArtScale& s, SheetBuilder& ballSheet, SheetBuilder& gamePlay, SheetBuilder& shield,
                    SheetBuilder& electric) {
    const int small = s.px(38);   // the ball in play: about a twentieth of the visible height
    const int large = s.px(220);  // the selection screen's ball
    for (int i = 1; i <= 10; ++i) {
        ballSheet.frame("Ball" + std::to_string(i) + ".png", large, large,
                        [&](cairo_t* cr) { drawBall(cr, large / 2.0, large / 2.0, large / 2.0, i); });
        gamePlay.frame("unlockedball_" + std::to_string(i) + ".png", small, small,
                       [&](cairo_t* cr) { drawBall(cr, small / 2.0, small / 2.0, small / 2.0, i); });
    }
    ballSheet.frame("Grey.png", large, large,
                    [&](cairo_t* cr) { drawBall(cr, large / 2.0, large / 2.0, large / 2.0, 0); });
    const int lockW = s.px(84), lockH = s.px(100);
    ballSheet.frame("LevelLock.png", lockW, lockH, [&](cairo_t* cr) { padlock(cr, lockW, lockH); });
    // The selection screen's "Play" tab (its caption is a label the game puts on it).
    const int tabW = s.px(260), tabH = s.px(84);
    ballSheet.frame("LevelTextBase.png", tabW, tabH,
                    [&](cairo_t* cr) { button(cr, tabW, tabH, palette::kGreen, false); });

    // Ball 10's turning core: a translucent flare that spins at a different speed than
    // the ball, so the sun seems to boil.
    gamePlay.frame("SunInnerImage.png", small, small, [&](cairo_t* cr) {
        const double c = small / 2.0, r = small * 0.4;
        for (int i = 0; i < 3; ++i) {
            cairo_save(cr);
            cairo_translate(cr, c, c);
            cairo_rotate(cr, i * 2 * M_PI / 3);
            cairo_move_to(cr, 0, 0);
            cairo_curve_to(cr, r * 0.6, -r * 0.2, r * 0.9, r * 0.4, r * 0.2, r);
            cairo_curve_to(cr, r * 0.5, r * 0.4, r * 0.3, r * 0.1, 0, 0);
            // The path keeps the points already turned, so the rotation can be dropped before
            // filling. The colour has to be set after this line, since cairo_restore also brings
            // back the old source.
            cairo_restore(cr);
            setColor(cr, palette::kWhite, 0.55);
            cairo_fill(cr);
        }
        glow(cr, c, c, r * 0.7, palette::kWhite, 0.8);
    });

    const int bubbleSize = s.px(60);
    shield.frame("BallShield.png", bubbleSize, bubbleSize,
                 [&](cairo_t* cr) { bubble(cr, bubbleSize, 0.6, 1.0); });
    // Eleven steps of 1/11 turn: frame 10 stops one step short of frame 0, so the loop closes
    // without a repeated picture. The pulse falls from 1.0 at frame 0 to about 0.71 at frames 5
    // and 6, then rises again.
    for (int i = 0; i <= 10; ++i) {
        shield.frame("shieldAnimation_" + std::to_string(i) + ".png", bubbleSize, bubbleSize,
                     [&](cairo_t* cr) {
                         const double pulse = 0.85 + 0.15 * std::cos(i * 2 * M_PI / 11);
                         bubble(cr, bubbleSize, i * 2 * M_PI / 11, pulse);
                     });
    }
    // Same shimmer angle as "BallShield.png", so only the strength jumps between 0.9 and 0.25.
    for (int i = 0; i <= 1; ++i) {
        shield.frame("shieldVisible_" + std::to_string(i) + ".png", bubbleSize, bubbleSize,
                     [&](cairo_t* cr) { bubble(cr, bubbleSize, 0.6, i == 0 ? 0.9 : 0.25); });
    }

    // Ball 9: crackling arcs around the ball, and a tail of bolts trailing behind it.
    const int aura = s.px(66);
    for (int i = 0; i <= 11; ++i) {
        electric.frame("ElectricBallEffect_" + std::to_string(i) + ".png", aura, aura, [&](cairo_t* cr) {
            // A seed per frame gives each picture its own arcs, so they jump about and do not move
            // smoothly.
            Rng rng(900 + i);
            // With small at 38 and aura at 66, the arcs start at about 16 from the centre, inside
            // the ball's radius of 19, and end near 29. They therefore seem to spring from the
            // ball itself.
            const double c = aura / 2.0, r0 = small * 0.42, r1 = aura * 0.48;
            glow(cr, c, c, r1, hex(0x5FD8FF), 0.35);
            for (int b = 0; b < 4; ++b) {
                const double a = rng.uniform(0, 2 * M_PI), spread = rng.uniform(0.4, 0.9);
                bolt(cr, rng, c + r0 * std::cos(a), c + r0 * std::sin(a),
                     c + r1 * 0.92 * std::cos(a + spread), c + r1 * 0.92 * std::sin(a + spread), 5, 0.25);
                strokeElectric(cr, std::max(1.0, aura * 0.018), 1.0);
            }
        });
    }
    const int trailW = s.px(120), trailH = s.px(40);
    for (int i = 0; i <= 15; ++i) {
        electric.frame("ElectricTrail_" + std::to_string(i) + ".png", trailW, trailH, [&](cairo_t* cr) {
            Rng rng(1600 + i);
            const double cy = trailH / 2.0;
            // The tail fades from nothing at the left to 0.4 opacity at the right, its wide end,
            // where the bolts also begin.
            cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, trailW, 0);
            cairo_pattern_add_color_stop_rgba(fade, 0, 0.37, 0.85, 1, 0);
            cairo_pattern_add_color_stop_rgba(fade, 1, 0.37, 0.85, 1, 0.4);
            cairo_set_source(cr, fade);
            cairo_move_to(cr, trailW, cy - trailH * 0.3);
            cairo_curve_to(cr, trailW * 0.5, cy - trailH * 0.2, trailW * 0.2, cy, 0, cy);
            cairo_curve_to(cr, trailW * 0.2, cy, trailW * 0.5, cy + trailH * 0.2, trailW, cy + trailH * 0.3);
            cairo_fill(cr);
            cairo_pattern_destroy(fade);
            for (int b = 0; b < 3; ++b) {
                const double startY = cy + rng.uniform(-0.25, 0.25) * trailH;
                const double length = trailW * rng.uniform(0.55, 0.95);
                // With small at 38 and trailW at 120, a bolt starts at x = 108.6 and ends between
                // 6 and 54, so it always has a length. Later bolts are fainter: 1, 0.75 and 0.5
                // opacity.
                bolt(cr, rng, trailW - small * 0.3, startY, trailW - length,
                     cy + rng.uniform(-0.2, 0.2) * trailH, 7, 0.12);
                strokeElectric(cr, std::max(1.0, trailH * 0.03), 1.0 - b * 0.25);
            }
        });
    }
}

}  // namespace assetgen
