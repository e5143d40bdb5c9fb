/*
 * Converts text between UTF-8 and code points and breaks it into lines for drawing. wrapText
 * splits at newlines and hands each paragraph to a greedy wrapper that measures with the caller's
 * advance function. That function receives the previous character too, so widths can depend on
 * pairs; 0 stands for the start of a line. alignedLineStart then places a line of known width in
 * its box.
 */
#include "engine/ui/text_layout.hpp"

namespace engine {

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        unsigned char b0 = byte(i);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        std::size_t length = b0 < 0x80           ? 1
                             : (b0 >> 5) == 0x6  ? 2
                             : (b0 >> 4) == 0xE  ? 3
                             : (b0 >> 3) == 0x1E ? 4
                                                 : 0;
        char32_t cp = 0;
        bool valid = length > 0 && i + length <= text.size();
        if (valid) {
            // The shift leaves the lead byte's payload: 5 bits for length 2, 4 for 3 and 3 for 4.
            // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
            cp = length == 1 ? b0 : (b0 & (0x7F >> length));
            for (std::size_t k = 1; k < length && valid; ++k) {
                unsigned char b = byte(i + k);
                valid = (b & 0xC0) == 0x80;
                cp = (cp << 6) | (b & 0x3F);
            }
            // Overlong forms, surrogates and values past the last code point are not UTF-8.
            static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = valid && cp >= kMinimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (valid) {
            out.push_back(cp);
            i += length;
        } else {
            // A bad byte becomes the code point of the same value and only that byte is skipped,
            // so decoding resumes at the next one. The overlong pair C0 80 yields U+00C0 and
            // U+0080.
            out.push_back(static_cast<char32_t>(b0));
            ++i;
        }
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    // Values UTF-8 cannot carry are written as the replacement character, so the output is valid
    // for any input.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    // One byte per character is only a starting guess; text outside ASCII makes the string grow.
    out.reserve(text.size());
    for (char32_t cp : text) appendUtf8(out, cp);
    return out;
}

float measureLine(std::u32string_view line, const AdvanceFunction& advance) {
    float width = 0;
    char32_t previous = 0;
    for (char32_t c : line) {
        width += advance(previous, c);
        previous = c;
    }
    return width;
}

namespace {

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

/// Greedy wrapping of one paragraph (no '\n' inside).
void wrapParagraph(std::u32string_view text, float maxWidth, const AdvanceFunction& advance,
                   std::vector<std::u32string>& lines) {
    std::u32string line;
    float lineWidth = 0;

    // Measures the line as if piece were added, without changing it. Only the new characters are
    // walked, starting from the line's last one so that pair spacing across the join counts.
    auto widthAfter = [&](std::u32string_view piece) {
        float w = lineWidth;
        char32_t previous = line.empty() ? 0 : line.back();
        for (char32_t c : piece) {
            w += advance(previous, c);
            previous = c;
        }
        return w;
    };
    // Trailing spaces are dropped from the finished line, and the width restarts at 0 for the
    // next.
    auto flush = [&] {
        while (!line.empty() && isSpace(line.back())) line.pop_back();
        lines.push_back(line);
        line.clear();
        lineWidth = 0;
    };
    auto append = [&](std::u32string_view piece) {
        lineWidth = widthAfter(piece);
        line.append(piece);
    };

    auto lineHasGlyph = [&] { return line.find_first_not_of(U" \t") != std::u32string::npos; };
    std::size_t i = 0;
    bool paragraphStart = true;
    // Each round takes a run of spaces and the word after it. With unit widths and a limit of 5,
    // "ab cde fg" becomes "ab", "cde" and "fg": adding " cde" to "ab" would make 6.
    while (i < text.size()) {
        std::size_t spacesEnd = i;
        while (spacesEnd < text.size() && isSpace(text[spacesEnd])) ++spacesEnd;
        std::size_t wordEnd = spacesEnd;
        while (wordEnd < text.size() && !isSpace(text[wordEnd])) ++wordEnd;
        std::u32string_view spaces = text.substr(i, spacesEnd - i);
        std::u32string_view word = text.substr(spacesEnd, wordEnd - spacesEnd);
        i = wordEnd;

        if (paragraphStart) {
            append(spaces);  // indentation is the writer's choice
            paragraphStart = false;
        } else if (lineHasGlyph()) {
            std::u32string candidate(spaces);
            candidate.append(word);
            // Spaces and word are measured together but only the spaces are added here; the loop
            // below adds the word.
            if (widthAfter(candidate) <= maxWidth) {
                append(spaces);
            } else {
                flush();  // the spaces at the wrap point go with it
            }
        }

        // Place the word, breaking it between characters when it alone is too wide.
        for (char32_t c : word) {
            std::u32string_view one(&c, 1);
            // A break needs a glyph already on the line, so a character wider than the limit is
            // still placed and the loop moves on. At a limit of 5, "abcdefg" splits into "abcde"
            // and "fg".
            if (lineHasGlyph() && widthAfter(one) > maxWidth) flush();
            append(one);
        }
    }
    // Also runs for an empty paragraph, so a blank line in the text stays a blank line.
    flush();
}

}  // namespace

std::vector<std::u32string> wrapText(std::u32string_view text, float maxWidth,
                                     const AdvanceFunction& advance) {
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(U'\n', start);
        std::u32string_view paragraph =
            text.substr(start, end == std::u32string_view::npos ? text.size() - start : end - start);
        // A width of zero or less turns wrapping off; lines then break only at newlines and keep
        // their trailing spaces.
        if (maxWidth > 0) {
            wrapParagraph(paragraph, maxWidth, advance, lines);
        } else {
            lines.emplace_back(paragraph);
        }
        // Checked after the paragraph is added, so empty text gives one empty line and "a\n" gives
        // two lines.
        if (end == std::u32string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

float alignedLineStart(TextHAlignment alignment, float boxWidth, float lineWidth) {
    switch (alignment) {
        case TextHAlignment::center:
            // In a box of 100 a line of 60 starts at 20, or at 40 when right aligned. A line wider
            // than the box gets a negative start and sticks out.
            return (boxWidth - lineWidth) / 2;
        case TextHAlignment::right:
            return boxWidth - lineWidth;
        case TextHAlignment::left:
            break;
    }
    return 0;
}

}  // namespace engine
