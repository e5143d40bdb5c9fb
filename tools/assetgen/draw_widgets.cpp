// Boxes, buttons, bars and icons of the menus and the HUD: the shared sheet (alert box,
// buttons, back and close, hearts, bars, profile frames), the HUD's own frames, and the
// welcome, login, settings and shop sheets. Frames that the game tints (profile frames)
// are drawn in light greys so the tint gives their colour.

#include <cairo.h>

#include <cmath>
#include <functional>
#include <string>

#include "art.hpp"

namespace assetgen {

using namespace art;

namespace {

// A round candy button with an icon drawn by the callback in white at (c, c) of size s.
void roundButton(cairo_t* cr, double size, Rgb colour, bool pressed,
                 const std::function<void(double, double)>& icon) {
    // A fixed base disc forms the lip, and the face moves over it. At size 100 the base centre is
    // at 53 and the face at 48.2 when raised; pressed, the face drops to 53 too and hides the lip.
    const double c = size / 2, o = std::max(1.5, size * 0.05), lip = size * 0.06;
    const double cy = pressed ? c + lip * 0.5 : c - lip * 0.3;
    // The radius leaves room for the outline and the lowered base. At size 100 it is 42, so the
    // base's ink ends at 97.5.
    const double r = c - o - lip * 0.5;
    cairo_arc(cr, c, c + lip * 0.5, r, 0, 2 * M_PI);
    setColor(cr, colour.darker(0.45));
    cairo_fill_preserve(cr);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    const Rgb face = pressed ? colour.darker(0.18) : colour;
    cairo_arc(cr, c, cy, r, 0, 2 * M_PI);
    fillRadial(cr, c - r * 0.3, cy - r * 0.4, r * 1.5, face.lighter(0.35), face.darker(0.12));
    setColor(cr, palette::kInk);
    // The line width set for the base disc still applies here, so both outlines are equally thick.
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_arc(cr, c, cy, r - o, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_translate(cr, c, cy - r * 0.55);
    // Flattens the highlight into an ellipse 0.75 of the radius in half-width and about 0.41 in
    // half-height. The path keeps this form after the restore.
    cairo_scale(cr, 1, 0.55);
    cairo_arc(cr, 0, 0, r * 0.75, 0, 2 * M_PI);
    cairo_restore(cr);
    // A pressed face gets about half the gloss, which together with its darker colour makes it
    // look pushed in.
    cairo_set_source_rgba(cr, 1, 1, 1, pressed ? 0.18 : 0.35);
    cairo_fill(cr);
    // The icon gets the centre of the face, not of the frame, so it sinks with a pressed button.
    // The save and restore keep its line caps, joins and widths from reaching later drawing.
    cairo_save(cr);
    icon(c, cy);
    cairo_restore(cr);
}

// White icon with a dark outline: the callback builds the path.
void outlinedIcon(cairo_t* cr, double stroke, const std::function<void()>& path) {
    // The callback must leave its path unpainted, since the same path is stroked and then filled.
    path();
    setColor(cr, palette::kInk, 0.9);
    cairo_set_line_width(cr, stroke);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The outline goes first and the white fill then covers its inner half, so only half of the
    // stroke width shows around the icon.
    cairo_stroke_preserve(cr);
    setColor(cr, palette::kWhite);
    cairo_fill(cr);
}

// A bar's trough: dark rounded channel with a light frame.
void trough(cairo_t* cr, double w, double h, Rgb frame, Rgb inside) {
    const double o = std::max(1.5, h * 0.08);
    // A radius of half the inset height turns the ends into full half circles.
    roundedRect(cr, o / 2, o / 2, w - o, h - o, (h - o) / 2);
    fillVertical(cr, 0, h, frame.lighter(0.3), frame.darker(0.2));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    // The channel is inset by a fifth of the height on every side. For a bar of 300 by 44 it
    // measures 282.4 by 26.4, and the matching fill frame has to fit that.
    roundedRect(cr, h * 0.2, h * 0.2, w - h * 0.4, h * 0.6, h * 0.3);
    // The darker shade is on top, as if the frame cast a shadow into the channel.
    fillVertical(cr, h * 0.2, h * 0.8, inside.darker(0.4), inside);
    // The fill leaves its path in place; dropping it keeps the channel's shape out of whatever the
    // caller draws next.
    cairo_new_path(cr);
}

// A bar's fill: glossy rounded strip of the colour.
void barFill(cairo_t* cr, double w, double h, Rgb colour) {
    // The strip takes up the full frame and has no outline of its own, because it is meant to lie
    // inside a trough that already has one.
    roundedRect(cr, 0, 0, w, h, h / 2);
    fillVertical(cr, 0, h, colour.lighter(0.45), colour.darker(0.15));
    cairo_new_path(cr);
    // The gloss covers the band from 12% to 42% of the height and is pulled in at the ends to stay
    // within the rounded shape.
    roundedRect(cr, h * 0.25, h * 0.12, w - h * 0.5, h * 0.3, h * 0.15);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
    cairo_fill(cr);
}

// A wooden frame around a cream inner board: the boxes of alerts, pop-ups and panels.
void framedBoard(cairo_t* cr, double w, double h, double border, Rgb woodTop, Rgb woodBottom, Rgb boardTop,
                 Rgb boardBottom) {
    // Draws from the outside in: the wooden panel with its shadow, the inner board, the nails, and
    // last the grain, which is clipped to the wood.
    const double shadow = border * 0.5;
    PanelStyle outer;
    outer.top = woodTop;
    outer.bottom = woodBottom;
    outer.radius = border * 1.4;
    outer.outlineWidth = std::max(2.0, border * 0.16);
    outer.shadow = shadow;
    outer.sheen = false;
    panel(cr, 0, 0, w, h, outer);
    // The wood's body is taken to start at 0.5 of the shadow across and 0.2 down, and to be one
    // shadow smaller than the frame. The nails and the grain clip use the same offsets, so they
    // must change together. A border of 30 gives a shadow of 15 and puts the board at (37.5, 33).
    const double bx = shadow * 0.5 + border, by = shadow * 0.2 + border;
    const double bw = w - shadow - 2 * border, bh = h - shadow - 2 * border;
    roundedRect(cr, bx, by, bw, bh, border * 0.8);
    fillVertical(cr, by, by + bh, boardTop, boardBottom);
    setColor(cr, woodBottom.darker(0.45));
    cairo_set_line_width(cr, std::max(1.5, border * 0.12));
    cairo_stroke(cr);
    // Nails in the corners.
    for (int i = 0; i < 4; ++i) {
        // The remainder of i picks left or right and its half picks top or bottom, so 0 to 3 run
        // top left, top right, bottom left, bottom right.
        const double nx = (i % 2 == 0) ? border * 0.55 + shadow * 0.5 : w - shadow * 0.5 - border * 0.55;
        const double ny = (i / 2 == 0) ? border * 0.55 + shadow * 0.2 : h - shadow * 0.8 - border * 0.55;
        glossyBall(cr, nx, ny, border * 0.2, hex(0xD9C27A));
    }
    // Wood grain.
    cairo_save(cr);
    roundedRect(cr, shadow * 0.5, shadow * 0.2, w - shadow, h - shadow, border * 1.4);
    // With the outer shape and this one in a single path, the even-odd rule counts the board as
    // outside. The clip is then just the wooden border, and no grain crosses the cream area.
    roundedRect(cr, bx, by, bw, bh, border * 0.8);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    // The seed is fixed, so the grain doesn't change from one run to the next and boards of equal
    // size share it.
    Rng rng(77);
    for (int i = 0; i < 14; ++i) {
        const double y = rng.uniform(0, h);
        cairo_move_to(cr, 0, y);
        // Each line ends at the height where it began; only its two control points wander, by up
        // to 6 units whatever the size of the board.
        cairo_curve_to(cr, w * 0.3, y + rng.uniform(-6, 6), w * 0.7, y + rng.uniform(-6, 6), w, y);
    }
    setColor(cr, woodBottom.darker(0.3), 0.25);
    cairo_set_line_width(cr, std::max(1.0, border * 0.06));
    // The lines are gathered in one path and stroked once, so places where they cross don't become
    // darker than the rest.
    cairo_stroke(cr);
    cairo_restore(cr);
}

void closeButton(cairo_t* cr, double size) {
    // The cross consists of open lines with no area to fill, so outlinedIcon wouldn't work here.
    // The same path is stroked twice instead, wide and dark, then narrow and white, which leaves a
    // dark rim of 0.035 of the size.
    roundButton(cr, size, palette::kRed, false, [&](double cx, double cy) {
        const double a = size * 0.17;
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, cx - a, cy - a);
        cairo_line_to(cr, cx + a, cy + a);
        cairo_move_to(cr, cx + a, cy - a);
        cairo_line_to(cr, cx - a, cy + a);
        setColor(cr, palette::kInk, 0.8);
        cairo_set_line_width(cr, size * 0.17);
        cairo_stroke_preserve(cr);
        setColor(cr, palette::kWhite);
        cairo_set_line_width(cr, size * 0.1);
        cairo_stroke(cr);
    });
}

void backButton(cairo_t* cr, double w, double h, bool pressed) {
    button(cr, w, h, palette::kGreen, pressed, {}, 0.45);
    const double lip = std::max(2.0, h * 0.09);
    // Centres the arrow on the face above the lip and moves it down with a pressed button. At a
    // height of 64 the lip is 5.76, so the centre goes from about 29.1 to 33.7.
    const double cy = (pressed ? lip * 0.8 : 0) + (h - lip) / 2;
    outlinedIcon(cr, h * 0.08, [&] { arrowLeftPath(cr, w / 2, cy, w * 0.45, h * 0.5); });
}

void profileFrame(cairo_t* cr, double size) {
    const double c = size / 2, r = size * 0.47;
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    // The inner circle runs against the outer one, so under cairo's default winding rule the
    // middle stays empty and a picture behind the ring shows through.
    cairo_arc_negative(cr, c, c, r * 0.84, 2 * M_PI, 0);
    fillVertical(cr, 0, size, hex(0xFFFFFF), hex(0xC8C8C8));
    // The ring's path contains a short line joining its two circles. Stroking it would show that
    // line, so the circles are built again one by one.
    cairo_new_path(cr);
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    setColor(cr, hex(0x505050));
    cairo_set_line_width(cr, std::max(1.0, size * 0.025));
    cairo_stroke(cr);
    cairo_arc(cr, c, c, r * 0.84, 0, 2 * M_PI);
    // Colour and line width carry over from the outer circle.
    cairo_stroke(cr);
}

void blankUser(cairo_t* cr, double size) {
    const double c = size / 2;
    cairo_arc(cr, c, c, c, 0, 2 * M_PI);
    fillVertical(cr, 0, size, hex(0xBFE6FF), hex(0x7FB2DB));
    // Clips to the disc whose path the fill left behind, so the shoulders of the silhouette end at
    // its round edge.
    cairo_clip(cr);
    setColor(cr, hex(0xF4FAFF));
    userSilhouette(cr, c, c + size * 0.06, size * 0.95);
    // This lifts every clip on the context, including one set by a caller, so the function must
    // not be used inside a clipped drawing.
    cairo_reset_clip(cr);
}

void heart(cairo_t* cr, double w, double h) {
    // The heart is sized by whichever side is tighter. At 64 by 58 the height decides, with 63.8.
    const double s = std::min(w, h * 1.1);
    heartPath(cr, w / 2, h / 2 + h * 0.02, s);
    fillRadial(cr, w * 0.4, h * 0.35, s * 0.8, palette::kPink.lighter(0.3), palette::kRed.darker(0.15));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.5, s * 0.05));
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, w * 0.33, h * 0.3);
    // Tilts the flattened shine on the left lobe by 0.6 radians, about 34 degrees, anticlockwise
    // on screen.
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, 1, 0.55);
    cairo_arc(cr, 0, 0, s * 0.12, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
    cairo_fill(cr);
}

void facebookBadge(cairo_t* cr, double size) {
    // The white rim is 5% of the size but at least 1, so small badges keep a visible edge.
    const double o = std::max(1.0, size * 0.05);
    roundedRect(cr, o / 2, o / 2, size - o, size - o, size * 0.2);
    fillVertical(cr, 0, size, palette::kFacebook.lighter(0.25), palette::kFacebook.darker(0.1));
    setColor(cr, palette::kWhite);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    setColor(cr, palette::kWhite);
    facebookGlyph(cr, size * 0.45, size * 0.55, size * 0.8);
}

// The spinning waiting indicator: a ring whose brightness runs round it.
void spinnerRing(cairo_t* cr, double size) {
    // The spokes reach 0.38 of the size and their round caps add 0.055, which keeps them inside
    // the frame when it is turned.
    const double c = size / 2, r = size * 0.38;
    const int segments = 12;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < segments; ++i) {
        const double a = i * 2 * M_PI / segments;
        cairo_move_to(cr, c + r * 0.7 * std::cos(a), c + r * 0.7 * std::sin(a));
        cairo_line_to(cr, c + r * std::cos(a), c + r * std::sin(a));
        // The opacity climbs from 0.15 for the first spoke to about 0.93 for the twelfth and then
        // drops back, which gives the ring a head and a tail. Each spoke needs its own stroke
        // because of this.
        cairo_set_source_rgba(cr, 1, 1, 1, 0.15 + 0.85 * i / segments);
        cairo_set_line_width(cr, size * 0.11);
        cairo_stroke(cr);
    }
}

// The decoration of leaderboards and the waiting overlay: a striped trophy ball.
void leaderBall(cairo_t* cr, double size) {
    const double c = size / 2, r = size * 0.47;
    cairo_save(cr);
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    // The clip, not the sectors, gives the ball its round edge. It lasts until the restore below.
    cairo_clip(cr);
    const Rgb bands[] = {palette::kRed,   palette::kOrange, palette::kYellow,
                         palette::kGreen, palette::kBlue,   palette::kPurple};
    for (int i = 0; i < 6; ++i) {
        cairo_move_to(cr, c, c);
        // The sectors are 60 degrees each and reach past the ball, to 1.2 times its radius, so
        // that no gap shows at the clipped edge.
        cairo_arc(cr, c, c, r * 1.2, i * M_PI / 3, (i + 1) * M_PI / 3);
        cairo_close_path(cr);
        setColor(cr, bands[i]);
        cairo_fill(cr);
    }
    // The pale disc covers the point where the six sectors meet and gives the star a calm ground.
    cairo_arc(cr, c, c, r * 0.42, 0, 2 * M_PI);
    fillRadial(cr, c, c, r * 0.42, palette::kWhite, palette::kCream);
    cairo_new_path(cr);
    starPath(cr, c, c, r * 0.34, r * 0.15, 5);
    setColor(cr, palette::kYellow);
    cairo_fill_preserve(cr);
    setColor(cr, palette::kOrange.darker(0.3));
    cairo_set_line_width(cr, size * 0.012);
    cairo_stroke(cr);
    ballShine(cr, c, c, r);
    cairo_restore(cr);
    // The outline waits until the clip is gone; inside it, the outer half of the line would be cut
    // off.
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, size * 0.03);
    cairo_stroke(cr);
}

void toggleIcon(cairo_t* cr, double size, Rgb colour, bool on,
                const std::function<void(double, double)>& glyph) {
    // Off is shown in three ways at once: a grey face, the pressed position and a cross. On uses
    // the switch's own colour on a raised face.
    roundButton(cr, size, on ? colour : palette::kGrey, !on, [&](double cx, double cy) {
        setColor(cr, palette::kWhite);
        glyph(cx, cy);
        // The cross comes after the glyph so that it lies on top of it.
        if (!on) crossOut(cr, cx, cy, size * 0.62);
    });
}

}  // namespace

Canvas drawMenuBox(const ArtScale& s) {
    // The box takes its size as a share of the layout's design size, and the casts cut off any
    // fraction.
    const int w = static_cast<int>(s.layout.designWidth * 0.9),
              h = static_cast<int>(s.layout.designHeight * 0.86);
    Canvas box(w, h);
    framedBoard(box.cr(), w, h, s.px(30), palette::kWoodLight, palette::kWood.darker(0.1), hex(0xFFF8E6),
                palette::kParchment);
    return box;
}

void drawCommonSheet(const ArtScale& s, SheetBuilder& common) {
    // This frame is handed over as a finished canvas, since drawMenuBox also returns the box to
    // callers that need it outside a sheet.
    common.add("MenuBox.png", drawMenuBox(s));
    {
        const int w = static_cast<int>(s.layout.designWidth * 0.88),
                  h = static_cast<int>(s.layout.designHeight * 0.84);
        common.frame("GameOverBase.png", w, h, [&](cairo_t* cr) {
            framedBoard(cr, w, h, s.px(30), hex(0x4FA3E0), hex(0x1D5C9E), hex(0xFFC56A), hex(0xE08A2E));
            // Golden stars over the top edge.
            for (int i = -1; i <= 1; ++i) {
                // The middle star has a radius of 34 against 24 for its neighbours, which also sit
                // 8 units lower and 70 to either side, so the three form an arch.
                const double r = s.px(i == 0 ? 34 : 24);
                starPath(cr, w / 2.0 + i * s.px(70), s.px(32) + std::abs(i) * s.px(8), r, r * 0.45, 5);
                // The gradient spans the same 70 units for each star, so all three are lit alike
                // whatever their size and height.
                fillVertical(cr, 0, s.px(70), palette::kYellow.lighter(0.4), palette::kOrange);
                setColor(cr, palette::kInk);
                cairo_set_line_width(cr, s.px(3));
                cairo_stroke(cr);
            }
        });
    }
    const int bw = s.px(190), bh = s.px(68);
    // The two game-over buttons share size and shape and differ only in colour.
    common.frame("GameOverButton.png", bw, bh,
                 [&](cairo_t* cr) { button(cr, bw, bh, palette::kOrange, false); });
    common.frame("GameOverButtonSolid.png", bw, bh,
                 [&](cairo_t* cr) { button(cr, bw, bh, palette::kGreen, false); });
    const int uw = s.px(340), uh = s.px(72);
    common.frame("UnPressed.png", uw, uh, [&](cairo_t* cr) { button(cr, uw, uh, palette::kOrange, false); });
    common.frame("Pressed.png", uw, uh, [&](cairo_t* cr) { button(cr, uw, uh, palette::kOrange, true); });
    const int lb = s.px(400);
    common.frame("LeaderBoardBall.png", lb, lb, [&](cairo_t* cr) { leaderBall(cr, lb); });
    const int spin = s.px(32);
    common.frame("CirclularIndicator1.png", spin, spin, [&](cairo_t* cr) { spinnerRing(cr, spin); });
    const int close = s.px(64);
    common.frame("Close.png", close, close, [&](cairo_t* cr) { closeButton(cr, close); });
    const int backW = s.px(84), backH = s.px(64);
    common.frame("BackButton.png", backW, backH, [&](cairo_t* cr) { backButton(cr, backW, backH, false); });
    common.frame("BackButtonPressed.png", backW, backH,
                 [&](cairo_t* cr) { backButton(cr, backW, backH, true); });
    const int pic = s.px(100);
    common.frame("profilePic.png", pic, pic, [&](cairo_t* cr) { profileFrame(cr, pic); });
    common.frame("BlankUser.png", pic, pic, [&](cairo_t* cr) { blankUser(cr, pic); });
    {
        const int w = s.px(560), h = s.px(380);
        common.frame("ProfilePicBase.png", w, h, [&](cairo_t* cr) {
            framedBoard(cr, w, h, s.px(18), hex(0x7E57C2), hex(0x4527A0), hex(0x5C6BC0), hex(0x283593));
        });
    }
    const int lifeW = s.px(64), lifeH = s.px(58);
    common.frame("life.png", lifeW, lifeH, [&](cairo_t* cr) { heart(cr, lifeW, lifeH); });
    const int fb = s.px(48);
    common.frame("fb.png", fb, fb, [&](cairo_t* cr) { facebookBadge(cr, fb); });
    const int barW = s.px(300), barH = s.px(44);
    common.frame("Bar0.png", barW, barH,
                 [&](cairo_t* cr) { trough(cr, barW, barH, palette::kWoodLight, hex(0x3A2A20)); });
    // Has the same shape as Bar0, so the two can be swapped without moving the fill. The red glow
    // is added last and lies over the trough.
    common.frame("Bar1.png", barW, barH, [&](cairo_t* cr) {
        trough(cr, barW, barH, palette::kRed.lighter(0.2), hex(0x5A0A0A));
        glow(cr, barW / 2.0, barH / 2.0, barW * 0.5, palette::kRed, 0.35);
    });
    // These sizes follow from the trough's channel: 282 by 26 fits into the 282.4 by 26.4 that a
    // bar of 300 by 44 leaves. Change them along with the bar.
    const int fillW = barW - s.px(18), fillH = s.px(26);
    common.frame("progressBar2.png", fillW, fillH,
                 [&](cairo_t* cr) { barFill(cr, fillW, fillH, palette::kYellow); });
}

void drawHudFrames(const ArtScale& s, SheetBuilder& gamePlay) {
    const int w = s.px(240), h = s.px(64);
    gamePlay.frame("ScoreBox.png", w, h, [&](cairo_t* cr) {
        PanelStyle style;
        // No colours are set here, so the box takes the default ones of PanelStyle.
        style.radius = h * 0.4;
        style.outlineWidth = s.px(4);
        panel(cr, 0, 0, w, h, style);
    });
    const int pause = s.px(60);
    gamePlay.frame("pauseIcon.png", pause, pause, [&](cairo_t* cr) {
        roundButton(cr, pause, palette::kBlue, false, [&](double cx, double cy) {
            outlinedIcon(cr, pause * 0.06, [&] {
                // The two bars mirror each other about the centre, from 0.16 to 0.05 of the size
                // on either side. They share one path, so both are outlined before either is
                // filled.
                roundedRect(cr, cx - pause * 0.16, cy - pause * 0.17, pause * 0.11, pause * 0.34,
                            pause * 0.03);
                roundedRect(cr, cx + pause * 0.05, cy - pause * 0.17, pause * 0.11, pause * 0.34,
                            pause * 0.03);
            });
        });
    });
    const int tw = s.px(36), th = s.px(54);
    gamePlay.frame("thunder.png", tw, th, [&](cairo_t* cr) {
        // The glow must come first to lie behind the bolt.
        glow(cr, tw / 2.0, th / 2.0, th * 0.5, palette::kYellow, 0.5);
        boltPath(cr, tw / 2.0, th / 2.0, tw * 0.85, th * 0.9);
        fillVertical(cr, 0, th, palette::kYellow.lighter(0.5), palette::kOrange);
        setColor(cr, palette::kInk);
        cairo_set_line_width(cr, s.px(2.5));
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    });
}

void drawMenuSheets(const ArtScale& s, SheetBuilder& welcome, SheetBuilder& login, SheetBuilder& settings,
                    SheetBuilder& shop) {
    // Welcome.
    const int badge = s.px(44);
    welcome.frame("RedCircle.png", badge, badge, [&](cairo_t* cr) {
        // The radius of 0.45 plus half the rim's 0.07 reaches 0.485 of the size, just inside the
        // frame.
        cairo_arc(cr, badge / 2.0, badge / 2.0, badge * 0.45, 0, 2 * M_PI);
        fillRadial(cr, badge * 0.4, badge * 0.35, badge * 0.55, palette::kRed.lighter(0.35),
                   palette::kRed.darker(0.2));
        setColor(cr, palette::kWhite);
        cairo_set_line_width(cr, badge * 0.07);
        cairo_stroke(cr);
    });
    const int gear = s.px(84);
    auto settingButton = [&](bool pressed) {
        // The returned callback outlives this call, so the flag is captured by value; a reference
        // to the parameter would dangle. The gear size may stay a reference because it belongs to
        // the outer function.
        return [&, pressed](cairo_t* cr) {
            roundButton(cr, gear, palette::kPurple, pressed, [&](double cx, double cy) {
                outlinedIcon(cr, gear * 0.05, [&] {
                    gearPath(cr, cx, cy, gear * 0.28, gear * 0.2, 8);
                    // Without a new subpath, cairo would draw a line from the gear's outline to
                    // the start of the hub.
                    cairo_new_sub_path(cr);
                    // The hub runs by falling angle, so that it cuts a hole in a gear outlined the
                    // other way round.
                    cairo_arc_negative(cr, cx, cy, gear * 0.09, 2 * M_PI, 0);
                });
            });
        };
    };
    welcome.frame("SettingButton.png", gear, gear, settingButton(false));
    welcome.frame("SettingButtonPressed.png", gear, gear, settingButton(true));
    const int lbW = s.px(220), lbH = s.px(40);
    welcome.frame("lifebar1.png", lbW, lbH,
                  [&](cairo_t* cr) { trough(cr, lbW, lbH, palette::kWoodLight, hex(0x3A2A20)); });
    // The fill matches the trough exactly: a height of 40 leaves a channel of 24, and 8 units go
    // at each end, so 220 becomes 204.
    welcome.frame("lifebar2.png", lbW - s.px(16), s.px(24),
                  [&](cairo_t* cr) { barFill(cr, lbW - s.px(16), s.px(24), palette::kPink); });

    // Login.
    const int lw = s.px(400), lh = s.px(90);
    login.frame("FacebookLogin.png", lw, lh, [&](cairo_t* cr) {
        button(cr, lw, lh, palette::kFacebook.lighter(0.1), false);
        setColor(cr, palette::kWhite);
        // The glyph and the label sit at 0.45 of the height, a little above the middle, to be
        // centred on the face and not on the lip.
        facebookGlyph(cr, lh * 0.45, lh * 0.45, lh * 0.6);
        TextStyle t;
        t.size = lh * 0.32;
        t.outlineWidth = s.px(3);
        // The limit keeps the label off the glyph. On a button of 400 by 90 the text is at most
        // 288 wide around 224, so it starts no further left than 80, while the glyph ends near 67.
        t.maxWidth = lw * 0.72;
        text(cr, "Login with Facebook", lw * 0.56, lh * 0.45, t);
    });
    login.frame("PlayAsGuest.png", lw, lh,
                [&](cairo_t* cr) { button(cr, lw, lh, palette::kOrange, false, "Play as guest"); });
    const int uw = s.px(360), uh = s.px(64);
    login.frame("Username.png", uw, uh, [&](cairo_t* cr) {
        const double o = s.px(3);
        roundedRect(cr, o / 2, o / 2, uw - o, uh - o, uh * 0.25);
        fillVertical(cr, 0, uh, hex(0xE9E4DA), palette::kWhite);
        setColor(cr, palette::kInk);
        cairo_set_line_width(cr, o);
        cairo_stroke(cr);
        // A faint dark band under the top edge acts as an inner shadow, so the box looks like a
        // place to type in.
        roundedRect(cr, o * 2, o * 2, uw - o * 4, uh * 0.22, uh * 0.1);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
        cairo_fill(cr);
    });
    const int bw = s.px(260), bh = s.px(80);
    login.frame("Login.png", bw, bh,
                [&](cairo_t* cr) { button(cr, bw, bh, palette::kGreen, false, "Login"); });

    // Settings.
    {
        const int w = s.px(640), h = s.px(460);
        settings.frame("ButtonBase.png", w, h, [&](cairo_t* cr) {
            framedBoard(cr, w, h, s.px(22), palette::kWoodLight, palette::kWood.darker(0.1), hex(0xFFF8E6),
                        palette::kParchment);
        });
    }
    const int t = s.px(110);
    // A switch passes only the face's centre to its glyph, so these small wrappers add the size
    // and any offset. Both states of a switch use the same wrapper and thus show the same glyph.
    auto music = [&](cairo_t* cr, double cx, double cy) { noteIcon(cr, cx, cy, t * 0.55); };
    auto sound = [&](cairo_t* cr, double cx, double cy) {
        // The speaker is moved right by 0.05 of the button's size to look centred.
        speakerIcon(cr, cx + t * 0.05, cy, t * 0.55, true);
    };
    auto bell = [&](cairo_t* cr, double cx, double cy) { bellIcon(cr, cx, cy, t * 0.55); };
    // Each switch's pair is (off face, on face) in the order the settings screen lists them.
    settings.frame("Music.png", t, t, [&](cairo_t* cr) {
        toggleIcon(cr, t, palette::kPink, false, [&](double x, double y) { music(cr, x, y); });
    });
    settings.frame("MusicPressed.png", t, t, [&](cairo_t* cr) {
        toggleIcon(cr, t, palette::kPink, true, [&](double x, double y) { music(cr, x, y); });
    });
    settings.frame("Sound.png", t, t, [&](cairo_t* cr) {
        toggleIcon(cr, t, palette::kTeal, false, [&](double x, double y) { sound(cr, x, y); });
    });
    settings.frame("SoundPressed.png", t, t, [&](cairo_t* cr) {
        toggleIcon(cr, t, palette::kTeal, true, [&](double x, double y) { sound(cr, x, y); });
    });
    // The names run the other way here than for music and sound: NotificationPressed is the off
    // face and Notification the on face. The flag passed to toggleIcon decides, not the name.
    settings.frame("NotificationPressed.png", t, t, [&](cairo_t* cr) {
        toggleIcon(cr, t, palette::kOrange, false, [&](double x, double y) { bell(cr, x, y); });
    });
    settings.frame("Notification.png", t, t, [&](cairo_t* cr) {
        toggleIcon(cr, t, palette::kOrange, true, [&](double x, double y) { bell(cr, x, y); });
    });
    const int ow = s.px(220), oh = s.px(70);
    settings.frame("Logout.png", ow, oh,
                   [&](cairo_t* cr) { button(cr, ow, oh, palette::kRed, false, "Logout"); });

    // Shop.
    {
        const int w = s.px(720), h = s.px(540);
        shop.frame("Base.png", w, h, [&](cairo_t* cr) {
            framedBoard(cr, w, h, s.px(26), palette::kWoodLight, palette::kWood.darker(0.1), hex(0xFFF8E6),
                        palette::kParchment);
        });
        const int tw = s.px(600), th = s.px(380);
        shop.frame("FreeTab.png", tw, th, [&](cairo_t* cr) {
            // This strip at the top, 60.8 of 380 units, is left free by the green body so that the
            // label can stick out above it.
            const double tab = th * 0.16;
            PanelStyle body;
            body.top = hex(0x8FE07A);
            body.bottom = hex(0x3E9E34);
            body.radius = s.px(20);
            body.outlineWidth = s.px(4);
            panel(cr, 0, tab, tw, th - tab, body);
            // Copying the body's style keeps the corner radius and the outline equal; only the
            // colours are replaced.
            PanelStyle label = body;
            label.top = palette::kYellow.lighter(0.3);
            label.bottom = palette::kOrange;
            // Drawn after the body because it overlaps it: the label is 1.9 strips high, about
            // 115.5 units, so its lower 54.7 lie on the green.
            panel(cr, tw * 0.3, 0, tw * 0.4, tab * 1.9, label);
            TextStyle ts;
            ts.size = tab * 0.75;
            ts.outlineWidth = s.px(3);
            // The height of 0.95 strips is half of the label's 1.9, which puts the word in its
            // middle.
            text(cr, "FREE", tw / 2.0, tab * 0.95, ts);
        });
    }
}

}  // namespace assetgen
