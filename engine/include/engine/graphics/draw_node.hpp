#pragma once
// DrawNode: solid shapes (segments, polygons, dots) built up in node space until clear().
//
// Shapes keep their colour; the node's displayed opacity fades them all. Polygon fills are fans
// from the first point, so fills are meant for convex polygons (borders work for any polygon).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/graphics/render_context.hpp"

namespace engine {

class DrawNode : public Node {
public:
    static DrawNode* create();
    std::string typeName() const override { return "DrawNode"; }

    /// A thick line from `from` to `to` with round ends; `halfWidth` is half its thickness.
    void drawSegment(const Vec2& from, const Vec2& to, float halfWidth, const Color4F& color);
    /// A filled polygon with an optional border (`borderWidth` 0 for none).
    void drawPolygon(const Vec2* points, int count, const Color4F& fill, float borderWidth,
                     const Color4F& borderColor);
    void drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth,
                     const Color4F& borderColor) {
        drawPolygon(points.data(), static_cast<int>(points.size()), fill, borderWidth, borderColor);
    }
    /// A filled disc.
    void drawDot(const Vec2& center, float radius, const Color4F& color);
    /// Removes everything drawn so far.
    void clear();

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    /// Triangles accumulated (for tests and tools).
    std::size_t getTriangleCount() const { return indices_.size() / 3; }

    void draw(RenderContext& ctx, const AffineTransform& transform) override;

protected:
    DrawNode() = default;

private:
    std::uint32_t addVertex(const Vec2& p, const Color4F& c);
    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    /// The rectangle of half-width `halfWidth` around the segment; false when it has no length.
    bool addBand(const Vec2& from, const Vec2& to, float halfWidth, const Color4F& color);

    std::vector<Vertex> local_;  // node-space positions
    std::vector<std::uint32_t> indices_;
    std::vector<Vertex> world_;  // scratch, reused each frame
    BlendFunc blend_;
};

}  // namespace engine
