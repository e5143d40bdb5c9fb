// Labels: size following the text, wrapping at a width, alignment, fonts that fail to load.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/label.hpp"
#include "font_fixture.hpp"
#include "ui_world.hpp"

namespace engine {
namespace {

using testing::FontFixture;
using testing::kSystemTTF;
using testing::UiWorld;

// Creates labels from the fixture's bitmap font and from a system TrueType font, then compares
// their measured size and line count with values worked out by hand or relative to another label.
// Fonts that cannot be loaded are reported to the strict problem log, which is shared state: tests
// read its count and last message, and the failure test resets it between cases so that one report
// is not taken for another.
class LabelTest : public ::testing::Test {
protected:
    UiWorld world;
    FontFixture font;
};

TEST_F(LabelTest, BitmapLabelSizeFollowsTheText) {
    Label* label = Label::createWithBMFont(font.path("demo.fnt"), "AV");
    ASSERT_TRUE(label->hasFont());
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getContentSize(), Size(19, 18));
    EXPECT_EQ(label->getLineCount(), 1u);

    label->setString("AAAA\nA");
    // The widest line sets the width, 4 x 10 = 40, and the two lines of 18 set the height, 36.
    EXPECT_EQ(label->getContentSize(), Size(40, 36));
    EXPECT_EQ(label->getLineCount(), 2u);
    label->setString("");
    // Empty text measures zero in both directions; it does not keep the height of one line.
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    EXPECT_EQ(strictProblemCount(), 0) << lastStrictProblem();
}

TEST_F(LabelTest, WrapsAtItsMaximumOrFixedWidth) {
    struct Case {
        const char* text;
        float maxLineWidth;
        float width;
        std::size_t lines;
        Size size;
    };
    // "AA" = 20 wide, a space 4: "AA AA AA" is 68 on one line.
    const Case cases[] = {
        {"AA AA AA", 0, 0, 1, Size(68, 18)},
        {"AA AA AA", 44, 0, 2, Size(44, 36)},  // "AA AA" fits exactly
        {"AA AA AA", 43, 0, 3, Size(20, 54)},
        {"AA AA AA", 0, 50, 2, Size(50, 36)},  // a fixed width wraps too, and sets the width
        {"AAAAAAA", 30, 0, 3, Size(30, 54)},   // one long word is cut
    };
    // At 43 the 44 points of "AA AA" no longer fit, so each word gets its own line: 20 wide, not
    // 24, because the space at a break is not counted, and 3 x 18 = 54 high. The long word splits
    // into 3 + 3 + 1 letters at a width of 30.
    for (const Case& c : cases) {
        Label* label =
            Label::createWithBMFont(font.path("demo.fnt"), c.text, TextHAlignment::left, c.maxLineWidth);
        // The fixed width is set after creation, so this also checks that text already laid out is
        // wrapped again.
        if (c.width > 0) label->setWidth(c.width);
        EXPECT_EQ(label->getLineCount(), c.lines) << c.text << " at " << c.maxLineWidth << "/" << c.width;
        EXPECT_EQ(label->getContentSize(), c.size) << c.text << " at " << c.maxLineWidth << "/" << c.width;
    }
}

TEST_F(LabelTest, TrueTypeLabelWrapsAndAlignsItsLines) {
    Label* one = Label::createWithTTF("Hello world", kSystemTTF, 20);
    ASSERT_TRUE(one->hasFont());
    // Letter widths depend on the system font, so the unwrapped label is measured first and the
    // wrapping width is derived from it.
    const Size single = one->getContentSize();
    EXPECT_GT(single.width, 60);
    EXPECT_EQ(one->getLineCount(), 1u);

    // At 0.7 of the full width the two words no longer fit side by side. The height of 0 leaves
    // the height to follow the lines.
    Label* wrapped = Label::createWithTTF("Hello world", kSystemTTF, 20, Size(single.width * 0.7f, 0),
                                          TextHAlignment::center);
    EXPECT_EQ(wrapped->getLineCount(), 2u);
    EXPECT_EQ(wrapped->getContentSize().width, single.width * 0.7f);
    EXPECT_EQ(wrapped->getContentSize().height, 2 * wrapped->getLineHeight());

    // Accented letters of a name are measured like any other letter.
    Label* name = Label::createWithTTF("Zo\xC3\xAB", kSystemTTF, 20);
    Label* plain = Label::createWithTTF("Zoe", kSystemTTF, 20);
    // The two letters may differ slightly in width, hence the tolerance of 2. Measuring the two
    // bytes of the accented letter as separate characters would widen the name by more.
    EXPECT_NEAR(name->getContentSize().width, plain->getContentSize().width, 2);
    EXPECT_EQ(strictProblemCount(), 0) << lastStrictProblem();
}

TEST_F(LabelTest, MissingOrMalformedFontsAreLoggedAndNeverCrash) {
    font.write("broken.fnt", "this is not a font\n");
    // This descriptor can be read, but its page picture is never written, so loading fails one
    // step later than with the broken file.
    font.write("nopage.fnt", "common lineHeight=10\npage id=0 file=\"absent.png\"\nchar id=65 xadvance=5\n");
    struct Case {
        std::string file;
        std::string named;
    };
    // The second value is the file the report must name: for the readable descriptor that is the
    // picture, not the font file.
    const Case cases[] = {
        {font.path("absent.fnt"), "absent.fnt"},
        {font.path("broken.fnt"), "broken.fnt"},
        {font.path("nopage.fnt"), "absent.png"},
    };
    for (const Case& c : cases) {
        resetStrictProblems();
        Label* label = Label::createWithBMFont(c.file, "AV");
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->hasFont());
        EXPECT_EQ(label->getString(), "AV") << "the text is kept";
        EXPECT_GE(strictProblemCount(), 1) << c.file;
        EXPECT_NE(lastStrictProblem().find(c.named), std::string::npos) << lastStrictProblem();
        // The label without a font joins the scene so that the frames run below also visit it.
        world.scene->addChild(label);
    }
    resetStrictProblems();
    Label* ttf = Label::createWithTTF("x", font.path("absent.ttf"), 12);
    EXPECT_FALSE(ttf->hasFont());
    EXPECT_EQ(strictProblemCount(), 1);
    world.frames(2);
    // The report was provoked on purpose, so it is cleared before the test ends.
    resetStrictProblems();
}

}  // namespace
}  // namespace engine
