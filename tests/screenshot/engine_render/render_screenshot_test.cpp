// A screen like the play field, rendered headless to a PNG and checked for what it must show:
// the world drawn by its camera under the HUD, a health bar at 40 %, a round profile picture,
// and sparks. The design resolution (160 × 100) is stretched over a 320 × 200 frame.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/core.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/services.hpp"
#include "engine/core/stage.hpp"
#include "engine/graphics/backend.hpp"
#include "engine/graphics/camera.hpp"
#include "engine/graphics/clipping_node.hpp"
#include "engine/graphics/particle_system.hpp"
#include "engine/graphics/progress_timer.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/files.hpp"

using namespace engine;

namespace {

// Fills a w × h RGBA picture with one colour. With disc set, a pixel whose centre lies outside the
// circle of radius w / 2 gets alpha 0 but keeps its colour. In a 24 × 24 disc the corner pixel is
// 11.5 off centre on both axes: 264.5 exceeds 144, so it is transparent.
Image solid(int w, int h, Color4B c, bool disc = false) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = x + 0.5f - w / 2.0f, dy = y + 0.5f - h / 2.0f;
            const bool in = !disc || dx * dx + dy * dy <= w * w / 4.0f;
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = in ? c.a : 0;
        }
    }
    return Image(w, h, std::move(px));
}

TEST(RenderScreenshot, PlayFieldWithHudBarClippedPictureAndSparks) {
    setStrict(true);
    resetStrictProblems();
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder.
    const auto dir = std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The services live in this inner block so that they are torn down before the folder is
        // removed and the strict problems are counted; a problem raised during teardown therefore
        // still fails the test.
        Services services;
        CoreOptions options;
        options.seed = 3;
        installCore(services, options);
        services.provide(std::make_unique<Files>()).setResourceRoot(dir.string());
        Stage& stage = Stage::current();
        auto backend = Backend::createHeadless(320, 200);
        ASSERT_TRUE(backend);
        backend->attach(stage);
        stage.setDesignResolution(160, 100);

        TextureCache& cache = TextureCache::current();
        Texture* ground = cache.addImage(solid(40, 20, {120, 80, 40, 255}), "ground");
        Texture* bar = cache.addImage(solid(60, 6, {0, 220, 0, 255}), "bar");
        Texture* face = cache.addImage(solid(24, 24, {230, 30, 30, 255}), "face");
        Texture* disc = cache.addImage(solid(24, 24, {255, 255, 255, 255}, true), "disc");
        Texture* spark = cache.addImage(solid(4, 4, {255, 255, 255, 255}), "spark");

        Scene* scene = Scene::create();
        stage.runWithScene(scene);
        // The sky lies beneath everything, the world camera's content included.
        backend->renderer().setClearColor(Color4B(30, 30, 90, 255));
        // The view is as large as the design resolution, and the camera's x of 1000 is taken off
        // what it draws: the tile at 1060 lands at 60..100 across and 0..20 up.
        Camera* world = Camera::createOrthographic(160, 100, -160, 160);
        world->setCameraFlag(CameraFlag::USER2);
        world->setPosition(1000, 0);
        scene->addChild(world);
        Sprite* tile = Sprite::createWithTexture(ground);
        tile->setAnchorPoint({0, 0});
        tile->setPosition(1060, 0);  // 60 points into the view
        // The mask has to match the camera's USER2 flag. Seen from the origin instead, x 1060
        // would be far outside the 160-point view.
        tile->setCameraMask(4);
        scene->addChild(tile);

        ProgressTimer* health = ProgressTimer::create(Sprite::createWithTexture(bar));
        health->setType(ProgressTimer::Type::bar);
        // Midpoint x 0 pins the left end and the change rate lets only the width vary. 40 % of 60
        // points is 24, so the fill spans x 10..34 at full height.
        health->setMidpoint({0, 0});
        health->setBarChangeRate({1, 0});
        health->setPercentage(40);
        health->setAnchorPoint({0, 0});
        health->setPosition(10, 90);
        scene->addChild(health);

        ClippingNode* picture = ClippingNode::create(Sprite::createWithTexture(disc));
        // The disc's corners have alpha 0, below the threshold, so they stay out of the stencil
        // and the square face is cut round.
        picture->setAlphaThreshold(0.1f);
        picture->addChild(Sprite::createWithTexture(face));
        picture->setPosition(140, 80);
        scene->addChild(picture);

        ParticleSystem* sparks = ParticleSystem::createWithTotalParticles(40);
        auto& s = sparks->settings();
        s.life = 1.0f;
        s.angle = 90;
        s.speed = 30;
        s.startSize = 3;
        s.endSize = ParticleSystem::kStartSizeEqualToEndSize;
        s.startColor = s.endColor = Color4F(1, 1, 0, 1);
        // 40 sparks a second living one second each come to 40 at once, just what the system can
        // hold.
        sparks->setEmissionRate(40);
        sparks->setTexture(spark);
        sparks->setBlendFunc(BlendFunc::ADDITIVE);
        sparks->setPosition(30, 20);
        scene->addChild(sparks);

        // Sparks are emitted over time, so the screenshot waits until a number of them are on
        // their way up.
        for (int i = 0; i < 30; ++i) stage.runFrame();
        const std::string path = (dir / "play.png").string();
        ASSERT_TRUE(backend->captureScreenshot(path));

        auto shot = Image::load(path);
        ASSERT_TRUE(shot);
        // The size is settled first because px below indexes with a fixed width of 320 and last
        // row of 199.
        ASSERT_EQ(shot->width(), 320);
        ASSERT_EQ(shot->height(), 200);
        // Frame pixel of a design point (x right, y up; 2 pixels a point).
        auto px = [&](float x, float y) {
            // Image rows run downwards, so y is flipped: (80, 10) reads column 160, row 179. x
            // must stay below 160 and y below 100, as nothing checks the index.
            const int col = static_cast<int>(x * 2), row = 199 - static_cast<int>(y * 2);
            const auto* p = &shot->pixels()[(static_cast<std::size_t>(row) * 320 + col) * 4];
            return Color4B(p[0], p[1], p[2], 255);
        };
        EXPECT_EQ(px(80, 10), Color4B(120, 80, 40, 255)) << "the world tile through the world camera";
        EXPECT_EQ(px(50, 10), Color4B(30, 30, 90, 255)) << "left of the tile: the background";
        EXPECT_EQ(px(20, 93), Color4B(0, 220, 0, 255)) << "the bar's first 40 %";
        EXPECT_EQ(px(40, 93), Color4B(30, 30, 90, 255)) << "beyond 40 % the bar is empty";
        EXPECT_EQ(px(140, 80), Color4B(230, 30, 30, 255)) << "the picture's centre";
        // This point is 10.5 from the centre on both axes: inside the 24-point square of the face,
        // but outside the circle of radius 12.
        EXPECT_EQ(px(129.5f, 69.5f), Color4B(30, 30, 90, 255)) << "the picture's corner is clipped round";
        int bright = 0;
        // At 30 points a second a spark climbs from 20 to about 50 in its life. Half a point is
        // one pixel row, so the loop reads every row of that column once. Yellow added to the sky
        // saturates red and green, while the bare sky has only 30 of each.
        for (float y = 20; y < 50; y += 0.5f) {
            const Color4B c = px(30, y);
            bright += (c.r > 200 && c.g > 200) ? 1 : 0;
        }
        EXPECT_GT(bright, 3) << "sparks rise from the emitter";
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(strictProblemCount(), 0) << lastStrictProblem();
}

}  // namespace
