// The generated asset pack against the game's list of names: every name resolves through the
// search paths of every layout, and every file is usable by the loader that will read it.

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "asset_names.hpp"
#include "engine/core/base64.hpp"
#include "engine/services/image.hpp"
#include "engine/ui/bmfont.hpp"
#include "pack_files.hpp"

namespace packtest {
namespace {

// Puts each item on its own indented line, starting with a line break, so the result can follow a
// message directly. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += "\n  " + item;
    return out;
}

std::vector<std::string> allLooseFiles() {
    std::vector<std::string> out;
    for (const auto* list : {&imageFiles(), &emitterFiles(), &bitmapFonts(), &trueTypeFonts(), &musicFiles(),
                             &effectFiles(), &dataFiles()}) {
        out.insert(out.end(), list->begin(), list->end());
    }
    // A sheet counts as two files, its frame list and its texture, so a missing half is reported
    // under its own name.
    for (const auto& sheet : spriteSheets()) {
        out.push_back(sheet + ".plist");
        out.push_back(sheet + ".png");
    }
    return out;
}

TEST(AssetPackNames, EveryFileResolvesThroughEveryLayoutsSearchPaths) {
    // Misses are gathered over all layouts and names before the single check, so one run lists
    // every gap instead of stopping at the first.
    std::vector<std::string> missing;
    for (const auto& layout : layouts()) {
        for (const auto& name : allLooseFiles()) {
            if (!resolve(layout, name)) missing.push_back(name + " (" + layout.name + ")");
        }
    }
    EXPECT_TRUE(missing.empty()) << "not found in the pack:" << joined(missing);
}

// --- sprite sheets -------------------------------------------------------------------------

struct SheetIndex {
    std::vector<std::string> faults;                        // sheets that do not load
    std::map<std::string, std::set<std::string>> sheetsOf;  // frame name -> sheets holding it
};

// Maps each frame name to the sheets of this layout that hold it. Problems are collected as text
// instead of failing here, because both sheet tests use the index and only one of them reports the
// faults.
SheetIndex indexSheets(const LayoutPaths& layout) {
    SheetIndex index;
    for (const auto& sheet : spriteSheets()) {
        const auto plistPath = resolve(layout, sheet + ".plist");
        if (!plistPath) continue;  // reported by the name test
        std::string error;
        const auto plist = loadPlist(*plistPath, error);
        if (!plist || !(*plist)["frames"].isDict()) {
            index.faults.push_back(sheet + ".plist (" + layout.name + "): no frames dict " + error);
            // Without a frames dict there is nothing to index, and the texture of this sheet is
            // not looked at either.
            continue;
        }
        const auto texture = resolve(layout, sheet + ".png");
        // A texture that does not resolve and one that is no PNG both end as an empty size, so
        // they share the fault below. The frames are still indexed after it, which keeps a bad
        // texture from also showing up as missing frames.
        const auto size = texture ? pngSize(readBytes(*texture)) : std::nullopt;
        if (!size || size->first <= 0 || size->second <= 0) {
            index.faults.push_back(sheet + ".png (" + layout.name + "): not a PNG");
        }
        const auto& frames = (*plist)["frames"].members();
        if (frames.empty()) index.faults.push_back(sheet + ".plist (" + layout.name + "): no frames");
        for (const auto& [frame, value] : frames) index.sheetsOf[frame].insert(sheet);
    }
    return index;
}

// Builds the index of a layout on first use and keeps it under the layout's name, so names must be
// unique among layouts. The returned reference stays valid when other layouts are added, since a
// std::map does not move its entries.
const SheetIndex& sheetIndex(const LayoutPaths& layout) {
    static std::map<std::string, SheetIndex> cache;
    auto it = cache.find(layout.name);
    if (it == cache.end()) it = cache.emplace(layout.name, indexSheets(layout)).first;
    return it->second;
}

TEST(AssetPackSheets, EverySheetParsesWithItsTexture) {
    std::vector<std::string> faults;
    for (const auto& layout : layouts()) {
        const auto& index = sheetIndex(layout);
        faults.insert(faults.end(), index.faults.begin(), index.faults.end());
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(AssetPackSheets, EveryFrameIsInASheetLoadedWhereItIsUsed) {
    // Both iterators must belong to one vector, so this relies on runSheets() returning the same
    // list at each call.
    const std::set<std::string> run(runSheets().begin(), runSheets().end());
    std::vector<std::string> missing;
    for (const auto& layout : layouts()) {
        const auto& index = sheetIndex(layout);
        for (const auto& group : frameGroups()) {
            // The two names must match the "where" texts of the groups exactly. Renaming such a
            // group without changing this line would drop the stricter check for it, and the test
            // would still pass.
            const bool duringRun = group.where == "Play" || group.where == "HUD";
            for (const auto& frame : group.names) {
                const auto it = index.sheetsOf.find(frame);
                // A frame of an ordinary group may be in any sheet, while a run frame needs at
                // least one holder among the run sheets. A "HUD" frame held only by a sheet
                // outside runSheets() therefore counts as missing, though the index knows it.
                const bool found =
                    it != index.sheetsOf.end() &&
                    (!duringRun || std::any_of(it->second.begin(), it->second.end(),
                                               [&](const std::string& s) { return run.count(s) > 0; }));
                if (!found) {
                    missing.push_back(
                        group.where + ": " + frame + " (" + layout.name + ")" +
                        (it != index.sheetsOf.end() ? " only in sheets not loaded during a run" : ""));
                }
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << "frames missing:" << joined(missing);
}

// --- particle emitters ---------------------------------------------------------------------

TEST(AssetPackEmitters, EveryEmitterIsAUsableParticleDefinition) {
    // The values OpenGL accepts as blend factors: 0, 1 and the block from 0x0300 (768) to 0x0308
    // (776).
    static const std::set<int> kBlendFactors = {0, 1, 768, 769, 770, 771, 772, 773, 774, 775, 776};
    for (const auto& layout : layouts()) {
        for (const auto& name : emitterFiles()) {
            SCOPED_TRACE(name + " (" + layout.name + ")");
            const auto path = resolve(layout, name);
            if (!path) continue;  // reported by the name test
            std::string error;
            const auto plist = loadPlist(*path, error);
            // A failed ASSERT leaves the whole test, so the emitters and layouts after this one go
            // unchecked in that run. Everything below needs a dict to read from.
            ASSERT_TRUE(plist && plist->isDict()) << error;
            // Reads a number and records a failure if the key is missing or has another type. The
            // failure does not end the test, so one run can name several bad keys of the same
            // emitter.
            const auto value = [&](const char* key) {
                const engine::PlistValue& v = (*plist)[key];
                EXPECT_TRUE(v.isNumber()) << "key " << key << " missing or not a number";
                return v.asDouble();
            };
            const double type = value("emitterType");
            EXPECT_TRUE(type == 0 || type == 1);
            const double maxParticles = value("maxParticles");
            const double lifespan = value("particleLifespan");
            EXPECT_GE(maxParticles, 1);
            EXPECT_GT(lifespan, 0);
            EXPECT_TRUE(kBlendFactors.count(static_cast<int>(value("blendFuncSource"))));
            EXPECT_TRUE(kBlendFactors.count(static_cast<int>(value("blendFuncDestination"))));
            const double duration = value("duration");
            // Of the negative values only -1 is accepted; -2 or -0.5 fails.
            EXPECT_TRUE(duration == -1 || duration >= 0);
            for (const char* key :
                 {"startParticleSize", "angle", "angleVariance", "speed", "gravityx", "gravityy",
                  "startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha", "finishColorAlpha",
                  "finishParticleSize", "maxRadius", "minRadius", "rotatePerSecond",
                  "sourcePositionVariancex", "sourcePositionVariancey"}) {
                // Called only for the check inside the lambda; the number itself is not used.
                value(key);
            }
            EXPECT_GT(value("startParticleSize"), 0);
            EXPECT_GT(value("startColorAlpha"), 0) << "particles born invisible";
            if (name == "ProgressBarEffect.plist") {
                // The game starts this one with duration 0: a single 60 Hz frame of emission
                // (maxParticles / lifespan a second) must already show a few sparks.
                EXPECT_GE(maxParticles / lifespan / 60.0, 3.0);
            }

            // The texture: a PNG beside the definition, and the embedded gzip copy of the same bytes.
            const std::string textureName = (*plist)["textureFileName"].asString();
            ASSERT_FALSE(textureName.empty());
            // The texture is taken from the folder of the definition that was resolved, not looked
            // up through the search paths.
            const auto texturePath = path->parent_path() / textureName;
            const auto texture = readBytes(texturePath);
            ASSERT_TRUE(engine::Image::decode(texture).has_value()) << textureName << " does not decode";
            const auto embedded = engine::decodeBase64((*plist)["textureImageData"].asString());
            // A gzip stream has a header of at least 10 bytes and a trailer of 8. Requiring more
            // than 18 keeps the header and trailer reads below inside the buffer.
            ASSERT_TRUE(embedded.has_value() && embedded->size() > 18) << "textureImageData is not base64";
            const auto& gz = *embedded;
            ASSERT_TRUE(gz[0] == 0x1F && gz[1] == 0x8B && gz[2] == 8) << "textureImageData is not gzip";
            // Reads a little-endian 32-bit number that starts `back` bytes before the end. The
            // bytes 78 56 34 12 give 0x12345678.
            const auto trailer = [&](std::size_t back) {
                const std::size_t at = gz.size() - back;
                return static_cast<std::uint32_t>(gz[at] | (gz[at + 1] << 8) | (gz[at + 2] << 16) |
                                                  (gz[at + 3] << 24));
            };
            // The gzip trailer holds the CRC-32 and then the length of the uncompressed data, so
            // the embedded copy is compared with the PNG without inflating it.
            EXPECT_EQ(trailer(8), crc32(texture)) << "embedded image differs from " << textureName;
            EXPECT_EQ(trailer(4), texture.size());
        }
    }
}

// --- sounds --------------------------------------------------------------------------------

struct DecodedSound {
    bool ok = false;
    long rate = 0;
    int channels = 0;
    std::vector<std::vector<float>> samples;  // per channel

    // Channel 0 stands for all of them, since decode() appends the same number of samples to each.
    // The test for empty also avoids dividing by the zero rate of a sound that did not open: 88200
    // samples at 44100 Hz are 2 s.
    double seconds() const { return samples.empty() ? 0.0 : static_cast<double>(samples[0].size()) / rate; }
};

// Reads the whole file into memory as one float vector per channel. The result is marked ok only
// if the stream was read to its end and gave at least one sample.
DecodedSound decode(const std::filesystem::path& path) {
    DecodedSound out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return out;
    // The info belongs to the decoder, so rate and channel count are copied out before ov_clear()
    // releases it.
    const vorbis_info* info = ov_info(&vf, -1);
    out.rate = info->rate;
    out.channels = info->channels;
    out.samples.resize(static_cast<std::size_t>(out.channels));
    float** pcm = nullptr;
    int section = 0;
    long frames = 0;
    // The call returns the samples decoded per channel, 0 at the end and a negative number on an
    // error. The buffers behind `pcm` are the decoder's own and are reused by the next call, hence
    // the copy.
    while ((frames = ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
        for (int c = 0; c < out.channels; ++c)
            out.samples[c].insert(out.samples[c].end(), pcm[c], pcm[c] + frames);
    }
    ov_clear(&vf);
    // The last return value tells a clean end (0) from a broken stream (negative), which also ends
    // the loop.
    out.ok = frames == 0 && out.seconds() > 0;
    return out;
}

// Root mean square over the half-open range from `from` to `to`, 0 when it is empty. The samples
// 0.3 and -0.4 give sqrt(0.125), about 0.35.
double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// The peak is taken over all channels together. Float decoding can go past 1.0, so a too loud file
// shows up here instead of being cut to the range.
void expectAudible(const DecodedSound& sound) {
    float peak = 0;
    for (const auto& channel : sound.samples) {
        for (const float s : channel) peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(peak, 0.2f) << "nearly silent";
    EXPECT_LE(peak, 1.0f) << "clips";
}

TEST(AssetPackSounds, EveryEffectDecodesAndIsAudible) {
    for (const auto& name : effectFiles()) {
        SCOPED_TRACE(name);
        const auto path = resolve(layouts().front(), name);
        if (!path) continue;  // reported by the name test
        const DecodedSound sound = decode(*path);
        ASSERT_TRUE(sound.ok) << "does not decode";
        expectAudible(sound);
        EXPECT_LT(sound.seconds(), 5.0) << "too long for an effect";
    }
}

TEST(AssetPackSounds, MusicLoopsAreLongAndJoinTheirEndToTheirStart) {
    for (const auto& name : musicFiles()) {
        SCOPED_TRACE(name);
        const auto path = resolve(layouts().front(), name);
        if (!path) continue;
        const DecodedSound sound = decode(*path);
        ASSERT_TRUE(sound.ok) << "does not decode";
        expectAudible(sound);
        EXPECT_GE(sound.seconds(), 30.0);
        for (const auto& x : sound.samples) {
            // No fade or silence at either end: the loop plays on at full level across the join.
            const std::size_t edge = static_cast<std::size_t>(sound.rate / 10);
            // Each channel is measured against its own overall level, so quiet music is not failed
            // for being quiet. With an overall level of 0.2, the first and last tenth of a second
            // must each exceed 0.08.
            const double overall = rms(x, 0, x.size());
            EXPECT_GT(rms(x, 0, edge), 0.4 * overall) << "quiet start";
            EXPECT_GT(rms(x, x.size() - edge, x.size()), 0.4 * overall) << "quiet end";
            // No click at the join: the step from the last sample to the first is an ordinary one.
            double steps = 0;
            for (std::size_t i = 1; i < x.size(); ++i) steps += std::abs(x[i] - x[i - 1]);
            const double meanStep = steps / static_cast<double>(x.size() - 1);
            // The join is compared with the channel's own mean step: if neighbours differ by 0.01
            // on average, the jump from the last sample to the first must stay below 0.06.
            EXPECT_LT(std::abs(x.front() - x.back()), 6.0 * meanStep) << "click where the loop wraps";
        }
    }
}

// --- fonts ---------------------------------------------------------------------------------

std::vector<char32_t> requiredCharacters() {
    std::vector<char32_t> out;
    // Printable ASCII, space included, gives 95 characters; the letters below add 62.
    for (char32_t c = 0x20; c <= 0x7E; ++c) out.push_back(c);
    for (char32_t c = 0xC0; c <= 0xFF; ++c) {
        if (c != 0xD7 && c != 0xF7) out.push_back(c);  // the Latin-1 letters (not × and ÷)
    }
    return out;
}

// Looks for one pixel in the glyph's box with alpha above 128, alpha being the fourth byte of a
// pixel. It checks no bounds, so the caller must first make sure that the box lies inside the
// page.
bool hasInk(const engine::Image& page, const engine::BMFontGlyph& g) {
    for (int y = g.y; y < g.y + g.height; ++y) {
        for (int x = g.x; x < g.x + g.width; ++x) {
            if (page.pixels()[(static_cast<std::size_t>(y) * page.width() + x) * 4 + 3] > 128) return true;
        }
    }
    return false;
}

TEST(AssetPackFonts, BitmapFontsDrawAsciiAndTheLettersOfNames) {
    for (const auto& name : bitmapFonts()) {
        SCOPED_TRACE(name);
        const auto path = resolve(layouts().front(), name);
        if (!path) continue;
        const auto bytes = readBytes(*path);
        // The view points into `bytes`, which must stay alive while the text is parsed.
        const auto parsed =
            engine::parseBMFont(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(parsed.font.has_value()) << parsed.error;
        const engine::BMFontData& font = *parsed.font;
        EXPECT_GT(font.lineHeight, 0);
        EXPECT_GT(font.base, 0);
        EXPECT_LE(font.base, font.lineHeight);
        // The glyph checks below look at the first page only, so a font with more pages must stop
        // here.
        ASSERT_EQ(font.pages.size(), 1u);
        const auto page = engine::Image::load((path->parent_path() / font.pages[0].file).string());
        ASSERT_TRUE(page.has_value()) << "page " << font.pages[0].file << " missing or not a picture";
        // Glyph boxes are compared with the real picture, so the size stated in the font file has
        // to agree with it.
        EXPECT_EQ(page->width(), font.scaleW);
        EXPECT_EQ(page->height(), font.scaleH);

        std::vector<std::string> faults;
        for (const char32_t c : requiredCharacters()) {
            const auto it = font.glyphs.find(static_cast<std::int32_t>(c));
            if (it == font.glyphs.end()) {
                faults.push_back("no glyph " + std::to_string(c));
                continue;
            }
            const engine::BMFontGlyph& g = it->second;
            if (g.xadvance <= 0) faults.push_back("glyph " + std::to_string(c) + " does not advance");
            // A space must advance, but it may have an empty box and no ink, so it leaves after
            // the advance check.
            if (c == ' ') continue;
            // The far edges are exclusive: a glyph at x 250 with width 6 just fits a page 256
            // wide. hasInk() runs only when this holds, since it would otherwise read outside the
            // pixels.
            const bool inside = g.width > 0 && g.height > 0 && g.x >= 0 && g.y >= 0 &&
                                g.x + g.width <= page->width() && g.y + g.height <= page->height();
            if (!inside) {
                faults.push_back("glyph " + std::to_string(c) + " lies outside its page");
            } else if (!hasInk(*page, g)) {
                faults.push_back("glyph " + std::to_string(c) + " is blank");
            }
        }
        EXPECT_TRUE(faults.empty()) << joined(faults);
    }
}

TEST(AssetPackFonts, TrueTypeFontsOpenWithTheirLicenceBeside) {
    for (const auto& name : trueTypeFonts()) {
        SCOPED_TRACE(name);
        const auto path = resolve(layouts().front(), name);
        if (!path) continue;
        const auto ttf = readBytes(*path);
        // The header of a TrueType file is 12 bytes long, and the reads at offsets 0 and 4 depend
        // on it being there.
        ASSERT_GT(ttf.size(), 12u);
        // Reads a big-endian number of `bytes` bytes, the byte order of TrueType files: 00 0C
        // gives 12.
        const auto big = [&](std::size_t at, int bytes) {
            std::uint32_t v = 0;
            for (int i = 0; i < bytes; ++i) v = (v << 8) | ttf[at + i];
            return v;
        };
        EXPECT_EQ(big(0, 4), 0x00010000u) << "not a TrueType outline font";
        const std::size_t tables = big(4, 2);
        // Each table has a 16-byte directory entry after the header, so 10 tables need at least
        // 172 bytes. The loop reads the entries without further checks.
        ASSERT_GE(ttf.size(), 12 + 16 * tables);
        std::set<std::string> tags;
        for (std::size_t i = 0; i < tables; ++i) {
            const std::size_t entry = 12 + 16 * i;
            const std::uint32_t offset = big(entry + 8, 4);
            const std::uint32_t length = big(entry + 12, 4);
            // Added in 64 bits because a 32-bit sum could wrap: offset 0xFFFFFFF0 with length 0x20
            // would become 0x10 and seem to fit.
            EXPECT_LE(static_cast<std::uint64_t>(offset) + length, ttf.size())
                << "table past the end of the file";
            tags.insert(std::string(ttf.begin() + static_cast<std::ptrdiff_t>(entry),
                                    ttf.begin() + static_cast<std::ptrdiff_t>(entry + 4)));
        }
        for (const char* tag : {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name"}) {
            EXPECT_TRUE(tags.count(tag)) << "no " << tag << " table";
        }
    }
    const auto licence = resolve(layouts().front(), "iskpotab-LICENSE.txt");
    ASSERT_TRUE(licence.has_value()) << "the TrueType font's licence is not beside it";
    EXPECT_EQ(licence->parent_path(), resolve(layouts().front(), "iskpotab.ttf")->parent_path());
}

// --- data ----------------------------------------------------------------------------------

TEST(AssetPackData, BallUnlockTableRisesFromTheStartOfEveryRun) {
    const auto path = resolve(layouts().front(), "BallUnlockData.plist");
    ASSERT_TRUE(path.has_value());
    std::string error;
    const auto plist = loadPlist(*path, error);
    ASSERT_TRUE(plist.has_value()) << error;
    const engine::PlistValue& levels = (*plist)["LevelsDict"];
    ASSERT_TRUE(levels.isDict());
    std::vector<std::int64_t> scores;
    for (int level = 1; level <= 11; ++level) {
        const engine::PlistValue& entry = levels["level_" + std::to_string(level)];
        // The kind must be integer, so a score stored as a string or a real number fails even if
        // its value is right. The check comes before the value is read.
        ASSERT_EQ(entry.kind(), engine::PlistValue::Kind::integer) << "level_" << level;
        scores.push_back(entry.asInt64());
    }
    // The list counts from 0 and the levels from 1, so scores[0] belongs to level_1 and scores[1]
    // to level_2.
    EXPECT_EQ(scores[0], 0) << "a run starts at level 1";
    EXPECT_EQ(scores[1], 70) << "the first unlock every run starts with";
    for (std::size_t i = 1; i < scores.size(); ++i) {
        // The rise must be strict: two levels with the same score fail, and the message names the
        // later one.
        EXPECT_GT(scores[i], scores[i - 1]) << "level_" << i + 1 << " does not rise";
    }
}

}  // namespace
}  // namespace packtest
