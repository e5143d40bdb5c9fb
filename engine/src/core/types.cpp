/*
 * Converts colours between byte and float channels, defines the named colour constants, and
 * builds, combines, inverts and applies 2D affine transforms. Float channels become bytes through
 * one rounding helper, while bytes become floats by dividing by 255. The transform functions
 * return new values and leave their operands alone, so a chain of multiply calls depends on
 * operand order.
 */
#include "engine/core/types.hpp"

#include <algorithm>

namespace engine {
namespace {

// Clamping comes before the cast, so 1.2 gives 255 and -0.1 gives 0 instead of wrapping. Halves
// round away from zero: 0.5 is 127.5 after scaling and becomes 128.
std::uint8_t toByte(float channel) {
    const float clamped = std::clamp(channel, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
}

}  // namespace

Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}
Color3B::Color3B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)) {}
Color4B::Color4B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}
// Color3B has no alpha to convert, so the caller supplies it, and it is stored without clamping.
Color4F::Color4F(const Color3B& c, float alpha)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(alpha) {}
Color4F::Color4F(const Color4B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::RED{255, 0, 0};
const Color3B Color3B::GREEN{0, 255, 0};
const Color3B Color3B::BLUE{0, 0, 255};
const Color3B Color3B::YELLOW{255, 255, 0};
const Color3B Color3B::MAGENTA{255, 0, 255};
const Color3B Color3B::ORANGE{255, 127, 0};
const Color3B Color3B::GRAY{166, 166, 166};

const Color4B Color4B::WHITE{255, 255, 255, 255};
const Color4B Color4B::BLACK{0, 0, 0, 255};
const Color4B Color4B::RED{255, 0, 0, 255};
const Color4B Color4B::GREEN{0, 255, 0, 255};
const Color4B Color4B::BLUE{0, 0, 255, 255};
const Color4B Color4B::YELLOW{255, 255, 0, 255};
const Color4B Color4B::MAGENTA{255, 0, 255, 255};
// Byte orange uses 127, but converting Color4F::ORANGE yields 128, so the two do not compare equal
// channel by channel.
const Color4B Color4B::ORANGE{255, 127, 0, 255};
const Color4B Color4B::GRAY{166, 166, 166, 255};

const Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
const Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
const Color4F Color4F::RED{1.0f, 0.0f, 0.0f, 1.0f};
const Color4F Color4F::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
const Color4F Color4F::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
const Color4F Color4F::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
const Color4F Color4F::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
const Color4F Color4F::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
const Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

AffineTransform AffineTransform::scale(float sx, float sy) {
    return {sx, 0.0f, 0.0f, sy, 0.0f, 0.0f};
}

AffineTransform AffineTransform::rotation(float degrees) {
    // Clockwise on a y-up screen is a negative mathematical angle.
    const float radians = degreesToRadians(degrees);
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    return {cosine, -sine, sine, cosine, 0.0f, 0.0f};
}

// The result applies o first and then this transform: o's translation is carried through this
// matrix before tx and ty are added.
AffineTransform AffineTransform::multiply(const AffineTransform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

AffineTransform AffineTransform::inverse() const {
    const float determinant = a * d - b * c;
    // A collapsed transform such as scale(0, 1) has no inverse, and returning identity avoids
    // dividing by zero.
    if (determinant == 0.0f) return identity();
    const float inv = 1.0f / determinant;
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

// Returns the upright box around the four transformed corners. All four are needed because a
// rotation or negative scale can make any of them the extreme one.
Rect AffineTransform::applyToRect(const Rect& r) const {
    const Vec2 corners[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                             apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace engine
