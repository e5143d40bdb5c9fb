#pragma once
// RenderContext: what nodes draw into during one camera pass of a frame.
//
// Drawing is recorded, not immediate: Node::draw() adds triangles (in world points, y up) with a
// texture, a blend function and the node's global z order. When a camera's walk over the scene
// is done, its commands are stably sorted by global z (ties keep the walk order) and handed to
// the renderer, which merges consecutive commands of one texture and blend into one draw call.
// All buffers are kept from frame to frame, so a steady scene draws without allocating.
//
// Groups: a clip rectangle (scroll views) or a stencil (clipping nodes) encloses the commands
// recorded between its push and pop. A group sorts as one command at the global z given at its
// push; inside, its commands sort among themselves.
//
// Typical use in a node:
//   void MyNode::draw(RenderContext& ctx, const AffineTransform& t) {
//       Vertex quad[4] = {...};                  // bottom-left, bottom-right, top-left, top-right
//       ctx.addQuad(texture, BlendFunc::ALPHA_NON_PREMULTIPLIED, quad, getGlobalZOrder());
//   }

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/types.hpp"
#include "engine/graphics/texture.hpp"

namespace engine {

class Node;
class Camera;

/// One corner of a triangle: a world position (points, y up), a colour that multiplies the
/// texture (straight alpha) and texture coordinates (0..1, v pointing down).
struct Vertex {
    Vec2 position;
    Color4B color;
    Vec2 texCoord;
};

class RenderContext {
public:
    enum class CommandKind : std::uint8_t { triangles, clipRect, stencil };

    /// A recorded draw. For a group, `group` indexes the group's own command list (and, for a
    /// stencil, `stencilGroup` the list of the stencil's commands).
    struct Command {
        float globalZ = 0.0f;
        std::uint32_t sequence = 0;
        CommandKind kind = CommandKind::triangles;
        Texture* texture = nullptr;
        BlendFunc blend;
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
        std::uint32_t group = 0;
        std::uint32_t stencilGroup = 0;
        Rect clip;                    // clipRect: world rectangle
        float alphaThreshold = 1.0f;  // stencil
        bool inverted = false;        // stencil
    };

    RenderContext();

    // ---- What is being drawn ------------------------------------------------------------------

    /// The flag of the camera drawing now (1 for the default camera).
    std::uint16_t cameraFlag() const { return cameraFlag_; }
    const Camera* camera() const { return camera_; }
    /// Whether the current camera draws `node` (its camera mask has the camera's flag).
    bool isDrawnByCamera(const Node& node) const;
    /// While set, every node counts as drawn by the current camera (a clipping node's stencil
    /// follows its clipping node, whatever the stencil's own mask). Returns the previous setting.
    bool setIgnoreCameraMask(bool ignore) {
        const bool previous = ignoreMask_;
        ignoreMask_ = ignore;
        return previous;
    }

    // ---- Recording ------------------------------------------------------------------------------

    /// Triangles given by `indices` into `vertices` (world coordinates). `texture` nullptr draws
    /// the vertex colours alone.
    void addTriangles(Texture* texture, const BlendFunc& blend, std::span<const Vertex> vertices,
                      std::span<const std::uint32_t> indices, float globalZ);
    /// A quad: corners bottom-left, bottom-right, top-left, top-right.
    void addQuad(Texture* texture, const BlendFunc& blend, const Vertex (&quad)[4], float globalZ);
    /// A solid axis-aligned rectangle in node space, through `transform` to world space.
    void addSolidRect(const Rect& localRect, const AffineTransform& transform, const Color4B& color,
                      float globalZ, const BlendFunc& blend = BlendFunc::ALPHA_NON_PREMULTIPLIED);

    /// Until popClipRect(), what is recorded only shows inside `worldRect` (axis aligned in world
    /// points; nested clips intersect).
    void pushClipRect(const Rect& worldRect, float globalZ);
    void popClipRect();

    /// Stencil clipping: record the stencil between pushStencil() and beginStencilContent(), then
    /// the content until popStencil(). The content shows only where the stencil's alpha is above
    /// `alphaThreshold` (or, inverted, only where it is not). A threshold of 1 or more uses the
    /// stencil's shape alone: every drawn pixel of it counts, whatever its alpha.
    void pushStencil(float globalZ, float alphaThreshold, bool inverted);
    void beginStencilContent();
    void popStencil();

    // ---- Renderer side ----------------------------------------------------------------------------

    /// Clears every command list for a new camera pass (buffers are kept).
    void beginPass(const Camera* camera, std::uint16_t cameraFlag);
    /// Sorts every command list by global z; call once after the walk.
    void endPass();
    /// The top-level list; group lists by index.
    const std::vector<Command>& rootCommands() const { return lists_[0]; }
    const std::vector<Command>& groupCommands(std::uint32_t group) const { return lists_[group]; }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    /// Triangle commands recorded in this pass (before merging), for tests and benchmarks.
    std::size_t drawCount() const { return drawCount_; }

private:
    std::uint32_t openList();
    /// A command of `kind` at `globalZ`, next in the walk order.
    Command nextCommand(CommandKind kind, float globalZ);
    std::vector<Command>& currentList() { return lists_[stack_.back()]; }

    const Camera* camera_ = nullptr;
    std::uint16_t cameraFlag_ = 1;
    bool ignoreMask_ = false;
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<std::vector<Command>> lists_;  // [0] is the root; kept (with capacity) across passes
    std::size_t listsUsed_ = 1;
    std::vector<std::uint32_t> stack_;  // lists being recorded into, innermost last
    std::uint32_t sequence_ = 0;
    std::size_t drawCount_ = 0;
};

}  // namespace engine
