// The renderer over SDL_Renderer: camera passes, batching, clip rectangles and stencils.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "backend/sdl_impl.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/graphics/camera.hpp"

namespace engine {

namespace {

constexpr const char* kTag = "renderer";

// Lists a visible node ahead of its children, so cameras come out in tree order. An invisible node
// ends the walk there, which also drops every camera below it.
void collectCameras(Node& node, std::vector<Camera*>& out) {
    if (!node.isVisible()) return;
    if (auto* camera = dynamic_cast<Camera*>(&node)) out.push_back(camera);
    for (Node* child : node.getChildren()) collectCameras(*child, out);
}

// Rectangles that do not meet give a zero-sized result, which callers detect by testing w and h:
// {0,0,10,10} with {20,0,5,5} gives {0,0,0,0}.
SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&a, &b, &r)) return SDL_Rect{0, 0, 0, 0};
    return r;
}

}  // namespace

// The tests run in order: a destination factor of kOne means additive whatever the source factor
// is. Both spellings of source times destination colour map to MOD, and anything unmatched falls
// back to ordinary alpha blending.
SDL_BlendMode sdlBlendMode(const BlendFunc& blend) {
    using namespace BlendFactor;
    if (blend.dst == kOne) return SDL_BLENDMODE_ADD;
    if (blend.src == kOne && blend.dst == kZero) return SDL_BLENDMODE_NONE;
    if ((blend.src == kDstColor && blend.dst == kZero) || (blend.src == kZero && blend.dst == kSrcColor)) {
        return SDL_BLENDMODE_MOD;
    }
    return SDL_BLENDMODE_BLEND;
}

// Frees the texture while its renderer's token still exists. A failed upload has a null texture
// and nothing to free.
TextureUpload::~TextureUpload() {
    if (texture && !owner.expired()) SDL_DestroyTexture(texture);
}

Renderer::Impl::~Impl() {
    alive.reset();  // uploads must not free what SDL_DestroyRenderer frees
    if (renderer) SDL_DestroyRenderer(renderer);
    // Freed after the renderer, because the software renderer draws into this surface.
    if (surface) SDL_FreeSurface(surface);
}

// Returns the texture's upload for this renderer, creating it on first use. Null means there was
// no texture or SDL could not create one; in the second case the slot is unchanged, so the next
// call tries again.
SDL_Texture* Renderer::Impl::textureFor(Texture* texture) {
    if (!texture) return nullptr;
    auto& slot = texture->uploadSlot();
    // The token comparison rejects an upload made by another renderer, since an SDL texture works
    // just with the renderer that created it.
    if (slot && slot->texture && !slot->owner.expired() && slot->owner.lock() == alive) return slot->texture;
    const Image& image = texture->getImage();
    auto upload = std::make_shared<TextureUpload>();
    upload->texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                        image.width(), image.height());
    if (!upload->texture) {
        logFault(kTag, "cannot upload texture " + texture->getKey() + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(upload->texture, nullptr, image.pixels().data(), image.width() * 4);
    upload->owner = alive;
    SDL_SetTextureScaleMode(upload->texture, SDL_ScaleModeLinear);
    // The slot is a reference into the texture, so this stores the upload for later frames and
    // releases the slot's hold on the previous one.
    slot = std::move(upload);
    return slot->texture;
}

// SDL's clip rectangle belongs to the render target, so it has to be applied again after each
// switch. The remembered target lets Renderer::readPixels() and executeStencil() return to it.
void Renderer::Impl::setTarget(SDL_Texture* target) {
    currentTarget = target;
    SDL_SetRenderTarget(renderer, target);
    applyClip();
}

// Sends the clip state to SDL; code that changes clip or clipOn must call this before drawing. The
// rectangle is in frame pixels with y pointing down.
void Renderer::Impl::applyClip() {
    if (clipOn)
        SDL_RenderSetClipRect(renderer, &clip);
    else
        SDL_RenderSetClipRect(renderer, nullptr);
}

// Starts with minimum above maximum, so the first point sets both ends and an untouched pair still
// reads as nothing drawn.
void Renderer::Impl::resetBounds() {
    boundsMinX = boundsMinY = 1e30f;
    boundsMaxX = boundsMaxY = -1e30f;
}

namespace {

// Bounds in world units with y pointing up; the conversion to frame pixels happens later.
struct Box {
    float minX, minY, maxX, maxY;
};

// The box a two-triangle command covers when it is an upright rectangle: every corner sits on the
// bounding box and the triangles cover it (no rotation, no degenerate or overlapping halves: their
// areas add up to the box's).
std::optional<Box> uprightRectangle(const RenderContext& ctx, const RenderContext::Command& c) {
    if (c.indexCount != 6) return std::nullopt;
    const auto& vertices = ctx.vertices();
    const auto& indices = ctx.indices();
    const Vec2& first = vertices[indices[c.firstIndex]].position;
    Box box{first.x, first.y, first.x, first.y};
    for (std::uint32_t i = 0; i < 6; ++i) {
        const Vec2& p = vertices[indices[c.firstIndex + i]].position;
        box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x),
               std::max(box.maxY, p.y)};
    }
    // Exact float comparison works here because the box edges are copies of these same vertex
    // coordinates.
    auto onBoxCorner = [&](const Vec2& p) {
        return (p.x == box.minX || p.x == box.maxX) && (p.y == box.minY || p.y == box.maxY);
    };
    float area = 0;
    for (std::uint32_t t = 0; t < 2; ++t) {
        const Vec2& a = vertices[indices[c.firstIndex + 3 * t]].position;
        const Vec2& b = vertices[indices[c.firstIndex + 3 * t + 1]].position;
        const Vec2& d = vertices[indices[c.firstIndex + 3 * t + 2]].position;
        if (!onBoxCorner(a) || !onBoxCorner(b) || !onBoxCorner(d)) return std::nullopt;
        // Half the absolute cross product, so winding does not matter. For a 10 by 4 box each half
        // gives 20 and the sum matches 40; a half collapsed to a line gives 0 and the command is
        // rejected.
        area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    const float boxArea = (box.maxX - box.minX) * (box.maxY - box.minY);
    // The tolerance is a thousandth of the area, but at least 0.001 for areas below 1.
    if (std::fabs(area - boxArea) > 1e-3f * std::max(1.0f, area)) return std::nullopt;
    return box;
}

}  // namespace

// An untextured, opaque, axis-aligned rectangle of one colour (a colour layer, a bar) becomes a
// plain fill: the software renderer otherwise rasterises and blends it pixel by pixel, which is
// most of a headless frame when the scene has full-screen colour layers.
bool Renderer::Impl::fillOpaqueRect(const RenderContext& ctx, const RenderContext::Command& c) {
    // The plain fill overwrites pixels, which equals alpha blending just when alpha is 255, so
    // other blend modes are refused. A coverage stencil needs white shapes and takes the batched
    // path.
    if (c.texture || coverageOnly || c.indexCount != 6 || sdlBlendMode(c.blend) != SDL_BLENDMODE_BLEND)
        return false;
    const auto& vertices = ctx.vertices();
    const auto& indices = ctx.indices();
    const Vertex& first = vertices[indices[c.firstIndex]];
    for (std::uint32_t i = 0; i < 6; ++i) {
        const Vertex& v = vertices[indices[c.firstIndex + i]];
        if (v.color.a != 255 || v.color.r != first.color.r || v.color.g != first.color.g ||
            v.color.b != first.color.b) {
            return false;
        }
    }
    const std::optional<Box> box = uprightRectangle(ctx, c);
    if (!box) return false;
    const auto [minX, minY, maxX, maxY] = *box;

    // The fill is drawn immediately, so earlier batched triangles must go out first to stay
    // beneath it.
    flush();
    const float h = static_cast<float>(height);
    // World y points up and frame y down, so the top edge comes from maxY. With height 720, scale
    // 1 and origin 0, a box from y 20 to 100 becomes y 620 with height 80.
    const SDL_FRect rect{(minX - viewOrigin.x) * scaleX, h - (maxY - viewOrigin.y) * scaleY,
                         (maxX - minX) * scaleX, (maxY - minY) * scaleY};
    // The fill bypasses emit(), so it extends the bounds itself; executeStencil() relies on them
    // to choose the pixels it reads back.
    boundsMinX = std::min(boundsMinX, rect.x);
    boundsMaxX = std::max(boundsMaxX, rect.x + rect.w);
    boundsMinY = std::min(boundsMinY, rect.y);
    boundsMaxY = std::max(boundsMaxY, rect.y + rect.h);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, first.color.r, first.color.g, first.color.b, 255);
    SDL_RenderFillRectF(renderer, &rect);
    ++stats.drawCalls;
    stats.triangles += 2;
    return true;
}

// Adds one command to the current batch, after offering it to fillOpaqueRect(). Positions are
// converted to frame pixels here, so flush() needs no view.
void Renderer::Impl::addTriangles(const RenderContext& ctx, const RenderContext::Command& c) {
    if (fillOpaqueRect(ctx, c)) return;
    SDL_Texture* tex = coverageOnly ? nullptr : textureFor(c.texture);
    // A texture that could not be uploaded drops the command instead of drawing it as a plain
    // coloured shape.
    if (c.texture && !tex && !coverageOnly) return;
    const SDL_BlendMode blend = coverageOnly ? SDL_BLENDMODE_BLEND : sdlBlendMode(c.blend);
    // A batch becomes a single SDL call with one texture and blend mode, so a change of either
    // closes it.
    if (batchOpen && (tex != batchTexture || blend != batchBlend)) flush();
    batchOpen = true;
    batchTexture = tex;
    batchBlend = blend;

    // Vertices are copied per index: commands share the context's vertex array, and a batch
    // only needs the ones its triangles use.
    const auto& vertices = ctx.vertices();
    const auto& indices = ctx.indices();
    const float h = static_cast<float>(height);
    auto emit = [&](const Vertex& v, bool snap = false) {
        SDL_Vertex out;
        out.position.x = (v.position.x - viewOrigin.x) * scaleX;
        out.position.y = h - (v.position.y - viewOrigin.y) * scaleY;
        if (snap) {
            out.position.x = std::round(out.position.x);
            out.position.y = std::round(out.position.y);
        }
        out.color = coverageOnly ? SDL_Color{255, 255, 255, 255}
                                 : SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
        out.tex_coord.x = v.texCoord.x;
        out.tex_coord.y = v.texCoord.y;
        // Taken after snapping, so the bounds describe the positions that are really drawn.
        boundsMinX = std::min(boundsMinX, out.position.x);
        boundsMaxX = std::max(boundsMaxX, out.position.x);
        boundsMinY = std::min(boundsMinY, out.position.y);
        boundsMaxY = std::max(boundsMaxY, out.position.y);
        batchVertices.push_back(out);
    };
    // SDL's software renderer draws a two-triangle rectangle as a picture copy, which loses a
    // quarter turn of the texture coordinates (a frame stored rotated in its sheet). Such quads
    // go as four triangles around their centre instead, which every renderer draws exactly.
    if (tex && c.indexCount == 6) {
        // Relies on the quad's index order: bottom left, bottom right, top left, with top right as
        // the sixth index.
        const Vertex& bl = vertices[indices[c.firstIndex]];
        const Vertex& br = vertices[indices[c.firstIndex + 1]];
        const Vertex& tl = vertices[indices[c.firstIndex + 2]];
        const Vertex& tr = vertices[indices[c.firstIndex + 5]];
        const Vec2 du = br.texCoord - bl.texCoord;
        // Along the bottom edge an unrotated picture changes mostly in u. A quarter turn makes it
        // change in v, for example du = (0, 0.5), and selects the four-triangle form.
        if (std::fabs(du.x) < std::fabs(du.y)) {
            Vertex centre = bl;
            centre.position = (bl.position + br.position + tl.position + tr.position) * 0.25f;
            centre.texCoord = (bl.texCoord + br.texCoord + tl.texCoord + tr.texCoord) * 0.25f;
            // The first corner is repeated so that the last triangle, from tl back to bl, closes
            // the ring.
            const Vertex* ring[5] = {&bl, &br, &tr, &tl, &bl};
            for (int k = 0; k < 4; ++k) {
                emit(*ring[k]);
                emit(*ring[k + 1]);
                emit(centre);
            }
            stats.triangles += 4;
            return;
        }
    }
    // Rounding each corner by itself gives neighbours the same edge: two tiles meeting at 100.4
    // both use 100. Rotated or skewed shapes keep their fractional corners.
    const bool snap = tex && snapRectangles && uprightRectangle(ctx, c).has_value();
    for (std::uint32_t i = 0; i < c.indexCount; ++i) emit(vertices[indices[c.firstIndex + i]], snap);
    stats.triangles += c.indexCount / 3;
}

// Draws the open batch and closes it. Must run before any change of clip or target, and before
// anything drawn outside the batch, or the pending triangles would land in the wrong place or
// order.
void Renderer::Impl::flush() {
    if (!batchOpen) return;
    batchOpen = false;
    // A command without indices opens a batch but adds no vertices.
    if (batchVertices.empty()) return;
    if (batchTexture) SDL_SetTextureBlendMode(batchTexture, batchBlend);
    // SDL takes the blend mode from the texture for textured geometry and from the renderer for
    // untextured geometry, so both are set.
    SDL_SetRenderDrawBlendMode(renderer, batchBlend);
    // Each vertex is used once, so the vertices go without an index list.
    SDL_RenderGeometry(renderer, batchTexture, batchVertices.data(), static_cast<int>(batchVertices.size()),
                       nullptr, 0);
    ++stats.drawCalls;
    batchVertices.clear();
}

// Runs commands in list order, recursing into the groups of clip and stencil commands. The last
// batch may still be open on return, so the caller has to flush.
void Renderer::Impl::executeList(const RenderContext& ctx, const std::vector<RenderContext::Command>& list) {
    for (const auto& c : list) {
        switch (c.kind) {
            case RenderContext::CommandKind::triangles:
                addTriangles(ctx, c);
                break;
            case RenderContext::CommandKind::clipRect: {
                // Triangles batched so far belong under the previous clip.
                flush();
                const Vec2 a{(c.clip.getMinX() - viewOrigin.x) * scaleX,
                             static_cast<float>(height) - (c.clip.getMaxY() - viewOrigin.y) * scaleY};
                const Vec2 b{(c.clip.getMaxX() - viewOrigin.x) * scaleX,
                             static_cast<float>(height) - (c.clip.getMinY() - viewOrigin.y) * scaleY};
                // Edges are rounded rather than the size, so clips that share a world edge share a
                // pixel edge: 10.4 to 20.6 becomes 10 to 21, width 11.
                const int x0 = static_cast<int>(std::lround(std::min(a.x, b.x)));
                const int y0 = static_cast<int>(std::lround(std::min(a.y, b.y)));
                const int x1 = static_cast<int>(std::lround(std::max(a.x, b.x)));
                const int y1 = static_cast<int>(std::lround(std::max(a.y, b.y)));
                SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
                const SDL_Rect savedClip = clip;
                const bool savedOn = clipOn;
                // A nested clip can only narrow the enclosing one.
                clip = clipOn ? intersect(clip, rect) : rect;
                clipOn = true;
                applyClip();
                // With nothing visible inside, the whole group is skipped.
                if (clip.w > 0 && clip.h > 0) {
                    executeList(ctx, ctx.groupCommands(c.group));
                    // The group's last triangles must be drawn before the outer clip returns.
                    flush();
                }
                clip = savedClip;
                clipOn = savedOn;
                applyClip();
                break;
            }
            case RenderContext::CommandKind::stencil:
                // The stencil switches render targets, so pending triangles go to the present one
                // first.
                flush();
                executeStencil(ctx, c);
                break;
        }
    }
}

// Creates the frame-sized textures for a nesting level on first use and keeps them for later
// stencils. One that failed stays null and is tried again on the next call.
Renderer::Impl::StencilTargets& Renderer::Impl::targetsForDepth(int depth) {
    while (static_cast<int>(stencilTargets.size()) <= depth) stencilTargets.emplace_back();
    StencilTargets& t = stencilTargets[static_cast<std::size_t>(depth)];
    auto make = [&](SDL_Texture*& tex, int access) {
        if (tex) return;
        tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, access, width, height);
        if (tex)
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        else
            logFault(kTag, std::string("cannot make a stencil target: ") + SDL_GetError());
    };
    make(t.stencil, SDL_TEXTUREACCESS_TARGET);
    make(t.content, SDL_TEXTUREACCESS_TARGET);
    make(t.combined, SDL_TEXTUREACCESS_STREAMING);
    return t;
}

// Reads a rectangle as tightly packed RGBA bytes and reports success. It leaves the given target
// bound without updating currentTarget, so the caller must finish with setTarget().
bool Renderer::Impl::readPixels(SDL_Texture* target, const SDL_Rect& rect, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(rect.w) * rect.h * 4);
    SDL_SetRenderTarget(renderer, target);
    return SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_RGBA32, out.data(), rect.w * 4) == 0;
}

// Draws stencil and content into separate textures, combines their pixels on the CPU, and copies
// the result to the target that was current on entry.
void Renderer::Impl::executeStencil(const RenderContext& ctx, const RenderContext::Command& c) {
    const int depth = stencilDepth++;
    StencilTargets& t = targetsForDepth(depth);
    // Without a full set of targets the command is skipped, content included, and the depth count
    // is put back.
    if (!t.stencil || !t.content || !t.combined) {
        --stencilDepth;
        return;
    }
    SDL_Texture* const outer = currentTarget;
    const SDL_Rect outerClip = clip;
    const bool outerClipOn = clipOn;
    const SDL_Rect frame{0, 0, width, height};

    // Clears the target to transparent black, draws the list under the outer clip, and returns the
    // touched area in whole pixels.
    auto renderInto = [&](SDL_Texture* target, const std::vector<RenderContext::Command>& list, bool coverage,
                          SDL_Rect& bounds) {
        clipOn = false;
        setTarget(target);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        clip = outerClip;
        clipOn = outerClipOn;
        applyClip();
        resetBounds();
        const bool savedCoverage = coverageOnly;
        coverageOnly = coverage;
        executeList(ctx, list);
        flush();
        coverageOnly = savedCoverage;
        // Nothing was drawn, so the bounds still hold their inverted start values and must not be
        // converted to integers.
        if (boundsMaxX < boundsMinX) {
            bounds = SDL_Rect{0, 0, 0, 0};
            return;
        }
        // Rounds outwards and adds a pixel on each side for edge coverage: 10.3 to 20.2 becomes 9
        // to 22. The frame intersection then keeps the later reads inside the texture.
        const int x0 = static_cast<int>(std::floor(boundsMinX)) - 1,
                  y0 = static_cast<int>(std::floor(boundsMinY)) - 1;
        const int x1 = static_cast<int>(std::ceil(boundsMaxX)) + 1,
                  y1 = static_cast<int>(std::ceil(boundsMaxY)) + 1;
        bounds = intersect(SDL_Rect{x0, y0, x1 - x0, y1 - y0}, frame);
    };

    SDL_Rect stencilBounds, contentBounds;
    // A threshold of 1 or more turns the alpha test off: the stencil's shapes count in full,
    // whatever their textures and colours.
    const bool coverage = c.alphaThreshold >= 1.0f;
    renderInto(t.stencil, ctx.groupCommands(c.stencilGroup), coverage, stencilBounds);
    renderInto(t.content, ctx.groupCommands(c.group), false, contentBounds);

    // An inverted stencil keeps content outside its shape, so the whole content area matters;
    // otherwise just the overlap can survive.
    SDL_Rect region = c.inverted ? contentBounds : intersect(stencilBounds, contentBounds);
    if (outerClipOn) region = intersect(region, outerClip);
    if (region.w > 0 && region.h > 0 && readPixels(t.stencil, region, stencilPixels) &&
        readPixels(t.content, region, contentPixels)) {
        // Keep the content where the stencil lets it through. The content target holds colours
        // blended onto transparent black (premultiplied); undo that for straight-alpha drawing.
        const int threshold =
            coverage ? 0 : static_cast<int>(std::floor(std::max(0.0f, c.alphaThreshold) * 255.0f));
        const std::size_t n = static_cast<std::size_t>(region.w) * region.h;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t* px = &contentPixels[i * 4];
            // Strictly greater: a threshold of 0.5 becomes 127, so alpha 128 passes and 127 does
            // not. In coverage mode any non-zero alpha passes.
            const bool inside = stencilPixels[i * 4 + 3] > threshold;
            const std::uint8_t a = px[3];
            // Equality means the pixel is on the side to drop. Zero alpha is handled here too,
            // because the division below needs a non-zero divisor.
            if (inside == c.inverted || a == 0) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. The cap covers channels that blending left above their alpha.
            if (a < 255) {
                for (int k = 0; k < 3; ++k)
                    px[k] = static_cast<std::uint8_t>(std::min(255, (px[k] * 255 + a / 2) / a));
            }
        }
        // The pixels go to the same offset they were read from, so the copy uses one rectangle for
        // source and destination. Texels outside it may be left from an earlier stencil.
        SDL_UpdateTexture(t.combined, &region, contentPixels.data(), region.w * 4);
        setTarget(outer);
        SDL_SetTextureBlendMode(t.combined, SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(renderer, t.combined, &region, &region);
        ++stats.drawCalls;
    }
    // Needed on every path: with an empty region or a failed read, a stencil texture is still
    // bound.
    setTarget(outer);
    clip = outerClip;
    clipOn = outerClipOn;
    applyClip();
    --stencilDepth;
}

// ---- Renderer -------------------------------------------------------------------------------------

Renderer::Renderer(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), context_(std::make_unique<RenderContext>()) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs to delete it.
Renderer::~Renderer() = default;

int Renderer::width() const {
    return impl_->width;
}
int Renderer::height() const {
    return impl_->height;
}

// Clears the frame, then visits the scene once per camera pass, lowest depth first, so later
// passes paint over earlier ones.
void Renderer::drawScene(Scene& scene) {
    Impl& r = *impl_;
    r.stats = RenderStats{};
    // Cleared before setTarget(), which then removes any clip left in SDL.
    r.clipOn = false;
    r.setTarget(r.frameTarget);
    SDL_SetRenderDrawColor(r.renderer, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    SDL_RenderClear(r.renderer);

    // The view of the default pass: the stage's visible size if there is a stage, otherwise one
    // world unit per pixel.
    Size design{static_cast<float>(r.width), static_cast<float>(r.height)};
    if (Services::hasCurrent()) {
        if (auto* stage = Services::current().tryGet<Stage>()) design = stage->getVisibleSize();
    }

    // The default camera (depth 0) and the scene's cameras, in ascending depth.
    std::vector<Camera*> cameras;
    collectCameras(scene, cameras);
    struct Pass {
        const Camera* camera;
        int depth;
    };
    std::vector<Pass> passes;
    passes.reserve(cameras.size() + 1);
    passes.push_back({nullptr, 0});
    for (Camera* c : cameras) passes.push_back({c, c->getDepth()});
    // Stable, so the default pass, added first, runs before cameras of depth 0, and cameras of
    // equal depth keep their tree order.
    std::stable_sort(passes.begin(), passes.end(),
                     [](const Pass& a, const Pass& b) { return a.depth < b.depth; });

    for (const Pass& pass : passes) {
        Size view = design;
        std::uint16_t flag = static_cast<std::uint16_t>(CameraFlag::DEFAULT);
        r.viewOrigin = Vec2{};
        if (pass.camera) {
            view = pass.camera->getViewSize();
            flag = pass.camera->getCameraFlag();
            r.viewOrigin = pass.camera->getViewOrigin();
        }
        // An empty view shows nothing and would divide by zero below.
        if (view.width <= 0.0f || view.height <= 0.0f) continue;
        // Pixels per world unit: a 1280 pixel frame over a 640 unit view gives 2.
        r.scaleX = static_cast<float>(r.width) / view.width;
        r.scaleY = static_cast<float>(r.height) / view.height;
        // The passes share one context, so each is recorded, ended and executed before the next
        // begins.
        context_->beginPass(pass.camera, flag);
        scene.visit(*context_, AffineTransform::identity());
        context_->endPass();
        r.stats.commands += context_->drawCount();
        r.executeList(*context_, context_->rootCommands());
        r.flush();
        ++r.stats.cameras;
    }
    stats_ = r.stats;
}

Image Renderer::readPixels() const {
    Impl& r = *impl_;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(r.width) * r.height * 4);
    // The headless frame is already in memory. Rows are copied one at a time because the surface's
    // pitch may be larger than width * 4.
    if (r.surface && !r.frameTarget) {
        SDL_LockSurface(r.surface);
        for (int y = 0; y < r.height; ++y) {
            std::memcpy(&pixels[static_cast<std::size_t>(y) * r.width * 4],
                        static_cast<const std::uint8_t*>(r.surface->pixels) +
                            static_cast<std::size_t>(y) * r.surface->pitch,
                        static_cast<std::size_t>(r.width) * 4);
        }
        SDL_UnlockSurface(r.surface);
    } else {
        const SDL_Rect all{0, 0, r.width, r.height};
        SDL_SetRenderTarget(r.renderer, r.frameTarget);
        // A failed read is logged and an image of the full frame size is still returned.
        if (SDL_RenderReadPixels(r.renderer, &all, SDL_PIXELFORMAT_RGBA32, pixels.data(), r.width * 4) != 0) {
            logFault(kTag, std::string("cannot read the frame: ") + SDL_GetError());
        }
        SDL_SetRenderTarget(r.renderer, r.currentTarget);
    }
    return Image(r.width, r.height, std::move(pixels));
}

}  // namespace engine
