#include "engine/ui/label.hpp"

#include <algorithm>
#include <cmath>

#include "engine/graphics/render_context.hpp"
#include "fonts.hpp"

namespace engine {

namespace {
// The function-local static is built on the first call, so code that runs during static
// initialisation elsewhere can use it too. The mutable reference lets the setter write the same
// string the getter returns.
std::string& defaultFont() {
    static std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return file;
}
}  // namespace

const std::string& defaultFontFile() {
    return defaultFont();
}
Label* Label::create() {
    auto* label = new Label();
    return finishCreate(label, label->init());
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment alignment,
                               float maxLineWidth) {
    Label* label = create();
    if (!label) return nullptr;
    // The fields are written directly so that the one relayout() inside setBMFontFilePath() sees
    // them together; the setters would lay the text out once each. A font that fails to load still
    // gives a label, not null, since the result of that call is ignored.
    label->alignment_ = alignment;
    label->maxLineWidth_ = maxLineWidth;
    label->text_ = text;
    label->codePoints_ = decodeUtf8(text);
    label->setBMFontFilePath(fntFile);
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& ttfFile, float fontSize,
                            const Size& dimensions, TextHAlignment alignment) {
    Label* label = create();
    if (!label) return nullptr;
    label->alignment_ = alignment;
    // Zero means that side is not fixed: the layout tests these fields with > 0, and negative
    // input is clamped to zero.
    label->fixedWidth_ = std::max(0.f, dimensions.width);
    label->fixedHeight_ = std::max(0.f, dimensions.height);
    label->text_ = text;
    label->codePoints_ = decodeUtf8(text);
    label->setTTFFont(ttfFile, fontSize);
    return label;
}

Label::~Label() = default;

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

// Must run before a new font is loaded. If loading fails, relayout() takes its no-font branch,
// which clears neither quads_ nor ttfTexture_, so the old text would still be drawn.
void Label::clearFont() {
    bmfont_.reset();
    ttf_.reset();
    quads_.clear();
    ttfTexture_ = nullptr;
}

bool Label::setBMFontFilePath(const std::string& fntFile) {
    clearFont();
    bmfontFile_ = fntFile;
    ttfFile_.clear();
    // A null result leaves an empty label that still remembers the file name, and the caller
    // learns of it from the false return value.
    bmfont_ = FontCache::current().bmfont(fntFile);
    relayout();
    return bmfont_ != nullptr;
}

bool Label::setTTFFont(const std::string& ttfFile, float fontSize) {
    clearFont();
    ttfFile_ = ttfFile;
    bmfontFile_.clear();
    ttf_ = FontCache::current().ttf(ttfFile, fontSize);
    relayout();
    return ttf_ != nullptr;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    // Both layouts work on code points, so these must be decoded again before relayout() runs.
    codePoints_ = decodeUtf8(text);
    relayout();
}

// No relayout: the colour is multiplied in by draw(), and TrueType lines are rendered in white for
// that purpose.
void Label::setTextColor(const Color4B& color) {
    textColor_ = color;
}

void Label::setAlignment(TextHAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    relayout();
}

void Label::setMaxLineWidth(float width) {
    maxLineWidth_ = std::max(0.f, width);
    relayout();
}

void Label::setWidth(float width) {
    fixedWidth_ = std::max(0.f, width);
    relayout();
}

float Label::getLineHeight() const {
    if (bmfont_) return static_cast<float>(bmfont_->data.lineHeight);
    if (ttf_) return ttf_->lineSkip();
    return 0;
}

// At most one font is set, because both font setters go through clearFont(). Without a font the
// label keeps its fixed box, or 0 by 0 when neither side is fixed.
void Label::relayout() {
    if (bmfont_) {
        layoutBMFont();
    } else if (ttf_) {
        layoutTTF();
    } else {
        lineCount_ = 0;
        setContentSize(Size(fixedWidth_, fixedHeight_));
    }
}

void Label::layoutBMFont() {
    // A fixed width wins over the maximum line width: with 200 fixed and a maximum of 300, lines
    // wrap at 200.
    const float wrapAt = fixedWidth_ > 0 ? fixedWidth_ : maxLineWidth_;
    BMFontTextLayout layout = layoutBMFontText(bmfont_->data, codePoints_, alignment_, wrapAt, fixedWidth_);
    lineCount_ = layout.lineCount;
    quads_ = std::move(layout.quads);
    Size size = layout.size;
    if (fixedHeight_ > 0) {
        // The text keeps to the top of a fixed box.
        const float shift = fixedHeight_ - size.height;
        // The y axis points up, so keeping to the top means moving up. Text 40 high in a box of
        // 100 moves up by 60; text 120 high moves by -20 and sticks out below the box.
        for (GlyphQuad& q : quads_) q.target.origin.y += shift;
        size.height = fixedHeight_;
    }
    setContentSize(size);
}

// Wraps the text, renders each line to its own picture, then copies the pictures into one
// transparent RGBA canvas that becomes the texture.
void Label::layoutTTF() {
    const TTFFont& font = *ttf_;
    const float wrapAt = fixedWidth_ > 0 ? fixedWidth_ : maxLineWidth_;
    std::vector<std::u32string> lines;
    if (!codePoints_.empty()) {
        lines = wrapText(codePoints_, wrapAt, [&font](char32_t p, char32_t c) { return font.advance(p, c); });
    }
    std::vector<Image> pictures;
    std::vector<float> widths;
    float widest = 0;
    for (const auto& line : lines) {
        pictures.push_back(font.renderLine(line));
        // A line's picture can be wider than its measured width. Taking the larger value keeps its
        // last columns on the canvas when the width is not fixed.
        widths.push_back(std::max(font.lineWidth(line), static_cast<float>(pictures.back().width())));
        widest = std::max(widest, widths.back());
    }
    lineCount_ = lines.size();
    const float skip = font.lineSkip();
    Size size(fixedWidth_ > 0 ? fixedWidth_ : widest, skip * static_cast<float>(lines.size()));

    // Cleared first so that empty text, or a canvas beyond Image::maxSide(), leaves no picture of
    // the former text.
    ttfTexture_ = nullptr;
    const int w = static_cast<int>(std::ceil(size.width));
    const int h = static_cast<int>(std::ceil(size.height));
    if (w > 0 && h > 0 && w <= Image::maxSide() && h <= Image::maxSide()) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Image& line = pictures[k];
            const int x0 = static_cast<int>(std::lround(alignedLineStart(alignment_, size.width, widths[k])));
            const int y0 = static_cast<int>(std::lround(skip * static_cast<float>(k)));
            for (int y = 0; y < line.height(); ++y) {
                const int ty = y0 + y;
                // A line's picture may be taller than the line skip, so the last one can reach
                // past the canvas. Such rows are dropped, as they would index outside pixels.
                if (ty < 0 || ty >= h) continue;
                for (int x = 0; x < line.width(); ++x) {
                    const int tx = x0 + x;
                    if (tx < 0 || tx >= w) continue;
                    const std::uint8_t* src =
                        &line.pixels()[(static_cast<std::size_t>(y) * line.width() + x) * 4];
                    std::uint8_t* dst = &pixels[(static_cast<std::size_t>(ty) * w + tx) * 4];
                    // Lines of a tall font can overlap a little: keep the stronger coverage.
                    if (src[3] >= dst[3]) std::copy(src, src + 4, dst);
                }
            }
        }
        ttfTexture_ = Texture::createWithImage(Image(w, h, std::move(pixels)), "label:" + ttfFile_);
    }
    // Kept apart from the content size because it is rounded up to whole pixels: a width of 100.3
    // gives a texture 101 wide, drawn at 101 points so it isn't squeezed.
    ttfTextureSize_ = Size(static_cast<float>(w), static_cast<float>(h));
    // Applied after the canvas is built, so a tall box doesn't enlarge the texture; draw() places
    // the picture at the top of the box.
    if (fixedHeight_ > 0) size.height = fixedHeight_;
    setContentSize(size);
}

namespace {

// Image rows run downwards while y runs upwards, so the bottom vertices take v1 and the top ones
// v0.
void addTexturedQuad(RenderContext& ctx, Texture* texture, const AffineTransform& t, const Rect& target,
                     float u0, float v0, float u1, float v1, const Color4B& color, float globalZ) {
    const float x0 = target.getMinX();
    const float x1 = target.getMaxX();
    const float y0 = target.getMinY();
    const float y1 = target.getMaxY();
    const Vertex quad[4] = {
        {t.apply({x0, y0}), color, {u0, v1}},
        {t.apply({x1, y0}), color, {u1, v1}},
        {t.apply({x0, y1}), color, {u0, v0}},
        {t.apply({x1, y1}), color, {u1, v0}},
    };
    ctx.addQuad(texture, BlendFunc::ALPHA_NON_PREMULTIPLIED, quad, globalZ);
}

// Adding 127 rounds to the nearest value, and 255 acts as one: 200 times 255 gives 200, and 128
// times 128 gives 64.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

}  // namespace

void Label::draw(RenderContext& ctx, const AffineTransform& transform) {
    const Color3B node = getDisplayedColor();
    const Color4B color(multiply(node.r, textColor_.r), multiply(node.g, textColor_.g),
                        multiply(node.b, textColor_.b), multiply(getDisplayedOpacity(), textColor_.a));
    if (color.a == 0) return;

    if (bmfont_) {
        for (const GlyphQuad& q : quads_) {
            auto page = bmfont_->pages.find(q.page);
            // Glyphs on a page that has no texture are skipped, and the rest of the text still
            // appears.
            if (page == bmfont_->pages.end()) continue;
            Texture* texture = page->second.get();
            // Normalise by the picture itself: scaleW/scaleH in the file may disagree with it.
            const float tw = static_cast<float>(texture->getPixelsWide());
            const float th = static_cast<float>(texture->getPixelsHigh());
            addTexturedQuad(ctx, texture, transform, q.target, q.source.getMinX() / tw,
                            q.source.getMinY() / th, q.source.getMaxX() / tw, q.source.getMaxY() / th, color,
                            getGlobalZOrder());
        }
        return;
    }
    if (ttfTexture_) {
        const float top = getContentSize().height;
        // Hangs the picture from the top edge: in a box 100 high, a texture 41 high has its bottom
        // at 59.
        Rect target(0, top - ttfTextureSize_.height, ttfTextureSize_.width, ttfTextureSize_.height);
        addTexturedQuad(ctx, ttfTexture_.get(), transform, target, 0, 0, 1, 1, color, getGlobalZOrder());
    }
}

}  // namespace engine
