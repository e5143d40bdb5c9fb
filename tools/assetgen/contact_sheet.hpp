#pragma once
// PNGs for a person to look over the art, one per layout: every sprite-sheet frame of the
// layout and of the shared folder, and every loose picture, each with its name.

#include <string>

#include "pack.hpp"

namespace assetgen {

/// Writes the contact sheets of what the picture generator put into the pack: the tablet
/// layout's at `pngPath`, each phone layout's beside it ("<stem>-iPhoneHD.png", ...). Throws
/// std::runtime_error when a sheet cannot be read back or the file cannot be written.
void writeContactSheet(const Pack& pack, const std::string& pngPath);

}  // namespace assetgen
