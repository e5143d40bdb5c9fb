// The race screens' and the leaderboard's sheets: the game chart box and its rows, result
// flags and status buttons, the race buttons, the create-race pop-up's fields and lists,
// the rematch pop-up, and the leaderboard's base, tabs, table, rows and medals. Rows,
// picture bases and picture boxes are tinted by the game, so they are drawn light.

#include <cairo.h>

#include <cmath>
#include <string>

#include "art.hpp"

namespace assetgen {

using namespace art;

namespace {

// The border argument is never drawn as a band of its own. It sets the other measures of the
// panel: a border of 26 gives a corner radius of 26, an outline of 5.72 and a shadow of 15.6, and
// the outline doesn't fall below 2 on small boxes.
void board(cairo_t* cr, double w, double h, double border, Rgb top, Rgb bottom) {
    PanelStyle style;
    style.top = top;
    style.bottom = bottom;
    style.radius = border;
    style.outlineWidth = std::max(2.0, border * 0.22);
    style.shadow = border * 0.6;
    panel(cr, 0, 0, w, h, style);
}

// A light row strip for tinting: white to light grey with a darker outline.
void tintableStrip(cairo_t* cr, double w, double h, double radius) {
    // The outline is 4% of the height, so a strip 100 high gets 4, and below a height of 37.5 the
    // floor of 1.5 takes over.
    const double o = std::max(1.5, h * 0.04);
    // Cairo centres a stroke on its path, so the shape is inset by half the line width to keep the
    // outline's outer half on the surface.
    roundedRect(cr, o / 2, o / 2, w - o, h - o, radius);
    // The path must still be there after this fill, because the stroke below outlines the same
    // shape.
    fillVertical(cr, 0, h, hex(0xFFFFFF), hex(0xD6D6D6));
    setColor(cr, hex(0x5A5A5A));
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    // The gloss starts 2.5 outline widths in, clear of the dark edge. On a strip 100 high it runs
    // from 10 down to 45.
    roundedRect(cr, o * 2.5, o * 2.5, w - o * 5, h * 0.35, radius * 0.7);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_fill(cr);
}

// A waving chequered result flag on a pole; phase 0 and 1 are the two waves.
void resultFlag(cairo_t* cr, double w, double h, int phase) {
    const double pole = w * 0.12, o = std::max(1.0, w * 0.025);
    roundedRect(cr, pole * 0.4, h * 0.05, pole * 0.5, h * 0.9, pole * 0.2);
    fillVertical(cr, 0, h, hex(0xE0E0E0), hex(0x808080));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
    // The cloth starts exactly at the pole's right edge (0.4 + 0.5 of the pole measure) and stops
    // one line width short of the frame. Vertically it spans 0.08 to 0.70 of the height, which
    // leaves room for the wave's 0.06 either way.
    const double fx = pole * 0.9, fw = w - fx - o, fh = h * 0.62, fy = h * 0.08;
    // The two phases differ only in sign, so one frame's crests are the other's troughs and
    // swapping the frames makes the cloth wave.
    const double wave = (phase == 0 ? 1 : -1) * h * 0.06;
    // One full sine period fits the cloth's width. The offset is therefore zero at both ends, and
    // the side at the pole stays put in both phases.
    auto edgeY = [&](double x) { return std::sin((x - fx) / fw * 2 * M_PI) * wave; };
    const int cols = 6, rows = 4;
    for (int cx = 0; cx < cols; ++cx) {
        for (int ry = 0; ry < rows; ++ry) {
            // Both edges come from the column index instead of a running sum, so neighbouring
            // squares meet at the same x. The multiplication by the double fw comes first, which
            // keeps the division from being an integer one.
            const double x0 = fx + fw * cx / cols, x1 = fx + fw * (cx + 1) / cols;
            const double y0 = fy + fh * ry / rows, y1 = fy + fh * (ry + 1) / rows;
            // Only the corners follow the wave; the sides between them are straight, so the
            // squares bend in six steps across the cloth.
            cairo_move_to(cr, x0, y0 + edgeY(x0));
            cairo_line_to(cr, x1, y0 + edgeY(x1));
            cairo_line_to(cr, x1, y1 + edgeY(x1));
            cairo_line_to(cr, x0, y1 + edgeY(x0));
            cairo_close_path(cr);
            if ((cx + ry) % 2 == 0) {
                setColor(cr, hex(0x222222));
            } else {
                setColor(cr, palette::kWhite);
            }
            cairo_fill(cr);
        }
    }
    // The outline is drawn after the squares so that it covers their outer edges. It goes right
    // along the top and back along the bottom in steps of a twentieth of the width, finer than the
    // squares.
    cairo_move_to(cr, fx, fy + edgeY(fx));
    for (double x = fx; x <= fx + fw; x += fw / 20) cairo_line_to(cr, x, fy + edgeY(x));
    // This loop starts exactly at the right end, so the corner is reached even if rounding ended
    // the loop above one step early.
    for (double x = fx + fw; x >= fx; x -= fw / 20) cairo_line_to(cr, x, fy + fh + edgeY(x));
    cairo_close_path(cr);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
}

void downArrow(cairo_t* cr, double size) {
    cairo_arc(cr, size / 2, size / 2, size * 0.45, 0, 2 * M_PI);
    fillRadial(cr, size * 0.4, size * 0.35, size * 0.6, palette::kBlue.lighter(0.4),
               palette::kBlue.darker(0.2));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.5, size * 0.05));
    cairo_stroke(cr);
    // The stroke above has emptied the path, so the triangle starts afresh. Its flat side is at
    // 0.4 and its tip at 0.68 of the height, and as y grows downwards it points down.
    cairo_move_to(cr, size * 0.27, size * 0.4);
    cairo_line_to(cr, size * 0.73, size * 0.4);
    cairo_line_to(cr, size * 0.5, size * 0.68);
    cairo_close_path(cr);
    setColor(cr, palette::kWhite);
    cairo_fill(cr);
}

void field(cairo_t* cr, double w, double h, Rgb tint) {
    const double o = std::max(1.5, h * 0.05);
    roundedRect(cr, o / 2, o / 2, w - o, h - o, h * 0.28);
    // The shading runs from dark at the top to light at the bottom, the reverse of the row strips,
    // which makes the field look sunken.
    fillVertical(cr, 0, h, tint.darker(0.08), tint.lighter(0.6));
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
}

// The order matters: the ribbon comes first so that the disc hides its lower end. At 56 by 70 the
// disc reaches up to 22.4 while the ribbon ends at 31.5.
void medal(cairo_t* cr, double w, double h, Rgb metal, const char* rank) {
    // Ribbon.
    cairo_move_to(cr, w * 0.25, 0);
    cairo_line_to(cr, w * 0.45, h * 0.45);
    cairo_line_to(cr, w * 0.55, h * 0.45);
    cairo_line_to(cr, w * 0.75, 0);
    cairo_close_path(cr);
    setColor(cr, palette::kBlue);
    cairo_fill_preserve(cr);
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, std::max(1.0, w * 0.04));
    cairo_stroke(cr);
    // The disc hangs from the bottom edge, with a gap of 0.05 of the width for its outline. At 56
    // by 70 the radius is 22.4 and the centre is at 44.8.
    const double r = w * 0.4, cy = h - r - w * 0.05;
    cairo_arc(cr, w / 2, cy, r, 0, 2 * M_PI);
    fillRadial(cr, w * 0.4, cy - r * 0.3, r * 1.3, metal.lighter(0.5), metal.darker(0.25));
    setColor(cr, palette::kInk);
    // This stroke still uses the line width set for the ribbon, so a change there also changes the
    // disc's rim.
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, cy, r * 0.72, 0, 2 * M_PI);
    setColor(cr, metal.darker(0.3), 0.8);
    cairo_set_line_width(cr, std::max(1.0, w * 0.03));
    cairo_stroke(cr);
    TextStyle t;
    t.size = r * 0.95;
    t.fill = palette::kWhite;
    // The digit's outline is a dark shade of the metal, so it follows the medal's colour without a
    // further argument.
    t.outline = metal.darker(0.5);
    t.outlineWidth = std::max(1.0, w * 0.03);
    text(cr, rank, w / 2, cy, t);
}

// One leaderboard tab: the border (frame) or the inner face; left tabs round their left
// corners, right tabs their right ones.
// A square frame for a profile picture: white fading to `bottom`, with a dark outline of
// width `line` inside the square.
void pictureFrame(cairo_t* cr, double size, double line, double radius, Rgb bottom) {
    // The inset of half a line keeps the whole outline within the square, so the frame can fill
    // its picture exactly.
    roundedRect(cr, line / 2, line / 2, size - line, size - line, radius);
    fillVertical(cr, 0, size, hex(0xFFFFFF), bottom);
    setColor(cr, hex(0x4A4A4A));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

// Builds the path only; the caller fills and strokes it. The two corners on the outer side get a
// radius of 0.35 of the height, and the other side stays square.
void tabShape(cairo_t* cr, double w, double h, bool left) {
    const double r = h * 0.35;
    // An arc is joined by a line to any current point, so a leftover path would add a stray edge
    // to the left tab.
    cairo_new_path(cr);
    if (left) {
        // Cairo's angles grow clockwise on screen: this arc runs from (0, r) at pi to (r, 0) at
        // one and a half pi, and the outline goes on clockwise from there.
        cairo_arc(cr, r, r, r, M_PI, 1.5 * M_PI);
        cairo_line_to(cr, w, 0);
        cairo_line_to(cr, w, h);
        cairo_arc(cr, r, h - r, r, 0.5 * M_PI, M_PI);
    } else {
        cairo_move_to(cr, 0, 0);
        cairo_arc(cr, w - r, r, r, 1.5 * M_PI, 2 * M_PI);
        cairo_arc(cr, w - r, h - r, r, 0, 0.5 * M_PI);
        cairo_line_to(cr, 0, h);
    }
    cairo_close_path(cr);
}

void tab(cairo_t* cr, double w, double h, bool left, Rgb colour, bool frameOnly) {
    const double o = std::max(1.5, h * 0.05);
    cairo_save(cr);
    // The shift and the reduced size together inset the tab by half a line on each side. Cairo
    // stores path points already transformed, so the shape stays shifted after the restore, while
    // the gradient below is laid out over the full height.
    cairo_translate(cr, o / 2, o / 2);
    tabShape(cr, w - o, h - o, left);
    cairo_restore(cr);
    // Both cases fill the entire shape; the flag only picks the shades. The border gets the
    // stronger contrast, the face the lighter one.
    if (frameOnly) {
        fillVertical(cr, 0, h, colour.lighter(0.3), colour.darker(0.25));
    } else {
        fillVertical(cr, 0, h, colour.lighter(0.4), colour.darker(0.05));
    }
    setColor(cr, palette::kInk);
    cairo_set_line_width(cr, o);
    cairo_stroke(cr);
}

}  // namespace

// The drawing callbacks capture sizes by reference, and some of these belong to inner blocks or
// loops. They must therefore have run before the enclosing scope ends and can't be stored for
// later.
void drawRaceSheets(const ArtScale& s, SheetBuilder& gameChart, SheetBuilder& raceFriend,
                    SheetBuilder& popUp) {
    {
        const int w = s.px(820), h = s.px(480);
        gameChart.frame("gameChartBox.png", w, h, [&](cairo_t* cr) {
            board(cr, w, h, s.px(26), hex(0x6D4C9F), hex(0x3B2666));
            // Title band.
            roundedRect(cr, w * 0.3, s.px(10), w * 0.4, h * 0.1, s.px(14));
            fillVertical(cr, 0, h * 0.12, palette::kPink.lighter(0.2), palette::kPink.darker(0.2));
            setColor(cr, palette::kInk);
            cairo_set_line_width(cr, s.px(3));
            cairo_stroke(cr);
        });
    }
    const int cw = s.px(640), ch = s.px(100);
    gameChart.frame("GameChartCellBase.png", cw, ch,
                    [&](cairo_t* cr) { tintableStrip(cr, cw, ch, ch * 0.3); });
    const int sw = s.px(200), sh = s.px(56);
    gameChart.frame("ChallengePressed.png", sw, sh,
                    [&](cairo_t* cr) { button(cr, sw, sh, palette::kTeal, false); });
    const int fw = s.px(110), fh = s.px(76);
    // The index serves both as the suffix of the frame's name and as the wave phase, so the two
    // can't get out of step.
    for (int i = 0; i <= 1; ++i) {
        gameChart.frame("DResult_" + std::to_string(i) + ".png", fw, fh,
                        [&](cairo_t* cr) { resultFlag(cr, fw, fh, i); });
    }
    const int pb = s.px(84);
    gameChart.frame("picBase.png", pb, pb,
                    [&](cairo_t* cr) { pictureFrame(cr, pb, s.px(3), pb * 0.2, hex(0xC8C8C8)); });
    {
        const int w = s.px(480), h = s.px(420);
        gameChart.frame("PopupBox.png", w, h,
                        [&](cairo_t* cr) { board(cr, w, h, s.px(24), hex(0x6D4C9F), hex(0x3B2666)); });
    }
    const int bw = s.px(260), bh = s.px(70);
    gameChart.frame("playButtonPressed.png", bw, bh,
                    [&](cairo_t* cr) { button(cr, bw, bh, palette::kGreen, false); });
    gameChart.frame("playButton.png", bw, bh,
                    [&](cairo_t* cr) { button(cr, bw, bh, palette::kGreen, true); });

    const int rw = s.px(280), rh = s.px(84);
    raceFriend.frame("raceFriendUnPressed.png", rw, rh,
                     [&](cairo_t* cr) { button(cr, rw, rh, palette::kPurple, false); });
    raceFriend.frame("raceFriendPressed.png", rw, rh,
                     [&](cairo_t* cr) { button(cr, rw, rh, palette::kPurple, true); });

    const int titleW = s.px(820), titleH = s.px(74);
    // Only the colours, radius and outline are set; the other style fields keep their PanelStyle
    // defaults.
    popUp.frame("Box.png", titleW, titleH, [&](cairo_t* cr) {
        PanelStyle style;
        style.top = palette::kOrange.lighter(0.3);
        style.bottom = palette::kOrange.darker(0.15);
        style.radius = titleH * 0.4;
        style.outlineWidth = s.px(4);
        panel(cr, 0, 0, titleW, titleH, style);
    });
    const int fieldH = s.px(64);
    // The width is given twice, once for the frame and once for the art, and the two must agree or
    // the field won't fill its frame.
    popUp.frame("RandomRaceType.png", s.px(380), fieldH,
                [&](cairo_t* cr) { field(cr, s.px(380), fieldH, palette::kYellow); });
    popUp.frame("RaceType.png", s.px(260), fieldH,
                [&](cairo_t* cr) { field(cr, s.px(260), fieldH, palette::kYellow); });
    popUp.frame("FriendList.png", s.px(440), fieldH,
                [&](cairo_t* cr) { field(cr, s.px(440), fieldH, hex(0xDDEEFF)); });
    const int arrow = s.px(48);
    popUp.frame("DownArrow.png", arrow, arrow, [&](cairo_t* cr) { downArrow(cr, arrow); });
    const int ok = s.px(170);
    popUp.frame("OKButton.png", ok, fieldH,
                [&](cairo_t* cr) { button(cr, ok, fieldH, palette::kGreen, false); });
    popUp.frame("OKSelected.png", ok, fieldH,
                [&](cairo_t* cr) { button(cr, ok, fieldH, palette::kGreen, true); });
    // Sized to the versus screen: its names stand 0.8 of this height below each picture's centre,
    // between the picture and its level title.
    const int wb = s.px(100);
    popUp.frame("whiteBoxFbPic.png", wb, wb, [&](cairo_t* cr) {
        PanelStyle style;
        style.top = palette::kWhite;
        style.bottom = hex(0xE6E6E6);
        style.radius = wb * 0.16;
        style.outlineWidth = s.px(4);
        style.shadow = s.px(6);
        style.sheen = false;
        panel(cr, 0, 0, wb, wb, style);
    });
}

void drawScoreSheet(const ArtScale& s, SheetBuilder& score) {
    const int w = s.px(940), h = s.px(690);
    score.frame("ScoreBase.png", w, h, [&](cairo_t* cr) {
        board(cr, w, h, s.px(28), palette::kWoodLight, palette::kWood.darker(0.15));
    });
    // The face is smaller than the border by 38 by 18 units, so a centred face shows 19 units of
    // border at each side and 9 above and below.
    const int tw = s.px(300), th = s.px(84), iw = s.px(262), ih = s.px(66);
    // The loop counter doubles as the flag for the rounded side: 0 makes the four right-hand
    // frames and 1 the four left-hand ones.
    for (int left = 0; left <= 1; ++left) {
        const std::string side = left ? "Left" : "Right";
        score.frame(side + "ButtonBorder.png", tw, th,
                    [&](cairo_t* cr) { tab(cr, tw, th, left, palette::kWood, true); });
        score.frame("Selected" + side + "ButtonBorder.png", tw, th,
                    [&](cairo_t* cr) { tab(cr, tw, th, left, palette::kYellow, true); });
        score.frame(side + "UnselectedButton.png", iw, ih,
                    [&](cairo_t* cr) { tab(cr, iw, ih, left, palette::kWood.darker(0.2), false); });
        score.frame(side + "SelectedButton.png", iw, ih,
                    [&](cairo_t* cr) { tab(cr, iw, ih, left, palette::kOrange, false); });
    }
    const int bw = s.px(880), bh = s.px(420);
    score.frame("TableBase.png", bw, bh, [&](cairo_t* cr) {
        const double o = s.px(4);
        roundedRect(cr, o / 2, o / 2, bw - o, bh - o, s.px(18));
        fillVertical(cr, 0, bh, hex(0xF3D9AE), hex(0xE2B97E));
        setColor(cr, palette::kInk);
        cairo_set_line_width(cr, o);
        cairo_stroke(cr);
    });
    const int rw = s.px(860), rh = s.px(80);
    score.frame("ScoreTab.png", rw, rh, [&](cairo_t* cr) {
        PanelStyle style;
        style.top = palette::kCream;
        style.bottom = palette::kParchment;
        style.radius = rh * 0.3;
        style.outlineWidth = s.px(3);
        panel(cr, 0, 0, rw, rh, style);
    });
    // Size, radius and outline match ScoreTab and only the colours differ, so one row can stand in
    // for the other without moving its contents.
    score.frame("UserScore.png", rw, rh, [&](cairo_t* cr) {
        PanelStyle style;
        style.top = palette::kOrange.lighter(0.25);
        style.bottom = palette::kOrange.darker(0.2);
        style.radius = rh * 0.3;
        style.outlineWidth = s.px(3);
        panel(cr, 0, 0, rw, rh, style);
    });
    const int mw = s.px(56), mh = s.px(70);
    score.frame("GoldMedal.png", mw, mh, [&](cairo_t* cr) { medal(cr, mw, mh, hex(0xFFC524), "1"); });
    score.frame("SilverMedal.png", mw, mh, [&](cairo_t* cr) { medal(cr, mw, mh, hex(0xC4CAD2), "2"); });
    score.frame("BronzeMedal.png", mw, mh, [&](cairo_t* cr) { medal(cr, mw, mh, hex(0xD08A4A), "3"); });
    const int ib = s.px(72);
    // At 72 units the box leaves 4 above and below when centred in a row 80 high.
    score.frame("ImageBox.png", ib, ib,
                [&](cairo_t* cr) { pictureFrame(cr, ib, s.px(3), ib * 0.18, hex(0xCFCFCF)); });
}

}  // namespace assetgen
