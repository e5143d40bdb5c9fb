#pragma once
// Text helpers shared by both kinds of label: UTF-8 decoding and word wrapping.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Horizontal alignment of the lines of a label within its width.
enum class TextHAlignment { left, center, right };

/// Decodes UTF-8. A byte that does not start a valid sequence is taken as a Latin-1 character,
/// so names stored in the older single-byte form still show their accented letters.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);
/// Appends one code point as UTF-8 (invalid code points become U+FFFD).
void appendUtf8(std::string& out, char32_t codePoint);

/// Pen advance of `c` when it follows `previous` (0 at the start of a line): the glyph's advance
/// plus any kerning between the two.
using AdvanceFunction = std::function<float(char32_t previous, char32_t c)>;

/// Width of one line as the pen sees it: the sum of advances.
float measureLine(std::u32string_view line, const AdvanceFunction& advance);

/// Splits text into lines: at every '\n', and, when maxWidth > 0, between words so that no line
/// is wider than maxWidth. A single word wider than maxWidth is broken between characters.
/// Spaces at a wrap point are dropped; spaces the text starts a paragraph with are kept.
std::vector<std::u32string> wrapText(std::u32string_view text, float maxWidth,
                                     const AdvanceFunction& advance);

/// X of a line's start for an alignment, within a box of the given width.
float alignedLineStart(TextHAlignment alignment, float boxWidth, float lineWidth);

}  // namespace engine
