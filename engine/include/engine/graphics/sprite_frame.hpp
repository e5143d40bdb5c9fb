#pragma once
// Sprite frames (a picture inside a texture) and the sprite-frame cache fed by sprite sheets.
//
// Geometry of a frame, in texture pixels (one point per pixel):
//   rect          where the stored pixels are: top-left corner (y down) and the trimmed size as
//                 displayed (unrotated). A rotated frame occupies rect.height × rect.width pixels
//                 in the texture: it was stored turned 90° clockwise.
//   originalSize  the untrimmed canvas; a sprite showing the frame has this content size.
//   offset        centre of the trimmed pixels minus centre of the canvas, x right, y up.

#include <map>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "engine/graphics/texture.hpp"

namespace engine {

class SpriteFrame : public Ref {
public:
    /// The whole of `texture`, or a part of it (autoreleased). `texture` may be nullptr (an empty frame).
    static SpriteFrame* createWithTexture(Texture* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);
    /// A frame of the picture file `file` (through the texture cache); nullptr when it cannot load.
    static SpriteFrame* create(const std::string& file, const Rect& rect);

    Texture* getTexture() const { return texture_.get(); }
    void setTexture(Texture* texture) { texture_ = texture; }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }

    /// The name it was registered under in the cache (empty for a frame made directly).
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    /// Texture coordinates (0..1, v down) of the upright frame's corners: bottom-left,
    /// bottom-right, top-left, top-right. Rotation is undone here.
    void getTexCoords(Vec2 out[4]) const { computeTexCoords(texture_.get(), rect_, rotated_, out); }
    /// The same for any rectangle of `texture` (nullptr: coordinates in pixels).
    static void computeTexCoords(const Texture* texture, const Rect& rect, bool rotated, Vec2 out[4]);

private:
    SpriteFrame() = default;

    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
};

/// Frames by name, loaded from sprite-sheet frame lists (.plist, formats 0 to 3). A context service.
class SpriteFrameCache {
public:
    SpriteFrameCache();
    ~SpriteFrameCache();
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    /// The frame cache of Services::current(), provided on first use.
    static SpriteFrameCache& current();

    /// Loads the frames of `plist` with the texture `textureFile` (empty: the one its metadata
    /// names, relative to the plist's folder). A missing or malformed list or texture is logged
    /// with its name and loads nothing; bad frames inside a good list are skipped and logged.
    /// Loading a list already loaded does nothing. Returns whether the list is loaded afterwards.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile = {});
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    /// Removes the frames that list added (frames in use stay alive with their sprites).
    void removeSpriteFramesFromFile(const std::string& plist);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    /// The frame, or nullptr (logged as missing) when no loaded sheet has it.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    /// Like getSpriteFrameByName, without logging: for code that checks before it asks.
    SpriteFrame* findSpriteFrame(const std::string& name) const;
    std::size_t count() const { return frames_.size(); }

private:
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    /// The names a sheet registered and the frame each got. A later sheet may take a name over;
    /// removing the first sheet then leaves that name alone.
    std::map<std::string, std::vector<std::pair<std::string, RefPtr<SpriteFrame>>>> framesOfFile_;
};

}  // namespace engine
