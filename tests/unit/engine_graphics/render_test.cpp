// Drawing: where sprites land, tint and opacity, z orders, cameras, bars, clipping, batching.

#include <utility>

#include "gfx_fixture.hpp"

#include "engine/graphics/camera.hpp"
#include "engine/graphics/clipping_node.hpp"
#include "engine/graphics/draw_node.hpp"
#include "engine/graphics/layer_color.hpp"
#include "engine/graphics/progress_timer.hpp"
#include "engine/graphics/render_context.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/ui/scale9_sprite.hpp"

using namespace engine;
using namespace gfxtest;

namespace {

// Draws small scenes and reads pixels back to check where things land and in what colour. A test
// writes its pictures, builds a scene, calls frame() and then probes points with at() or whole
// areas with coverage(). Positions have their origin at the bottom left with y upwards, while the
// picture writers count rows from the top. Changes to a node show up only after another frame(),
// so tests that alter a scene draw it again before probing.
class RenderTest : public GfxTest {};

TEST_F(RenderTest, SpriteLandsWhereAnchorAndPositionSay) {
    writeSolidPng("red.png", 20, 10, kRed);
    struct Case {
        Vec2 anchor;
        Vec2 position;
        Rect expected;  // world rectangle covered
    };
    // The lower left corner is the position minus anchor times size: for the centre anchor, (30 -
    // 0.5 * 20, 40 - 0.5 * 10) gives (20, 35).
    const Case cases[] = {
        {{0.0f, 0.0f}, {30, 40}, {30, 40, 20, 10}},
        {{0.5f, 0.5f}, {30, 40}, {20, 35, 20, 10}},
        {{1.0f, 1.0f}, {30, 40}, {10, 30, 20, 10}},
    };
    for (const Case& c : cases) {
        // Each case needs a scene without the earlier sprites. The first one covers (41, 40),
        // which the second case expects to be black.
        Scene* scene = newScene();
        Sprite* sprite = Sprite::create("red.png");
        ASSERT_TRUE(sprite);
        sprite->setAnchorPoint(c.anchor);
        sprite->setPosition(c.position);
        scene->addChild(sprite);
        frame();
        const Rect& r = c.expected;
        const int x0 = static_cast<int>(r.getMinX()), y0 = static_cast<int>(r.getMinY());
        const int x1 = static_cast<int>(r.getMaxX()), y1 = static_cast<int>(r.getMaxY());
        // The area is inset by one pixel on each side, so rounding at the sprite's border doesn't
        // count.
        EXPECT_GT(coverage(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kRed), 0.99) << "anchor " << c.anchor.x;
        // Pixel n spans n to n + 1, so x0 - 2 on this side and x1 + 1 on the other both leave one
        // pixel free next to the edge.
        EXPECT_TRUE(near(at(x0 - 2, y0 + 5), kBlack)) << "left of the sprite, anchor " << c.anchor.x;
        EXPECT_TRUE(near(at(x1 + 1, y0 + 5), kBlack)) << "right of the sprite, anchor " << c.anchor.x;
        EXPECT_TRUE(near(at(x0 + 5, y1 + 1), kBlack)) << "above the sprite, anchor " << c.anchor.x;
        EXPECT_TRUE(near(at(x0 + 5, y0 - 2), kBlack)) << "below the sprite, anchor " << c.anchor.x;
    }
}

TEST_F(RenderTest, SpriteDefaultsToCentreAnchorAndFollowsScaleAndRotation) {
    // Left half red, right half green: a 180° turn must swap them, a flip too.
    writePng("halves.png", 20, 20, [](int x, int) { return x < 10 ? kRed : kGreen; });
    Scene* scene = newScene();
    Sprite* plain = Sprite::create("halves.png");
    EXPECT_EQ(plain->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(plain->getContentSize(), Size(20, 20));
    plain->setPosition(25, 75);
    Sprite* turned = Sprite::create("halves.png");
    turned->setPosition(75, 75);
    turned->setRotation(180);
    Sprite* flipped = Sprite::create("halves.png");
    flipped->setPosition(25, 25);
    flipped->setFlippedX(true);
    Sprite* doubled = Sprite::create("halves.png");
    doubled->setPosition(75, 25);
    // Scaling works about the centre anchor: 20 points become 40, from x 55 to 95, with the colour
    // change still at 75. The probes at 57 and 93 lie outside the unscaled sprite, which would
    // span 65 to 85.
    doubled->setScale(2.0f);
    for (Sprite* s : {plain, turned, flipped, doubled}) scene->addChild(s);
    frame();
    EXPECT_TRUE(near(at(18, 75), kRed));
    EXPECT_TRUE(near(at(32, 75), kGreen));
    EXPECT_TRUE(near(at(68, 75), kGreen)) << describe(at(68, 75));
    EXPECT_TRUE(near(at(82, 75), kRed));
    EXPECT_TRUE(near(at(18, 25), kGreen));
    EXPECT_TRUE(near(at(32, 25), kRed));
    EXPECT_TRUE(near(at(57, 25), kRed)) << "scaled sprite reaches 20 points left of its centre";
    EXPECT_TRUE(near(at(93, 25), kGreen));
}

TEST_F(RenderTest, SpriteTakesNewFramesAndTexturesFlipsVerticallyAndBlends) {
    // Top half red, bottom half blue (rows from the top); a strip of four colours for frames.
    writePng("updown.png", 20, 20, [](int, int y) { return y < 10 ? kRed : kBlue; });
    writePng("strip.png", 40, 10, [](int x, int) {
        return x < 10 ? kRed : x < 20 ? kGreen : x < 30 ? kBlue : kWhite;
    });
    writeSolidPng("green.png", 10, 10, kGreen);
    Scene* scene = newScene();
    // Added first so that it lies under the sprites; the additive one needs this green already in
    // the frame to add to.
    scene->addChild(LayerColor::create(Color4B(0, 128, 0, 255), 50, 50));  // the bottom-left quarter

    Sprite* upright = Sprite::create("updown.png");
    upright->setPosition(75, 75);
    Sprite* flipped = Sprite::create("updown.png");
    flipped->setPosition(75, 25);
    flipped->setFlippedY(true);
    // Starts on the red part of the strip. Blue at its position therefore shows that the frame was
    // really exchanged.
    Sprite* reframed = Sprite::create("strip.png", Rect(0, 0, 10, 10));
    Texture* strip = TextureCache::current().addImage("strip.png");
    ASSERT_TRUE(strip);
    // The frame must be in the cache under its name before setSpriteFrame("blue") can look it up.
    SpriteFrameCache::current().addSpriteFrame(SpriteFrame::createWithTexture(strip, Rect(20, 0, 10, 10)),
                                               "blue");
    reframed->setSpriteFrame("blue");
    reframed->setPosition(25, 75);
    // This rectangle starts at x 30, beyond the 10 pixel width of green.png, so the texture is
    // swapped while the sprite holds a rectangle the new picture can't contain.
    Sprite* retextured = Sprite::create("strip.png", Rect(30, 0, 10, 10));
    retextured->setTexture("green.png");
    retextured->setPosition(40, 75);
    Sprite* normal = Sprite::create("updown.png");  // over the dark green quarter
    normal->setPosition(15, 25);
    Sprite* additive = Sprite::create("updown.png");
    additive->setPosition(35, 25);
    additive->setBlendFunc(BlendFunc::ADDITIVE);
    for (Sprite* s : {upright, flipped, reframed, retextured, normal, additive}) scene->addChild(s);
    frame();

    EXPECT_TRUE(near(at(75, 80), kRed)) << describe(at(75, 80));
    EXPECT_TRUE(near(at(75, 70), kBlue)) << describe(at(75, 70));
    EXPECT_TRUE(near(at(75, 30), kBlue)) << "a vertical flip puts the top below: " << describe(at(75, 30));
    EXPECT_TRUE(near(at(75, 20), kRed)) << describe(at(75, 20));
    EXPECT_TRUE(near(at(25, 75), kBlue)) << "the new frame shows: " << describe(at(25, 75));
    EXPECT_EQ(reframed->getSpriteFrameName(), "blue");
    EXPECT_EQ(reframed->getContentSize(), Size(10, 10));
    EXPECT_TRUE(near(at(40, 75), kGreen)) << "the new texture shows: " << describe(at(40, 75));
    // The sprite's upper half is opaque red, so none of the green layer shows through, unlike at
    // the same height in the additive sprite beside it.
    EXPECT_TRUE(near(at(15, 30), kRed)) << "normal blending covers: " << describe(at(15, 30));
    // Red (255, 0, 0) plus the layer's (0, 128, 0) gives (255, 128, 0). The blue half, probed
    // below, gives (0, 128, 255) in the same way.
    EXPECT_TRUE(near(at(35, 30), Color4B(255, 128, 0, 255)))
        << "additive blending adds: " << describe(at(35, 30));
    EXPECT_TRUE(near(at(35, 20), Color4B(0, 128, 255, 255))) << describe(at(35, 20));
}

TEST_F(RenderTest, NineSliceBoxKeepsItsCornersAndStretchesTheRest) {
    // 30 × 30: red 10 × 10 corners, green edges, a blue centre.
    writePng("box.png", 30, 30, [](int x, int y) {
        // An edge in both directions is a corner, in one direction a side, in neither the centre.
        // No insets are passed to the sprite, so its default split has to match these thirds.
        const bool edgeX = x < 10 || x >= 20, edgeY = y < 10 || y >= 20;
        return edgeX && edgeY ? kRed : edgeX || edgeY ? kGreen : kBlue;
    });
    Scene* scene = newScene();
    Scale9Sprite* wide = Scale9Sprite::create("box.png");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->getOriginalSize(), Size(30, 30));
    // With 10 point corners the centre spans x 20 to 80 and y 60 to 80, so only the middle parts
    // stretch.
    wide->setPreferredSize(Size(80, 40));
    wide->setAnchorPoint({0, 0});
    wide->setPosition(10, 50);  // covers (10..90, 50..90)
    Scale9Sprite* small = Scale9Sprite::create("box.png");
    small->setPreferredSize(Size(16, 16));  // smaller than two corners: they shrink to 8 × 8
    small->setAnchorPoint({0, 0});
    small->setPosition(10, 10);
    scene->addChild(wide);
    scene->addChild(small);
    frame();

    struct Probe {
        int x, y;
        Color4B expected;
        const char* what;
    };
    // The point (21, 61) tells slicing from plain stretching: stretched as a whole, the red corner
    // would be about 26.7 by 13.3 points and would cover it. The small box ends at 26 in both
    // directions, so (23, 23) falls in its upper right corner and (30, 20) beside it.
    const Probe probes[] = {
        {15, 55, kRed, "bottom-left corner"},
        {85, 55, kRed, "bottom-right corner"},
        {15, 85, kRed, "top-left corner"},
        {85, 85, kRed, "top-right corner"},
        {25, 55, kGreen, "bottom edge"},
        {15, 70, kGreen, "left edge"},
        {85, 70, kGreen, "right edge"},
        {50, 85, kGreen, "top edge"},
        {50, 70, kBlue, "stretched centre"},
        {21, 61, kBlue, "centre starts after the corner"},
        {12, 12, kRed, "shrunk corner"},
        {23, 23, kRed, "shrunk corner"},
        {30, 20, kBlack, "outside the small box"},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(near(at(p.x, p.y), p.expected))
            << p.what << " at " << p.x << "," << p.y << ": " << describe(at(p.x, p.y));
    }
}

TEST_F(RenderTest, ColourAndOpacityTintTheSpriteAndCascade) {
    writeSolidPng("white.png", 10, 10, kWhite);
    Scene* scene = newScene();
    Sprite* tinted = Sprite::create("white.png");
    tinted->setPosition(20, 50);
    // The tint multiplies the picture's colour, which is why the picture is white: the result is
    // then the tint itself.
    tinted->setColor(Color3B(255, 0, 0));
    Sprite* faded = Sprite::create("white.png");
    faded->setPosition(50, 50);
    faded->setOpacity(128);
    Node* parent = Node::create();
    // Cascading is switched on explicitly. The child keeps its own opacity, so it disappears only
    // if the parent's zero is multiplied in.
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(0);
    Sprite* child = Sprite::create("white.png");
    child->setPosition(80, 50);
    parent->addChild(child);
    scene->addChild(tinted);
    scene->addChild(faded);
    scene->addChild(parent);
    frame();
    EXPECT_TRUE(near(at(20, 50), kRed));
    // Half opacity over black: 255 * 128 / 255 is 128 in each channel.
    EXPECT_TRUE(near(at(50, 50), Color4B(128, 128, 128, 255))) << describe(at(50, 50));
    EXPECT_TRUE(near(at(80, 50), kBlack)) << "a fully transparent parent hides the cascading child";
}

// Faded pictures side by side, meeting at fractional pixels as tiles that follow a camera do:
// every column of the strip is covered once, none twice (a lighter seam) or not at all (a gap).
TEST_F(RenderTest, FadedPicturesThatMeetAtAFractionalPixelLeaveNoSeam) {
    writeSolidPng("white.png", 10, 10, kWhite);
    for (const float scale : {1.0f, 1.37f, 0.83f}) {
        for (const float offset : {0.25f, 0.5f, 0.75f}) {
            Scene* scene = newScene();
            for (int i = 0; i < 4; ++i) {
                // Each tile starts exactly where the one before it ends. With scale 1 and offset
                // 0.25 the joints lie at 30.25, 40.25 and 50.25, inside a pixel rather than
                // between two.
                Sprite* tile = Sprite::create("white.png");
                tile->setAnchorPoint({0, 0});
                tile->setScale(scale);
                tile->setPosition(20 + offset + 10 * scale * i, 40);
                // Partial opacity makes a double cover visible: white at 100 over black gives
                // about 100, a second layer raises it to about 161, and a gap stays at 0. Opaque
                // tiles would hide the overlap.
                tile->setOpacity(100);
                scene->addChild(tile);
            }
            frame();
            // Columns at the two ends are left out because the strip covers them partly or not at
            // all. Column 25 serves as the reference since it lies inside the first tile for every
            // scale and offset used here.
            for (int x = 22; x < 20 + static_cast<int>(40 * scale) - 1; ++x)
                EXPECT_TRUE(near(at(x, 45), at(25, 45))) << "scale " << scale << ", offset " << offset
                                                         << ", column " << x << ": " << describe(at(x, 45));
        }
    }
}

TEST_F(RenderTest, LayerColorAndDrawNodeShapes) {
    Scene* scene = newScene();
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 50, 100));
    DrawNode* draw = DrawNode::create();
    // The third argument is a radius: the line spans y 17 to 23, and its round cap reaches x 57,
    // three points before the start.
    draw->drawSegment({60, 20}, {90, 20}, 3.0f, Color4F(1, 0, 0, 1));
    draw->drawDot({75, 70}, 8.0f, Color4F(0, 1, 0, 1));
    const Vec2 tri[3] = {{10, 60}, {40, 60}, {25, 90}};
    // The border has zero width and a transparent colour, so only the fill shows.
    draw->drawPolygon(tri, 3, Color4F(1, 1, 1, 1), 0, Color4F(0, 0, 0, 0));
    scene->addChild(draw);
    frame();
    EXPECT_EQ(LayerColor::create()->typeName(), "LayerColor");
    EXPECT_TRUE(near(at(5, 5), kBlue));
    EXPECT_TRUE(near(at(55, 5), kBlack));
    EXPECT_TRUE(near(at(75, 20), kRed));
    EXPECT_TRUE(near(at(75, 25), kBlack)) << "the segment is 6 points thick";
    EXPECT_TRUE(near(at(58, 20), kRed)) << "round end beyond the start point";
    EXPECT_TRUE(near(at(75, 70), kGreen));
    EXPECT_TRUE(near(at(75, 80), kBlack));
    EXPECT_TRUE(near(at(25, 70), kWhite));
    EXPECT_TRUE(near(at(12, 85), kBlue)) << "outside the triangle the layer shows";
    // Probed at the dot's centre because the blue layer ends at x 50, so black is what remains
    // there once the shapes are gone.
    draw->clear();
    frame();
    EXPECT_TRUE(near(at(75, 70), kBlack)) << "clear() removes the shapes";
}

TEST_F(RenderTest, DotsGetSidesByTheirSizeAndFillTheirDisc) {
    struct Case {
        float radius;
        std::size_t sides;  // 1.5 per point of radius, from 8 to 48
    };
    // One case below the lower limit (1.5 * 2 is 3, raised to 8), two between the limits (15 and
    // 36), and one above (60, cut to 48).
    const Case cases[] = {{2.0f, 8}, {10.0f, 15}, {24.0f, 36}, {40.0f, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        Scene* scene = newScene();
        DrawNode* draw = DrawNode::create();
        draw->drawDot({50, 50}, c.radius, Color4F(0, 1, 0, 1));
        scene->addChild(draw);
        frame();
        // One triangle per side means the disc is a fan around its centre; cutting the polygon
        // from one of its corners would give two fewer.
        EXPECT_EQ(draw->getTriangleCount(), c.sides);
        // A polygon lies inside its circle between the corners. With 8 sides it still reaches 0.92
        // of the radius, so 0.7 is within the shape in every direction.
        const int in = static_cast<int>(0.7f * c.radius);
        // The added pixel keeps small discs clear of the edge: radius 2 is probed 3 pixels out.
        // Radius 40 is probed 49 out, at pixels 1 and 99, still inside the frame.
        const int out = static_cast<int>(1.2f * c.radius) + 1;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}}) {
            EXPECT_TRUE(near(at(50 + dx * in, 50 + dy * in), kGreen)) << dx << ", " << dy << " inside";
            EXPECT_TRUE(near(at(50 + dx * out, 50 + dy * out), kBlack)) << dx << ", " << dy << " outside";
        }
    }
}

TEST_F(RenderTest, LocalZThenGlobalZDecideWhatIsOnTop) {
    writeSolidPng("red.png", 20, 20, kRed);
    writeSolidPng("green.png", 20, 20, kGreen);
    Scene* scene = newScene();
    // Local z: a negative-z child draws beneath its parent.
    Sprite* parent = Sprite::create("red.png");
    parent->setPosition(25, 50);
    Sprite* under = Sprite::create("green.png");
    // Child positions count from the parent's lower left corner, here (15, 40), so the child's
    // centre is at (30, 50). It covers x 20 to 40, and the parent 15 to 35.
    under->setPosition(15, 10);
    parent->addChild(under, -1);
    scene->addChild(parent);
    // Global z: the later sibling would be on top, but a lower global z puts it beneath.
    Sprite* first = Sprite::create("red.png");
    first->setPosition(75, 50);
    Sprite* second = Sprite::create("green.png");
    second->setPosition(80, 50);
    second->setGlobalZOrder(-1.0f);
    scene->addChild(first);
    scene->addChild(second);
    frame();
    EXPECT_TRUE(near(at(22, 45), kRed)) << "overlap: the parent covers its negative-z child";
    EXPECT_TRUE(near(at(38, 50), kGreen)) << "the child shows beyond its parent";
    EXPECT_TRUE(near(at(80, 50), kRed)) << "overlap: the lower global z lies beneath";
    EXPECT_TRUE(near(at(88, 50), kGreen));
    // Only the global z changes, with the tree order left as it was, so the next frame must sort
    // by the new value.
    second->setGlobalZOrder(1.0f);
    frame();
    EXPECT_TRUE(near(at(80, 50), kGreen));
}

TEST_F(RenderTest, CameraMasksChooseTheCameraAndTheWorldLiesBeneath) {
    writeSolidPng("red.png", 20, 20, kRed);
    writeSolidPng("green.png", 20, 20, kGreen);
    Scene* scene = newScene();
    Camera* world = Camera::createOrthographic(100, 100, -100, 100);
    // The flag pairs the camera with nodes whose mask contains it. Without the matching mask
    // below, the sprite at x 250 would be drawn by the default camera and fall outside the frame.
    world->setCameraFlag(CameraFlag::USER2);
    world->setPosition(200, 0);  // the world point at the frame's bottom-left corner
    scene->addChild(world);
    Sprite* inWorld = Sprite::create("red.png");
    inWorld->setPosition(250, 50);  // 50 points right of the camera: mid-frame
    inWorld->setCameraMask(static_cast<std::uint16_t>(CameraFlag::USER2));
    // Both this value and the tree order of the two sprites would put red on top. Green at the
    // overlap therefore shows that the cameras are drawn one after the other.
    inWorld->setGlobalZOrder(100.0f);  // global z only orders within one camera
    Sprite* hud = Sprite::create("green.png");
    hud->setPosition(60, 50);
    scene->addChild(inWorld);
    scene->addChild(hud, -5);  // added beneath in the tree, still over the world camera's content
    frame();
    EXPECT_TRUE(near(at(45, 50), kRed)) << "world content through the world camera";
    EXPECT_TRUE(near(at(55, 50), kGreen)) << "the default camera draws over the world camera";
    EXPECT_TRUE(near(at(67, 50), kGreen));
    // The sprite now lies 100 points right of the camera, so its left half fills x 90 to 100 and
    // its old place is empty. The green sprite belongs to the default camera and stays where it
    // was.
    world->setPosition(150, 0);
    frame();
    EXPECT_TRUE(near(at(95, 50), kRed)) << "moving the camera left moves the world right";
    EXPECT_TRUE(near(at(45, 50), kBlack));
}

TEST_F(RenderTest, BarProgressTimerCoversItsPercentage) {
    writeSolidPng("bar.png", 50, 10, kGreen);
    Scene* scene = newScene();
    ProgressTimer* bar = ProgressTimer::create(Sprite::create("bar.png"));
    ASSERT_TRUE(bar);
    bar->setType(ProgressTimer::Type::bar);
    // The midpoint is the side the bar shrinks towards, here the left. The change rate below lets
    // the percentage act on the width and leaves the height whole.
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->setAnchorPoint({0, 0});
    bar->setPosition(10, 50);
    scene->addChild(bar);
    struct Case {
        float percentage;
        int coveredTo;  // world x up to which the bar shows
    };
    // The bar starts at x 10 and is 50 points wide, so 40% ends at 10 + 0.4 * 50, which is 30.
    for (const Case c : {Case{100, 60}, Case{40, 30}, Case{0, 10}}) {
        bar->setPercentage(c.percentage);
        frame();
        // At 0% nothing is covered, and the range to test would run backwards from 10 to 9.
        if (c.coveredTo > 12) {
            EXPECT_GT(coverage(10, 51, c.coveredTo - 1, 59, kGreen), 0.99) << c.percentage << "%";
        }
        EXPECT_LT(coverage(c.coveredTo + 1, 51, 60, 59, kGreen), 0.01)
            << c.percentage << "%: empties from the right";
    }
    bar->setPercentage(150);
    // Values above 100 are clamped when they are set, so this check needs no frame.
    EXPECT_EQ(bar->getPercentage(), 100);
}

TEST_F(RenderTest, ClippedPictureIsTransparentOutsideARoundStencil) {
    writeSolidPng("square.png", 40, 40, kRed);
    // A disc of radius 20 on a transparent canvas.
    writePng("disc.png", 40, 40, [](int x, int y) {
        // Half a pixel is added so that the distance is measured from the pixel's centre, which
        // keeps the disc symmetrical on an even-sized canvas.
        const float dx = x + 0.5f - 20, dy = y + 0.5f - 20;
        return dx * dx + dy * dy <= 400 ? kWhite : Color4B(0, 0, 0, 0);
    });
    Scene* scene = newScene();
    // A coloured background shows where the clipped picture lets the scene through, as opposed to
    // painting black there.
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    for (bool inverted : {false, true}) {
        ClippingNode* clip = ClippingNode::create(Sprite::create("disc.png"));
        // The stencil sprite is a full 40 x 40 square, so its round shape comes from alpha alone:
        // the canvas, with alpha 0, falls below the threshold and the disc lies above it.
        clip->setAlphaThreshold(0.1f);
        clip->setInverted(inverted);
        clip->setPosition(inverted ? 75 : 25, 50);
        clip->addChild(Sprite::create("square.png"));
        scene->addChild(clip);
    }
    frame();
    EXPECT_TRUE(near(at(25, 50), kRed)) << describe(at(25, 50));
    EXPECT_TRUE(near(at(25, 68), kRed)) << "inside the disc, near its edge";
    // Pixel (8, 34) is 16.5 and 15.5 points from the centre, a squared distance of 512 against the
    // disc's 400, so it lies in the square but outside the disc.
    EXPECT_TRUE(near(at(8, 34), kBlue)) << "the square's corner is cut away: " << describe(at(8, 34));
    EXPECT_TRUE(near(at(42, 67), kBlue)) << describe(at(42, 67));
    EXPECT_TRUE(near(at(75, 50), kBlue)) << "inverted: the disc is cut out";
    EXPECT_TRUE(near(at(58, 34), kRed)) << "inverted: the corner stays";
}

/// Draws its content size as a solid quad clipped to a world rectangle.
class ClippedBlock : public Node {
public:
    static ClippedBlock* create() {
        auto* n = new ClippedBlock();
        return finishCreate(n, n->init());
    }
    // Read at each visit, so it can be set after create() and applies from the next frame.
    Rect clip;
    // The clip surrounds the whole base visit, so it limits children as well as this node's own
    // quad. Each push needs its pop, or the rectangle would go on limiting nodes visited later.
    // The push carries the same global z as the quad in draw().
    void visit(RenderContext& ctx, const AffineTransform& parent) override {
        ctx.pushClipRect(clip, getGlobalZOrder());
        Node::visit(ctx, parent);
        ctx.popClipRect();
    }
    // The rectangle is in the node's own space, starting at its corner, and the transform moves it
    // into place.
    void draw(RenderContext& ctx, const AffineTransform& t) override {
        ctx.addSolidRect(Rect{Vec2{}, getContentSize()}, t, Color4B(255, 255, 0, 255), getGlobalZOrder());
    }
};

TEST_F(RenderTest, ClipRectangleLimitsWhatIsDrawn) {
    Scene* scene = newScene();
    ClippedBlock* block = ClippedBlock::create();
    block->setContentSize({80, 80});
    block->setPosition(10, 10);
    // The block covers 10 to 90 and the clip 20 to 50. Both black probes below lie inside the
    // block, so only the clip can have removed them.
    block->clip = Rect(20, 20, 30, 30);
    scene->addChild(block);
    frame();
    EXPECT_TRUE(near(at(30, 30), Color4B(255, 255, 0, 255)));
    EXPECT_TRUE(near(at(15, 15), kBlack));
    EXPECT_TRUE(near(at(60, 30), kBlack));
}

TEST_F(RenderTest, QuadsOfOneTextureAndBlendShareOneDrawCall) {
    writeSolidPng("a.png", 4, 4, kRed);
    writeSolidPng("b.png", 4, 4, kGreen);
    Scene* scene = newScene();
    for (int i = 0; i < 50; ++i) {
        Sprite* s = Sprite::create("a.png");
        s->setPosition(static_cast<float>(i * 2), 10);
        scene->addChild(s);
    }
    frame();
    // Commands count the quads asked for and draw calls what is left after merging; both describe
    // the frame just drawn.
    EXPECT_EQ(backend_->renderer().lastStats().commands, 50u);
    EXPECT_EQ(backend_->renderer().lastStats().drawCalls, 1u);
    Sprite* other = Sprite::create("b.png");
    scene->addChild(other);
    // The same picture as the first fifty, yet it needs its own call because of its blending.
    // Together with the run of fifty and the second texture this makes three.
    Sprite* additive = Sprite::create("a.png");
    additive->setBlendFunc(BlendFunc::ADDITIVE);
    scene->addChild(additive);
    frame();
    EXPECT_EQ(backend_->renderer().lastStats().drawCalls, 3u)
        << "a texture change and a blend change break the batch";
}

TEST_F(RenderTest, DesignResolutionStretchesOverTheFrame) {
    stage().setDesignResolution(50, 200);
    writeSolidPng("red.png", 10, 10, kRed);
    Scene* scene = newScene();
    Sprite* s = Sprite::create("red.png");
    s->setAnchorPoint({0, 0});
    // The frame is 100 x 100, so x is scaled by 2 and y by 0.5. The 10 x 10 sprite covers pixels
    // 50 to 70 across and 50 to 55 up, which leaves row 57 black.
    s->setPosition(25, 100);  // the design centre: frame pixel (50, 50)
    scene->addChild(s);
    frame();
    EXPECT_GT(coverage(51, 51, 69, 54, kRed), 0.99) << "x doubled, y halved";
    EXPECT_TRUE(near(at(50, 57), kBlack));
}

}  // namespace
