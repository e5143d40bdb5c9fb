// What labels and clipped scroll views put on screen, rendered headless.

#include <gtest/gtest.h>

#include <memory>

#include "engine/graphics/backend.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_view.hpp"
#include "font_fixture.hpp"
#include "ui_world.hpp"

namespace engine {
namespace {

using testing::FontFixture;
using testing::kSystemTTF;
using testing::UiWorld;

// Frame and design resolution share this size, so one world point is one pixel and the tests can
// use layout coordinates directly.
constexpr int kWidth = 160;
constexpr int kHeight = 80;

// The world and font members exist before SetUp attaches the backend to the current stage. The
// backend is declared last and so is destroyed first, ahead of the world.
class LabelRender : public ::testing::Test {
protected:
    void SetUp() override {
        backend = Backend::createHeadless(kWidth, kHeight);
        ASSERT_NE(backend, nullptr);
        backend->attach(Stage::current());
        Stage::current().setDesignResolution(kWidth, kHeight);
    }
    /// The pixel at world point (x, y): y up from the bottom of the frame.
    Color4B at(const Image& image, int x, int y) const {
        // Rows are stored from the top, so y 30 reads row 49. Nothing checks the range: x must be
        // 0..159 and y 0..79.
        const std::uint8_t* p = &image.pixels()[(static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 4];
        return Color4B(p[0], p[1], p[2], p[3]);
    }
    // Runs one frame before reading back, so changes made to the nodes since the last call are in
    // the picture returned.
    Image render() {
        world.frames(1);
        return backend->captureImage();
    }

    UiWorld world{kWidth, kHeight};
    FontFixture font;
    std::unique_ptr<Backend> backend;
};

TEST_F(LabelRender, BitmapGlyphsLandWhereTheFontPlacesThem) {
    Label* label = Label::createWithBMFont(font.path("demo.fnt"), "AV");
    label->setAnchorPoint({0, 0});
    label->setPosition(10, 10);
    label->setScale(2);
    world.scene->addChild(label);
    Image image = render();
    // 'A' covers label (0..10, 4..15): world x 10..30, y 18..40. 'V' starts at 9: world x 28..48.
    EXPECT_EQ(at(image, 15, 30).r, 255) << "inside A: opaque white";
    EXPECT_EQ(at(image, 15, 15).r, 0) << "below the baseline: nothing";
    EXPECT_EQ(at(image, 15, 43).r, 0) << "above the glyph top: nothing";
    // World x 40 is label x 15, clear of the strip from 28 to 30 where the boxes of A and V
    // overlap, so V's alpha is measured alone.
    EXPECT_NEAR(at(image, 40, 30).r, 128, 8) << "inside V: the page's half alpha over black";
    EXPECT_EQ(at(image, 60, 30).r, 0) << "past the pen end";

    // Recolouring a label that has already been drawn checks that the next frame picks up the
    // change.
    label->setColor(Color3B(255, 0, 0));
    image = render();
    EXPECT_EQ(at(image, 15, 30), Color4B(255, 0, 0, 255)) << "the node colour tints the glyphs";
    EXPECT_EQ(strictProblemCount(), 0) << lastStrictProblem();
}

TEST_F(LabelRender, CentredLinesOfAWrappedLabel) {
    // Four glyphs of 10 exceed the width of 34 but three fit, so the text breaks at the space.
    Label* label = Label::createWithBMFont(font.path("demo.fnt"), "A AAA", TextHAlignment::center, 34);
    label->setAnchorPoint({0, 0});
    label->setPosition(0, 0);
    world.scene->addChild(label);
    Image image = render();
    // Block 30 x 36; the first line "A" (10 wide) is centred: x 10..20, y 22..33.
    EXPECT_EQ(at(image, 5, 27).r, 0);
    EXPECT_EQ(at(image, 15, 27).r, 255);
    // The three samples tell the alignments apart: a left-aligned A would light x 5, a
    // right-aligned one x 25.
    EXPECT_EQ(at(image, 25, 27).r, 0);
    // The second line "AAA" fills 0..30 at y 4..15.
    EXPECT_EQ(at(image, 5, 10).r, 255);
    EXPECT_EQ(at(image, 25, 10).r, 255);
}

TEST_F(LabelRender, TrueTypeTextShowsInsideItsBoxOnly) {
    Label* label = Label::createWithTTF("Hi", kSystemTTF, 28);
    label->setTextColor(Color4B(0, 255, 0, 255));
    label->setPosition(80, 40);
    world.scene->addChild(label);
    Image image = render();
    Rect box = label->getBoundingBox();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Color4B c = at(image, x, y);
            // Pixels under half green, the background and the faint edges of glyphs, count neither
            // as inside nor as outside.
            if (c.g < 128) continue;
            EXPECT_EQ(c.r, 0);
            (box.containsPoint(Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) ? inside
                                                                                                 : outside)++;
        }
    }
    // Without this lower bound an empty frame would pass, since it has nothing outside the box
    // either.
    EXPECT_GT(inside, 40) << "the glyphs drew";
    EXPECT_EQ(outside, 0);
}

TEST_F(LabelRender, ScrollViewClipsToItsWindow) {
    ScrollView* view = ScrollView::create(Size(40, 40));
    view->setPosition(20, 20);
    // The layer is three times the window's size each way. Unscrolled it would reach x 140 and
    // beyond the frame's top, so the samples at 70 stay black only if the view clips to 20..60.
    view->getContainer()->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 120, 120));
    view->setContainerSize(Size(120, 120));
    world.scene->addChild(view);
    Image image = render();
    EXPECT_EQ(at(image, 40, 40).b, 255) << "inside the window";
    EXPECT_EQ(at(image, 70, 40).b, 0) << "right of the window";
    EXPECT_EQ(at(image, 40, 70).b, 0) << "above the window";
    EXPECT_EQ(at(image, 10, 10).b, 0) << "below and left";
}

}  // namespace
}  // namespace engine
