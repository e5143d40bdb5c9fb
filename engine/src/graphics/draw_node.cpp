// Draw nodes: shapes as solid triangles.

#include "engine/graphics/draw_node.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace engine {

namespace {

/// Enough sides for a circle of this radius to look round at screen size, within limits.
int circleSegments(float radius) {
    // A radius of 10 gives 15 sides. Radii below 6 stay at 8, and those from 32 up stay at 48.
    return std::clamp(static_cast<int>(radius * 1.5f), 8, 48);
}

/// The points of a unit circle of `n` sides (n within circleSegments' limits), made once: a dot then
/// costs no trigonometry, and its vertices are the ones the same angles would give.
const std::vector<Vec2>& unitCircle(int n) {
    // The index is the side count itself, so entries 0 to 7 stay empty. The limits here must match
    // those in circleSegments, or a lookup could find an empty circle or run past the array.
    static const std::array<std::vector<Vec2>, 49> circles = [] {
        std::array<std::vector<Vec2>, 49> out;
        for (int sides = 8; sides <= 48; ++sides) {
            for (int i = 0; i < sides; ++i) {
                const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
                out[static_cast<std::size_t>(sides)].push_back(Vec2{std::cos(a), std::sin(a)});
            }
        }
        return out;
    }();
    return circles[static_cast<std::size_t>(n)];
}

}  // namespace

DrawNode* DrawNode::create() {
    auto* node = new DrawNode();
    return finishCreate(node, node->init());
}

// Returns the index of the new vertex for use in addTriangle. Indices stay valid until clear,
// since vertices are only appended.
std::uint32_t DrawNode::addVertex(const Vec2& p, const Color4F& c) {
    local_.push_back(Vertex{p, Color4B(c), Vec2{}});
    return static_cast<std::uint32_t>(local_.size() - 1);
}

void DrawNode::addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

// Builds a fan around a centre vertex: radius 10 adds 16 vertices and 15 triangles. A radius of
// zero or less draws nothing.
void DrawNode::drawDot(const Vec2& center, float radius, const Color4F& color) {
    if (radius <= 0.0f) return;
    const int n = circleSegments(radius);
    const std::uint32_t c = addVertex(center, color);
    // Must be read after the centre is added, so that it points at the first rim vertex.
    const std::uint32_t first = static_cast<std::uint32_t>(local_.size());
    const Color4B rim(color);
    for (const Vec2& unit : unitCircle(n)) local_.push_back(Vertex{center + unit * radius, rim, Vec2{}});
    for (int i = 0; i < n; ++i) {
        // The modulo joins the last rim point back to the first and closes the circle.
        addTriangle(c, first + static_cast<std::uint32_t>(i),
                    first + static_cast<std::uint32_t>((i + 1) % n));
    }
}

// Draws a band with a dot at each end for round caps. When both ends coincide there is no
// direction for a band, and a single dot stands for the segment.
void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float halfWidth, const Color4F& color) {
    if (halfWidth <= 0.0f) return;
    if (!addBand(from, to, halfWidth, color)) {
        drawDot(from, halfWidth, color);
        return;
    }
    drawDot(from, halfWidth, color);
    drawDot(to, halfWidth, color);
}

void DrawNode::drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth,
                           const Color4F& borderColor) {
    if (!points || count < 2) return;
    if (count >= 3 && fill.a > 0.0f) {
        const std::uint32_t first = static_cast<std::uint32_t>(local_.size());
        for (int i = 0; i < count; ++i) addVertex(points[i], fill);
        // Fans out from the first point, which suits convex outlines. Four points give triangles
        // 0-1-2 and 0-2-3.
        for (int i = 1; i + 1 < count; ++i) {
            addTriangle(first, first + static_cast<std::uint32_t>(i),
                        first + static_cast<std::uint32_t>(i + 1));
        }
    }
    if (borderWidth > 0.0f && borderColor.a > 0.0f) {
        for (int i = 0; i < count; ++i)
            drawSegment(points[i], points[(i + 1) % count], borderWidth, borderColor);
    }
}

// Returns false, with nothing added, when the ends give no direction; drawSegment relies on that
// to fall back to a dot.
bool DrawNode::addBand(const Vec2& from, const Vec2& to, float halfWidth, const Color4F& color) {
    const Vec2 d = (to - from).normalized();
    if (d == Vec2{}) return false;
    // The direction turned a quarter and scaled to the half width. From (0,0) to (10,0) with half
    // width 2 it is (0,2), so the corners lie at y -2 and 2.
    const Vec2 n{-d.y * halfWidth, d.x * halfWidth};
    const std::uint32_t a = addVertex(from - n, color);
    const std::uint32_t b = addVertex(from + n, color);
    const std::uint32_t c = addVertex(to - n, color);
    const std::uint32_t e = addVertex(to + n, color);
    addTriangle(a, b, c);
    addTriangle(c, b, e);
    return true;
}

// Both lists must be emptied together, because the indices refer to positions in local_.
void DrawNode::clear() {
    local_.clear();
    indices_.clear();
}

void DrawNode::draw(RenderContext& ctx, const AffineTransform& transform) {
    if (indices_.empty()) return;
    const std::uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0) return;
    // world_ is a member so its storage is reused between frames; local_ stays untransformed and
    // can be drawn again under another transform.
    world_.resize(local_.size());
    for (std::size_t i = 0; i < local_.size(); ++i) {
        Vertex v = local_[i];
        v.position = transform.apply(v.position);
        // Adding 127 rounds to the nearest value instead of down: alpha 99 at opacity 100 gives
        // 39, where plain division gives 38.
        v.color.a = static_cast<std::uint8_t>((v.color.a * opacity + 127) / 255);
        world_[i] = v;
    }
    ctx.addTriangles(nullptr, blend_, world_, indices_, getGlobalZOrder());
}

}  // namespace engine
