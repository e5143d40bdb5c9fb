#pragma once
// The generator modules. Each writes one family of assets into the pack; they share no
// state, so main runs them side by side on worker threads.

#include "pack.hpp"

namespace assetgen {

void generatePictures(Pack& pack);  // sprite sheets, loose pictures, backgrounds, flags
void generateFonts(Pack& pack);     // bitmap fonts and the TTF
void generateSounds(Pack& pack);    // music and effects, OGG Vorbis
void generateEmitters(Pack& pack);  // particle emitters
void generateData(Pack& pack);      // data files such as BallUnlockData.plist

}  // namespace assetgen
