#pragma once
// The renderer: draws a scene through its cameras into a frame of pixels.
//
// Backends (see backend.hpp) make renderers; this header has no platform types. The frame is
// `width()` × `height()` pixels; the stage's design resolution is stretched over all of it, with
// y pointing up in the world and down in the pixels.
//
// One frame: clear; for each camera in depth order, walk the scene (Node::visit), sort the
// recorded commands by global z, and draw them, merging consecutive commands of one texture and
// blend function into a single geometry call.

#include <cstdint>
#include <memory>

#include "engine/core/types.hpp"
#include "engine/services/image.hpp"

namespace engine {

class Scene;
class RenderContext;

/// Counts of the last frame drawn.
struct RenderStats {
    std::size_t commands = 0;   ///< triangle commands recorded by nodes
    std::size_t drawCalls = 0;  ///< geometry calls after merging
    std::size_t triangles = 0;
    std::size_t cameras = 0;
};

class Renderer {
public:
    struct Impl;  // backend-defined

    explicit Renderer(std::unique_ptr<Impl> impl);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    int width() const;
    int height() const;

    /// Colour the frame is cleared to before drawing. Default opaque black.
    void setClearColor(const Color4B& color) { clearColor_ = color; }

    /// Draws the scene into the frame (not yet shown: the backend presents it).
    void drawScene(Scene& scene);
    /// The last frame drawn, RGBA, top row first.
    Image readPixels() const;
    const RenderStats& lastStats() const { return stats_; }

    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<RenderContext> context_;
    Color4B clearColor_{0, 0, 0, 255};
    RenderStats stats_;
};

}  // namespace engine
