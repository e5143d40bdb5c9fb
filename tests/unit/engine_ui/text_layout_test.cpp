// UTF-8 decoding, word wrapping and alignment shared by both label kinds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/cell_layout.hpp"
#include "engine/ui/text_layout.hpp"

namespace engine {
namespace {

// Every character advances 10, except a kerning pair "AV" that pulls V back by 2.
float fixedAdvance(char32_t previous, char32_t c) {
    return (previous == U'A' && c == U'V') ? 8.f : 10.f;
}

std::vector<std::string> wrap(const std::string& text, float width) {
    std::vector<std::string> out;
    for (const auto& line : wrapText(decodeUtf8(text), width, fixedAdvance)) out.push_back(encodeUtf8(line));
    return out;
}

TEST(Utf8, DecodesAndFallsBackToLatin1) {
    EXPECT_EQ(decodeUtf8("Andr\xC3\xA9"), U"Andr\u00e9");
    EXPECT_EQ(decodeUtf8("\xE2\x82\xAC\xF0\x9F\x98\x80"), U"\u20ac\U0001F600");
    // A lone Latin-1 byte (é stored single-byte) is kept as that letter.
    EXPECT_EQ(decodeUtf8("Andr\xE9"), U"Andr\u00e9");
    // Overlong and surrogate forms are not UTF-8: each byte is taken on its own.
    EXPECT_EQ(decodeUtf8("\xC0\xAF").size(), 2u);
    EXPECT_EQ(decodeUtf8("\xED\xA0\x80").size(), 3u);
    // Truncated sequence at the end.
    EXPECT_EQ(decodeUtf8("a\xC3"), U"a\u00c3");
    EXPECT_EQ(encodeUtf8(U"Z\u00fc\u20ac\U0001F600"), "Z\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(WrapText, BreaksBetweenWordsAtTheWidth) {
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 0, {""}},
        {"one two", 0, {"one two"}},      // no width: no wrapping
        {"one two", 70, {"one two"}},     // exactly fits
        {"one two", 69, {"one", "two"}},  // one point short: wraps, space dropped
        {"one two three", 90, {"one two", "three"}},
        {"a\nb c", 25, {"a", "b", "c"}},         // hard breaks, then wrapping
        {"abcdefgh", 30, {"abc", "def", "gh"}},  // a word wider than the line is cut
        {"ab   cd", 45, {"ab", "cd"}},           // the run of spaces at the break goes
        {"  indented", 200, {"  indented"}},     // leading spaces kept
        {"x\n\ny", 100, {"x", "", "y"}},         // an empty line stays a line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap(c.text, c.width), c.lines) << '"' << c.text << "\" at " << c.width;
    }
}

TEST(WrapText, MeasuresWithKerning) {
    // "AVA" = 10 + 8 + 10 = 28: fits in 28 with kerning, though 30 without it.
    EXPECT_EQ(measureLine(U"AVA", fixedAdvance), 28.f);
    EXPECT_EQ(wrap("AVA", 28), std::vector<std::string>{"AVA"});
    EXPECT_EQ(wrap("AVA B", 48), std::vector<std::string>{"AVA B"});
    EXPECT_EQ(wrap("AVA B", 47), (std::vector<std::string>{"AVA", "B"}));
}

TEST(WrapText, AlignsLinesInTheirBox) {
    EXPECT_EQ(alignedLineStart(TextHAlignment::left, 100, 40), 0);
    EXPECT_EQ(alignedLineStart(TextHAlignment::center, 100, 40), 30);
    EXPECT_EQ(alignedLineStart(TextHAlignment::right, 100, 40), 60);
}

TEST(CellLayout, FindsCellsAndVisibleWindows) {
    CellLayout layout;
    layout.rebuild({10, 20, 30, 40});
    EXPECT_EQ(layout.total(), 100);
    EXPECT_EQ(layout.start(3), 60);
    struct Case {
        float from, to;
        std::size_t first, last;
    };
    const Case cases[] = {
        {0, 10, 0, 0},                     // the first cell exactly
        {0, 10.5f, 0, 1},                  // a sliver of the second
        {10, 30, 1, 1},                    // the second cell exactly: neighbours touching its edges are out
        {25, 65, 1, 3},   {-50, 5, 0, 0},  // pulled past the start
        {95, 200, 3, 3},                   // pulled past the end
    };
    for (const Case& c : cases) {
        auto [first, last] = layout.visibleRange(c.from, c.to);
        EXPECT_EQ(first, c.first) << c.from << ".." << c.to;
        EXPECT_EQ(last, c.last) << c.from << ".." << c.to;
    }
    auto none = layout.visibleRange(100, 150);
    EXPECT_GT(none.first, none.second);
    EXPECT_EQ(layout.indexAt(-5), 0u);
    EXPECT_EQ(layout.indexAt(1000), 3u);

    // A data source's negative size counts as an empty cell, in the total as everywhere else.
    CellLayout negative;
    negative.rebuild({10, -5});
    EXPECT_EQ(negative.length(1), 0);
    EXPECT_EQ(negative.total(), 10);

    CellLayout empty;
    empty.rebuild({});
    auto nothing = empty.visibleRange(0, 100);
    EXPECT_GT(nothing.first, nothing.second);
}

}  // namespace
}  // namespace engine
