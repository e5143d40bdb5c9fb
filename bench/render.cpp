// Drawing one real game frame: the kept autoplayed run (bench/data/busiest_world.json) played
// headless to its busiest frame, then the scene on show drawn again and again by the engine's
// renderer into a software frame of the run's size (the walk of the scene, the sort, the batching
// and SDL's raster), beside a function that draws the same batches with SDL alone.
//
// The batches are what the renderer issued for that frame, captured once at the start at the SDL
// boundary: this program defines the SDL drawing calls the renderer makes, records them while the
// capture runs and hands every call on to SDL's own. The bare drawing replays the recorded calls
// into a renderer of its own, the textures uploaded beforehand from the pixels the engine uploaded.
//
// Counters: engine_us (Renderer::drawScene and a flush), bare_sdl_us (the same calls with SDL
// alone and a flush), ratio = engine_us / bare_sdl_us, and what the frame held: draw calls,
// triangles, textures, the calls the bare drawing cannot replay (drawing into a texture, for
// stencils), which the label names if there are any, and differing_pixels, how many pixels of the
// bare drawing differ from the engine's frame. It measures; it asserts nothing.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "busiest_run.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/stage.hpp"
#include "engine/graphics/backend.hpp"
#include "engine/graphics/renderer.hpp"

namespace {

/// One SDL call the renderer made while drawing the captured frame.
struct Call {
    enum class Kind { clear, drawColor, drawBlend, clip, fill, textureBlend, textureScale, geometry };
    Kind kind = Kind::clear;
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices{};
    std::vector<int> indices{};
    SDL_FRect rect{};
    SDL_Rect clip{};
    bool clipped = false;
    SDL_Color color{};
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
};

/// The pixels the renderer uploaded to a texture, RGBA.
struct Upload {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

struct Capture {
    bool on = false;
    SDL_Renderer* renderer = nullptr;  // the engine renderer's own, flushed after each timed draw
    std::vector<Call> calls;
    std::map<SDL_Texture*, Upload> uploads;
    int unreplayed = 0;
};

Capture& capture() {
    static Capture instance;
    return instance;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void record(SDL_Renderer* renderer, Call call) {
    Capture& c = capture();
    if (!c.on) return;
    if (renderer != nullptr) c.renderer = renderer;
    c.calls.push_back(std::move(call));
}

}  // namespace

// The SDL calls the renderer draws with, recorded while the capture is on and handed on to SDL.
extern "C" {

int SDL_RenderClear(SDL_Renderer* renderer) {
    record(renderer, {.kind = Call::Kind::clear});
    static const auto next = real<int (*)(SDL_Renderer*)>("SDL_RenderClear");
    return next(renderer);
}

int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    record(renderer, {.kind = Call::Kind::drawColor, .color = {r, g, b, a}});
    static const auto next =
        real<int (*)(SDL_Renderer*, Uint8, Uint8, Uint8, Uint8)>("SDL_SetRenderDrawColor");
    return next(renderer, r, g, b, a);
}

int SDL_SetRenderDrawBlendMode(SDL_Renderer* renderer, SDL_BlendMode blend) {
    record(renderer, {.kind = Call::Kind::drawBlend, .blend = blend});
    static const auto next = real<int (*)(SDL_Renderer*, SDL_BlendMode)>("SDL_SetRenderDrawBlendMode");
    return next(renderer, blend);
}

int SDL_RenderSetClipRect(SDL_Renderer* renderer, const SDL_Rect* rect) {
    record(renderer,
           {.kind = Call::Kind::clip, .clip = rect ? *rect : SDL_Rect{}, .clipped = rect != nullptr});
    static const auto next = real<int (*)(SDL_Renderer*, const SDL_Rect*)>("SDL_RenderSetClipRect");
    return next(renderer, rect);
}

int SDL_RenderFillRectF(SDL_Renderer* renderer, const SDL_FRect* rect) {
    record(renderer, {.kind = Call::Kind::fill, .rect = *rect});
    static const auto next = real<int (*)(SDL_Renderer*, const SDL_FRect*)>("SDL_RenderFillRectF");
    return next(renderer, rect);
}

int SDL_SetTextureBlendMode(SDL_Texture* texture, SDL_BlendMode blend) {
    record(nullptr, {.kind = Call::Kind::textureBlend, .texture = texture, .blend = blend});
    static const auto next = real<int (*)(SDL_Texture*, SDL_BlendMode)>("SDL_SetTextureBlendMode");
    return next(texture, blend);
}

int SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode scale) {
    record(nullptr, {.kind = Call::Kind::textureScale, .texture = texture, .scale = scale});
    static const auto next = real<int (*)(SDL_Texture*, SDL_ScaleMode)>("SDL_SetTextureScaleMode");
    return next(texture, scale);
}

int SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                       int numVertices, const int* indices, int numIndices) {
    Call call{.kind = Call::Kind::geometry, .texture = texture};
    if (capture().on) {
        call.vertices.assign(vertices, vertices + numVertices);
        if (indices != nullptr) call.indices.assign(indices, indices + numIndices);
    }
    record(renderer, std::move(call));
    static const auto next =
        real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int)>(
            "SDL_RenderGeometry");
    return next(renderer, texture, vertices, numVertices, indices, numIndices);
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    Capture& c = capture();
    if (c.on) {
        int w = 0;
        int h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        if (rect == nullptr && pitch == w * 4) {
            const auto* bytes = static_cast<const std::uint8_t*>(pixels);
            c.uploads[texture] = {
                w, h, std::vector<std::uint8_t>(bytes, bytes + static_cast<std::size_t>(pitch) * h)};
        } else {
            ++c.unreplayed;
        }
    }
    static const auto next =
        real<int (*)(SDL_Texture*, const SDL_Rect*, const void*, int)>("SDL_UpdateTexture");
    return next(texture, rect, pixels, pitch);
}

int SDL_SetRenderTarget(SDL_Renderer* renderer, SDL_Texture* texture) {
    if (capture().on && texture != nullptr) ++capture().unreplayed;  // null: the frame, as the bare one draws
    static const auto next = real<int (*)(SDL_Renderer*, SDL_Texture*)>("SDL_SetRenderTarget");
    return next(renderer, texture);
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect* to) {
    if (capture().on) ++capture().unreplayed;
    static const auto next =
        real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*)>("SDL_RenderCopy");
    return next(renderer, texture, from, to);
}

}  // extern "C"

namespace {

using Clock = std::chrono::steady_clock;

/// A software renderer of its own and the captured textures uploaded into it.
struct BareSdl {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::map<SDL_Texture*, SDL_Texture*> textures;  // the engine's texture → this renderer's copy

    BareSdl(int width, int height, const std::map<SDL_Texture*, Upload>& uploads) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        for (const auto& [original, upload] : uploads) {
            SDL_Texture* copy = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                                  upload.width, upload.height);
            SDL_UpdateTexture(copy, nullptr, upload.pixels.data(), upload.width * 4);
            textures[original] = copy;
        }
    }
    ~BareSdl() {
        for (const auto& [original, copy] : textures) SDL_DestroyTexture(copy);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    BareSdl(const BareSdl&) = delete;
    BareSdl& operator=(const BareSdl&) = delete;

    SDL_Texture* copyOf(SDL_Texture* original) const {
        const auto it = textures.find(original);
        return it != textures.end() ? it->second : nullptr;
    }

    /// The recorded calls, in order, with this renderer and its textures.
    void draw(const std::vector<Call>& calls) const {
        for (const Call& call : calls) {
            switch (call.kind) {
                case Call::Kind::clear:
                    SDL_RenderClear(renderer);
                    break;
                case Call::Kind::drawColor:
                    SDL_SetRenderDrawColor(renderer, call.color.r, call.color.g, call.color.b, call.color.a);
                    break;
                case Call::Kind::drawBlend:
                    SDL_SetRenderDrawBlendMode(renderer, call.blend);
                    break;
                case Call::Kind::clip:
                    SDL_RenderSetClipRect(renderer, call.clipped ? &call.clip : nullptr);
                    break;
                case Call::Kind::fill:
                    SDL_RenderFillRectF(renderer, &call.rect);
                    break;
                case Call::Kind::textureBlend:
                    if (SDL_Texture* t = copyOf(call.texture)) SDL_SetTextureBlendMode(t, call.blend);
                    break;
                case Call::Kind::textureScale:
                    if (SDL_Texture* t = copyOf(call.texture)) SDL_SetTextureScaleMode(t, call.scale);
                    break;
                case Call::Kind::geometry:
                    SDL_RenderGeometry(renderer, copyOf(call.texture), call.vertices.data(),
                                       static_cast<int>(call.vertices.size()),
                                       call.indices.empty() ? nullptr : call.indices.data(),
                                       static_cast<int>(call.indices.size()));
                    break;
            }
        }
        SDL_RenderFlush(renderer);
    }

    /// How many pixels of the last drawing differ from `frame` (RGBA, top row first).
    int differingPixels(const engine::Image& frame) const {
        if (frame.width() != surface->w || frame.height() != surface->h) return surface->w * surface->h;
        int differing = 0;
        const auto* rows = static_cast<const std::uint8_t*>(surface->pixels);
        for (int y = 0; y < surface->h; ++y) {
            const std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            const std::uint8_t* expected =
                frame.pixels().data() + static_cast<std::size_t>(y) * surface->w * 4;
            for (int x = 0; x < surface->w; ++x) {
                if (std::memcmp(row + 4 * x, expected + 4 * x, 4) != 0) ++differing;
            }
        }
        return differing;
    }
};

struct FrameFigures {
    std::size_t drawCalls = 0;
    std::size_t triangles = 0;
};

void BM_GameFrameAgainstBareSdl(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("bench_render_" + std::to_string(::getpid()));
    const benchrun::KeptRun kept = benchrun::loadKeptRun();
    const std::uint64_t busiest = benchrun::measuredFrame(kept, dir);
    const harness::Options options = benchrun::playOptions(kept, busiest, dir);
    harness::Harness run(options);
    run.run();
    engine::Scene* scene = engine::Stage::current().getRunningScene();
    auto backend = engine::Backend::createHeadless(options.width, options.height);
    engine::Renderer& renderer = backend->renderer();

    Capture& c = capture();
    c = Capture{};
    c.on = true;
    renderer.drawScene(*scene);
    c.on = false;
    const engine::RenderStats stats = renderer.lastStats();
    BareSdl bare(renderer.width(), renderer.height(), c.uploads);
    // Both drawings of the frame, compared once: the reference draws what the game drew.
    bare.draw(c.calls);
    const int differing = bare.differingPixels(renderer.readPixels());

    double engineSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        renderer.drawScene(*scene);
        SDL_RenderFlush(c.renderer);
        const auto t1 = Clock::now();
        bare.draw(c.calls);
        const auto t2 = Clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    std::filesystem::remove_all(dir);
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_us"] = 1e6 * engineSeconds / n;
    state.counters["bare_sdl_us"] = 1e6 * bareSeconds / n;
    state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
    state.counters["draw_calls"] = static_cast<double>(stats.drawCalls);
    state.counters["triangles"] = static_cast<double>(stats.triangles);
    state.counters["textures"] = static_cast<double>(c.uploads.size());
    state.counters["unreplayed"] = c.unreplayed;
    state.counters["differing_pixels"] = differing;
    std::string label = "frame after " + std::to_string(busiest) + " of " + kept.scene + " seed " +
                        std::to_string(kept.seed) + ", " + std::to_string(renderer.width()) + "x" +
                        std::to_string(renderer.height()) + ": " + std::to_string(stats.commands) +
                        " commands in " + std::to_string(stats.drawCalls) +
                        " draw calls; reference the same calls with SDL alone";
    if (c.unreplayed > 0) label += " (" + std::to_string(c.unreplayed) + " calls into textures not replayed)";
    state.SetLabel(label);
}
BENCHMARK(BM_GameFrameAgainstBareSdl)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
