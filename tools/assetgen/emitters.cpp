// Particle emitters in the Particle Designer plist layout: the ball trails, the wind swirl,
// the health-pack glow, the health-bar sparkle and three winner fireworks.
//
// Every emitter carries its texture twice: as a PNG file beside it (textureFileName) and
// embedded (textureImageData, gzip and base64), so loaders of either habit find it. The
// game places and times the effects itself; positions here are only the designer's preview
// spot, and each duration is the one the game asks for anyway.

#include <cairo.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "canvas.hpp"
#include "generators.hpp"
#include "gzip_stored.hpp"
#include "plist_writer.hpp"

namespace assetgen {

namespace {

// Builds particle effect files: four small white textures painted with cairo, and one plist for
// each effect. generateEmitters() paints and writes the textures first, then walks the list from
// emitters(), where each effect is a plain Emitter record filled in by hand. The ball trails start
// from the shared trail() preset and override parts of it, while the other effects start from the
// defaults in Emitter. emitterPlist() turns a record and its PNG bytes into text. The textures
// have to exist before the plists, because every plist embeds the bytes of the one it uses.
constexpr const char* kFolder = "common/";

// A new enumerator needs a case in textureFile() and in texturePng(), and an entry in the loop of
// generateEmitters(); otherwise its plist would embed an empty image.
enum class Texture { Soft, Spark, Smoke, Star };

// Channels run from 0 to 1 and default to opaque white. When used as a variance, the same four
// fields hold the plus-or-minus spread of each channel.
struct Colour {
    double r = 1, g = 1, b = 1, a = 1;
};

// All keys of the format with their usual values: gravity mode, normal alpha blending, no
// variances. Each emitter changes what makes its look.
struct Emitter {
    // Serves both as the file stem of the plist and as its configName, so it has to be unique
    // among the emitters.
    std::string name;
    Texture texture = Texture::Soft;
    int emitterType = 0;  // 0 gravity, 1 radial
    int maxParticles = 50;
    // In this format -1 means emitting until stopped; the trails, the wind and the healing glow
    // keep it.
    double duration = -1;
    double lifespan = 1, lifespanVariance = 0;
    // Degrees, counter-clockwise from the right. A variance of 180 covers the full circle,
    // whatever the base angle is.
    double angle = 0, angleVariance = 0;
    double sourceVarianceX = 0, sourceVarianceY = 0;
    double startSize = 16, startSizeVariance = 0, finishSize = 4, finishSizeVariance = 0;
    // The default finish has alpha 0, so particles fade out instead of vanishing abruptly at the
    // end of their life.
    Colour start, startVariance{0, 0, 0, 0}, finish{1, 1, 1, 0}, finishVariance{0, 0, 0, 0};
    double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    // OpenGL blend factors, written to the plist as plain integers. The source is weighted by its
    // alpha and the destination by one minus that alpha.
    int blendSource = 770, blendDestination = 771;
    // gravity mode
    double speed = 0, speedVariance = 0, gravityX = 0, gravityY = 0;
    // Radial acceleration acts along the line from the emitter, so a negative value pulls
    // particles back towards it.
    double radialAcceleration = 0, radialAccelVariance = 0;
    double tangentialAcceleration = 0, tangentialAccelVariance = 0;
    bool rotationIsDir = false;
    // radial mode
    double maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
    // Degrees per second around the emitter, unlike the rotation fields above, which turn the
    // particle's own image.
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;
    // Decides whether living particles stay behind or move along when the emitter itself moves.
    int positionType = 0;  // 0 free, 1 relative, 2 grouped
};

// A blend destination of one keeps what is already drawn and adds the particle to it, so overlaps
// brighten. The source factor stays alpha-weighted, so fading to alpha 0 still works.
constexpr int kAdditive = 1;

// The single source of the texture names: generateEmitters() writes the PNG under this name and
// emitterPlist() refers to it, so the two cannot drift apart.
const char* textureFile(Texture texture) {
    switch (texture) {
        case Texture::Soft:
            return "ParticleSoft.png";
        case Texture::Spark:
            return "ParticleSpark.png";
        case Texture::Smoke:
            return "ParticleSmoke.png";
        case Texture::Star:
            return "ParticleStar.png";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // still warn when a new enumerator is left out.
    return "ParticleSoft.png";
}

// --- textures: white, so the particle colours tint them -----------------------------------

void paintSoft(cairo_t* cr, double size) {
    const double c = size / 2;
    // The gradient ends at the middle of each edge, 32 pixels out on a 64-pixel texture. The
    // corners lie beyond it and take the last stop, which is transparent, so no square outline
    // shows.
    cairo_pattern_t* p = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, 1.0);
    // The uneven stops give a bright centre with a long faint tail: alpha is 0.6 at 35% of the
    // radius but only 0.15 at 70%.
    cairo_pattern_add_color_stop_rgba(p, 0.35, 1, 1, 1, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 0.7, 1, 1, 1, 0.15);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

void paintSpark(cairo_t* cr, double size) {
    const double c = size / 2;
    // The core covers just 45% of the half size, about 14 of 32 pixels, which leaves room for the
    // rays to stand out.
    cairo_pattern_t* core = cairo_pattern_create_radial(c, c, 0, c, c, c * 0.45);
    cairo_pattern_add_color_stop_rgba(core, 0.0, 1, 1, 1, 1.0);
    cairo_pattern_add_color_stop_rgba(core, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, core);
    cairo_paint(cr);
    cairo_pattern_destroy(core);
    // Four thin rays that taper to the edge.
    for (int ray = 0; ray < 4; ++ray) {
        // Saved and restored per ray, so that each quarter turn starts from the untouched axes;
        // otherwise the moves and turns would add up.
        cairo_save(cr);
        cairo_translate(cr, c, c);
        cairo_rotate(cr, ray * std::numbers::pi / 2);
        // Each ray is a triangle with its base across the centre and its tip on the edge. At 64
        // pixels the base is about 7.7 pixels wide and the tip lies 32 pixels out.
        cairo_move_to(cr, 0, -size * 0.06);
        cairo_line_to(cr, c, 0);
        cairo_line_to(cr, 0, size * 0.06);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void paintSmoke(cairo_t* cr, double size) {
    // A puff of overlapping soft blobs at fixed places.
    static constexpr double kBlobs[][3] = {
        {0.5, 0.5, 0.42}, {0.36, 0.42, 0.26}, {0.63, 0.38, 0.24}, {0.4, 0.64, 0.24}, {0.65, 0.62, 0.26}};
    for (const auto& blob : kBlobs) {
        // The table holds fractions of the texture size. Each blob has to stay inside the square
        // or the puff gets a cut edge: the largest reaches from 0.08 to 0.92.
        const double x = blob[0] * size, y = blob[1] * size, r = blob[2] * size;
        cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
        // Low alpha lets the overlaps build up the body: two blob centres on top of each other
        // would give 1 - 0.55 * 0.55, about 0.7.
        cairo_pattern_add_color_stop_rgba(p, 0.0, 1, 1, 1, 0.45);
        cairo_pattern_add_color_stop_rgba(p, 1.0, 1, 1, 1, 0.0);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    }
}

void paintStar(cairo_t* cr, double size) {
    const double c = size / 2;
    // The halo is painted first so that the solid star covers its middle and only the glow around
    // the points remains.
    cairo_pattern_t* halo = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(halo, 0.0, 1, 1, 1, 0.5);
    cairo_pattern_add_color_stop_rgba(halo, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, halo);
    cairo_paint(cr);
    cairo_pattern_destroy(halo);
    // Ten corners, 36 degrees apart, alternate between the tips at 0.8 of the half size and the
    // notches at 0.34. Starting at -90 degrees points the first tip up, since y grows downwards in
    // cairo.
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? c * 0.8 : c * 0.34;
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        // The first corner has to open the path; the closing edge back to it comes from
        // cairo_close_path.
        if (i == 0) {
            cairo_move_to(cr, c + r * std::cos(a), c + r * std::sin(a));
        } else {
            cairo_line_to(cr, c + r * std::cos(a), c + r * std::sin(a));
        }
    }
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
}

std::vector<std::uint8_t> texturePng(Texture texture) {
    // The painters work in fractions of this size, so the resolution can be changed here alone.
    constexpr int kSize = 64;
    Canvas canvas(kSize, kSize);
    switch (texture) {
        case Texture::Soft:
            paintSoft(canvas.cr(), kSize);
            break;
        case Texture::Spark:
            paintSpark(canvas.cr(), kSize);
            break;
        case Texture::Smoke:
            paintSmoke(canvas.cr(), kSize);
            break;
        case Texture::Star:
            paintStar(canvas.cr(), kSize);
            break;
    }
    return encodePng(canvas.surface());
}

// --- the emitters ----------------------------------------------------------------------------

// A trail left behind a ball rolling right: particles drift back and stay where they were born.
Emitter trail(std::string name) {
    // Callers override fields afterwards, so a change here reaches each ball that does not set the
    // field itself. Fields left alone here keep the Emitter defaults, including endless duration
    // and free positioning.
    Emitter e;
    e.name = std::move(name);
    // Particles are emitted at maxParticles / lifespan, here 80 / 0.5 = 160 per second. Changing
    // either number alone changes the density of the trail.
    e.maxParticles = 80;
    e.lifespan = 0.5;
    e.lifespanVariance = 0.15;
    // With the variance below, directions span 160 to 200 degrees, a narrow cone to the left.
    e.angle = 180;
    e.angleVariance = 20;
    e.speed = 25;
    e.speedVariance = 10;
    e.sourceVarianceX = 4;
    e.sourceVarianceY = 4;
    e.startSize = 28;
    e.startSizeVariance = 6;
    e.finishSize = 6;
    e.finishSizeVariance = 2;
    return e;
}

std::vector<Emitter> emitters() {
    std::vector<Emitter> out;

    Emitter fire = trail("Ball3ParticleEffect");  // flames that rise
    fire.start = {1.0, 0.75, 0.2, 0.9};
    // Red has no spread because it already starts at full; green varies from 0.6 to 0.9, which
    // mixes orange and yellow flames.
    fire.startVariance = {0, 0.15, 0.1, 0.1};
    fire.finish = {0.9, 0.15, 0.05, 0};
    // Positive y is up here. Over a life of 0.5 s this lifts a flame by about 70 * 0.5 * 0.5 / 2 =
    // 8.75 units.
    fire.gravityY = 70;
    fire.blendDestination = kAdditive;
    out.push_back(fire);

    Emitter frost = trail("Ball4ParticleEffect");  // icy glints that spin
    frost.texture = Texture::Spark;
    frost.start = {0.75, 0.95, 1.0, 1};
    frost.startVariance = {0.1, 0.05, 0, 0};
    frost.finish = {0.3, 0.55, 1.0, 0};
    frost.startSize = 22;
    // Rotation runs from 0 at birth to this value at death, so with the variance a glint turns
    // between 90 and 270 degrees.
    frost.rotationEnd = 180;
    frost.rotationEndVariance = 90;
    frost.lifespan = 0.6;
    frost.gravityY = -20;
    frost.blendDestination = kAdditive;
    out.push_back(frost);

    // Keeps the normal blend destination: added light would make overlapping smoke glow instead of
    // covering what lies behind it.
    Emitter toxic = trail("Ball5ParticleEffect");  // green smoke that swells
    toxic.texture = Texture::Smoke;
    toxic.start = {0.45, 0.95, 0.3, 0.8};
    toxic.startVariance = {0.1, 0.05, 0.1, 0.1};
    toxic.finish = {0.15, 0.45, 0.1, 0};
    toxic.startSize = 20;
    // Larger than the start size, which makes the puffs grow: from about 20 to between 36 and 52.
    toxic.finishSize = 44;
    toxic.finishSizeVariance = 8;
    toxic.lifespan = 0.7;
    toxic.rotationEnd = 90;
    toxic.rotationEndVariance = 60;
    toxic.gravityY = 15;
    out.push_back(toxic);

    Emitter magic = trail("Ball6ParticleEffect");  // violet sparks spiralling into their birth place
    // Radial mode places particles by radius and angle, so the speed and source of the trail
    // preset have no say in the motion.
    magic.emitterType = 1;
    magic.texture = Texture::Star;
    // In radial mode a particle is born at maxRadius and ends at minRadius. Here it closes in from
    // 16 to 28 units to the centre, making about half a turn in its 0.5 s.
    magic.maxRadius = 22;
    magic.maxRadiusVariance = 6;
    magic.minRadius = 0;
    magic.rotatePerSecond = 360;
    magic.rotatePerSecondVariance = 90;
    // Widens the preset's narrow cone to a full circle, so that births surround the ball.
    magic.angleVariance = 180;
    magic.start = {0.85, 0.4, 1.0, 1};
    magic.startVariance = {0.15, 0.2, 0, 0};
    magic.finish = {1.0, 0.5, 0.9, 0};
    magic.startSize = 18;
    magic.finishSize = 4;
    magic.blendDestination = kAdditive;
    out.push_back(magic);

    Emitter gold = trail("Ball7ParticleEffect");  // golden stars that fall away
    gold.texture = Texture::Star;
    gold.start = {1.0, 0.85, 0.25, 1};
    gold.startVariance = {0, 0.1, 0.1, 0};
    gold.finish = {1.0, 1.0, 0.8, 0};
    gold.startSize = 20;
    gold.rotationEnd = 360;
    gold.rotationEndVariance = 120;
    // Stronger than the pull on the other trails, and downwards: about 11 units over the preset
    // life of 0.5 s.
    gold.gravityY = -90;
    gold.speedVariance = 20;
    gold.angleVariance = 40;
    gold.blendDestination = kAdditive;
    out.push_back(gold);

    Emitter plasma = trail("Ball8ParticleEffect");  // short, fast electric-blue streaks
    plasma.texture = Texture::Spark;
    // More particles with a shorter life raise the rate to 110 / 0.3, about 367 per second, so the
    // streaks stay dense although each one is brief.
    plasma.maxParticles = 110;
    plasma.lifespan = 0.3;
    plasma.lifespanVariance = 0.1;
    plasma.speed = 60;
    plasma.speedVariance = 40;
    plasma.angleVariance = 60;
    // Turns each spark along its direction of flight, so that its rays follow the streak.
    plasma.rotationIsDir = true;
    plasma.start = {0.4, 0.7, 1.0, 1};
    plasma.startVariance = {0.2, 0.2, 0, 0};
    plasma.finish = {0.8, 0.9, 1.0, 0};
    plasma.startSize = 24;
    // The preset's finish variance of 2 still applies, giving 0 to 4; a smaller base would allow
    // negative sizes.
    plasma.finishSize = 2;
    plasma.blendDestination = kAdditive;
    out.push_back(plasma);

    Emitter rainbow = trail("Ball10ParticleEffect");  // every colour, long and bright
    rainbow.maxParticles = 120;
    rainbow.lifespan = 0.8;
    rainbow.start = {0.6, 0.6, 0.6, 1};
    // Each channel varies on its own between 0 and 1.2, which covers the whole colour range and
    // leans towards bright. Alpha has no spread, so particles start opaque.
    rainbow.startVariance = {0.6, 0.6, 0.6, 0};
    rainbow.finish = {0.6, 0.6, 0.6, 0};
    rainbow.finishVariance = {0.6, 0.6, 0.6, 0};
    rainbow.startSize = 26;
    rainbow.finishSize = 8;
    rainbow.blendDestination = kAdditive;
    out.push_back(rainbow);

    // A whirl of pale air that travels with the wind sprite it is attached to.
    Emitter wind;
    wind.name = "WindEffect";
    wind.texture = Texture::Smoke;
    wind.emitterType = 1;
    wind.maxParticles = 90;
    wind.lifespan = 1.2;
    wind.lifespanVariance = 0.3;
    wind.angleVariance = 180;
    // Air is drawn inwards from about 70 units to about 12, and at 240 degrees per second a life
    // of 1.2 s sweeps 288 degrees.
    wind.maxRadius = 70;
    wind.maxRadiusVariance = 15;
    wind.minRadius = 12;
    wind.minRadiusVariance = 6;
    wind.rotatePerSecond = 240;
    wind.rotatePerSecondVariance = 60;
    wind.start = {0.85, 0.93, 1.0, 0.55};
    wind.startVariance = {0.1, 0.05, 0, 0.15};
    wind.finish = {0.7, 0.85, 1.0, 0};
    wind.startSize = 30;
    wind.startSizeVariance = 10;
    wind.finishSize = 12;
    wind.rotationEnd = 360;
    // Grouped, so that the living particles move with the sprite; with free positioning the whirl
    // would smear into a trail.
    wind.positionType = 2;
    out.push_back(wind);

    // A green healing glow with sparks, on the pack that was taken.
    Emitter heal;
    heal.name = "HealthPack2";
    heal.maxParticles = 80;
    heal.lifespan = 0.7;
    heal.lifespanVariance = 0.2;
    heal.angle = 90;
    heal.angleVariance = 180;
    heal.speed = 60;
    heal.speedVariance = 30;
    heal.sourceVarianceX = 6;
    heal.sourceVarianceY = 6;
    heal.start = {0.45, 1.0, 0.45, 0.9};
    heal.startVariance = {0.1, 0, 0.1, 0.1};
    heal.finish = {1.0, 1.0, 0.5, 0};
    heal.startSize = 26;
    heal.startSizeVariance = 8;
    heal.finishSize = 4;
    // The lift works together with the inward pull of the next line: sparks burst outwards, slow
    // down and drift up.
    heal.gravityY = 40;
    heal.radialAcceleration = -30;
    heal.blendDestination = kAdditive;
    heal.positionType = 2;
    out.push_back(heal);

    // One frame of emission (the game starts it with duration 0) must already be a burst of
    // sparks along the bar: the emission rate, 540 / 0.45 s, gives twenty in a 60 Hz frame.
    Emitter sparkle;
    sparkle.name = "ProgressBarEffect";
    sparkle.texture = Texture::Spark;
    sparkle.duration = 0;
    // The burst depends on the ratio to the lifespan, so change both together. Doubling the
    // lifespan alone would halve a frame's burst to ten.
    sparkle.maxParticles = 540;
    sparkle.lifespan = 0.45;
    sparkle.lifespanVariance = 0.15;
    sparkle.angle = 90;
    sparkle.angleVariance = 180;
    sparkle.speed = 45;
    sparkle.speedVariance = 30;
    // Variances reach to both sides of the source, so births fill an area 120 units wide and 16
    // high.
    sparkle.sourceVarianceX = 60;
    sparkle.sourceVarianceY = 8;
    sparkle.start = {1.0, 1.0, 0.75, 1};
    sparkle.startVariance = {0, 0, 0.25, 0};
    sparkle.finish = {1.0, 0.8, 0.3, 0};
    sparkle.startSize = 24;
    sparkle.startSizeVariance = 6;
    sparkle.finishSize = 2;
    sparkle.rotationEnd = 180;
    sparkle.rotationEndVariance = 90;
    sparkle.blendDestination = kAdditive;
    out.push_back(sparkle);

    // Fireworks, started together for half a second each: golden falling sparks, a red ring
    // that spreads, and a cloud of coloured glows.
    Emitter sparks;
    sparks.name = "Winner1";
    sparks.texture = Texture::Spark;
    sparks.duration = 0.5;
    // Emission lasts half of the average life, so about 110 sparks are born, half of the limit.
    sparks.maxParticles = 220;
    sparks.lifespan = 1.0;
    sparks.lifespanVariance = 0.3;
    sparks.angle = 90;
    sparks.angleVariance = 180;
    sparks.speed = 200;
    sparks.speedVariance = 50;
    // A spark shot straight up at 200 units per second stops rising after 200 / 220, about 0.9 s,
    // and so begins to fall near the end of its life.
    sparks.gravityY = -220;
    sparks.rotationIsDir = true;
    sparks.start = {1.0, 0.85, 0.3, 1};
    sparks.startVariance = {0, 0.1, 0.2, 0};
    sparks.finish = {1.0, 0.4, 0.1, 0};
    sparks.startSize = 16;
    sparks.startSizeVariance = 4;
    sparks.finishSize = 4;
    sparks.blendDestination = kAdditive;
    out.push_back(sparks);

    Emitter ring;
    ring.name = "Winner2";
    ring.texture = Texture::Star;
    ring.emitterType = 1;
    ring.duration = 0.5;
    ring.maxParticles = 160;
    ring.lifespan = 0.9;
    ring.lifespanVariance = 0.1;
    ring.angleVariance = 180;
    // The reverse of the inward spirals: birth at radius 0 and death near 140 make the ring
    // expand. The slow turn of 40 degrees per second only bends the paths slightly.
    ring.maxRadius = 0;
    ring.minRadius = 140;
    ring.minRadiusVariance = 20;
    ring.rotatePerSecond = 40;
    ring.rotatePerSecondVariance = 20;
    ring.start = {1.0, 0.3, 0.35, 1};
    ring.startVariance = {0, 0.2, 0.2, 0};
    ring.finish = {1.0, 0.7, 0.8, 0};
    ring.startSize = 22;
    ring.startSizeVariance = 6;
    ring.finishSize = 6;
    ring.rotationEnd = 270;
    ring.rotationEndVariance = 90;
    ring.blendDestination = kAdditive;
    out.push_back(ring);

    Emitter glows;
    glows.name = "Winner3";
    glows.duration = 0.5;
    glows.maxParticles = 140;
    glows.lifespan = 1.2;
    glows.lifespanVariance = 0.3;
    glows.angle = 90;
    glows.angleVariance = 180;
    glows.speed = 110;
    glows.speedVariance = 40;
    glows.gravityY = -60;
    // Together with the weak gravity this brakes the glows, so they gather into a cloud instead of
    // flying apart.
    glows.radialAcceleration = -40;
    glows.start = {0.4, 0.8, 0.8, 1};
    // Red ranges from 0 to 0.8, green and blue from 0.6 to 1, which gives hues from cyan to near
    // white.
    glows.startVariance = {0.4, 0.2, 0.2, 0};
    glows.finish = {0.3, 0.5, 1.0, 0};
    glows.finishVariance = {0.3, 0.3, 0, 0};
    glows.startSize = 30;
    glows.startSizeVariance = 10;
    glows.finishSize = 8;
    glows.blendDestination = kAdditive;
    out.push_back(glows);

    return out;
}

// The plist text, keys in alphabetical order as the designer tool writes them.
std::string emitterPlist(const Emitter& e, const std::vector<std::uint8_t>& png) {
    using Value = std::variant<std::int64_t, double, bool>;
    // Names the integer alternative explicitly, so that counts and modes are written as integers
    // and not as reals.
    const auto whole = [](int v) { return Value(static_cast<std::int64_t>(v)); };
    // The map sorts by key, so the order of the entries below does not matter, but a repeated key
    // would be dropped silently. Constants such as 160.0 need the decimal point to be stored as
    // reals.
    const std::map<std::string, Value> values = {
        {"angle", e.angle},
        {"angleVariance", e.angleVariance},
        {"blendFuncDestination", whole(e.blendDestination)},
        {"blendFuncSource", whole(e.blendSource)},
        {"duration", e.duration},
        {"emitterType", whole(e.emitterType)},
        {"finishColorAlpha", e.finish.a},
        {"finishColorBlue", e.finish.b},
        {"finishColorGreen", e.finish.g},
        {"finishColorRed", e.finish.r},
        {"finishColorVarianceAlpha", e.finishVariance.a},
        {"finishColorVarianceBlue", e.finishVariance.b},
        {"finishColorVarianceGreen", e.finishVariance.g},
        {"finishColorVarianceRed", e.finishVariance.r},
        {"finishParticleSize", e.finishSize},
        {"finishParticleSizeVariance", e.finishSizeVariance},
        {"gravityx", e.gravityX},
        {"gravityy", e.gravityY},
        {"maxParticles", whole(e.maxParticles)},
        {"maxRadius", e.maxRadius},
        {"maxRadiusVariance", e.maxRadiusVariance},
        {"minRadius", e.minRadius},
        {"minRadiusVariance", e.minRadiusVariance},
        {"particleLifespan", e.lifespan},
        {"particleLifespanVariance", e.lifespanVariance},
        {"positionType", whole(e.positionType)},
        {"radialAccelVariance", e.radialAccelVariance},
        {"radialAcceleration", e.radialAcceleration},
        {"rotatePerSecond", e.rotatePerSecond},
        {"rotatePerSecondVariance", e.rotatePerSecondVariance},
        {"rotationEnd", e.rotationEnd},
        {"rotationEndVariance", e.rotationEndVariance},
        {"rotationStart", e.rotationStart},
        {"rotationStartVariance", e.rotationStartVariance},
        {"sourcePositionVariancex", e.sourceVarianceX},
        {"sourcePositionVariancey", e.sourceVarianceY},
        {"rotationIsDir", e.rotationIsDir},
        {"sourcePositionx", 160.0},
        {"sourcePositiony", 240.0},
        {"speed", e.speed},
        {"speedVariance", e.speedVariance},
        {"startColorAlpha", e.start.a},
        {"startColorBlue", e.start.b},
        {"startColorGreen", e.start.g},
        {"startColorRed", e.start.r},
        {"startColorVarianceAlpha", e.startVariance.a},
        {"startColorVarianceBlue", e.startVariance.b},
        {"startColorVarianceGreen", e.startVariance.g},
        {"startColorVarianceRed", e.startVariance.r},
        {"startParticleSize", e.startSize},
        {"startParticleSizeVariance", e.startSizeVariance},
        {"tangentialAccelVariance", e.tangentialAccelVariance},
        {"tangentialAcceleration", e.tangentialAcceleration},
        {"yCoordFlipped", whole(1)},
    };
    PlistWriter plist;
    plist.beginDict();
    // Text values are written outside the map, because Value has no alternative for strings.
    plist.key("configName").string(e.name);
    for (const auto& [key, value] : values) {
        plist.key(key);
        // The alternative held decides the plist element. Once integer and real are ruled out only
        // bool is left, so the std::get below cannot throw.
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            plist.integer(*i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            plist.real(*d);
        } else {
            plist.boolean(std::get<bool>(value));
        }
    }
    // A bare file name is enough, since the PNG goes into the same folder as the plist.
    plist.key("textureFileName").string(textureFile(e.texture));
    // Compression comes first, as base64 then turns the binary result into characters a text plist
    // can hold.
    plist.key("textureImageData").string(encodeBase64(gzipStored(png)));
    plist.endDict();
    return plist.finish();
}

}  // namespace

void generateEmitters(Pack& pack) {
    // Each texture is encoded once and kept, so the PNG file and every plist that embeds it carry
    // identical bytes.
    std::map<Texture, std::vector<std::uint8_t>> textures;
    for (const Texture t : {Texture::Soft, Texture::Spark, Texture::Smoke, Texture::Star}) {
        textures[t] = texturePng(t);
        pack.write(std::string(kFolder) + textureFile(t), textures[t]);
    }
    for (const Emitter& e : emitters()) {
        // The subscript would quietly create an empty entry for a texture that was not painted,
        // hence the full list in the loop above.
        pack.writeText(std::string(kFolder) + e.name + ".plist", emitterPlist(e, textures[e.texture]));
    }
}

}  // namespace assetgen
