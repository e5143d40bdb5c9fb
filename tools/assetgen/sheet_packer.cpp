// Shelf packing: frames sorted tallest first go left to right onto shelves; the atlas width
// is the power of two from 64 to 4096 that gives the smallest area. Frames much taller than
// wide are stored turned 90° clockwise (the format's "rotated"), which keeps shelves low.
// A two-pixel transparent gutter keeps linear filtering from bleeding between frames.

#include "sheet_packer.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "art_registry.hpp"
#include "plist_writer.hpp"

namespace assetgen {

namespace {

// Collects named canvases and turns them into one atlas picture plus a text list of where the
// frames lie. SheetBuilder stores frames through add; write then sorts their indices, lets shelve
// try a layout at each width, keeps the smallest trial, draws from it and registers the sheet.
// Sorting, layout and drawing must agree on which frames are turned, so they all rest on
// storesRotated.
constexpr int kGutter = 2;
constexpr int kMaxAtlasWidth = 4096;

// x and y are the top-left corner of the stored cell, after turning; frame is an index into
// frames_.
struct Placement {
    std::size_t frame;
    int x, y;
    bool rotated;
};

// A 20 × 60 frame is turned and takes a 60 × 20 cell, while 30 × 60 stays upright because 60 is
// not more than twice 30.
bool storesRotated(const Canvas& c) {
    return c.height() >= 48 && c.height() > 2 * c.width();
}

int storedWidth(const Canvas& c) {
    return storesRotated(c) ? c.height() : c.width();
}
int storedHeight(const Canvas& c) {
    return storesRotated(c) ? c.width() : c.height();
}

// Places the frames (given in packing order) on shelves of the given width; returns the height.
int shelve(const std::vector<std::size_t>& order, const std::vector<const Canvas*>& canvases, int atlasWidth,
           std::vector<Placement>& out) {
    // The caller reuses one vector over several widths. After a return of -1 it holds an
    // unfinished layout that must not be used.
    out.clear();
    int x = kGutter, y = kGutter, shelfHeight = 0;
    for (std::size_t index : order) {
        const Canvas& c = *canvases[index];
        const int w = storedWidth(c), h = storedHeight(c);
        // Tests the frame against an empty shelf: at width 64 the widest that fits is 60. Wrapping
        // cannot help a wider one, so without this it would be placed past the right edge.
        if (w + 2 * kGutter > atlasWidth) return -1;
        // Example at width 64 with three 28 × 20 frames: two go to x 2 and 32, the third would
        // need 62 + 28 + 2 = 92, so it wraps to y 24, and the height returned is 46.
        if (x + w + kGutter > atlasWidth) {
            y += shelfHeight + kGutter;
            x = kGutter;
            shelfHeight = 0;
        }
        out.push_back({index, x, y, storesRotated(c)});
        x += w + kGutter;
        shelfHeight = std::max(shelfHeight, h);
    }
    return y + shelfHeight + kGutter;
}

}  // namespace

SheetBuilder::SheetBuilder(std::string name) : name_(std::move(name)) {}

void SheetBuilder::frame(std::string frameName, int width, int height,
                         const std::function<void(cairo_t*)>& draw) {
    Canvas canvas(width, height);
    draw(canvas.cr());
    add(std::move(frameName), std::move(canvas));
}

void SheetBuilder::add(std::string frameName, Canvas canvas) {
    // write matches frames by name when it restores their order, so two with one name would each
    // be listed twice.
    for (const auto& f : frames_) {
        if (f.name == frameName)
            throw std::runtime_error("assetgen: frame " + frameName + " twice in " + name_);
    }
    frames_.push_back({std::move(frameName), std::move(canvas)});
}

std::string formatFrameList(const std::vector<PlistFrame>& frames, std::string_view textureName,
                            int atlasWidth, int atlasHeight) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "{" + std::string chains.
    auto size = [](int w, int h) {
        std::string out(1, '{');
        out.append(std::to_string(w)).append(1, ',').append(std::to_string(h)).append(1, '}');
        return out;
    };
    auto rect = [&](int x, int y, int w, int h) {
        std::string out(1, '{');
        out.append(size(x, y)).append(1, ',').append(size(w, h)).append(1, '}');
        return out;
    };
    PlistWriter plist;
    plist.beginDict().key("frames").beginDict();
    for (const auto& f : frames) {
        plist.key(f.name).beginDict();
        // A frame at 2,2 sized 20 × 60 gives {{2,2},{20,60}}; write passes the upright size even
        // when rotated is true.
        plist.key("frame").string(rect(f.x, f.y, f.width, f.height));
        plist.key("offset").string("{0,0}");
        plist.key("rotated").boolean(f.rotated);
        plist.key("sourceColorRect").string(rect(0, 0, f.width, f.height));
        plist.key("sourceSize").string(size(f.width, f.height));
        plist.endDict();
    }
    plist.endDict().key("metadata").beginDict();
    plist.key("format").integer(2);
    plist.key("realTextureFileName").string(textureName);
    plist.key("size").string(size(atlasWidth, atlasHeight));
    plist.key("textureFileName").string(textureName);
    plist.endDict().endDict();
    return plist.finish();
}

void SheetBuilder::write(Pack& pack, std::string_view layout,
                         std::initializer_list<std::string_view> folders) const {
    std::vector<const Canvas*> canvases;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        canvases.push_back(&frames_[i].canvas);
        order.push_back(i);
    }
    // Ties keep the order of adding, so the same frames give the same layout each time.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int ha = storedHeight(*canvases[a]), hb = storedHeight(*canvases[b]);
        if (ha != hb) return ha > hb;
        return storedWidth(*canvases[a]) > storedWidth(*canvases[b]);
    });

    std::vector<Placement> best, trial;
    long bestArea = -1;
    int bestWidth = 0, bestHeight = 0;
    for (int width = 64; width <= kMaxAtlasWidth; width *= 2) {
        const int height = shelve(order, canvases, width, trial);
        if (height < 0) continue;
        const long area = static_cast<long>(width) * height;
        // Prefer roughly square atlases: a very tall strip is as bad for caches as waste.
        if (height > 2 * width && width < kMaxAtlasWidth) continue;
        // Strictly less keeps the narrower atlas on a tie. Width 4096 is exempt from the shape
        // test above, so a tall layout still has one candidate left.
        if (bestArea < 0 || area < bestArea) {
            bestArea = area;
            best = trial;
            bestWidth = width;
            bestHeight = height;
        }
    }
    // Reached when some frame is stored wider than 4092 pixels, which makes shelve fail at every
    // width.
    if (bestArea < 0) throw std::runtime_error("assetgen: sheet " + name_ + " does not fit an atlas");

    Canvas atlas(bestWidth, bestHeight);
    cairo_t* cr = atlas.cr();
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    std::vector<PlistFrame> listed;
    RegisteredSheet record;
    for (const auto& p : best) {
        const Frame& f = frames_[p.frame];
        cairo_surface_flush(f.canvas.surface());
        cairo_save(cr);
        if (p.rotated) {
            // A quarter turn swings the frame to the left of its origin, so the origin goes to the
            // cell's right edge. A 20 × 60 frame at 2,2 starts from 62,2 and covers x 2 to 62 and
            // y 2 to 22.
            cairo_translate(cr, p.x + f.canvas.height(), p.y);
            cairo_rotate(cr, M_PI / 2);
        } else {
            cairo_translate(cr, p.x, p.y);
        }
        cairo_rectangle(cr, 0, 0, f.canvas.width(), f.canvas.height());
        cairo_set_source_surface(cr, f.canvas.surface(), 0, 0);
        cairo_fill(cr);
        cairo_restore(cr);
        listed.push_back({f.name, p.x, p.y, f.canvas.width(), f.canvas.height(), p.rotated});
        // The registry record stays in packing order, unlike the frame list below.
        record.frames.push_back({f.name, p.x, p.y, f.canvas.width(), f.canvas.height(), p.rotated});
    }
    // The frame list reads in the order frames were added, not in packing order.
    std::vector<PlistFrame> ordered;
    for (const auto& f : frames_) {
        for (const auto& l : listed) {
            if (l.name == f.name) ordered.push_back(l);
        }
    }

    const std::string texture = name_ + ".png";
    const auto png = encodePng(atlas.surface());
    const std::string plist = formatFrameList(ordered, texture, bestWidth, bestHeight);
    for (std::string_view folder : folders) {
        const std::string base = std::string(folder) + "/" + name_;
        pack.write(base + ".png", png);
        pack.writeText(base + ".plist", plist);
    }
    record.layout = std::string(layout);
    record.pngPath = std::string(*folders.begin()) + "/" + texture;
    ArtRegistry::of(pack).addSheet(std::move(record));
}

}  // namespace assetgen
