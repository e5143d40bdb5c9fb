// Both backends draw a scene the same way.

#include "gfx_fixture.hpp"

#include "engine/graphics/clipping_node.hpp"
#include "engine/graphics/draw_node.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/sprite.hpp"

using namespace engine;
using namespace gfxtest;

namespace {

// Draws one scene through the headless backend and through a window, then compares the two
// captured pictures with a tolerance instead of byte for byte. The fixture's stage runs the frame
// for the headless side, and the window is then handed the same scene directly, with no frame in
// between to change it. A second test covers the failure paths, where nothing has been drawn yet
// or the requested size is empty.
class BackendTest : public GfxTest {};

TEST_F(BackendTest, WindowAndHeadlessDrawTheSameFrame) {
    // SDL_VIDEODRIVER=dummy (set for every test) gives a window without a display.
    auto window = Backend::createWindow(kSize, kSize, "backend test");
    if (!window) GTEST_SKIP() << "no window can be opened here";
    EXPECT_FALSE(window->isHeadless());
    EXPECT_TRUE(backend_->isHeadless());

    // Red grows with x and green with y, 8 a pixel up to 248, so a flipped or shifted picture
    // changes the colours.
    writePng("grad.png", 32, 32, [](int x, int y) {
        return Color4B(static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 128, 255);
    });
    writePng("disc.png", 30, 30, [](int x, int y) {
        const int dx = x - 15, dy = y - 15;
        // 196 is 14 squared: an opaque disc of radius 14 inside a transparent 30 × 30 square.
        return dx * dx + dy * dy < 196 ? kWhite : Color4B(0, 0, 0, 0);
    });
    Scene* scene = newScene();
    scene->addChild(LayerColor::create(Color4B(20, 40, 60, 255)));
    Sprite* a = Sprite::create("grad.png");
    a->setPosition(30, 30);
    a->setRotation(30);
    a->setOpacity(200);
    scene->addChild(a);
    DrawNode* d = DrawNode::create();
    d->drawSegment({10, 80}, {90, 60}, 4, Color4F(1, 0.5f, 0, 1));
    scene->addChild(d);
    ClippingNode* clip = ClippingNode::create(Sprite::create("disc.png"));
    // The disc's alpha is either 0 or full, so a threshold of 0.1 lies between the two and cuts
    // the gradient to the disc's outline.
    clip->setAlphaThreshold(0.1f);
    clip->setPosition(70, 30);
    clip->addChild(Sprite::create("grad.png"));
    scene->addChild(clip);

    frame();
    const Image headless = shot_;
    window->presentScene(*scene);
    const Image windowed = window->captureImage();
    ASSERT_EQ(windowed.width(), headless.width());
    ASSERT_EQ(windowed.height(), headless.height());
    // Counts pixels, not channels: the first colour channel that is off by more than 12 ends the
    // check of that pixel. Alpha is left out. The limit below is 100 × 100 / 25 = 400 pixels, or
    // 4% of the frame.
    int differing = 0;
    for (std::size_t i = 0; i < headless.pixels().size(); i += 4) {
        for (int k = 0; k < 3; ++k) {
            if (std::abs(headless.pixels()[i + k] - windowed.pixels()[i + k]) > 12) {
                ++differing;
                break;
            }
        }
    }
    // Rasterisers may differ on edge pixels (a GPU's fill rule against SDL's software one);
    // anything beyond the outlines of the shapes must match.
    EXPECT_LT(differing, kSize * kSize / 25) << "pixels that differ between the backends";
    // Rows are stored from the top while y points up, so y 5 is read from row 94.
    auto pixel = [&](const Image& img, int x, int y) {
        const auto* p = &img.pixels()[(static_cast<std::size_t>(kSize - 1 - y) * kSize + x) * 4];
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    // The points are the middle of the turned sprite, of the clipped picture and of the segment,
    // then bare background. (58,18) lies 12 left of and 12 below the clip's centre, about 17 away:
    // inside the gradient's square but outside the disc, so it shows whether clipping works.
    for (const auto& [x, y] :
         {std::pair{30, 30}, std::pair{70, 30}, std::pair{50, 70}, std::pair{5, 5}, std::pair{58, 18}}) {
        EXPECT_TRUE(near(pixel(headless, x, y), pixel(windowed, x, y), 12))
            << "at " << x << "," << y << ": " << describe(pixel(headless, x, y)) << " vs "
            << describe(pixel(windowed, x, y));
    }
    EXPECT_TRUE(window->captureScreenshot((dir_ / "window.png").string()));
    auto reread = Image::load((dir_ / "window.png").string());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->width(), kSize);
}

TEST_F(BackendTest, ScreenshotBeforeAnyFrameFailsCleanly) {
    expectProblems(1);
    EXPECT_FALSE(backend_->captureScreenshot((dir_ / "none.png").string()));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none.png"));
    EXPECT_FALSE(Backend::createHeadless(0, 10));
    // Clears the count and the expectation together, so that TearDown compares 0 with 0.
    resetStrictProblems();
    expectProblems(0);
}

}  // namespace
