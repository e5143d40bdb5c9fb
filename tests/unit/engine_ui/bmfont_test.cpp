// Reading bitmap font descriptions: the documented example and the quirks exporters produce.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/bmfont.hpp"
#include "font_fixture.hpp"

namespace engine {
namespace {

using testing::kDemoFont;

// A failed ASSERT needs a function returning void, so this one uses EXPECT and hands back empty
// data. The parser's message is printed, and callers check sizes and pointers before they look
// inside.
BMFontData parseOk(const std::string& text) {
    BMFontParseResult r = parseBMFont(text);
    EXPECT_TRUE(r.font.has_value()) << r.error;
    return r.font.value_or(BMFontData{});
}

TEST(BMFontParse, ReadsTheInfoCommonPageCharAndKerningLines) {
    BMFontData f = parseOk(kDemoFont);
    EXPECT_EQ(f.face, "Demo Sans");
    EXPECT_EQ(f.size, 16);
    EXPECT_EQ(f.lineHeight, 18);
    EXPECT_EQ(f.base, 14);
    EXPECT_EQ(f.scaleW, 64);
    ASSERT_EQ(f.pages.size(), 1u);
    EXPECT_EQ(f.pages[0].file, "demo_0.png");
    ASSERT_EQ(f.glyphs.size(), 3u);
    // Glyphs are looked up by character code, and a null result means no glyph, so it is checked
    // before use.
    const BMFontGlyph* v = f.glyphFor('V');
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->x, 12);
    EXPECT_EQ(v->yoffset, 3);
    EXPECT_EQ(f.kerning('A', 'V'), -1);
    // Pairs are ordered: A then V has an entry, while V then A has none and reads as 0.
    EXPECT_EQ(f.kerning('V', 'A'), 0);
    EXPECT_EQ(f.glyphFor(' ')->xadvance, 4);
}

TEST(BMFontParse, SurvivesExporterQuirks) {
    // BOM, CRLF, tabs, fields out of order, an extra letter field with a quoted space and '=',
    // a count that disagrees with the lines, a negative size, a missing chnl, a duplicate pair.
    std::string text =
        "\xEF\xBB\xBFinfo size=-20 face=\"My Font\"\r\n"
        "common\tbase=10   lineHeight=12 scaleH=32 scaleW=32 pages=1\r\n"
        "page file=\"a b.png\" id=0\r\n"
        "chars count=99\r\n"
        "char letter=\"x = y\" xadvance=7 id=120 width=5 height=6\r\n"
        "char id=-1 xadvance=3\r\n"
        "someExporterTag value=1\r\n"
        "kerning first=120 second=120 amount=2\r\n"
        "kerning first=120 second=120 amount=-3\r\n";
    BMFontData f = parseOk(text);
    // The sign is dropped: -20 in the text is read as 20.
    EXPECT_EQ(f.size, 20);
    EXPECT_EQ(f.face, "My Font");
    EXPECT_EQ(f.lineHeight, 12);
    EXPECT_EQ(f.pages[0].file, "a b.png");
    // The lines for ids 120 and -1 make two glyphs. The announced count of 99 is not relied on,
    // and the unknown tag is passed over.
    ASSERT_EQ(f.glyphs.size(), 2u);
    const BMFontGlyph* x = f.glyphFor('x');
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->xadvance, 7);
    EXPECT_EQ(x->chnl, 15) << "chnl defaults to all channels";
    EXPECT_EQ(x->xoffset, 0) << "missing fields default to 0";
    EXPECT_EQ(f.kerning('x', 'x'), -3) << "the last pair wins";
    // Unknown characters fall back to the invalid-character glyph -1.
    const BMFontGlyph* fallback = f.glyphFor(U'\u00e9');
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->id, -1);
}

TEST(BMFontParse, PagesAreFoundByIdNotByOrder) {
    std::string text =
        "common lineHeight=10 base=8 scaleW=16 scaleH=16 pages=2\n"
        "page id=1 file=\"second.png\"\n"
        "page id=0 file=\"first.png\"\n"
        "char id=65 page=1 width=2 height=2 xadvance=3\n"
        "char id=1114111 page=0 xadvance=2\n"
        "char id=1114112 page=0 xadvance=9\n";
    // Page 1 is listed first, so taking the page number as a position in the list would give
    // "first.png" for 'A'. The ids 1114111 and 1114112 are 0x10FFFF and 0x110000, one on each side
    // of the Unicode limit.
    BMFontData f = parseOk(text);
    const BMFontGlyph* a = f.glyphFor('A');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(f.page(a->page), nullptr);
    EXPECT_EQ(f.page(a->page)->file, "second.png");
    EXPECT_EQ(f.page(0)->file, "first.png");
    EXPECT_NE(f.glyphs.find(0x10FFFF), f.glyphs.end()) << "the last code point is a valid id";
    EXPECT_EQ(f.glyphs.find(0x110000), f.glyphs.end()) << "ids past the last code point are dropped";
    EXPECT_EQ(f.glyphFor('?'), nullptr) << "no fallback glyph in this font";
}

TEST(BMFontParse, ReportsUnusableFiles) {
    struct Case {
        const char* name;
        // A std::string with an explicit length, because the truncated binary case contains zero
        // bytes that would end a C string. That case announces a block of 0x0f = 15 bytes but
        // supplies one.
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"garbage", "\x01\x02 not a font at all"},
        {"no page", "common lineHeight=10\nchar id=65 xadvance=3\n"},
        {"no glyphs", "common lineHeight=10\npage id=0 file=\"a.png\"\n"},
        {"zero line height", "common lineHeight=0\npage id=0 file=\"a.png\"\nchar id=65\n"},
        {"broken XML", "<?xml version=\"1.0\"?><font><common lineHeight=\"10\"></font"},
        {"truncated binary", std::string("BMF\x03\x02\x0f\x00\x00\x00\x12", 10)},
        {"binary version 2", std::string("BMF\x02", 4)},
    };
    for (const Case& c : cases) {
        BMFontParseResult r = parseBMFont(c.bytes);
        EXPECT_FALSE(r.font.has_value()) << c.name;
        // Refusing is not enough; the parser must also say why.
        EXPECT_FALSE(r.error.empty()) << c.name;
    }
}

TEST(BMFontParse, ReadsTheXmlForm) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<font>\n"
        "  <info face=\"X\" size=\"12\"/>\n"
        "  <common lineHeight=\"15\" base=\"11\" scaleW=\"32\" scaleH=\"32\" pages=\"1\" packed=\"0\"/>\n"
        "  <pages><page id=\"0\" file=\"x_0.png\"/></pages>\n"
        "  <chars count=\"1\"><char id=\"66\" x=\"1\" y=\"2\" width=\"3\" height=\"4\" xoffset=\"-1\" "
        "yoffset=\"5\" xadvance=\"6\" page=\"0\" chnl=\"15\"/></chars>\n"
        "  <kernings count=\"1\"><kerning first=\"66\" second=\"66\" amount=\"-2\"/></kernings>\n"
        "</font>\n";
    // The XML carries the same fields as the text form and must fill the same structure; id 66 is
    // 'B'.
    BMFontData f = parseOk(xml);
    EXPECT_EQ(f.lineHeight, 15);
    EXPECT_EQ(f.pages[0].file, "x_0.png");
    ASSERT_NE(f.glyphFor('B'), nullptr);
    EXPECT_EQ(f.glyphFor('B')->xoffset, -1);
    EXPECT_EQ(f.kerning('B', 'B'), -2);
}

/// Little-endian bytes for the binary form.
struct Bytes {
    std::string out;
    Bytes& u8(unsigned v) {
        // The cast keeps the low eight bits, so wider values have to be split by the caller, as
        // u16 does.
        out.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& str(const std::string& s) {
        out += s;
        // The binary form ends its strings with a zero byte, which appending s does not add.
        out.push_back('\0');
        return *this;
    }
};

TEST(BMFontParse, ReadsTheBinaryForm) {
    Bytes b;
    b.out = "BMF";
    // After the three letters and version 3 come blocks, each made of a type byte, a four-byte
    // size and a body.
    b.u8(3);
    Bytes info;
    // -14 is stored as 65536 - 14 = 65522, so the parser must read the field as signed; the size
    // then comes out as 14, its sign dropped as in the text form. The fixed fields take 14 bytes
    // and the font name follows them.
    info.u16(static_cast<std::uint16_t>(-14))
        .u8(0)
        .u8(0)
        .u16(100)
        .u8(1)
        .u8(0)
        .u8(0)
        .u8(0)
        .u8(0)
        .u8(1)
        .u8(1)
        .u8(0)
        .str("Bin");
    // Each body is built separately because its size comes before it. The size counts the body
    // alone, not the five bytes of type and size.
    b.u8(1).u32(static_cast<std::uint32_t>(info.out.size())).out += info.out;
    Bytes common;
    // Five 16-bit fields and five single bytes make a body of 15 bytes.
    common.u16(20).u16(16).u16(128).u16(64).u16(1).u8(0).u8(0).u8(4).u8(4).u8(4);
    b.u8(2).u32(static_cast<std::uint32_t>(common.out.size())).out += common.out;
    Bytes pages;
    // Page names carry no ids here, just their order in the block.
    pages.str("bin_0.png");
    b.u8(3).u32(static_cast<std::uint32_t>(pages.out.size())).out += pages.out;
    Bytes chars;
    // One glyph record is 4 + 7 * 2 + 2 = 20 bytes. The block has no count, so the number of
    // glyphs follows from its size. The x offset of -2 checks that the field is read as signed.
    chars.u32(67).u16(5).u16(6).u16(7).u16(8).u16(static_cast<std::uint16_t>(-2)).u16(3).u16(9).u8(0).u8(15);
    b.u8(4).u32(static_cast<std::uint32_t>(chars.out.size())).out += chars.out;
    Bytes kern;
    // A kerning record takes 4 + 4 + 2 = 10 bytes, with the amount signed.
    kern.u32(67).u32(67).u16(static_cast<std::uint16_t>(-4));
    b.u8(5).u32(static_cast<std::uint32_t>(kern.out.size())).out += kern.out;

    BMFontData f = parseOk(b.out);
    EXPECT_EQ(f.face, "Bin");
    EXPECT_EQ(f.size, 14);
    EXPECT_EQ(f.lineHeight, 20);
    EXPECT_EQ(f.scaleH, 64);
    ASSERT_EQ(f.pages.size(), 1u);
    EXPECT_EQ(f.pages[0].file, "bin_0.png");
    const BMFontGlyph* c = f.glyphFor('C');
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 7);
    EXPECT_EQ(c->xoffset, -2);
    EXPECT_EQ(c->xadvance, 9);
    EXPECT_EQ(f.kerning('C', 'C'), -4);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(BMFontLayout, PlacesGlyphsLikeTheFontToolDoes) {
    BMFontData f = parseBMFont(kDemoFont).font.value();
    BMFontTextLayout l = layoutBMFontText(f, U"AV", TextHAlignment::left, 0, 0);
    ASSERT_EQ(l.quads.size(), 2u);
    EXPECT_EQ(l.lineCount, 1u);
    // The pen moves 10 for 'A', back 1 for the pair and 10 for 'V': 10 - 1 + 10 = 19. The height
    // is one line, 18.
    EXPECT_EQ(l.size, Size(19, 18)) << "pen ends at 19 after the kerning pair";
    // y-up: the line's top is at 18; 'A' top = 18 - 3, bottom = 15 - 11 = 4 (the baseline 18 - 14).
    EXPECT_EQ(l.quads[0].target, Rect(0, 4, 10, 11));
    // 'V' starts at 10 - 1 = 9, so the kerning moves the quad as well as the total width.
    EXPECT_EQ(l.quads[1].target, Rect(9, 4, 10, 11));
    EXPECT_EQ(l.quads[1].source, Rect(12, 1, 10, 11));
}

TEST(BMFontLayout, WrapsAndAlignsLines) {
    BMFontData f = parseBMFont(kDemoFont).font.value();
    // "AA AAA" with advance 10, space 4: widths 20 and 30; a 34 limit splits it.
    BMFontTextLayout l = layoutBMFontText(f, U"AA AAA", TextHAlignment::center, 34, 0);
    // On one line the text would need 20 + 4 + 30 = 54, more than 34, so it breaks at the space.
    EXPECT_EQ(l.lineCount, 2u);
    // The width is that of the widest line, 30, not the limit of 34; the height is 2 * 18 = 36.
    EXPECT_EQ(l.size, Size(30, 36));
    // The space at the break gives no quad, so 2 + 3 = 5 remain and index 2 is the first letter of
    // the second line.
    ASSERT_EQ(l.quads.size(), 5u);
    // x is (30 - 20) / 2 = 5, and y is 36 - 3 - 11 = 22; the second line sits 18 lower, at 4.
    EXPECT_EQ(l.quads[0].target.origin, Vec2(5, 22)) << "first line centred in the widest";
    EXPECT_EQ(l.quads[2].target.origin, Vec2(0, 4)) << "second line one line height lower";

    // The last argument widens the box to 100 while lines still wrap at 34, so the right-aligned
    // lines start at 100 - 20 = 80 and 100 - 30 = 70.
    BMFontTextLayout right = layoutBMFontText(f, U"AA AAA", TextHAlignment::right, 34, 100);
    EXPECT_EQ(right.size.width, 100);
    EXPECT_EQ(right.quads[0].target.origin.x, 80);
    EXPECT_EQ(right.quads[2].target.origin.x, 70);

    BMFontTextLayout empty = layoutBMFontText(f, U"", TextHAlignment::left, 0, 0);
    // Empty text has no lines at all, not one empty line, so it takes no height either.
    EXPECT_EQ(empty.lineCount, 0u);
    EXPECT_EQ(empty.size, Size(0, 0));
    // Characters the font lacks (and has no fallback for) take no room.
    EXPECT_EQ(layoutBMFontText(f, U"AxA", TextHAlignment::left, 0, 0).size.width, 20);
}

}  // namespace
}  // namespace engine
