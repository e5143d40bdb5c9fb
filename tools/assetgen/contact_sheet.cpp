// The contact sheet: one section per sprite sheet of the tablet layout and of the shared
// folder (each frame cut back out of the written atlas, so a wrong rectangle shows), then
// the loose pictures. Frames sit on a checkerboard so transparency is visible; each cell
// carries the frame's name and size.

#include "contact_sheet.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "art_registry.hpp"
#include "canvas.hpp"
#include "draw_kit.hpp"

namespace assetgen {

namespace {

constexpr int kColumns = 12;
constexpr int kCell = 150;        // cell width
constexpr int kThumb = 128;       // largest side of a preview
constexpr int kCellHeight = 170;  // preview plus two caption lines
constexpr int kHeader = 34;
constexpr int kMargin = 12;

struct Item {
    std::string name;
    std::string caption;
    std::shared_ptr<const Canvas> preview;
};

struct Section {
    std::string title;
    std::vector<Item> items;
};

bool shown(const std::string& layout) { return layout == "iPad" || layout == "common"; }

// Cuts a frame out of an atlas, turning rotated frames back upright.
Canvas cutFrame(cairo_surface_t* atlas, const RegisteredFrame& f) {
    Canvas out(f.width, f.height);
    cairo_t* cr = out.cr();
    if (f.rotated) {
        // Stored turned clockwise at (x, y) occupying height × width: turn it back.
        cairo_rotate(cr, -M_PI / 2);
        cairo_translate(cr, -(f.x + f.height), -f.y);
    } else {
        cairo_translate(cr, -f.x, -f.y);
    }
    cairo_set_source_surface(cr, atlas, 0, 0);
    cairo_paint(cr);
    return out;
}

void checkerboard(cairo_t* cr, double x, double y, double w, double h) {
    const double step = 8;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.78, 0.78, 0.8);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.62, 0.62, 0.66);
    for (int row = 0; row * step < h; ++row) {
        for (int col = row % 2; col * step < w; col += 2) cairo_rectangle(cr, x + col * step, y + row * step, step, step);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

void caption(cairo_t* cr, const std::string& s, double cx, double y, double size, double shade) {
    art::TextStyle t;
    t.size = size;
    t.bold = false;
    t.fill = {shade, shade, shade};
    t.maxWidth = kCell - 6;
    art::text(cr, s, cx, y, t);
}

std::vector<Section> collect(const Pack& pack) {
    std::vector<Section> sections;
    const ArtRegistry& registry = ArtRegistry::of(pack);
    for (const auto& sheet : registry.sheets()) {
        if (!shown(sheet.layout)) continue;
        const std::string path = (pack.root() / sheet.pngPath).string();
        cairo_surface_t* atlas = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(atlas) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(atlas);
            throw std::runtime_error("assetgen: cannot read back " + path);
        }
        Section section{sheet.pngPath, {}};
        for (const auto& f : sheet.frames) {
            auto frame = cutFrame(atlas, f);
            section.items.push_back({f.name, std::to_string(f.width) + "x" + std::to_string(f.height) +
                                                 (f.rotated ? " rotated" : ""),
                                     std::make_shared<Canvas>(frame.thumbnail(kThumb))});
        }
        cairo_surface_destroy(atlas);
        sections.push_back(std::move(section));
    }
    Section loose{"Pictures", {}};
    for (const auto& p : registry.pictures()) {
        if (!shown(p.layout)) continue;
        loose.items.push_back({p.path, std::to_string(p.width) + "x" + std::to_string(p.height), p.preview});
    }
    if (!loose.items.empty()) sections.push_back(std::move(loose));
    return sections;
}

}  // namespace

void writeContactSheet(const Pack& pack, const std::string& pngPath) {
    const auto sections = collect(pack);
    int height = kMargin;
    for (const auto& s : sections) {
        const int rows = (static_cast<int>(s.items.size()) + kColumns - 1) / kColumns;
        height += kHeader + rows * kCellHeight + kMargin;
    }
    const int width = kMargin * 2 + kColumns * kCell;
    Canvas sheet(width, std::max(height, 64));
    cairo_t* cr = sheet.cr();
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.2);
    cairo_paint(cr);
    int y = kMargin;
    for (const auto& s : sections) {
        art::TextStyle title;
        title.size = 20;
        title.fill = art::palette::kYellow;
        art::textLeft(cr, s.title + "  (" + std::to_string(s.items.size()) + ")", kMargin, y + kHeader / 2.0, title);
        y += kHeader;
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            const auto& item = s.items[i];
            const double x = kMargin + static_cast<double>(i % kColumns) * kCell;
            const double top = y + static_cast<double>(i / kColumns) * kCellHeight;
            const double boxX = x + (kCell - kThumb) / 2.0;
            checkerboard(cr, boxX, top, kThumb, kThumb);
            const int w = item.preview->width(), h = item.preview->height();
            cairo_surface_flush(item.preview->surface());
            cairo_set_source_surface(cr, item.preview->surface(), boxX + (kThumb - w) / 2.0, top + (kThumb - h) / 2.0);
            cairo_paint(cr);
            caption(cr, item.name, x + kCell / 2.0, top + kThumb + 12, 12, 0.95);
            caption(cr, item.caption, x + kCell / 2.0, top + kThumb + 28, 10, 0.6);
        }
        y += (static_cast<int>(s.items.size()) + kColumns - 1) / kColumns * kCellHeight + kMargin;
    }
    const auto bytes = encodePng(sheet.surface());
    std::ofstream out(pngPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("assetgen: cannot write " + pngPath);
}

}  // namespace assetgen
