#pragma once
// The drawing kit every picture is made with: the palette, shapes, glossy panels and
// buttons, balls, cartoon text. One look for the whole pack: bright fills with a darker
// outline, a vertical gradient, a white sheen on the upper half and a soft drop shadow.

#include <cstdint>
#include <string_view>

#include "canvas.hpp"

namespace assetgen::art {

struct Rgb {
    double r = 0, g = 0, b = 0;
    /// Linear blend towards other: t = 0 gives this colour, 1 gives other.
    Rgb mix(Rgb other, double t) const;
    Rgb lighter(double t) const { return mix({1, 1, 1}, t); }
    Rgb darker(double t) const { return mix({0, 0, 0}, t); }
};

/// 0xRRGGBB to a colour.
constexpr Rgb hex(std::uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// The palette: warm wood and cream for boxes, saturated candy colours for buttons and balls.
namespace palette {
inline constexpr Rgb kInk = hex(0x3F1C08);   // outlines and dark text (the game's brown)
inline constexpr Rgb kWood = hex(0xB4713D);  // box body
inline constexpr Rgb kWoodLight = hex(0xE2A866);
inline constexpr Rgb kCream = hex(0xFFF3D6);
inline constexpr Rgb kParchment = hex(0xF6DDB0);
inline constexpr Rgb kOrange = hex(0xFF8A1F);
inline constexpr Rgb kYellow = hex(0xFFD23A);
inline constexpr Rgb kRed = hex(0xE8392E);
inline constexpr Rgb kGreen = hex(0x52C234);
inline constexpr Rgb kTeal = hex(0x1FB5A8);
inline constexpr Rgb kBlue = hex(0x2E8BEA);
inline constexpr Rgb kNavy = hex(0x1D3C78);
inline constexpr Rgb kPurple = hex(0x8E44D9);
inline constexpr Rgb kPink = hex(0xFF5FA8);
inline constexpr Rgb kWhite = hex(0xFFFFFF);
inline constexpr Rgb kGrey = hex(0x9AA0A8);
inline constexpr Rgb kFacebook = hex(0x3B5998);
}  // namespace palette

/// A small deterministic random source (the art must not depend on the library's engines).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t next();
    /// Uniform in [a, b).
    double uniform(double a, double b);
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

void setColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
/// Fills the current path with a top-to-bottom gradient between y0 and y1 (path kept).
void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha = 1.0);
/// Fills the current path with a radial gradient (path kept).
void fillRadial(cairo_t* cr, double cx, double cy, double r, Rgb inner, Rgb outer, double innerAlpha = 1.0,
                double outerAlpha = 1.0);
/// A soft dark halo under a rounded rectangle, drawn as stacked translucent rings.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                double alpha = 0.35);
/// A soft round glow (e.g. under balls, around lights).
void glow(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha);

struct PanelStyle {
    Rgb top = palette::kWoodLight;
    Rgb bottom = palette::kWood;
    Rgb outline = palette::kInk;
    double radius = 16;
    double outlineWidth = 4;
    double shadow = 0;     // spread of the drop shadow; 0 for none
    bool sheen = true;     // white highlight over the upper half
    bool innerRim = true;  // thin light line inside the outline
};
/// A glossy rounded panel filling (x, y, w, h) less its shadow.
void panel(cairo_t* cr, double x, double y, double w, double h, const PanelStyle& style);

/// A candy button face of the colour filling the canvas area; pressed faces are darker and
/// sit lower. The label (may be empty) is drawn centred in white with a dark outline.
void button(cairo_t* cr, double w, double h, Rgb colour, bool pressed, std::string_view label = {},
            double radiusFactor = 0.5);

struct TextStyle {
    double size = 20;
    Rgb fill = palette::kWhite;
    Rgb outline = palette::kInk;
    double outlineWidth = 0;  // 0 for none
    bool bold = true;
    double maxWidth = 0;  // when > 0 the size shrinks until the text fits
    bool shadow = false;  // a dark copy one step lower
};
/// Draws text centred on (cx, cy) (centre of the ink box, vertically by cap height).
void text(cairo_t* cr, std::string_view s, double cx, double cy, const TextStyle& style);
/// Draws text starting at x with its vertical centre at cy.
void textLeft(cairo_t* cr, std::string_view s, double x, double cy, const TextStyle& style);

/// A shiny sphere of the colour: radial body, rim shade, specular spot.
void glossyBall(cairo_t* cr, double cx, double cy, double r, Rgb colour);
/// The specular highlights of a sphere only (drawn over a custom body).
void ballShine(cairo_t* cr, double cx, double cy, double r);

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn = 0);
void heartPath(cairo_t* cr, double cx, double cy, double size);
void gearPath(cairo_t* cr, double cx, double cy, double outer, double inner, int teeth);
void boltPath(cairo_t* cr, double cx, double cy, double w, double h);
/// Left-pointing chunky arrow centred on (cx, cy).
void arrowLeftPath(cairo_t* cr, double cx, double cy, double w, double h);
/// A little speaker, note, bell... icons drawn in the current colour.
void speakerIcon(cairo_t* cr, double cx, double cy, double s, bool waves);
void noteIcon(cairo_t* cr, double cx, double cy, double s);
void bellIcon(cairo_t* cr, double cx, double cy, double s);
/// A diagonal "off" stroke over an icon.
void crossOut(cairo_t* cr, double cx, double cy, double s);
/// A round-headed user silhouette.
void userSilhouette(cairo_t* cr, double cx, double cy, double s);
/// The white "f" logo.
void facebookGlyph(cairo_t* cr, double cx, double cy, double s);

}  // namespace assetgen::art
