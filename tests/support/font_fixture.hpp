#pragma once
// A tiny bitmap font written to a temporary folder: 'A' and 'V' are solid 10 x 11 blocks on a
// 64 x 64 page (A white, V half-transparent), a space advances 4, kerning "AV" = -1.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/services/image.hpp"
#include "run_process.hpp"

namespace engine::testing {

/// The font as its tool writes it, every attribute present and columns padded.
inline constexpr const char* kDemoFont =
    "info face=\"Demo Sans\" size=16 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=0,0,0,0 spacing=1,1 outline=0\n"
    "common lineHeight=18 base=14 scaleW=64 scaleH=64 pages=1 packed=0 alphaChnl=0 redChnl=4 greenChnl=4 "
    "blueChnl=4\n"
    "page id=0 file=\"demo_0.png\"\n"
    "chars count=3\n"
    "char id=32   x=0     y=0     width=0     height=0     xoffset=0     yoffset=14    xadvance=4     page=0 "
    " chnl=15\n"
    "char id=65   x=1     y=1     width=10    height=11    xoffset=0     yoffset=3     xadvance=10    page=0 "
    " chnl=15\n"
    "char id=86   x=12    y=1     width=10    height=11    xoffset=0     yoffset=3     xadvance=10    page=0 "
    " chnl=15\n"
    "kernings count=1\n"
    "kerning first=65  second=86  amount=-1\n";

class FontFixture {
public:
    // The folder is made unique by mkdtemp: test processes run in parallel and may place
    // their fixtures at the same address, so a name taken from one would collide.
    FontFixture() : dir(scratch.path()) {
        std::vector<std::uint8_t> rgba(64 * 64 * 4, 0);
        auto fill = [&](int x0, int y0, std::uint8_t alpha) {
            for (int y = y0; y < y0 + 11; ++y) {
                for (int x = x0; x < x0 + 10; ++x) {
                    std::uint8_t* p = &rgba[static_cast<std::size_t>(y * 64 + x) * 4];
                    p[0] = p[1] = p[2] = 255;
                    p[3] = alpha;
                }
            }
        };
        fill(1, 1, 255);
        fill(12, 1, 128);
        Image(64, 64, std::move(rgba)).writePng((dir / "demo_0.png").string());
        write("demo.fnt", kDemoFont);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    testsupport::TempDir scratch;
    std::filesystem::path dir;
};

inline const char* kSystemTTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace engine::testing
