#pragma once
// Base64 with RFC 4648's alphabet and '=' padding: binary payloads inside text, such as a plist's
// <data> element, an emitter's embedded texture, or a replay sent as a JSON member.
//
//   std::string text = engine::encodeBase64(bytes);
//   std::optional<std::vector<std::uint8_t>> back = engine::decodeBase64(text);

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Standard base64, padded with '=', no line breaks.
std::string encodeBase64(std::span<const std::uint8_t> bytes);

/// Decodes base64, skipping whitespace and also taking the URL-safe letters '-' and '_';
/// nullopt on a character outside the alphabet or data after padding.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace engine
