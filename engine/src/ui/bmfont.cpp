// Parsing of bitmap font descriptions in their three encodings.
//
// The text form is the common one: one tag per line, key=value pairs, quoted strings that may
// hold spaces. Exporters differ in small ways (field order, tabs, CRLF, a BOM, extra fields such
// as letter="A", counts that disagree with the lines), so the reader trusts only the lines.

#include "engine/ui/bmfont.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace engine {

// Tries the exact code point first, then the glyph stored under -1, then '?'. A font holding only
// 'A' and '?' answers '?' for U+00E9, and the result is null only when all three lookups fail. The
// pointer refers into the glyphs map, so it must not outlive the font data or the entry.
const BMFontGlyph* BMFontData::glyphFor(char32_t codePoint) const {
    if (auto it = glyphs.find(static_cast<std::int32_t>(codePoint)); it != glyphs.end()) return &it->second;
    if (auto it = glyphs.find(-1); it != glyphs.end()) return &it->second;
    if (auto it = glyphs.find('?'); it != glyphs.end()) return &it->second;
    return nullptr;
}

// The key keeps the order of the pair, and a pair the font does not list counts as zero.
int BMFontData::kerning(std::int32_t first, std::int32_t second) const {
    auto it = kernings.find(kerningKey(first, second));
    return it == kernings.end() ? 0 : it->second;
}

const BMFontPage* BMFontData::page(int id) const {
    for (const auto& p : pages) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

namespace {

constexpr std::int64_t kMaxCodePoint = 0x10FFFF;

/// Leading integer of a value ("12", "-3", "0,0,0,0" reads 0); anything unreadable is 0.
std::int64_t leadingInteger(std::string_view value) {
    std::int64_t out = 0;
    const char* begin = value.data();
    const char* end = begin + value.size();
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over here and
    // "+5" reads as 5.
    if (begin != end && *begin == '+') ++begin;
    // Reading stops at the first character that is not a digit, so "12px" gives 12. A number too
    // large for 64 bits reports an error and therefore becomes 0; it never reaches the clamp in
    // clampToInt.
    auto result = std::from_chars(begin, end, out);
    return result.ec == std::errc() ? out : 0;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would turn it
// negative.
int clampToInt(std::int64_t v) {
    constexpr std::int64_t lo = -2147483647 - 1;
    constexpr std::int64_t hi = 2147483647;
    return static_cast<int>(v < lo ? lo : (v > hi ? hi : v));
}

// Negative ids pass because glyphFor looks for a glyph stored under -1. Both bounds fit in 32
// bits, so callers can narrow an accepted id without changing it.
bool validGlyphId(std::int64_t id) {
    return id >= -2147483647 - 1 && id <= kMaxCodePoint;
}

/// Fields of one tag, already split; a lookup gives the raw value or nothing.
class Fields {
public:
    void add(std::string_view key, std::string value) {
        fields_.emplace_back(std::string(key), std::move(value));
    }
    // The pointer stays good only until the next add, which may move the stored strings.
    const std::string* find(std::string_view key) const {
        // Later duplicates win, as a reader assigning field by field would do.
        for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
            if (it->first == key) return &it->second;
        }
        return nullptr;
    }
    std::int64_t integer(std::string_view key, std::int64_t fallback = 0) const {
        const std::string* v = find(key);
        return v ? leadingInteger(*v) : fallback;
    }
    // The fallback applies only when the key is absent. A key that is present but unreadable gives
    // 0, so an empty chnl value yields 0 while a missing one yields the caller's 15.
    int number(std::string_view key, int fallback = 0) const { return clampToInt(integer(key, fallback)); }
    std::string text(std::string_view key) const {
        const std::string* v = find(key);
        return v ? *v : std::string();
    }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

/// Shared assembly: each encoding hands over tags as (name, fields).
class Builder {
public:
    void tag(std::string_view name, const Fields& f) {
        if (name == "info") {
            font_.face = f.text("face");
            // The sign is dropped, so a size of -32 is stored as 32.
            font_.size = std::abs(f.number("size"));
        } else if (name == "common") {
            // Recorded separately so that finish can tell a missing common tag from one whose line
            // height is zero.
            sawCommon_ = true;
            font_.lineHeight = f.number("lineHeight");
            font_.base = f.number("base");
            font_.scaleW = f.number("scaleW");
            font_.scaleH = f.number("scaleH");
            font_.packed = f.number("packed") != 0;
        } else if (name == "page") {
            BMFontPage p{f.number("id"), f.text("file")};
            // A repeated page id replaces the earlier entry in place, which keeps ids unique and
            // leaves the pages in the order they were first seen.
            for (auto& existing : font_.pages) {
                if (existing.id == p.id) {
                    existing = p;
                    return;
                }
            }
            font_.pages.push_back(std::move(p));
        } else if (name == "char") {
            std::int64_t id = f.integer("id");
            // One bad id drops only its own glyph and parsing goes on. A char tag without any id
            // reads as 0 and is stored under 0.
            if (!validGlyphId(id)) return;
            BMFontGlyph g;
            g.id = static_cast<std::int32_t>(id);
            g.x = f.number("x");
            g.y = f.number("y");
            g.width = f.number("width");
            g.height = f.number("height");
            g.xoffset = f.number("xoffset");
            g.yoffset = f.number("yoffset");
            g.xadvance = f.number("xadvance");
            g.page = f.number("page");
            g.chnl = f.number("chnl", 15);
            // Assignment rather than insertion, so the last description of a glyph wins, as it
            // does for pages and kerning pairs.
            font_.glyphs[g.id] = g;
        } else if (name == "kerning") {
            std::int64_t first = f.integer("first");
            std::int64_t second = f.integer("second");
            // Only the range of the ids is checked, not whether the glyphs exist, so kerning tags
            // may come before the char tags they refer to.
            if (!validGlyphId(first) || !validGlyphId(second)) return;
            font_.kernings[BMFontData::kerningKey(static_cast<std::int32_t>(first),
                                                  static_cast<std::int32_t>(second))] = f.number("amount");
        }
        // Other tags (chars, kernings counts; exporter extras) carry nothing needed to draw.
    }

    // Reports the first failed check only, leaving the font empty. On success the collected data
    // is moved out, so a builder can be finished once.
    BMFontParseResult finish() {
        BMFontParseResult r;
        if (!sawCommon_) {
            r.error = "no common line";
        } else if (font_.pages.empty()) {
            r.error = "no page line";
        } else if (font_.glyphs.empty()) {
            r.error = "no glyphs";
        } else if (font_.lineHeight <= 0) {
            r.error = "line height is not positive";
        } else {
            r.font = std::move(font_);
        }
        return r;
    }

private:
    BMFontData font_;
    bool sawCommon_ = false;
};

// Carriage return counts as blank, so CRLF files need no handling of their own. Newline is left
// out because parseText has already split on it.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Splits one line by a single forward scan. For the line char id=65 letter="A B" x=10 the name is
// char and the fields are id 65, letter A B and x 10; the quoted space does not end the value. A
// blank line hands nothing to the builder.
void parseTextLine(std::string_view line, Builder& builder) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && isBlank(line[i])) ++i;
    };
    skipBlanks();
    std::size_t nameStart = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    std::string_view name = line.substr(nameStart, i - nameStart);
    if (name.empty()) return;

    Fields fields;
    while (true) {
        skipBlanks();
        if (i >= line.size()) break;
        std::size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && !isBlank(line[i])) ++i;
        std::string_view key = line.substr(keyStart, i - keyStart);
        if (i >= line.size() || line[i] != '=') continue;  // a bare word: nothing to assign
        ++i;
        std::string value;
        if (i < line.size() && line[i] == '"') {
            ++i;
            // There is no escape character: the value ends at the next quote. A value written as
            // three quotes reads as empty, and the third quote is then passed over as a bare word.
            // An unclosed quote takes the rest of the line, so the damage stays within that line.
            std::size_t close = line.find('"', i);
            std::size_t stop = close == std::string_view::npos ? line.size() : close;
            value.assign(line.substr(i, stop - i));
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            std::size_t valueStart = i;
            while (i < line.size() && !isBlank(line[i])) ++i;
            value.assign(line.substr(valueStart, i - valueStart));
        }
        fields.add(key, std::move(value));
    }
    builder.tag(name, fields);
}

BMFontParseResult parseText(std::string_view text) {
    Builder builder;
    std::size_t start = 0;
    // The last line needs no newline: end then falls on the text size and start moves one past it,
    // which ends the loop. Text ending in a newline gives one more pass over an empty line, which
    // does nothing.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        parseTextLine(text.substr(start, end - start), builder);
        start = end + 1;
    }
    return builder.finish();
}

BMFontParseResult parseXml(std::string_view text) {
    pugi::xml_document doc;
    // Attributes keep their names, so the builder sees the same keys as from the text form. A
    // document that does not load is refused whole, unlike the text form, where odd lines are
    // skipped.
    pugi::xml_parse_result ok = doc.load_buffer(text.data(), text.size());
    if (!ok) return {std::nullopt, std::string("XML: ") + ok.description()};
    pugi::xml_node font = doc.child("font");
    if (!font) return {std::nullopt, "XML: no <font> element"};

    Builder builder;
    auto feed = [&](pugi::xml_node node) {
        Fields fields;
        for (pugi::xml_attribute a : node.attributes()) fields.add(a.name(), a.value());
        builder.tag(node.name(), fields);
    };
    for (pugi::xml_node node : font.children()) {
        std::string_view name = node.name();
        // The XML form wraps page, char and kerning elements in containers. These are opened one
        // level and their children fed; other elements, such as info and common, are fed directly.
        if (name == "pages" || name == "chars" || name == "kernings") {
            for (pugi::xml_node item : node.children()) feed(item);
        } else {
            feed(node);
        }
    }
    return builder.finish();
}

/// Bounds-checked little-endian reads over one block of the binary form.
class ByteReader {
public:
    ByteReader(std::string_view bytes) : bytes_(bytes) {}
    bool has(std::size_t n) const { return pos_ + n <= bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    // Does not check bounds, so callers must ask has first. The lowest byte comes first: bytes 2C
    // 01 give 0x2C + 0x01 * 256 = 300. The result holds four bytes at most.
    std::uint32_t u(std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < n; ++k)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + k])) << (8 * k);
        pos_ += n;
        return v;
    }
    // Narrowing to 16 bits before widening restores the sign: bytes FE FF read as 65534 and become
    // -2, as negative offsets and kerning need.
    int s16() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(u(2))); }
    // The view is cut at the end of the data but the position still moves by the full n. Callers
    // must check has first, or remaining would wrap round to a huge number.
    std::string_view take(std::size_t n) {
        std::string_view v = bytes_.substr(pos_, n);
        pos_ += n;
        return v;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

BMFontParseResult parseBinary(std::string_view bytes) {
    ByteReader r(bytes);
    // Steps over the "BMF" mark that parseBMFont has already matched, so these three bytes are
    // known to be there.
    r.take(3);
    if (!r.has(1) || r.u(1) != 3) return {std::nullopt, "binary: unsupported version"};
    Builder builder;
    while (r.remaining() > 0) {
        if (!r.has(5)) return {std::nullopt, "binary: truncated block header"};
        std::uint32_t type = r.u(1);
        // The size covers the block's content only, not the five header bytes just read.
        std::uint32_t size = r.u(4);
        if (!r.has(size)) return {std::nullopt, "binary: truncated block"};
        // Each block gets a reader of its own, so a block with more bytes than are read here
        // cannot shift the start of the next one.
        ByteReader b(r.take(size));
        auto need = [&](std::size_t n) { return b.has(n); };
        Fields f;
        // Numbers are turned back into text so that the binary form goes through the same Builder,
        // with the same range checks, as the other two.
        auto put = [&](const char* key, long long v) { f.add(key, std::to_string(v)); };
        switch (type) {
            case 1:  // info
                if (!need(14)) return {std::nullopt, "binary: short info block"};
                put("size", b.s16());
                // Skipping these 12 bytes after the 2-byte size uses up the 14 checked above; what
                // remains is the face name, cut at its first NUL or at the block's end.
                b.take(12);
                {
                    std::string_view face = b.take(b.remaining());
                    f.add("face", std::string(face.substr(0, face.find('\0'))));
                }
                builder.tag("info", f);
                break;
            case 2:  // common
                if (!need(15)) return {std::nullopt, "binary: short common block"};
                put("lineHeight", b.u(2));
                put("base", b.u(2));
                put("scaleW", b.u(2));
                put("scaleH", b.u(2));
                // Read only to reach the byte that holds the packed flag in its top bit. Eleven of
                // the 15 required bytes are used; the rest go unread.
                b.u(2);
                put("packed", (b.u(1) & 0x80u) ? 1 : 0);
                builder.tag("common", f);
                break;
            case 3: {  // page names, each NUL-terminated, ids in order
                std::string_view all = b.take(b.remaining());
                int id = 0;
                std::size_t start = 0;
                // The id is the position in the list: "a.png", NUL, "b.png", NUL gives pages 0 and
                // 1. An empty name still uses up an id, and a last name without its NUL runs to
                // the end of the block.
                while (start < all.size()) {
                    std::size_t nul = all.find('\0', start);
                    if (nul == std::string_view::npos) nul = all.size();
                    Fields page;
                    page.add("id", std::to_string(id++));
                    page.add("file", std::string(all.substr(start, nul - start)));
                    builder.tag("page", page);
                    start = nul + 1;
                }
                break;
            }
            case 4:  // chars, 20 bytes each
                // The number of glyphs follows from the block size. A 45-byte block gives two
                // glyphs and the 5 left over are ignored.
                while (b.has(20)) {
                    Fields c;
                    auto add = [&](const char* key, long long v) { c.add(key, std::to_string(v)); };
                    // Read as signed, so FF FF FF FF becomes -1, the id glyphFor falls back to,
                    // instead of a value validGlyphId would reject.
                    add("id", static_cast<std::int32_t>(b.u(4)));
                    add("x", b.u(2));
                    add("y", b.u(2));
                    add("width", b.u(2));
                    add("height", b.u(2));
                    add("xoffset", b.s16());
                    add("yoffset", b.s16());
                    add("xadvance", b.s16());
                    add("page", b.u(1));
                    add("chnl", b.u(1));
                    builder.tag("char", c);
                }
                break;
            case 5:  // kerning pairs, 10 bytes each
                while (b.has(10)) {
                    Fields k;
                    k.add("first", std::to_string(static_cast<std::int32_t>(b.u(4))));
                    k.add("second", std::to_string(static_cast<std::int32_t>(b.u(4))));
                    k.add("amount", std::to_string(b.s16()));
                    builder.tag("kerning", k);
                }
                break;
            default:
                break;  // unknown block: skipped by its size
        }
    }
    return builder.finish();
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The binary mark is tested on the raw bytes, before a BOM or blanks are skipped. Input that is
// neither binary nor XML is treated as text, so empty or foreign data ends as "no common line".
BMFontParseResult parseBMFont(std::string_view bytes) {
    if (startsWith(bytes, "BMF")) return parseBinary(bytes);
    if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::size_t first = 0;
    while (first < bytes.size() && (isBlank(bytes[first]) || bytes[first] == '\n')) ++first;
    std::string_view rest = bytes.substr(first);
    if (startsWith(rest, "<?xml") || startsWith(rest, "<font")) return parseXml(bytes);
    return parseText(bytes);
}

// Kerning is looked up by the ids of the glyphs found, so a character drawn as '?' also kerns as
// '?'. A previous of 0 means the start of a line. With xadvance 20 and kerning -2 the result is
// 18; a character with no glyph at all advances by 0.
float bmfontAdvance(const BMFontData& font, char32_t previous, char32_t c) {
    const BMFontGlyph* g = font.glyphFor(c);
    if (!g) return 0;
    float kern = 0;
    if (previous != 0) {
        const BMFontGlyph* p = font.glyphFor(previous);
        if (p) kern = static_cast<float>(font.kerning(p->id, g->id));
    }
    return kern + static_cast<float>(g->xadvance);
}

// Wraps and measures with the same advance function that later places the glyphs, so line breaks,
// alignment and quads agree on kerning. Coordinates have y pointing up and the origin at the
// bottom left of the block.
BMFontTextLayout layoutBMFontText(const BMFontData& font, std::u32string_view text, TextHAlignment alignment,
                                  float maxLineWidth, float fixedWidth) {
    BMFontTextLayout out;
    auto advance = [&font](char32_t previous, char32_t c) { return bmfontAdvance(font, previous, c); };
    std::vector<std::u32string> lines;
    if (!text.empty()) lines = wrapText(text, maxLineWidth, advance);

    std::vector<float> widths;
    float widest = 0;
    for (const auto& line : lines) {
        widths.push_back(measureLine(line, advance));
        widest = std::max(widest, widths.back());
    }
    const float lineHeight = static_cast<float>(font.lineHeight);
    out.lineCount = lines.size();
    // A positive fixed width replaces the measured one even when a line is wider. Empty text has
    // no lines, so its height is 0.
    out.size = Size(fixedWidth > 0 ? fixedWidth : widest, lineHeight * static_cast<float>(lines.size()));

    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The first line starts at the top of the block: two lines of height 20 have their tops at
        // 40 and 20.
        const float lineTop = out.size.height - lineHeight * static_cast<float>(k);
        float pen = alignedLineStart(alignment, out.size.width, widths[k]);
        char32_t previous = 0;
        for (char32_t c : lines[k]) {
            const BMFontGlyph* g = font.glyphFor(c);
            // A skipped character does not become previous, so the next glyph kerns against the
            // last one that was found.
            if (!g) continue;
            pen += advance(previous, c) - static_cast<float>(g->xadvance);  // the kerning part
            // A glyph without area, such as a space, makes no quad but still moves the pen below.
            if (g->width > 0 && g->height > 0) {
                GlyphQuad q;
                q.page = g->page;
                q.source = Rect(static_cast<float>(g->x), static_cast<float>(g->y),
                                static_cast<float>(g->width), static_cast<float>(g->height));
                // The font measures yoffset downwards from the line top, while the target needs
                // its bottom edge. With a line top of 40, yoffset 5 and height 12, the glyph spans
                // from 35 down to 23.
                const float top = lineTop - static_cast<float>(g->yoffset);
                q.target = Rect(pen + static_cast<float>(g->xoffset), top - static_cast<float>(g->height),
                                static_cast<float>(g->width), static_cast<float>(g->height));
                out.quads.push_back(q);
            }
            pen += static_cast<float>(g->xadvance);
            previous = c;
        }
    }
    return out;
}

}  // namespace engine
