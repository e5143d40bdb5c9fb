// The contact sheets: one per layout (the tablet's at the given path, the phones' beside it as
// "<name>-iPhoneHD.png" and "<name>-iPhone5.png"). Each has one section per sprite sheet of its
// layout and of the shared folder (each frame cut back out of the written atlas, so a wrong
// rectangle shows), then the loose pictures. Frames sit on a checkerboard so transparency is
// visible; each cell carries the frame's name (on two lines when it is long) and size.

#include "contact_sheet.hpp"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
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
constexpr int kCellHeight = 190;  // preview plus up to three caption lines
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

constexpr double kNameSize = 13;
constexpr double kSizeSize = 11;

/// The layouts and where their sheets go; the shared folder is shown on every one.
const std::vector<std::string>& layoutNames() {
    static const std::vector<std::string> names = {"iPad", "iPhoneHD", "iPhone5"};
    return names;
}

bool shown(const std::string& folder, const std::string& layout) {
    return folder == layout || folder == "common";
}

double textWidth(cairo_t* cr, const std::string& s, double size) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

/// A name too wide for its cell, split in two where a word starts nearest the middle (a capital
/// after a small letter, a digit run, '_', '-' or '.'), so it can be read at full size.
std::vector<std::string> nameLines(cairo_t* cr, const std::string& name) {
    if (textWidth(cr, name, kNameSize) <= kCell - 6) return {name};
    std::size_t best = std::string::npos;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        const char before = name[i - 1], c = name[i];
        const bool wordStart = (std::isupper(static_cast<unsigned char>(c)) &&
                                std::islower(static_cast<unsigned char>(before))) ||
                               (std::isdigit(static_cast<unsigned char>(c)) &&
                                !std::isdigit(static_cast<unsigned char>(before))) ||
                               before == '_' || before == '-' || c == '.';
        const auto distance = [&](std::size_t at) {
            return at > name.size() / 2 ? at - name.size() / 2 : name.size() / 2 - at;
        };
        if (wordStart && (best == std::string::npos || distance(i) < distance(best))) best = i;
    }
    if (best == std::string::npos) best = name.size() / 2;
    return {name.substr(0, best), name.substr(best)};
}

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
        for (int col = row % 2; col * step < w; col += 2)
            cairo_rectangle(cr, x + col * step, y + row * step, step, step);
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

std::vector<Section> collect(const Pack& pack, const std::string& layout) {
    std::vector<Section> sections;
    const ArtRegistry& registry = ArtRegistry::of(pack);
    for (const auto& sheet : registry.sheets()) {
        if (!shown(sheet.layout, layout)) continue;
        const std::string path = (pack.root() / sheet.pngPath).string();
        cairo_surface_t* atlas = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(atlas) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(atlas);
            throw std::runtime_error("assetgen: cannot read back " + path);
        }
        Section section{sheet.pngPath, {}};
        for (const auto& f : sheet.frames) {
            auto frame = cutFrame(atlas, f);
            section.items.push_back(
                {f.name,
                 std::to_string(f.width) + "x" + std::to_string(f.height) + (f.rotated ? " rotated" : ""),
                 std::make_shared<Canvas>(frame.thumbnail(kThumb))});
        }
        cairo_surface_destroy(atlas);
        sections.push_back(std::move(section));
    }
    Section loose{"Pictures", {}};
    for (const auto& p : registry.pictures()) {
        if (!shown(p.layout, layout)) continue;
        loose.items.push_back({p.path, std::to_string(p.width) + "x" + std::to_string(p.height), p.preview});
    }
    if (!loose.items.empty()) sections.push_back(std::move(loose));
    return sections;
}

void writeOneSheet(const Pack& pack, const std::string& layout, const std::string& pngPath) {
    const auto sections = collect(pack, layout);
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
        art::textLeft(cr, s.title + "  (" + std::to_string(s.items.size()) + ")", kMargin, y + kHeader / 2.0,
                      title);
        y += kHeader;
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            const auto& item = s.items[i];
            const double x = kMargin + static_cast<double>(i % kColumns) * kCell;
            const double top = y + static_cast<double>(i / kColumns) * kCellHeight;
            const double boxX = x + (kCell - kThumb) / 2.0;
            checkerboard(cr, boxX, top, kThumb, kThumb);
            const int w = item.preview->width(), h = item.preview->height();
            cairo_surface_flush(item.preview->surface());
            cairo_set_source_surface(cr, item.preview->surface(), boxX + (kThumb - w) / 2.0,
                                     top + (kThumb - h) / 2.0);
            cairo_paint(cr);
            double line = top + kThumb + 13;
            for (const auto& part : nameLines(cr, item.name)) {
                caption(cr, part, x + kCell / 2.0, line, kNameSize, 0.97);
                line += 16;
            }
            caption(cr, item.caption, x + kCell / 2.0, line + 1, kSizeSize, 0.75);
        }
        y += (static_cast<int>(s.items.size()) + kColumns - 1) / kColumns * kCellHeight + kMargin;
    }
    const auto bytes = encodePng(sheet.surface());
    std::ofstream out(pngPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("assetgen: cannot write " + pngPath);
}

}  // namespace

void writeContactSheet(const Pack& pack, const std::string& pngPath) {
    const std::filesystem::path first(pngPath);
    for (const auto& layout : layoutNames()) {
        std::filesystem::path path = first;
        if (layout != layoutNames().front()) {
            path.replace_filename(first.stem().string() + "-" + layout + first.extension().string());
        }
        writeOneSheet(pack, layout, path.string());
    }
}

}  // namespace assetgen
