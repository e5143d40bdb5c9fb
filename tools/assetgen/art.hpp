#pragma once
// The families of pictures the picture generator draws, and the scale they are drawn at.
// Sizes in the drawing code are given in tablet pixels (design 1024 × 768) and scaled by
// the layout's height, because the game places most things by the visible height.

#include <algorithm>
#include <cmath>

#include "draw_kit.hpp"
#include "pack.hpp"
#include "sheet_packer.hpp"

namespace assetgen {

struct ArtScale {
    const Layout& layout;
    double k;    // layout height / 768
    int width;   // visible width in points (= pixels)
    int height;  // visible height
    explicit ArtScale(const Layout& l)
        : layout(l), k(l.designHeight / 768.0), width(l.designWidth), height(l.designHeight) {}
    /// A tablet-pixel length at this layout, rounded, at least 1.
    int px(double tabletPixels) const { return std::max(1, static_cast<int>(std::lround(tabletPixels * k))); }
};

/// Pictures of things in play, for the help pages: drawn centred in a size × size square.
enum class Icon { Bomb, Rocket, Wind, Boomerang, Asteroid, HealthPack, ShieldPack, Heart };
void drawIcon(cairo_t* cr, Icon icon, double cx, double cy, double size);

/// The ten ball designs (index 1..10) and the grey locked ball (index 0), drawn centred.
void drawBall(cairo_t* cr, double cx, double cy, double r, int index);

// Each family adds its frames to the sheets that hold them.
void drawBallSheets(const ArtScale& s, SheetBuilder& ballSheet, SheetBuilder& gamePlay, SheetBuilder& shield,
                    SheetBuilder& electric);
void drawHazardSheets(const ArtScale& s, SheetBuilder& gamePlay, SheetBuilder& floatingBomb,
                      SheetBuilder& bombExplosion, SheetBuilder& rocket, SheetBuilder& rocketExplosion,
                      SheetBuilder& wind, SheetBuilder& asteroidBlast, SheetBuilder& asteroidTrail,
                      SheetBuilder& particles);
void drawCommonSheet(const ArtScale& s, SheetBuilder& common);
void drawHudFrames(const ArtScale& s, SheetBuilder& gamePlay);
void drawMenuSheets(const ArtScale& s, SheetBuilder& welcome, SheetBuilder& login, SheetBuilder& settings,
                    SheetBuilder& shop);
void drawRaceSheets(const ArtScale& s, SheetBuilder& gameChart, SheetBuilder& raceFriend,
                    SheetBuilder& popUp);
void drawScoreSheet(const ArtScale& s, SheetBuilder& score);

/// The big MenuBox picture (also a frame of the common sheet): the same drawing both ways.
Canvas drawMenuBox(const ArtScale& s);

// Loose pictures, written straight into the pack.
/// Ground, sky, spikes and the locked background of one layout (all width-dependent).
void writeBackgrounds(Pack& pack, const ArtScale& s, std::string_view folder);
/// The finish line (height-dependent).
void writeCheckered(Pack& pack, const ArtScale& s, std::string_view folder);
/// Full-screen pictures: splash, welcome background, help pages, pop-up shade.
void writeScreens(Pack& pack, const ArtScale& s, std::string_view folder);
/// Height-dependent loose pictures: the title, MenuBox.png.
void writeTitleAndBoxes(Pack& pack, const ArtScale& s, std::string_view folder);
/// The country flags sheet (one for every layout).
void writeFlags(Pack& pack);

/// The opaque part of a flag picture (the flag without its transparent margin and shadow):
/// columns [x0, x1), rows [y0, y1).
struct FlagBody {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
FlagBody opaqueBody(cairo_surface_t* picture);

/// Writes a picture as PNG or JPEG (by the path's extension) and records a preview of it.
void writePicture(Pack& pack, std::string_view layout, const std::string& path, const Canvas& canvas);

}  // namespace assetgen
