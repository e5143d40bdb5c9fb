#pragma once
// Private to the SDL backend: the state behind Renderer and Backend.
//
// One implementation over SDL_Renderer serves both backends. Headless draws with SDL's software
// renderer into an RGBA surface in memory (no video subsystem needed); the window draws with an
// accelerated renderer into a frame-sized target texture that is then copied to the window, so
// a screenshot can read the frame at any time after it was drawn.

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/graphics/backend.hpp"
#include "engine/graphics/render_context.hpp"
#include "engine/graphics/renderer.hpp"
#include "engine/graphics/texture.hpp"

namespace engine {

/// A texture's copy on one SDL renderer. The renderer frees its textures itself when it is
/// destroyed; `owner` expiring tells the upload not to free its texture a second time.
struct TextureUpload {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<void> owner;
    ~TextureUpload();
};

struct Renderer::Impl {
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;      // headless: the frame itself (owned)
    SDL_Texture* frameTarget = nullptr;  // window: the frame, copied to the window to show it
    int width = 0;
    int height = 0;
    std::shared_ptr<void> alive = std::make_shared<int>(0);

    // View of the camera being drawn: world point → frame pixel.
    Vec2 viewOrigin;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

    // The batch being built: one texture and blend mode.
    std::vector<SDL_Vertex> batchVertices;
    SDL_Texture* batchTexture = nullptr;
    SDL_BlendMode batchBlend = SDL_BLENDMODE_BLEND;
    bool batchOpen = false;
    bool coverageOnly = false;  // drawing a threshold-free stencil: shapes in opaque white
    // SDL's software raster copies an upright textured rectangle as a picture, rounding each
    // rectangle's edges by itself, so two pictures that meet at a fractional pixel could both
    // cover its column (a light seam between faded background tiles). Such rectangles are given
    // whole-pixel corners there, so neighbours share their edge exactly.
    bool snapRectangles = false;
    // Pixel bounds of what was batched since the last resetBounds().
    float boundsMinX = 0, boundsMinY = 0, boundsMaxX = 0, boundsMaxY = 0;

    SDL_Texture* currentTarget = nullptr;
    SDL_Rect clip{0, 0, 0, 0};
    bool clipOn = false;

    // Stencil work targets, one set per nesting depth.
    struct StencilTargets {
        SDL_Texture* stencil = nullptr;
        SDL_Texture* content = nullptr;
        SDL_Texture* combined = nullptr;
    };
    std::vector<StencilTargets> stencilTargets;
    int stencilDepth = 0;
    std::vector<std::uint8_t> stencilPixels, contentPixels;

    RenderStats stats;

    ~Impl();

    SDL_Texture* textureFor(Texture* texture);
    void setTarget(SDL_Texture* target);
    void applyClip();
    void resetBounds();
    bool fillOpaqueRect(const RenderContext& ctx, const RenderContext::Command& c);
    void addTriangles(const RenderContext& ctx, const RenderContext::Command& c);
    void flush();
    void executeList(const RenderContext& ctx, const std::vector<RenderContext::Command>& list);
    void executeStencil(const RenderContext& ctx, const RenderContext::Command& c);
    StencilTargets& targetsForDepth(int depth);
    bool readPixels(SDL_Texture* target, const SDL_Rect& rect, std::vector<std::uint8_t>& out);
};

struct Backend::Impl {
    SDL_Window* window = nullptr;
    bool videoInitialised = false;
    std::unique_ptr<Renderer> renderer;
    std::uint64_t nextFrameTicks = 0;
    Stage* stage = nullptr;
    ~Impl();
};

/// SDL's blend mode closest to a blend function.
SDL_BlendMode sdlBlendMode(const BlendFunc& blend);

}  // namespace engine
