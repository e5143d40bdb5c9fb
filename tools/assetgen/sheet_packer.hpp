#pragma once
// Sprite sheets: frames drawn one by one, packed onto shelves of one atlas and written as a
// TexturePacker-style frame list (format 2 .plist) with its .png texture.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.hpp"
#include "pack.hpp"

namespace assetgen {

class SheetBuilder {
public:
    /// name: the sheet's file name without extension, e.g. "commonGraphics".
    explicit SheetBuilder(std::string name);

    /// Draws a frame of width × height on a fresh transparent canvas and adds it.
    void frame(std::string frameName, int width, int height, const std::function<void(cairo_t*)>& draw);
    /// Adds an already drawn frame. Frame names are unique within the sheet.
    void add(std::string frameName, Canvas canvas);

    /// Packs the frames and writes <folder>/<name>.plist and <folder>/<name>.png into every
    /// folder given (the same bytes in each). layout names the first folder's layout for the
    /// registry. Throws std::runtime_error when the frames do not fit a 4096-wide atlas.
    void write(Pack& pack, std::string_view layout, std::initializer_list<std::string_view> folders) const;

    const std::string& name() const { return name_; }
    std::size_t size() const { return frames_.size(); }

private:
    struct Frame {
        std::string name;
        Canvas canvas;
    };
    std::string name_;
    std::vector<Frame> frames_;
};

/// The XML text of a format-2 frame list (exposed for checks of the format).
struct PlistFrame {
    std::string name;
    int x, y, width, height;
    bool rotated;
};
std::string formatFrameList(const std::vector<PlistFrame>& frames, std::string_view textureName,
                            int atlasWidth, int atlasHeight);

}  // namespace assetgen
