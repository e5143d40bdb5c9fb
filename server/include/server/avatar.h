#pragma once
// Generated profile pictures: the server's stand-in for a social network's picture endpoint, so that
// the client's real download path has something to fetch.

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

/// A PNG (RGB, no alpha) of width x height showing a simple head-and-shoulders figure whose colours
/// follow from the id alone: the same id always gives the same bytes. Sizes are clamped to 16..1024.
std::string renderAvatarPng(std::string_view id, int width, int height);

}  // namespace server
