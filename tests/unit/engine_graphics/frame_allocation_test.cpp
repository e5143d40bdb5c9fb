// A steady frame of a busy screen allocates nothing per sprite: the recorded commands, the
// vertex buffers and the batch are kept from frame to frame, so the heap traffic of a frame
// must not grow with the number of sprites drawn. Counted by replacing the global allocator
// of this test program; the count is only taken inside a measured stretch of frames.

#include "gfx_fixture.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/action.hpp"
#include "engine/graphics/camera.hpp"
#include "engine/graphics/clipping_node.hpp"
#include "engine/graphics/draw_node.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/progress_timer.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::size_t> gAllocations{0};

void* countedAllocation(std::size_t size) noexcept {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

void* countedOrThrow(std::size_t size) {
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Every form that pairs with the deletes below is replaced: a form left out (the nothrow ones)
// would come from the runtime's own allocator, and its blocks would then reach free() here,
// which AddressSanitizer reports as a mismatched deallocation.
void* operator new(std::size_t size) {
    return countedOrThrow(size);
}
void* operator new[](std::size_t size) {
    return countedOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

using namespace engine;
using namespace gfxtest;

namespace {

class FrameAllocationTest : public GfxTest {
protected:
    /// Allocations made by `frames` frames of a play-field-like scene holding `sprites` sprites
    /// (each turning by an endless action), after it has settled.
    std::size_t allocationsOfSteadyFrames(int sprites, int frames) {
        Scene* scene = newScene();
        TextureCache& cache = TextureCache::current();
        Texture* sheet = cache.addImage(solid(32, 32, kWhite), "sheet" + std::to_string(sprites));
        Texture* dot = cache.addImage(solid(4, 4, kWhite), "dot" + std::to_string(sprites));

        scene->addChild(LayerColor::create(Color4B(20, 40, 60, 255)));
        Camera* world = Camera::createOrthographic(kSize, kSize, -100, 100);
        world->setCameraFlag(CameraFlag::USER2);
        scene->addChild(world);
        for (int i = 0; i < sprites; ++i) {
            Sprite* s = Sprite::createWithTexture(sheet, Rect(static_cast<float>(i % 4) * 8, 0, 8, 8));
            s->setPosition(static_cast<float>((i * 37) % kSize), static_cast<float>((i * 53) % kSize));
            s->setCameraMask(i % 2 ? 4 : 1);
            s->runAction(RepeatForever::create(RotateBy::create(1.0f, 90.0f)));
            scene->addChild(s, i % 3);
        }
        DrawNode* ramps = DrawNode::create();
        ramps->drawSegment({10, 10}, {90, 40}, 3, Color4F(1, 1, 0, 1));
        ramps->drawDot({50, 50}, 6, Color4F(0, 1, 1, 1));
        scene->addChild(ramps);
        ProgressTimer* bar = ProgressTimer::create(Sprite::createWithTexture(sheet));
        bar->setType(ProgressTimer::Type::bar);
        bar->setMidpoint({0, 0});
        bar->setBarChangeRate({1, 0});
        bar->setPercentage(40);
        bar->setPosition(50, 90);
        scene->addChild(bar);
        ClippingNode* picture = ClippingNode::create(Sprite::createWithTexture(sheet));
        picture->setAlphaThreshold(0.5f);
        picture->addChild(Sprite::createWithTexture(sheet));
        picture->setPosition(80, 80);
        scene->addChild(picture);
        ParticleSystem* sparks = ParticleSystem::createWithTotalParticles(100);
        sparks->settings().life = 1.0f;
        sparks->settings().angleVar = 180;
        sparks->settings().speed = 40;
        sparks->settings().startSize = 3;
        sparks->setEmissionRate(100);
        sparks->setTexture(dot);
        sparks->setBlendFunc(BlendFunc::ADDITIVE);
        sparks->setPosition(50, 50);
        scene->addChild(sparks);

        frame(90);  // the emitter reaches its full population; every buffer has its size
        EXPECT_GT(sparks->getParticleCount(), 50);
        gAllocations = 0;
        gCounting = true;
        for (int i = 0; i < frames; ++i) stage().runFrame();
        gCounting = false;
        EXPECT_GE(backend_->renderer().lastStats().commands, static_cast<std::size_t>(sprites));
        return gAllocations.load();
    }

    static Image solid(int w, int h, Color4B c) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            px[i] = c.r;
            px[i + 1] = c.g;
            px[i + 2] = c.b;
            px[i + 3] = c.a;
        }
        return Image(w, h, std::move(px));
    }
};

TEST_F(FrameAllocationTest, SteadyFramesDoNotAllocatePerSprite) {
    constexpr int kFrames = 10;
    const std::size_t few = allocationsOfSteadyFrames(100, kFrames);
    const std::size_t many = allocationsOfSteadyFrames(2000, kFrames);
    // Twenty times the sprites: a per-sprite allocation would add at least 1,900 a frame.
    EXPECT_LE(many, few + kFrames) << "allocations in " << kFrames << " frames: " << few
                                   << " with 100 sprites, " << many << " with 2,000";
}

}  // namespace
