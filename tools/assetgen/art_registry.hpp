#pragma once
// What the picture generator wrote, remembered for the contact sheet: every sprite sheet
// with its frame rectangles, and a preview of every loose picture.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "pack.hpp"

namespace assetgen {

struct RegisteredFrame {
    std::string name;
    int x = 0, y = 0;           // top-left of the stored pixels in the atlas
    int width = 0, height = 0;  // upright size
    bool rotated = false;       // stored turned 90° clockwise
};

struct RegisteredSheet {
    std::string layout;   // "iPad", "iPhoneHD", "iPhone5" or "common"
    std::string pngPath;  // relative to the pack root
    std::vector<RegisteredFrame> frames;
};

struct RegisteredPicture {
    std::string layout;
    std::string path;
    int width = 0, height = 0;
    std::shared_ptr<const Canvas> preview;
};

/// The record of one pack. Modules add from several threads; readers take sorted copies,
/// so what they see does not depend on which thread finished first.
class ArtRegistry {
public:
    /// The registry that belongs to the pack (made on first use, lives as long as the process).
    static ArtRegistry& of(const Pack& pack);

    void addSheet(RegisteredSheet sheet);
    void addPicture(RegisteredPicture picture);
    std::vector<RegisteredSheet> sheets() const;
    std::vector<RegisteredPicture> pictures() const;

private:
    mutable std::mutex mutex_;
    std::vector<RegisteredSheet> sheets_;
    std::vector<RegisteredPicture> pictures_;
};

}  // namespace assetgen
