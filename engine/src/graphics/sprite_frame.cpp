// Sprite frames and the sprite-sheet loader.

#include "engine/graphics/sprite_frame.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/graphics/plist.hpp"
#include "engine/graphics/texture_cache.hpp"
#include "engine/services/files.hpp"

namespace engine {

// Stands for an untrimmed, upright frame: no offset, and an original size equal to the rect's.
SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2{}, rect.size);
}

// The frame goes to the autorelease pool, so a caller that wants to keep it must take a reference.
// rect carries the upright size even when rotated is true; computeTexCoords and fitsAtlas swap the
// sides themselves.
SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    auto* f = new SpriteFrame();
    f->texture_ = texture;
    f->rect_ = rect;
    f->rotated_ = rotated;
    f->offset_ = offset;
    f->originalSize_ = originalSize;
    f->autorelease();
    return f;
}

SpriteFrame* SpriteFrame::create(const std::string& file, const Rect& rect) {
    Texture* texture = TextureCache::current().addImage(file);
    return texture ? createWithTexture(texture, rect) : nullptr;
}

// out follows the corners of the upright picture: bottom-left, bottom-right, top-left, top-right.
// Texture rows count downwards, so the bottom edge of an unrotated frame is y + h. Without a
// texture the divisors are 1 and plain pixel coordinates come out.
void SpriteFrame::computeTexCoords(const Texture* texture, const Rect& rect, bool rotated, Vec2 out[4]) {
    const float tw = texture ? static_cast<float>(texture->getPixelsWide()) : 1.0f;
    const float th = texture ? static_cast<float>(texture->getPixelsHigh()) : 1.0f;
    const float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    auto uv = [&](float px, float py) { return Vec2{px / tw, py / th}; };
    if (rotated) {
        // Stored turned clockwise: the upright top-left is the stored top-right, and so on.
        out[0] = uv(x, y);          // bottom-left
        // A rotated frame covers h across and w down in the atlas. With origin (10, 20), size 30 x
        // 40 and a 100 x 200 texture, this corner is (10/100, (20 + 30)/200) = (0.1, 0.25), and
        // the top-right one is (0.5, 0.25).
        out[1] = uv(x, y + w);      // bottom-right
        out[2] = uv(x + h, y);      // top-left
        out[3] = uv(x + h, y + w);  // top-right
    } else {
        out[0] = uv(x, y + h);
        out[1] = uv(x + w, y + h);
        out[2] = uv(x, y);
        out[3] = uv(x + w, y);
    }
}

// ---- SpriteFrameCache --------------------------------------------------------------------------------

namespace {

constexpr const char* kTag = "spriteframes";

// The count returned by the parser is not needed: text with fewer than four numbers leaves the
// rest of the rect at 0.
Rect readRect(const PlistValue& v) {
    float n[4];
    parseGeometryNumbers(v.asString(), n, 4);
    return {n[0], n[1], n[2], n[3]};
}

Vec2 readPair(const PlistValue& v) {
    float n[2];
    parseGeometryNumbers(v.asString(), n, 2);
    return {n[0], n[1]};
}

struct FrameGeometry {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    std::vector<std::string> aliases;
};

// A stated format wins. Otherwise the first frame with a telltale key decides: "textureRect" means
// 3, "frame" means 2, "x" means 0. If no frame has one of them, 2 is assumed.
int detectFormat(const PlistValue& frames, const PlistValue& metadata) {
    if (metadata.contains("format")) return metadata["format"].asInt();
    for (const auto& [name, frame] : frames.members()) {
        if (frame.contains("textureRect")) return 3;
        if (frame.contains("frame")) return 2;
        if (frame.contains("x")) return 0;
    }
    return 2;
}

// Format 0 has a field per number, format 3 has key names of its own, and 1 and 2 share the code
// at the end. The caller has already refused numbers outside 0 to 3.
FrameGeometry readFrame(const PlistValue& d, int format) {
    FrameGeometry g;
    if (format == 0) {
        g.rect = {d["x"].asFloat(), d["y"].asFloat(), d["width"].asFloat(), d["height"].asFloat()};
        g.offset = {d["offsetX"].asFloat(), d["offsetY"].asFloat()};
        const float ow = std::fabs(d["originalWidth"].asFloat());
        const float oh = std::fabs(d["originalHeight"].asFloat());
        // An original size of 0 gives way to the frame's own size, so the frame counts as
        // untrimmed on that axis.
        g.originalSize = {ow > 0 ? ow : g.rect.size.width, oh > 0 ? oh : g.rect.size.height};
        return g;
    }
    if (format == 3) {
        const Rect texRect = readRect(d["textureRect"]);
        const Vec2 size = d.contains("spriteSize") ? readPair(d["spriteSize"])
                                                   : Vec2{texRect.size.width, texRect.size.height};
        g.rect = {texRect.origin.x, texRect.origin.y, size.x, size.y};
        g.rotated = d["textureRotated"].asBool();
        g.offset = readPair(d["spriteOffset"]);
        const Vec2 source = d.contains("spriteSourceSize") ? readPair(d["spriteSourceSize"]) : size;
        g.originalSize = {source.x, source.y};
        for (const auto& alias : d["aliases"].items()) g.aliases.push_back(alias.asString());
        return g;
    }
    g.rect = readRect(d["frame"]);
    // In format 1 a "rotated" entry is ignored.
    g.rotated = format >= 2 && d["rotated"].asBool();
    const Vec2 source =
        d.contains("sourceSize") ? readPair(d["sourceSize"]) : Vec2{g.rect.size.width, g.rect.size.height};
    g.originalSize = {source.x, source.y};
    if (d.contains("offset")) {
        g.offset = readPair(d["offset"]);
    } else if (d.contains("sourceColorRect")) {
        const Rect c = readRect(d["sourceColorRect"]);
        // The offset runs from the centre of the source picture to the centre of its visible part,
        // with y turned to point up. For a 100 x 80 source and a visible rect at (10, 5) of 40 x
        // 30, it is 10 + 20 - 50 = -20 and 40 - (5 + 15) = 20.
        g.offset = {c.origin.x + c.size.width / 2 - source.x / 2,
                    source.y / 2 - (c.origin.y + c.size.height / 2)};
    }
    return g;
}

// Checks the area as stored, so a rotated frame has its sides swapped: 30 x 40 at (10, 20) needs a
// texture of at least 50 x 50. The 0.01 allows for float rounding, and a NaN fails the
// comparisons.
bool fitsAtlas(const FrameGeometry& g, const Texture& texture) {
    const float w = g.rotated ? g.rect.size.height : g.rect.size.width;
    const float h = g.rotated ? g.rect.size.width : g.rect.size.height;
    return g.rect.origin.x >= 0 && g.rect.origin.y >= 0 && w >= 0 && h >= 0 &&
           g.rect.origin.x + w <= static_cast<float>(texture.getPixelsWide()) + 0.01f &&
           g.rect.origin.y + h <= static_cast<float>(texture.getPixelsHigh()) + 0.01f;
}

}  // namespace

SpriteFrameCache::SpriteFrameCache() = default;
SpriteFrameCache::~SpriteFrameCache() = default;

// Creates the cache on first use and hands it to the current Services, so each Services has its
// own.
SpriteFrameCache& SpriteFrameCache::current() {
    Services& s = Services::current();
    if (auto* cache = s.tryGet<SpriteFrameCache>()) return *cache;
    return s.provide(std::make_unique<SpriteFrameCache>());
}

// A plist that is already loaded returns true at once, even when another textureFile is given. The
// failing returns all come before framesOfFile_ is changed, so a failed load can be tried again.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    if (framesOfFile_.count(plist)) return true;
    auto root = loadPlistFile(plist);
    if (!root) return false;
    if (!root->isDict() || !(*root)["frames"].isDict()) {
        logFault(kTag, plist + ": no \"frames\" dictionary");
        return false;
    }
    // Both references may point into *root, so root must stay alive and unchanged until the frames
    // are read.
    const PlistValue& frames = (*root)["frames"];
    const PlistValue& metadata = (*root)["metadata"];
    // Without a metadata entry the sheet counts as format 0. metadata is then the shared empty
    // value, so the lookups below need no extra check.
    const int format = root->contains("metadata") ? detectFormat(frames, metadata) : 0;
    if (format < 0 || format > 3) {
        logFault(kTag, plist + ": unknown format " + std::to_string(format));
        return false;
    }

    // The texture: as given, else as the metadata names it, beside the plist.
    const Files& files = Files::ofCurrentContext();
    const std::string plistFolder = Files::folderOf(files.fullPathFor(plist));
    std::string texName = textureFile;
    if (texName.empty()) texName = metadata["textureFileName"].asString();
    if (texName.empty()) texName = metadata["realTextureFileName"].asString();
    // With no name given or found, the plist's own name is used: "ui/hero.plist" becomes
    // "ui/hero.png".
    if (texName.empty()) {
        texName = plist;
        const auto dot = texName.find_last_of('.');
        if (dot != std::string::npos) texName.resize(dot);
        texName += ".png";
    }
    // The first match wins: an absolute path, the caller's file through the search paths, the name
    // relative to the plist's folder, then its bare file name in that folder.
    std::string texPath;
    if (!texName.empty() && texName[0] == '/')
        texPath = texName;
    else if (!textureFile.empty() && files.exists(textureFile))
        texPath = files.fullPathFor(textureFile);
    else if (Files::fileExistsAt(plistFolder + texName))
        texPath = plistFolder + texName;
    else if (Files::fileExistsAt(plistFolder + Files::fileNameOf(texName)))
        texPath = plistFolder + Files::fileNameOf(texName);
    else
        texPath = texName;  // through the search paths; logs as missing if absent
    Texture* texture = TextureCache::current().addImage(texPath);
    if (!texture) {
        logMissing(kTag, plist + ": texture " + texName);
        return false;
    }

    // This entry marks the plist as loaded, so it is made only once the texture is there. It stays
    // even if every frame below is skipped.
    auto& added = framesOfFile_[plist];
    for (const auto& [name, dict] : frames.members()) {
        if (!dict.isDict()) {
            logFault(kTag, plist + ": frame " + name + " is not a dictionary");
            continue;
        }
        const FrameGeometry g = readFrame(dict, format);
        // A bad frame is logged and skipped; the rest of the sheet still loads.
        if (!fitsAtlas(g, *texture)) {
            logFault(kTag, plist + ": frame " + name + " lies outside its texture");
            continue;
        }
        SpriteFrame* frame =
            SpriteFrame::createWithTexture(texture, g.rect, g.rotated, g.offset, g.originalSize);
        frame->setName(name);
        frames_[name] = frame;
        // The frame is recorded along with its name so that removeSpriteFramesFromFile can tell
        // whether the name still belongs to this file.
        added.emplace_back(name, frame);
        for (const auto& alias : g.aliases) {
            if (alias.empty()) continue;
            if (frames_.count(alias))
                log(LogLevel::warning, kTag, "%s: alias %s already names a frame", plist.c_str(),
                    alias.c_str());
            // An alias shares the same frame object, whose own name stays the main one. It takes
            // over a name already in use, after the warning.
            frames_[alias] = frame;
            added.emplace_back(alias, frame);
        }
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return framesOfFile_.count(plist) != 0;
}

// Erases a name only while it still leads to the frame this file added. If a second sheet has
// since redefined "hero", removing the first leaves the newer "hero" in place. Dropping the file's
// entry lets the plist be loaded again.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto it = framesOfFile_.find(plist);
    if (it == framesOfFile_.end()) return;
    for (const auto& [name, frame] : it->second) {
        auto named = frames_.find(name);
        if (named != frames_.end() && named->second.get() == frame.get()) frames_.erase(named);
    }
    framesOfFile_.erase(it);
}

// An existing frame name is kept, so a frame can be registered under a name that differs from its
// own. An earlier frame under that name is replaced.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    if (frame->getName().empty()) frame->setName(name);
    frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    SpriteFrame* frame = findSpriteFrame(name);
    if (!frame) logMissing(kTag, "frame " + name);
    return frame;
}

// Unlike getSpriteFrameByName it logs nothing on a miss, which suits callers that merely probe for
// a name.
SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

}  // namespace engine
