// Headless frame time of a busy screen: 2,000 sprites of one sheet texture and a 500-particle
// emitter, drawn through the default camera.

#include <benchmark/benchmark.h>

#include "engine/core/core.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/graphics/backend.hpp"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"

namespace {

// Each cell is 4 by 4 pixels and its colour follows the parity of column plus row. With w = 64, i
// = 133 is x = 5, y = 2: 5/4 + 2/4 = 1 + 0 is odd, so the pixel is (40, 120, 240, 255).
engine::Image checker(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        const bool on = ((i % w) / 4 + (i / w) / 4) % 2 == 0;
        px[static_cast<std::size_t>(i) * 4 + 0] = on ? 240 : 40;
        px[static_cast<std::size_t>(i) * 4 + 1] = 120;
        px[static_cast<std::size_t>(i) * 4 + 2] = on ? 40 : 240;
        px[static_cast<std::size_t>(i) * 4 + 3] = 255;
    }
    return engine::Image(w, h, std::move(px));
}

void BM_FrameWithSpritesAndParticles(benchmark::State& state) {
    using namespace engine;
    Services services;
    CoreOptions options;
    options.seed = 1;
    installCore(services, options);
    Stage& stage = Stage::current();
    auto backend = Backend::createHeadless(960, 640);
    backend->attach(stage);
    stage.setDesignResolution(960, 640);

    Texture* sheet = TextureCache::current().addImage(checker(64, 64), "sheet");
    Texture* dot = TextureCache::current().addImage(checker(8, 8), "dot");
    Scene* scene = Scene::create();
    stage.runWithScene(scene);
    const int sprites = static_cast<int>(state.range(0));
    for (int i = 0; i < sprites; ++i) {
        // Cycles through four 16-pixel tiles across the sheet's 64-pixel width: i = 6 takes x =
        // 32. All sprites share the one texture.
        Sprite* s = Sprite::createWithTexture(sheet, Rect(static_cast<float>(i % 4) * 16, 0, 16, 16));
        // The multipliers share no factor with the width or height, which scatters the sprites: i
        // = 30 lands at (150, 310). Positions repeat only after 1,920 sprites.
        s->setPosition(static_cast<float>((i * 37) % 960), static_cast<float>((i * 53) % 640));
        s->setRotation(static_cast<float>(i % 90));
        scene->addChild(s);
    }
    ParticleSystem* fx = ParticleSystem::createWithTotalParticles(500);
    auto& cfg = fx->settings();
    cfg.life = 2.0f;
    cfg.angleVar = 180;
    cfg.speed = 80;
    cfg.startSize = 6;
    cfg.endSize = 2;
    cfg.startColor = Color4F(1, 0.8f, 0.2f, 1);
    cfg.endColor = Color4F(1, 0.2f, 0, 0);
    // 250 times the life of 2 gives 500, the total the emitter was created with.
    fx->setEmissionRate(250);
    fx->setTexture(dot);
    fx->setBlendFunc(BlendFunc::ADDITIVE);
    fx->setPosition(480, 320);
    scene->addChild(fx);
    // Run before the timed loop, so the emitter's growth stays out of the measured frames.
    for (int i = 0; i < 150; ++i) stage.runFrame();  // the emitter reaches its full population

    for (auto _ : state) stage.runFrame();
    // Read once after the loop, so both counters describe the end state, not an average.
    state.counters["particles"] = fx->getParticleCount();
    state.counters["drawCalls"] = static_cast<double>(backend->renderer().lastStats().drawCalls);
    state.SetLabel("per frame");
}

}  // namespace

// The argument reaches the benchmark as state.range(0), the sprite count.
BENCHMARK(BM_FrameWithSpritesAndParticles)->Arg(2000)->Unit(benchmark::kMillisecond);
