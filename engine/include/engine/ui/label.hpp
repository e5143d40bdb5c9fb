#pragma once
// Label: a line or block of text drawn from a bitmap font (.fnt with page pictures) or a TrueType
// font (rendered into a texture).
//
// The content size follows the text: the widest line (or the fixed width, when one is set) by the
// number of lines times the line height. Lines break at '\n' and, with a maximum line width or a
// fixed width, between words. Text is UTF-8; accented Latin letters of player names show when
// the font has them. The anchor defaults to the centre.
//
// A missing or malformed font is logged with its file name (and counted in strict mode); the
// label then shows nothing, but keeps its text, so the rest of a screen still works.

#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/graphics/texture.hpp"
#include "engine/ui/bmfont.hpp"
#include "engine/ui/text_layout.hpp"

namespace engine {

struct LoadedBMFont;
class TTFFont;

/// The TrueType font of widgets that are not given one (the plain message box, edit boxes before
/// setFont). Default: the DejaVu Sans of the system's font package.
const std::string& defaultFontFile();

class Label : public Node {
public:
    /// A label without a font; give it one with setBMFontFilePath or setTTFFont.
    static Label* create();
    /// Text in a bitmap font. maxLineWidth > 0 wraps at that width (unscaled points).
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment alignment = TextHAlignment::left, float maxLineWidth = 0);
    /// Text in a TrueType font at `fontSize` points. A non-zero dimensions.width fixes the width
    /// (and wraps at it).
    static Label* createWithTTF(const std::string& text, const std::string& ttfFile, float fontSize,
                                const Size& dimensions = Size(),
                                TextHAlignment alignment = TextHAlignment::left);
    ~Label() override;
    bool init() override;
    std::string typeName() const override { return "Label"; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    /// Switches to a bitmap font; false (logged) when it cannot be loaded.
    bool setBMFontFilePath(const std::string& fntFile);
    const std::string& getBMFontFilePath() const { return bmfontFile_; }
    /// Switches to a TrueType font; false (logged) when it cannot be loaded.
    bool setTTFFont(const std::string& ttfFile, float fontSize);
    /// A font is loaded and the label can draw.
    bool hasFont() const { return bmfont_ != nullptr || ttf_ != nullptr; }

    /// Multiplies the glyphs (white in TrueType labels) together with the node colour and opacity.
    void setTextColor(const Color4B& color);

    void setAlignment(TextHAlignment alignment);
    /// Wraps lines at this width; the label is as wide as its widest line. 0: no wrapping.
    void setMaxLineWidth(float width);
    /// Fixes the label's width (lines wrap at it and align within it). 0: width follows the text.
    void setWidth(float width);

    std::size_t getLineCount() const { return lineCount_; }
    /// The line height in unscaled points.
    float getLineHeight() const;

    void draw(RenderContext& ctx, const AffineTransform& transform) override;

protected:
    Label() = default;

private:
    void relayout();
    void layoutBMFont();
    void layoutTTF();
    void clearFont();

    std::string text_;
    std::u32string codePoints_;
    TextHAlignment alignment_ = TextHAlignment::left;
    float maxLineWidth_ = 0;
    float fixedWidth_ = 0;
    float fixedHeight_ = 0;
    Color4B textColor_ = Color4B::WHITE;
    std::size_t lineCount_ = 0;

    std::string bmfontFile_;
    std::shared_ptr<LoadedBMFont> bmfont_;
    std::vector<GlyphQuad> quads_;

    std::string ttfFile_;
    std::shared_ptr<TTFFont> ttf_;
    RefPtr<Texture> ttfTexture_;
    Size ttfTextureSize_;
};

}  // namespace engine
