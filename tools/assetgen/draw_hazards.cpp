// The hazards and pick-ups of a run: the floating bomb with its burning fuse, the rocket
// with its flickering flame, the wind gust, the boomerang, the two falling asteroids, their
// explosion sequences (each frame one step of a fireball that flashes, swells, turns to
// smoke and clears), the health, life and shield packs, and the particle textures.

#include <cairo.h>

#include <cmath>
#include <string>

#include "art.hpp"

namespace assetgen {

using namespace art;

namespace {

// Builds a frame's file name. The prefix must bring its own separator: "wind_" and 3 give
// "wind_3.png", while "Rocket" and 3 give "Rocket3.png".
std::string numbered(std::string_view prefix, int i) {
    std::string out(prefix);
    out += std::to_string(i);
    out += ".png";
    return out;
}

// One explosion frame at time t in [0, 1]: a white flash, a swelling fireball of puffs
// that cools from yellow to red, flying sparks, then grey smoke that spreads and fades.
// rocky adds tumbling stone chips (asteroids).
void explosion(cairo_t* cr, double size, double t, std::uint64_t seed, bool rocky) {
    const double c = size / 2;
    // A sequence passes the same seed for all its frames, so the smoke puffs, which draw from it
    // first, keep their directions while t moves and swells them. A further random call placed
    // ahead of them would change the whole picture.
    Rng rng(seed);
    const double swell = std::min(1.0, t * 2.2);  // fireball growth, full by 45 %
    // Heat reaches zero at t = 0.77, and with it the fire ends. Smoke begins at 0.3, so the two
    // overlap in between.
    const double heat = std::max(0.0, 1.0 - t * 1.3);
    const double smoke = std::clamp((t - 0.3) / 0.7, 0.0, 1.0);
    // At t = 1 this gives 1 - 0.3 / 0.4 = 0.25.
    const double fade = t < 0.7 ? 1.0 : std::max(0.0, 1.0 - (t - 0.7) / 0.4);  // the last frame keeps a wisp
    // The flash grows while it dims: at t = 0.1 its radius is 0.375 of the size and its opacity
    // 0.54. It is gone from 0.2 onwards.
    if (t < 0.2) glow(cr, c, c, size * 0.5 * (0.5 + t * 2.5), palette::kWhite, 0.9 * (1 - t * 4));
    // Smoke puffs behind the fire.
    for (int i = 0; i < 9; ++i) {
        // The puffs are computed even while smoke is 0 and they are fully transparent, so the
        // random numbers left for the fire puffs are the same in every frame.
        const double a = rng.uniform(0, 2 * M_PI), d = rng.uniform(0.1, 0.26) * size * (0.4 + smoke);
        const double r = size * rng.uniform(0.12, 0.19) * (0.6 + smoke * 0.6);
        // Subtracting from y lifts the smoke, by up to 8 % of the size at the end.
        const double x = c + d * std::cos(a), y = c + d * std::sin(a) - smoke * size * 0.08;
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        const Rgb grey = hex(0x4E4A52).mix(hex(0x9A98A0), smoke);
        fillRadial(cr, x - r * 0.3, y - r * 0.3, r * 1.2, grey.lighter(0.2), grey.darker(0.2),
                   0.85 * smoke * fade, 0.75 * smoke * fade);
        cairo_new_path(cr);
    }
    // Fire puffs.
    if (heat > 0) {
        // The puffs spread and grow with swell, while heat sets both their colour and their
        // opacity, so the ball of fire reaches full size first and then burns out in place.
        for (int i = 0; i < 10; ++i) {
            const double a = rng.uniform(0, 2 * M_PI), d = rng.uniform(0, 0.24) * size * swell;
            const double r = size * rng.uniform(0.12, 0.2) * (0.35 + swell * 0.75);
            const double x = c + d * std::cos(a), y = c + d * std::sin(a);
            const Rgb outer = palette::kRed.mix(palette::kOrange, heat);
            const Rgb inner = palette::kYellow.mix(palette::kWhite, heat * 0.6);
            cairo_arc(cr, x, y, r, 0, 2 * M_PI);
            fillRadial(cr, x, y, r, inner, outer, heat, heat * 0.7);
            cairo_new_path(cr);
        }
        // The extra 1 keeps the radius above zero at t = 0, where swell is 0.
        glow(cr, c, c, size * 0.2 * swell + 1, palette::kWhite, heat * 0.8);
    }
    // Sparks or chips flying out.
    const double fly = 0.15 + t * 0.85;
    // Pieces begin at 15 % of their full distance and reach all of it at t = 1. The fastest then
    // has its centre 0.48 of the size from the middle, just inside the frame's edge.
    for (int i = 0; i < 12; ++i) {
        const double a = rng.uniform(0, 2 * M_PI), speed = rng.uniform(0.3, 0.48) * size;
        const double x = c + std::cos(a) * speed * fly, y = c + std::sin(a) * speed * fly;
        if (rocky) {
            const double r = size * rng.uniform(0.025, 0.05);
            cairo_save(cr);
            cairo_translate(cr, x, y);
            // Each chip starts at an angle of its own and turns by 6 rad, nearly a full turn, over
            // the whole explosion.
            cairo_rotate(cr, a + t * 6);
            cairo_move_to(cr, -r, -r * 0.6);
            cairo_line_to(cr, r * 0.8, -r);
            cairo_line_to(cr, r, r * 0.7);
            cairo_line_to(cr, -r * 0.6, r);
            cairo_close_path(cr);
            cairo_restore(cr);
            setColor(cr, hex(0x7A5A44), fade);
            cairo_fill_preserve(cr);
            setColor(cr, palette::kInk, fade);
            cairo_set_line_width(cr, std::max(1.0, size * 0.008));
            cairo_stroke(cr);
        } else if (t < 0.8) {
            // A spark is a short line pointing back to the centre, like a streak. Its length and
            // opacity both shrink with 1 - t.
            const double len = size * 0.05 * (1 - t);
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x - std::cos(a) * len, y - std::sin(a) * len);
            setColor(cr, palette::kYellow, 1 - t);
            cairo_set_line_width(cr, std::max(1.0, size * 0.015));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
        }
    }
}

// The body sits at the bottom of the frame and leaves the space above for cap, fuse and spark. For
// 60 by 72 the radius is 24 and the centre lies at y = 44.4. Only the spark depends on frame.
void bomb(cairo_t* cr, double w, double h, int frame) {
    const double r = w * 0.4, cx = w / 2, cy = h - r - w * 0.06;
    // Body.
    glossyBall(cr, cx, cy, r, hex(0x3A3F4F));
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    setColor(cr, palette::kInk.darker(0.5));
    cairo_set_line_width(cr, std::max(1.0, w * 0.04));
    cairo_stroke(cr);
    // Cap and fuse.
    roundedRect(cr, cx - r * 0.32, cy - r * 1.15, r * 0.64, r * 0.35, r * 0.08);
    fillVertical(cr, cy - r * 1.15, cy - r * 0.8, hex(0xC9CED6), hex(0x6E7580));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.0, w * 0.025));
    cairo_stroke(cr);
    // The end of the fuse, where the spark is centred too. Its curve starts inside the cap, at
    // 1.12 r above the centre, so no gap shows between them.
    const double fx = cx + r * 0.35, fy = cy - r * 1.45;
    cairo_move_to(cr, cx, cy - r * 1.12);
    cairo_curve_to(cr, cx, cy - r * 1.4, cx + r * 0.2, cy - r * 1.45, fx, fy);
    setColor(cr, hex(0x8B6B3E));
    cairo_set_line_width(cr, std::max(1.5, w * 0.05));
    cairo_stroke(cr);
    // Spark: flickers through six sizes and turns.
    const double spark = w * (0.12 + 0.05 * std::sin(frame * 2.1));
    // The order builds the spark from outside in: a wide orange glow, the star, then a small white
    // glow on top as its hot centre. All three scale with spark, so they flicker together.
    glow(cr, fx, fy, spark * 1.8, palette::kOrange, 0.8);
    starPath(cr, fx, fy, spark, spark * 0.4, 6, frame * 0.5);
    setColor(cr, palette::kYellow);
    cairo_fill(cr);
    glow(cr, fx, fy, spark * 0.5, palette::kWhite, 1);
    // Skull-free warning mark.
    starPath(cr, cx, cy + r * 0.05, r * 0.32, r * 0.13, 5);
    setColor(cr, palette::kRed, 0.85);
    cairo_fill(cr);
}

// Draws the rocket flying left in a w by h frame, from back to front: flame, fins, body, then the
// painted details. The body hides the roots of the fins and the start of the flame. Only the flame
// changes with frame.
void rocketPicture(cairo_t* cr, double w, double h, int frame) {
    const double cy = h / 2, bodyL = w * 0.1, bodyR = w * 0.74, rad = h * 0.26;
    // Flame behind (to the right: the rocket flies left).
    Rng rng(300 + frame);
    // The sine gives a regular swing of 0.06 w and the random part adds up to 0.03 w. This moves
    // the curve's control points and the gradient's radius; the tip itself stays at w - 1, so the
    // flame grows fuller and thinner but not longer.
    const double flameLen = w * (0.2 + 0.06 * std::sin(frame * 1.7)) + rng.uniform(0, w * 0.03);
    cairo_move_to(cr, bodyR, cy - rad * 0.7);
    cairo_curve_to(cr, bodyR + flameLen * 0.5, cy - rad, bodyR + flameLen, cy - rad * 0.2, w - 1, cy);
    cairo_curve_to(cr, bodyR + flameLen, cy + rad * 0.2, bodyR + flameLen * 0.5, cy + rad, bodyR,
                   cy + rad * 0.7);
    cairo_close_path(cr);
    fillRadial(cr, bodyR, cy, flameLen * 1.1, palette::kYellow.lighter(0.5), palette::kRed, 1, 0.3);
    cairo_new_path(cr);
    // Fins.
    for (int side = -1; side <= 1; side += 2) {
        // side is -1 for the upper fin and 1 for the lower, which mirrors every y offset about the
        // centre line. The fin's root lies at 0.8 rad, inside the body's edge.
        cairo_move_to(cr, bodyR - w * 0.16, cy + side * rad * 0.8);
        cairo_line_to(cr, bodyR + w * 0.02, cy + side * h * 0.46);
        cairo_line_to(cr, bodyR + w * 0.03, cy + side * rad * 0.6);
        cairo_close_path(cr);
        setColor(cr, palette::kRed.darker(0.1));
        cairo_fill_preserve(cr);
        setColor(cr, palette::kInk);
        cairo_set_line_width(cr, std::max(1.0, h * 0.05));
        cairo_stroke(cr);
    }
    // Body with a pointed nose at the left.
    cairo_move_to(cr, bodyL, cy);
    cairo_curve_to(cr, bodyL + w * 0.06, cy - rad, bodyL + w * 0.14, cy - rad, bodyL + w * 0.22, cy - rad);
    cairo_line_to(cr, bodyR, cy - rad);
    cairo_line_to(cr, bodyR, cy + rad);
    cairo_line_to(cr, bodyL + w * 0.22, cy + rad);
    cairo_curve_to(cr, bodyL + w * 0.14, cy + rad, bodyL + w * 0.06, cy + rad, bodyL, cy);
    cairo_close_path(cr);
    fillVertical(cr, cy - rad, cy + rad, hex(0xF2F4F7), hex(0x9AA3B0));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.0, h * 0.05));
    cairo_stroke(cr);
    // Red nose band and a window.
    cairo_save(cr);
    // The clip limits the red to the first 0.16 w of the body.
    cairo_rectangle(cr, bodyL, 0, w * 0.16, h);
    cairo_clip(cr);
    cairo_move_to(cr, bodyL, cy);
    // Repeats the nose curve of the body so that the red follows its shape. The numbers must be
    // kept equal to those of the body path above, or the paint will stick out or leave a gap.
    cairo_curve_to(cr, bodyL + w * 0.06, cy - rad, bodyL + w * 0.14, cy - rad, bodyL + w * 0.22, cy - rad);
    cairo_line_to(cr, bodyL + w * 0.22, cy + rad);
    cairo_curve_to(cr, bodyL + w * 0.14, cy + rad, bodyL + w * 0.06, cy + rad, bodyL, cy);
    setColor(cr, palette::kRed);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_arc(cr, bodyL + w * 0.34, cy, rad * 0.45, 0, 2 * M_PI);
    // The gradient's centre sits a little up and left of the window's, which gives it a round, lit
    // look. The path survives the fill and is stroked as the window's frame.
    fillRadial(cr, bodyL + w * 0.33, cy - rad * 0.15, rad * 0.5, hex(0xBFEFFF), palette::kBlue);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.0, h * 0.04));
    cairo_stroke(cr);
    cairo_rectangle(cr, bodyR - w * 0.1, cy - rad, w * 0.035, rad * 2);
    setColor(cr, palette::kRed, 0.9);
    cairo_fill(cr);
}

// One step of a spinning gust. A frame turns the arms by 1/7 of a circle, so frames 0 to 6 make
// one full turn and a frame 7 would put the arms back where frame 0 has them.
void windGust(cairo_t* cr, double w, double h, int frame) {
    const double cx = w / 2, cy = h / 2, phase = frame * 2 * M_PI / 7;
    glow(cr, cx, cy, std::min(w, h) * 0.5, hex(0xCFF3FF), 0.35);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int arm = 0; arm < 3; ++arm) {
        cairo_new_path(cr);
        const double a0 = phase + arm * 2 * M_PI / 3;
        for (double t = 0.08; t <= 1.0; t += 0.02) {
            // Angle and radius both grow with t, which gives a spiral of 4.2 rad, about two thirds
            // of a turn. Separate radii for x and y stretch it to fill a frame that is not square.
            const double a = a0 + t * 4.2, rx = w * 0.46 * t, ry = h * 0.42 * t;
            cairo_line_to(cr, cx + rx * std::cos(a), cy + ry * std::sin(a));
        }
        cairo_set_line_width(cr, std::max(2.0, w * 0.07));
        setColor(cr, hex(0x7FC8E8), 0.55);
        // The path is kept so that the narrow white line lies on the wider pale blue one, which
        // remains visible as an edge.
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, std::max(1.0, w * 0.035));
        setColor(cr, palette::kWhite, 0.95);
        cairo_stroke(cr);
    }
    // Little leaves caught in the gust.
    for (int i = 0; i < 3; ++i) {
        const double a = phase * 1.3 + i * 2.1, d = w * (0.2 + 0.08 * i);
        cairo_save(cr);
        cairo_translate(cr, cx + d * std::cos(a), cy + d * 0.9 * std::sin(a));
        cairo_rotate(cr, a * 2);
        // Squashes the circle drawn next into an oval leaf. The points are fixed when they are
        // added, so the shape survives the restore that follows, and the fill needs no transform.
        cairo_scale(cr, 1, 0.5);
        cairo_arc(cr, 0, 0, w * 0.045, 0, 2 * M_PI);
        cairo_restore(cr);
        setColor(cr, palette::kGreen);
        cairo_fill(cr);
    }
}

// Draws a boomerang tilted by 45 degrees in a square frame. The outline is described lying level
// around the origin, with the middle of the bow at the top, and then turned.
void boomerang(cairo_t* cr, double size) {
    const double c = size / 2, o = std::max(1.5, size * 0.05);
    cairo_save(cr);
    cairo_translate(cr, c, c);
    cairo_rotate(cr, -M_PI / 4);
    cairo_move_to(cr, -size * 0.42, -size * 0.08);
    cairo_curve_to(cr, -size * 0.2, -size * 0.34, size * 0.2, -size * 0.34, size * 0.42, -size * 0.08);
    cairo_curve_to(cr, size * 0.46, size * 0.02, size * 0.38, size * 0.1, size * 0.3, size * 0.04);
    cairo_curve_to(cr, size * 0.12, -size * 0.1, -size * 0.12, -size * 0.1, -size * 0.3, size * 0.04);
    cairo_curve_to(cr, -size * 0.38, size * 0.1, -size * 0.46, size * 0.02, -size * 0.42, -size * 0.08);
    cairo_close_path(cr);
    // Restored before the fill so that the wood's light and dark run from top to bottom of the
    // frame and not along the tilted shape. The path keeps its turned points.
    cairo_restore(cr);
    fillVertical(cr, 0, size, palette::kWoodLight.lighter(0.2), palette::kWood.darker(0.1));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    // Painted bands.
    cairo_save(cr);
    // The same move and turn as for the outline, needed again because the restore above undid
    // them. The two must stay equal for the bands to lie on the arms.
    cairo_translate(cr, c, c);
    cairo_rotate(cr, -M_PI / 4);
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < 2; ++i) {
            const double x = side * size * (0.2 + 0.09 * i);
            // The bands sit at 0.2 and 0.29 of the size on both sides. Adding 0.35 |x| lowers the
            // outer ones, following the bend of the arms. All four are collected in one path and
            // stroked together.
            cairo_move_to(cr, x, -size * 0.22 + std::abs(x) * 0.35);
            cairo_line_to(cr, x, -size * 0.1 + std::abs(x) * 0.35);
        }
    }
    cairo_set_line_width(cr, size * 0.045);
    setColor(cr, palette::kRed);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A tumbling rock with a flame licking off its upper right side (it falls down-left).
void asteroid(cairo_t* cr, double size, int frame, std::uint64_t seed, Rgb rock) {
    const double c = size / 2, r = size * 0.36;
    // The flame has a new seed for each frame, so it flickers: seed 11 gives 1100, 1101 and so on.
    // The factor of 100 keeps the seeds of two rocks apart as long as there are no more than 100
    // frames.
    Rng flameRng(seed * 100 + frame);
    for (int i = 0; i < 4; ++i) {
        // With y pointing down, -pi/4 points up and to the right. Each of the four tongues strays
        // from that by up to 0.35 rad.
        const double len = size * flameRng.uniform(0.2, 0.32), a = -M_PI / 4 + flameRng.uniform(-0.35, 0.35);
        const double bx = c + std::cos(a) * r * 0.6, by = c + std::sin(a) * r * 0.6;
        // A tongue starts and ends 0.55 r to either side of its base point. Both curves pull
        // towards the same point on its axis, which makes the sides hollow and the tip, at 1.3
        // times len, sharp.
        cairo_move_to(cr, bx - std::sin(a) * r * 0.55, by + std::cos(a) * r * 0.55);
        const double mx = bx + std::cos(a) * len, my = by + std::sin(a) * len;
        cairo_curve_to(cr, mx, my, mx, my, bx + std::cos(a) * len * 1.3, by + std::sin(a) * len * 1.3);
        cairo_curve_to(cr, mx, my, mx, my, bx + std::sin(a) * r * 0.55, by - std::cos(a) * r * 0.55);
        cairo_close_path(cr);
        fillRadial(cr, bx, by, len * 1.3, palette::kYellow, palette::kRed, 0.95, 0.2);
        cairo_new_path(cr);
    }
    glow(cr, c, c, r * 1.35, palette::kOrange, 0.5);
    cairo_save(cr);
    cairo_translate(cr, c, c);
    // A fifth of a turn anticlockwise per frame. The five frames close into a loop, since a sixth
    // would equal the first; another frame count needs another divisor here.
    cairo_rotate(cr, -frame * 2 * M_PI / 5);
    // Seeded without the frame number, unlike the flame, so the rock keeps its outline and craters
    // and only turns.
    Rng shape(seed);
    cairo_new_path(cr);
    for (int i = 0; i < 11; ++i) {
        const double a = i * 2 * M_PI / 11, rr = r * shape.uniform(0.82, 1.0);
        cairo_line_to(cr, rr * std::cos(a), rr * std::sin(a));
    }
    cairo_close_path(cr);
    // Filled while the rotation is still in force, so the light spot turns with the rock.
    fillRadial(cr, -r * 0.3, -r * 0.3, r * 1.5, rock.lighter(0.3), rock.darker(0.4));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.0, size * 0.04));
    cairo_stroke(cr);
    for (int i = 0; i < 4; ++i) {
        // The craters take their numbers after the outline's eleven, so a change to the corner
        // count moves them as well. cr2 is a radius, not a drawing context. The farthest crater
        // edge is at 0.77 r, inside the lowest possible corner at 0.82 r.
        const double a = shape.uniform(0, 2 * M_PI), d = shape.uniform(0.2, 0.55) * r,
                     cr2 = r * shape.uniform(0.12, 0.22);
        cairo_arc(cr, d * std::cos(a), d * std::sin(a), cr2, 0, 2 * M_PI);
        setColor(cr, rock.darker(0.35));
        cairo_fill_preserve(cr);
        setColor(cr, rock.lighter(0.25), 0.7);
        cairo_set_line_width(cr, std::max(1.0, size * 0.015));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// The health pack: a yellow jar of ink with a plus, the colour of the bar it refills.
void healthPack(cairo_t* cr, double size) {
    // At size 52 the outline is 2.6 wide; the floor of 1.5 takes over below size 30, so that the
    // edge stays visible on small pictures.
    const double o = std::max(1.5, size * 0.05);
    glow(cr, size / 2, size / 2, size / 2, palette::kYellow, 0.5);
    roundedRect(cr, size * 0.16, size * 0.14, size * 0.68, size * 0.74, size * 0.16);
    fillVertical(cr, size * 0.14, size * 0.88, palette::kYellow.lighter(0.4), palette::kOrange);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    roundedRect(cr, size * 0.3, size * 0.3, size * 0.4, size * 0.42, size * 0.06);
    cairo_new_path(cr);
    const double c = size / 2, a = size * 0.11, b = size * 0.27;
    // The plus is two crossed bars, 0.11 by 0.27 of the size, set slightly below the middle. Both
    // run in the same direction, so their overlap is filled as well under the default winding
    // rule.
    cairo_rectangle(cr, c - a / 2, c + size * 0.02 - b / 2, a, b);
    cairo_rectangle(cr, c - b / 2, c + size * 0.02 - a / 2, b, a);
    setColor(cr, palette::kWhite);
    cairo_fill(cr);
    cairo_save(cr);
    roundedRect(cr, size * 0.22, size * 0.18, size * 0.56, size * 0.24, size * 0.1);
    // The gloss is painted through a rounded clip over the top of the jar, at 0.4 opacity. The
    // save and restore around it keep that clip from affecting later drawing.
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.4);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The shield pick-up: a blue crest with a gold rim; glint sweeps across it over the frames.
void shieldCrest(cairo_t* cr, double size, double glint) {
    const double c = size / 2;
    glow(cr, c, c, size / 2, hex(0x7FD8FF), 0.6);
    // Makes the crest's outline the current path and leaves filling or stroking to the caller.
    // inset pulls it inwards: with 0.07 of the size the top moves from 0.1 to 0.17 and the bottom
    // from 0.9 to 0.83.
    auto crest = [&](double inset) {
        cairo_new_path(cr);
        cairo_move_to(cr, c, size * 0.1 + inset);
        cairo_curve_to(cr, c + size * 0.2, size * 0.18 + inset, c + size * 0.32 - inset, size * 0.16 + inset,
                       c + size * 0.34 - inset, size * 0.2 + inset);
        cairo_curve_to(cr, c + size * 0.34 - inset, size * 0.55, c + size * 0.2, size * 0.78 - inset, c,
                       size * 0.9 - inset);
        cairo_curve_to(cr, c - size * 0.2, size * 0.78 - inset, c - size * 0.34 + inset, size * 0.55,
                       c - size * 0.34 + inset, size * 0.2 + inset);
        cairo_curve_to(cr, c - size * 0.32 + inset, size * 0.16 + inset, c - size * 0.2, size * 0.18 + inset,
                       c, size * 0.1 + inset);
        cairo_close_path(cr);
    };
    crest(0);
    fillVertical(cr, size * 0.1, size * 0.9, palette::kYellow, palette::kOrange);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.5, size * 0.05));
    cairo_stroke(cr);
    // The smaller blue crest covers the middle of the gold one, and what remains visible around it
    // is the rim.
    crest(size * 0.07);
    fillVertical(cr, size * 0.1, size * 0.9, palette::kBlue.lighter(0.3), palette::kNavy);
    cairo_save(cr);
    // Uses the blue crest's path, which the fill above has kept, so the glint cannot spill onto
    // the gold rim.
    cairo_clip(cr);
    // Glint 0 puts the slanted band wholly left of the frame and glint 1 wholly right of it. At
    // 0.5 its top edge runs from 0.5 to 0.68 of the size and its bottom edge from 0.2 to 0.38.
    const double gx = size * (-0.3 + glint * 1.6);
    cairo_move_to(cr, gx, 0);
    cairo_line_to(cr, gx + size * 0.18, 0);
    cairo_line_to(cr, gx - size * 0.12, size);
    cairo_line_to(cr, gx - size * 0.3, size);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_fill(cr);
    cairo_restore(cr);
    // Drawn after the clip is lifted and above the glint, so the star stays evenly white in all
    // frames.
    starPath(cr, c, size * 0.47, size * 0.15, size * 0.065, 5);
    setColor(cr, palette::kWhite);
    cairo_fill(cr);
}

}  // namespace

// Draws one hazard or pick-up as a still picture in a square of the given size centred on (cx,
// cy). The picture functions work from a top left corner at the origin, hence the shift. It uses
// the same functions as the sheets, so a change to one of them shows in both.
void drawIcon(cairo_t* cr, Icon icon, double cx, double cy, double size) {
    cairo_save(cr);
    cairo_translate(cr, cx - size / 2, cy - size / 2);
    switch (icon) {
        case Icon::Bomb:
            // The bomb is narrower than the square: 0.08 on either side of 0.84 centres it and
            // keeps nearly the proportions of its 60 by 72 frame.
            cairo_translate(cr, size * 0.08, 0);
            bomb(cr, size * 0.84, size, 1);
            break;
        case Icon::Rocket:
            // 0.28 above and below a height of 0.44 centres the rocket, with the proportions of
            // its 100 by 44 frame.
            cairo_translate(cr, 0, size * 0.28);
            rocketPicture(cr, size, size * 0.44, 2);
            break;
        case Icon::Wind:
            windGust(cr, size, size, 2);
            break;
        case Icon::Boomerang:
            boomerang(cr, size);
            break;
        case Icon::Asteroid:
            // The same seed and colour as the "asteroid_1_" frames, so the icon shows that very
            // rock.
            asteroid(cr, size, 1, 11, hex(0x8A6A52));
            break;
        case Icon::HealthPack:
            healthPack(cr, size);
            break;
        case Icon::ShieldPack:
            shieldCrest(cr, size, 0.4);
            break;
        case Icon::Heart:
            heartPath(cr, size / 2, size / 2, size * 0.95);
            // The fill keeps the heart's path, which the stroke below uses for the outline.
            fillRadial(cr, size * 0.4, size * 0.35, size * 0.8, palette::kPink.lighter(0.3),
                       palette::kRed.darker(0.15));
            setColor(cr, palette::kInk);
            cairo_set_line_width(cr, std::max(1.5, size * 0.05));
            cairo_stroke(cr);
            break;
    }
    cairo_restore(cr);
}

// Adds the frames of all hazards, pick-ups and particles to their sheets. The frame counts in the
// loops belong together with the step sizes in the drawing functions: a looping sequence closes
// only when both agree. The callbacks capture by reference and so must be run while their loop
// pass lasts.
void drawHazardSheets(const ArtScale& s, SheetBuilder& gamePlay, SheetBuilder& floatingBomb,
                      SheetBuilder& bombExplosion, SheetBuilder& rocket, SheetBuilder& rocketExplosion,
                      SheetBuilder& wind, SheetBuilder& asteroidBlast, SheetBuilder& asteroidTrail,
                      SheetBuilder& particles) {
    const int bombW = s.px(60), bombH = s.px(72);
    for (int i = 0; i <= 5; ++i)
        floatingBomb.frame(numbered("floatingBomb_", i), bombW, bombH,
                           [&](cairo_t* cr) { bomb(cr, bombW, bombH, i); });
    const int blast = s.px(130);
    for (int i = 0; i <= 12; ++i) {
        bombExplosion.frame(numbered("bombExplosion_", i), blast, blast, [&](cairo_t* cr) {
            if (i == 0) {  // the bomb flashes white before it bursts
                cairo_save(cr);
                // Centres the bomb's smaller frame in that of the blast: with 130 against 60 by 72
                // the shift is 35 and 29.
                cairo_translate(cr, (blast - bombW) / 2.0, (blast - bombH) / 2.0);
                bomb(cr, bombW, bombH, 0);
                cairo_restore(cr);
                glow(cr, blast / 2.0, blast / 2.0, blast * 0.45, palette::kWhite, 0.9);
            } else {
                // Frames 1 to 12 cover the whole explosion, from t = 0 to 11 / 11.0 = 1. The
                // divisor is a floating-point number because an integer division would give 0 for
                // all but the last.
                explosion(cr, blast, (i - 1) / 11.0, 1003, false);
            }
        });
    }
    const int rocketW = s.px(100), rocketH = s.px(44);
    for (int i = 0; i <= 8; ++i)
        rocket.frame(numbered("Rocket", i), rocketW, rocketH,
                     [&](cairo_t* cr) { rocketPicture(cr, rocketW, rocketH, i); });
    for (int i = 0; i <= 10; ++i) {
        rocketExplosion.frame(numbered("rocketExplosion_", i), blast, blast,
                              [&](cairo_t* cr) { explosion(cr, blast, i / 10.0, 1004, false); });
    }
    const int windW = s.px(100), windH = s.px(120);
    // Seven frames, matching the seventh of a turn in windGust.
    for (int i = 0; i <= 6; ++i)
        wind.frame(numbered("wind_", i), windW, windH, [&](cairo_t* cr) { windGust(cr, windW, windH, i); });

    const int rock1 = s.px(58), rock2 = s.px(46);
    // Five frames, matching the fifth of a turn in asteroid. The two rocks differ in size, seed
    // and colour.
    for (int i = 0; i <= 4; ++i) {
        asteroidTrail.frame(numbered("asteroid_1_", i), rock1, rock1,
                            [&](cairo_t* cr) { asteroid(cr, rock1, i, 11, hex(0x8A6A52)); });
        asteroidTrail.frame(numbered("asteroid_2_", i), rock2, rock2,
                            [&](cairo_t* cr) { asteroid(cr, rock2, i, 23, hex(0x76706A)); });
    }
    const int dust = s.px(104);
    // Only six frames, so t moves in steps of 0.2. The white flash, limited to t below 0.2,
    // therefore shows in the first frame alone.
    for (int i = 0; i <= 5; ++i) {
        asteroidBlast.frame(numbered("asteroidBlast_", i), dust, dust,
                            [&](cairo_t* cr) { explosion(cr, dust, i / 5.0, 1006, true); });
    }

    const int boom = s.px(64);
    gamePlay.frame("boomerang.png", boom, boom, [&](cairo_t* cr) { boomerang(cr, boom); });
    const int packSize = s.px(52);
    gamePlay.frame("healthPackYellow.png", packSize, packSize,
                   [&](cairo_t* cr) { healthPack(cr, packSize); });
    // The glint runs from 0 to 1 over seven frames. It lies outside the crest in the first and the
    // last, so the sequence can repeat without a jump.
    for (int i = 0; i <= 6; ++i) {
        gamePlay.frame(numbered("shieldIcon", i), packSize, packSize,
                       [&](cairo_t* cr) { shieldCrest(cr, packSize, i / 6.0); });
    }

    // Plain textures for particle systems: a soft dot, a spark, a star, a smoke puff.
    const int p = s.px(32);
    particles.frame("particleGlow.png", p, p,
                    [&](cairo_t* cr) { glow(cr, p / 2.0, p / 2.0, p / 2.0, palette::kWhite, 1); });
    particles.frame("particleSpark.png", p, p, [&](cairo_t* cr) {
        // An inner radius of 0.08 against an outer one of 0.5 makes four thin rays; the glow added
        // afterwards softens the point where they cross.
        starPath(cr, p / 2.0, p / 2.0, p * 0.5, p * 0.08, 4);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        glow(cr, p / 2.0, p / 2.0, p * 0.3, palette::kWhite, 1);
    });
    particles.frame("particleStar.png", p, p, [&](cairo_t* cr) {
        starPath(cr, p / 2.0, p / 2.0, p * 0.48, p * 0.2, 5);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    });
    particles.frame("particleSmoke.png", p, p, [&](cairo_t* cr) {
        // Five overlapping soft dots build an uneven puff. Their centres lie between 0.35 and 0.65
        // of the frame and their radius is 0.32, so they end within its edges.
        Rng rng(5);
        for (int i = 0; i < 5; ++i)
            glow(cr, p * rng.uniform(0.35, 0.65), p * rng.uniform(0.35, 0.65), p * 0.32, palette::kWhite,
                 0.5);
    });
}

}  // namespace assetgen
