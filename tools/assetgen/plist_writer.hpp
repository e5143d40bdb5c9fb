#pragma once
// Writes Apple XML property lists in the layout the standard tools produce: both header lines,
// tab indentation, whole numbers as <integer>, floats as <real> with round-trip precision.
// The output depends only on the calls made, so generated files are byte-identical run to run.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace assetgen {

/// Streams one property list. Containers are opened and closed explicitly; misuse (a value
/// without its key inside a dict, unbalanced containers) is caught by assertions.
class PlistWriter {
public:
    PlistWriter();

    PlistWriter& beginDict();
    PlistWriter& endDict();
    PlistWriter& beginArray();
    PlistWriter& endArray();

    PlistWriter& key(std::string_view name);
    PlistWriter& string(std::string_view value);
    PlistWriter& integer(std::int64_t value);
    PlistWriter& real(double value);
    PlistWriter& boolean(bool value);
    /// Base64 of the bytes, wrapped at 68 columns as the standard tools do.
    PlistWriter& data(std::span<const std::uint8_t> bytes);

    /// Closes the document and returns its text. The writer is spent afterwards.
    std::string finish();

private:
    void openLine();
    void push(char kind);
    void pop(char kind);

    std::string out_;
    std::string stack_;  // 'd' for dict, 'a' for array
    bool keyPending_ = false;
};

/// The text of `text` with &, < and > escaped for XML character data.
std::string escapeXml(std::string_view text);

/// Standard base64 (RFC 4648 alphabet, '=' padding), no line breaks.
std::string encodeBase64(std::span<const std::uint8_t> bytes);

}  // namespace assetgen
