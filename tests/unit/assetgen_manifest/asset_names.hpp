#pragma once
// Every asset name the game loads, grouped by where it is used. This is the test's own copy of
// the list: a name missing from the pack, or spelt differently there, fails with that name.

#include <string>
#include <vector>

namespace packtest {

struct NameGroup {
    std::string where;               // the screen or use, for messages
    std::vector<std::string> names;  // file or frame names, extensions included
};

/// Frame lists (without ".plist") loaded by name.
const std::vector<std::string>& spriteSheets();
/// The sheets on hand while a run is on stage: the run's own, plus the two loaded at launch.
const std::vector<std::string>& runSheets();

/// Frames by screen. The "Play" and "HUD" groups are used during a run and must come from
/// run sheets; the others may be in any sheet.
const std::vector<NameGroup>& frameGroups();

/// Loose pictures, found through the search paths.
const std::vector<std::string>& imageFiles();
/// Particle emitter definitions.
const std::vector<std::string>& emitterFiles();
/// Bitmap fonts (.fnt) and the TrueType fonts, under each name they are asked for.
const std::vector<std::string>& bitmapFonts();
const std::vector<std::string>& trueTypeFonts();
/// The looping music and the effects.
const std::vector<std::string>& musicFiles();
const std::vector<std::string>& effectFiles();
/// Data tables.
const std::vector<std::string>& dataFiles();

}  // namespace packtest
