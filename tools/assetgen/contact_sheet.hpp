#pragma once
// A single PNG for a person to look over the art: every sprite-sheet frame of the tablet
// layout and of the shared folder, and every loose picture, each with its name.

#include <string>

#include "pack.hpp"

namespace assetgen {

/// Writes the contact sheet of what the picture generator put into the pack. Throws
/// std::runtime_error when a sheet cannot be read back or the file cannot be written.
void writeContactSheet(const Pack& pack, const std::string& pngPath);

}  // namespace assetgen
