// Sprite sheets: frame geometry of formats 2 and 3, rotated and trimmed frames drawn upright,
// and sheets that are missing or broken.

#include "gfx_fixture.hpp"

#include "engine/core/action.hpp"
#include "engine/core/animation.hpp"
#include "engine/graphics/animation_cache.hpp"
#include "engine/graphics/sprite.hpp"
#include "engine/graphics/sprite_frame.hpp"

using namespace engine;
using namespace gfxtest;

namespace {

// Builds small sprite sheets in code, loads them through SpriteFrameCache and checks both the
// stored frame data and the drawn pixels. A sheet has two parts that must agree: the plist text
// from sheetPlist() and the atlas picture from writeAtlas(). Both describe a yellow "coin" and a
// "ship" that is trimmed and stored turned. Broken sheets are variations on the same text. Tests
// that provoke problems clear the strict problem count before they end.
const Color4B kYellow{255, 255, 0, 255};

// The upright "ship": a 32 × 24 canvas whose visible 20 × 16 pixels start at (4, 2), in four
// quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
Color4B shipPixel(int c, int r) {
    // Column and row count from the upper left of the visible 20 x 16 part, not of the canvas, so
    // the quadrants meet at column 10 and row 8.
    if (r < 8) return c < 10 ? kRed : kGreen;
    return c < 10 ? kBlue : kWhite;
}

// Width and height are those of the upright ship. Stored turned, it takes up 16 columns and 20
// rows, x 30 to 45 and y 4 to 23. The same numbers are written as text in frameDict(), so a change
// here has to be made there too.
constexpr int kAtlasX = 30, kAtlasY = 4, kTrimW = 20, kTrimH = 16;

// Describes the same two frames in either format's keys; any number other than 3 gives the format
// 2 layout. The offset runs from the canvas centre to the centre of the visible part, with y
// upwards: (14, 10) against (16, 12), counted from the top, gives {-2,2}. The frame size stays
// upright at 20 by 16 although the ship is stored turned.
std::string frameDict(int format) {
    if (format == 3) {
        return "<key>ship.png</key><dict>"
               "<key>aliases</key><array><string>ship_alias.png</string></array>"
               "<key>spriteOffset</key><string>{-2,2}</string>"
               "<key>spriteSize</key><string>{20,16}</string>"
               "<key>spriteSourceSize</key><string>{32,24}</string>"
               "<key>textureRect</key><string>{{30,4},{20,16}}</string>"
               "<key>textureRotated</key><true/></dict>"
               "<key>coin.png</key><dict>"
               "<key>spriteOffset</key><string>{0,0}</string><key>spriteSize</key><string>{16,16}</string>"
               "<key>spriteSourceSize</key><string>{16,16}</string>"
               "<key>textureRect</key><string>{{0,0},{16,16}}</string><key>textureRotated</key><false/></"
               "dict>";
    }
    return "<key>ship.png</key><dict>"
           "<key>frame</key><string>{{30, 4},{20, 16}}</string>"
           "<key>offset</key><string>{-2,2}</string>"
           "<key>rotated</key><true/>"
           "<key>sourceColorRect</key><string>{{4,2},{20,16}}</string>"
           "<key>sourceSize</key><string>{32,24}</string></dict>"
           "<key>coin.png</key><dict>"
           "<key>frame</key><string>{{0,0},{16,16}}</string><key>offset</key><string>{0,0}</string>"
           "<key>rotated</key><false/><key>sourceColorRect</key><string>{{0,0},{16,16}}</string>"
           "<key>sourceSize</key><string>{16,16}</string></dict>";
}

// One number selects the frame layout and is also written to the metadata, so the two can't
// disagree. The texture name is inserted unescaped and must not contain markup characters.
std::string sheetPlist(int format, const std::string& texture) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\r\n"
           "<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           frameDict(format) + "</dict><key>metadata</key><dict><key>format</key><integer>" +
           std::to_string(format) + "</integer><key>textureFileName</key><string>" + texture +
           "</string><key>size</key><string>{64,64}</string></dict></dict></plist>\r\n";
}

class SpriteSheetTest : public GfxTest {
protected:
    void writeAtlas(const std::string& name) {
        writePng(name, 64, 64, [](int x, int y) {
            if (x < 16 && y < 16) return kYellow;
            // Stored turned clockwise: atlas (x0 + h-1-r, y0 + c) holds upright (c, r).
            if (x >= kAtlasX && x < kAtlasX + kTrimH && y >= kAtlasY && y < kAtlasY + kTrimW) {
                // Undoes the turn to find the upright pixel: atlas (45, 4) gives row 15 - 15 = 0
                // and column 0, the red upper left corner, which in the stored picture lies at the
                // upper right.
                const int r = kTrimH - 1 - (x - kAtlasX), c = y - kAtlasY;
                return shipPixel(c, r);
            }
            return Color4B(0, 0, 0, 0);
        });
    }
};

TEST_F(SpriteSheetTest, RotatedTrimmedFrameComesOutUprightInBothFormats) {
    for (int format : {2, 3}) {
        SCOPED_TRACE("format " + std::to_string(format));
        const std::string plist = "sheet" + std::to_string(format) + ".plist";
        writeAtlas("atlas.png");
        // The sheet lies one folder below the atlas, so the texture name has to be resolved from
        // the plist's own folder.
        writeText("sheets/" + plist, sheetPlist(format, "../atlas.png"));
        SpriteFrameCache& cache = SpriteFrameCache::current();
        ASSERT_TRUE(cache.addSpriteFramesWithFile("sheets/" + plist));

        SpriteFrame* shipFrame = cache.getSpriteFrameByName("ship.png");
        ASSERT_TRUE(shipFrame);
        EXPECT_TRUE(shipFrame->isRotated());
        EXPECT_EQ(shipFrame->getRect(), Rect(30, 4, 20, 16));
        EXPECT_EQ(shipFrame->getOffset(), Vec2(-2, 2));
        EXPECT_EQ(shipFrame->getOriginalSize(), Size(32, 24));
        if (format == 3) {
            // An alias leads to the same frame object, not to an equal copy. Only the format 3
            // text contains one.
            EXPECT_EQ(cache.findSpriteFrame("ship_alias.png"), shipFrame);
        }

        Scene* scene = newScene();
        Sprite* ship = Sprite::createWithSpriteFrameName("ship.png");
        ASSERT_TRUE(ship);
        // The sprite takes the size of the untrimmed canvas, so trimming doesn't shift it around
        // its anchor.
        EXPECT_EQ(ship->getContentSize(), Size(32, 24));
        EXPECT_EQ(ship->getSpriteFrameName(), "ship.png");
        ship->setPosition(50, 50);  // canvas from (34, 38); visible pixels from (38, 44) to (58, 60)
        scene->addChild(ship);
        Sprite* coin = Sprite::createWithSpriteFrameName("coin.png");
        coin->setPosition(15, 15);
        scene->addChild(coin);
        frame();
        // The quadrants meet at (48, 52). Four different colours make a wrong turn or a mirrored
        // frame visible, which a single colour would not.
        EXPECT_TRUE(near(at(42, 57), kRed)) << describe(at(42, 57));
        EXPECT_TRUE(near(at(54, 57), kGreen)) << describe(at(54, 57));
        EXPECT_TRUE(near(at(42, 47), kBlue)) << describe(at(42, 47));
        EXPECT_TRUE(near(at(54, 47), kWhite)) << describe(at(54, 47));
        // Still inside the canvas, which starts at x 34, but left of the visible pixels at 38: the
        // trimmed margin must stay empty.
        EXPECT_TRUE(near(at(36, 50), kBlack)) << "left of the trimmed pixels";
        EXPECT_TRUE(near(at(50, 62), kBlack)) << "above the trimmed pixels";
        EXPECT_TRUE(near(at(15, 15), kYellow));

        // Both formats use the same frame names, so the sheet is taken out before the next round
        // loads its own.
        cache.removeSpriteFramesFromFile("sheets/" + plist);
        EXPECT_EQ(cache.findSpriteFrame("ship.png"), nullptr);
        EXPECT_EQ(ship->getSpriteFrameName(), "ship.png") << "a sprite keeps the frame it shows";
    }
}

TEST_F(SpriteSheetTest, BrokenOrMissingSheetsAreLoggedByNameAndNeverCrash) {
    writeAtlas("atlas.png");
    struct Case {
        const char* file;
        std::string content;  // empty: the file does not exist
    };
    // The cases fail at different stages: reading the file, parsing it, finding the frames, and
    // loading the texture. The cut sheet ends inside the first frame's entry, so its elements are
    // never closed. The last one is a valid plist whose picture doesn't exist.
    const Case cases[] = {
        {"absent.plist", ""},
        {"garbage.plist", "this is not xml <<<"},
        {"binary.plist", std::string("bplist00\x01\x02", 10)},
        {"ascii.plist", "{ frames = (); }"},
        {"noframes.plist", "<plist><dict><key>metadata</key><dict/></dict></plist>"},
        {"cut.plist", sheetPlist(2, "atlas.png").substr(0, 300)},
        {"notexture.plist", sheetPlist(2, "nowhere.png")},
    };
    std::vector<std::string> lines;
    // The sink holds a reference to the local list, so it has to be removed before the test
    // returns. The loop uses EXPECT throughout; an ASSERT would leave early and skip that removal.
    setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    for (const Case& c : cases) {
        if (!c.content.empty()) writeText(c.file, c.content);
        lines.clear();
        // The count keeps growing from case to case, so each one is compared with the value just
        // before it.
        const int before = strictProblemCount();
        EXPECT_FALSE(SpriteFrameCache::current().addSpriteFramesWithFile(c.file)) << c.file;
        EXPECT_GT(strictProblemCount(), before) << c.file;
        bool named = false;
        // One line naming the file is enough; loading may log others as well.
        for (const auto& line : lines) named = named || line.find(c.file) != std::string::npos;
        EXPECT_TRUE(named) << "no log line names " << c.file;
    }
    setLogSink({});
    // A refused sheet leaves nothing behind, including the one whose frames were valid but whose
    // texture was not found.
    EXPECT_EQ(SpriteFrameCache::current().count(), 0u);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("ship.png"), nullptr) << "an unknown frame makes no sprite";
    resetStrictProblems();
}

TEST_F(SpriteSheetTest, FramesOutsideTheAtlasAreSkippedAndTheRestLoad) {
    writeAtlas("atlas.png");
    std::string plist = sheetPlist(2, "atlas.png");
    const std::string good = "{{0,0},{16,16}}";
    // find() returns the first match, which is the coin's frame; the same text follows later as
    // its sourceColorRect and stays unchanged. The new rectangle ends at 60 + 16 = 76 in a 64
    // pixel atlas.
    plist.replace(plist.find(good), good.size(), "{{60,60},{16,16}}");  // coin leaves the atlas
    writeText("partial.plist", plist);
    // One bad frame doesn't fail the load: the call still returns true.
    EXPECT_TRUE(SpriteFrameCache::current().addSpriteFramesWithFile("partial.plist"));
    EXPECT_TRUE(SpriteFrameCache::current().findSpriteFrame("ship.png"));
    EXPECT_FALSE(SpriteFrameCache::current().findSpriteFrame("coin.png"));
    // Exactly one: the lookup of the absent coin just above doesn't count as a problem.
    EXPECT_EQ(strictProblemCount(), 1) << "the bad frame is reported";
    resetStrictProblems();
}

TEST_F(SpriteSheetTest, RemovingASheetKeepsFramesALaterSheetGaveTheSameName) {
    // Two sheets both name a frame "coin.png"; the second one loaded wins the name. Taking the
    // first sheet away must not take the second sheet's frame with it.
    writeAtlas("atlas.png");
    writePng("other.png", 64, 64, [](int, int) { return kBlue; });
    writeText("first.plist", sheetPlist(2, "atlas.png"));
    writeText("second.plist", sheetPlist(2, "other.png"));
    SpriteFrameCache& cache = SpriteFrameCache::current();
    ASSERT_TRUE(cache.addSpriteFramesWithFile("first.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("second.plist"));
    SpriteFrame* second = cache.findSpriteFrame("coin.png");
    ASSERT_TRUE(second);
    // Blue proves that the second sheet's texture is behind the name; the first atlas is yellow at
    // this point.
    EXPECT_EQ(second->getTexture()->pixelAt(1, 1), kBlue);

    cache.removeSpriteFramesFromFile("first.plist");
    // The same pointer as before, so the frame was left alone and not removed and loaded again.
    EXPECT_EQ(cache.findSpriteFrame("coin.png"), second) << "the second sheet still has its frame";
    // Being loaded is tracked by sheet and not by frame name: the first sheet counts as gone
    // although both of its names are still in the cache.
    EXPECT_FALSE(cache.isSpriteFramesWithFileLoaded("first.plist"));
    cache.removeSpriteFramesFromFile("second.plist");
    EXPECT_EQ(cache.findSpriteFrame("coin.png"), nullptr);
    // Zero also shows that the first sheet left no entry behind when its names passed to the
    // second.
    EXPECT_EQ(cache.count(), 0u);
}

TEST_F(SpriteSheetTest, AnimateShowsEachFrameInTurnOnceOrForever) {
    std::string frames;
    // Three 10 x 10 frames side by side, at x 0, 10 and 20. They have no rotation key, so the
    // reader has to treat them as upright.
    for (int i = 0; i < 3; ++i) {
        frames += "<key>anim_" + std::to_string(i) + ".png</key><dict><key>frame</key><string>{{" +
                  std::to_string(i * 10) +
                  ",0},{10,10}}</string><key>offset</key><string>{0,0}</string><key>sourceSize</"
                  "key><string>{10,10}</string></dict>";
    }
    writePng("anim.png", 30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlue; });
    writeText("anim.plist", "<plist><dict><key>frames</key><dict>" + frames +
                                "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                                "<key>textureFileName</key><string>anim.png</string></dict></dict></plist>");
    ASSERT_TRUE(SpriteFrameCache::current().addSpriteFramesWithFile("anim.plist"));

    Animation* animation = createAnimationWithFrameNames({"anim_0.png", "anim_1.png", "anim_2.png"}, 0.1f);
    ASSERT_TRUE(animation);
    // Three frames of 0.1 seconds each.
    EXPECT_NEAR(animation->getDuration(), 0.3f, 1e-6);
    Scene* scene = newScene();
    Sprite* once = Sprite::createWithSpriteFrameName("anim_0.png");
    once->setPosition(25, 50);
    scene->addChild(once);
    once->runAction(Animate::create(animation));
    Sprite* forever = Sprite::createWithSpriteFrameName("anim_0.png");
    forever->setPosition(75, 50);
    scene->addChild(forever);
    // The endless action runs on a clone, so the two sprites don't play the same animation object.
    forever->runAction(RepeatForever::create(Animate::create(animation->clone())));

    std::vector<std::string> seen;
    for (int f = 0; f < 40; ++f) {
        frame();
        // Samples every sixth frame, at 2, 8, 14 and so on. The expected names advance by one per
        // sample, so six calls of frame() have to last one 0.1 second step. Starting at 2 keeps
        // the samples away from the moments when the picture changes.
        if (f % 6 == 2) seen.push_back(once->getSpriteFrameName() + "|" + forever->getSpriteFrameName());
    }
    // Forty frames give seven samples; the checks below index up to the fifth.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0], "anim_0.png|anim_0.png");
    EXPECT_EQ(seen[1], "anim_1.png|anim_1.png");
    EXPECT_EQ(seen[2], "anim_2.png|anim_2.png");
    EXPECT_EQ(seen[3], "anim_2.png|anim_0.png")
        << "played once it stays on its last frame; forever starts over";
    EXPECT_EQ(seen[4], "anim_2.png|anim_1.png");
    // The name alone could be right while an old picture is shown, so the pixel is checked as
    // well.
    EXPECT_TRUE(near(at(25, 50), kBlue));

    EXPECT_EQ(createAnimationWithFrameNames({"nope.png"}, 0.1f), nullptr);
    // A count of one also shows that loading the sheet and playing both animations reported
    // nothing.
    EXPECT_EQ(strictProblemCount(), 1) << "the missing frame is reported";
    resetStrictProblems();
}

}  // namespace
