// The country flags sheet: a frame for every code, and the countries' real flags, taken from
// Debian's iso-flags pictures and scaled into the frame (under its shine).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "asset_names.hpp"
#include "engine/services/image.hpp"
#include "pack_files.hpp"

namespace {

using packtest::layouts;
using packtest::loadPlist;
using packtest::resolve;

struct FrameRect {
    int x = 0, y = 0, width = 0, height = 0;
};

FrameRect frameOf(const engine::PlistValue& frames, const std::string& name) {
    FrameRect r;
    std::sscanf(frames[name]["frame"].asString().c_str(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.width,
                &r.height);
    return r;
}

const std::string kPackageFolder = "/usr/share/iso-flags-png-320x240";

TEST(FlagSheet, EveryCountryCodeHasAFrameInEveryLayout) {
    const auto& groups = packtest::frameGroups();
    const auto flags = std::find_if(groups.begin(), groups.end(),
                                    [](const packtest::NameGroup& g) { return g.where == "Country flags"; });
    ASSERT_NE(flags, groups.end());
    ASSERT_EQ(flags->names.size(), 250u) << "249 codes and the blank";
    for (const auto& layout : layouts()) {
        const auto path = resolve(layout, "FlagSpriteSheet.plist");
        ASSERT_TRUE(path) << layout.name;
        std::string error;
        const auto plist = loadPlist(*path, error);
        ASSERT_TRUE(plist) << error;
        for (const auto& name : flags->names) {
            EXPECT_TRUE((*plist)["frames"].find(name) != nullptr) << name << " in " << layout.name;
        }
    }
}

// Where the flag itself lies in a package picture: its fully opaque part.
FrameRect opaqueBody(const engine::Image& picture) {
    int x0 = picture.width(), y0 = picture.height(), x1 = 0, y1 = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixels()[(static_cast<std::size_t>(y) * picture.width() + x) * 4 + 3] < 250) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

TEST(FlagSheet, ACountryThePackageHasIsItsPictureScaledIntoTheFrame) {
    const auto path = resolve(layouts().front(), "FlagSpriteSheet.plist");
    ASSERT_TRUE(path);
    std::string error;
    const auto plist = loadPlist(*path, error);
    ASSERT_TRUE(plist) << error;
    const auto sheet = engine::Image::load((path->parent_path() / "FlagSpriteSheet.png").string());
    ASSERT_TRUE(sheet);
    // Flags of distinct shapes and colours; each sampled on a grid inside the frame, clear of
    // the rounded border, against the package's picture at the same place.
    for (const char* code : {"DE", "JP", "SE", "BR", "ZA", "KR"}) {
        SCOPED_TRACE(code);
        std::string lower = code;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto picture = engine::Image::load(kPackageFolder + "/" + lower + ".png");
        ASSERT_TRUE(picture) << "scripts/bootstrap installs iso-flags-png-320x240";
        const FrameRect body = opaqueBody(*picture);
        const FrameRect frame = frameOf((*plist)["frames"], std::string(code) + ".png");
        ASSERT_EQ(frame.width, 60);
        int close = 0, samples = 0;
        for (int fy = 6; fy < frame.height - 6; fy += 4) {
            for (int fx = 6; fx < frame.width - 6; fx += 4) {
                // Frame pixel -> package pixel: the body fills the frame inside its 1-pixel edge.
                const int px = body.x + static_cast<int>((fx - 1 + 0.5) * body.width / (frame.width - 2));
                const int py = body.y + static_cast<int>((fy - 1 + 0.5) * body.height / (frame.height - 2));
                const auto* want =
                    &picture->pixels()[(static_cast<std::size_t>(py) * picture->width() + px) * 4];
                const auto* got =
                    &sheet
                         ->pixels()[(static_cast<std::size_t>(frame.y + fy) * sheet->width() + frame.x + fx) *
                                    4];
                int worst = 0;
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(want[c]) - int(got[c])));
                ++samples;
                // The shine lightens or darkens by at most a quarter; scaling blurs edges.
                if (worst <= 70) ++close;
            }
        }
        EXPECT_GE(close * 10, samples * 8)
            << close << " of " << samples << " samples match the package's picture";
    }
}

}  // namespace
