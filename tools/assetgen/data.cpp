// Data files the game reads through its search paths.

#include <array>
#include <string>

#include "generators.hpp"
#include "plist_writer.hpp"

namespace assetgen {

namespace {

// The score (distance) at which each level begins, levels 1 to 11. A run starts at level 1
// with 70 to go; each later level asks 10 more than the one before it, so level 10 (the last
// ball) is reached near 1,000, the range where the best players' scores lie.
constexpr std::array<int, 11> kLevelStartScores = {0, 70, 150, 240, 340, 450, 570, 700, 840, 990, 1150};

std::string ballUnlockData() {
    PlistWriter plist;
    plist.beginDict().key("LevelsDict").beginDict();
    for (std::size_t level = 1; level <= kLevelStartScores.size(); ++level) {
        plist.key("level_" + std::to_string(level)).integer(kLevelStartScores[level - 1]);
    }
    plist.endDict().endDict();
    return plist.finish();
}

}  // namespace

void generateData(Pack& pack) {
    pack.writeText("Resources/BallUnlockData.plist", ballUnlockData());
}

}  // namespace assetgen
