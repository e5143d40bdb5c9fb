/*
 * Builds a property list by appending to one string while a stack of container kinds tracks the
 * nesting. Each value, container openings included, passes through openLine, which checks that a
 * dict value has its key and indents by the stack depth. key raises a flag that the next value
 * clears, so keys and values alternate inside a dict. finish comes last, once the stack is empty,
 * and moves the text out.
 */
#include "plist_writer.hpp"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace assetgen {

PlistWriter::PlistWriter() {
    out_ =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
}

void PlistWriter::openLine() {
    assert((stack_.empty() || stack_.back() == 'a' || keyPending_) && "a dict value needs its key first");
    // Clearing the flag here makes a second value in the same dict trip the assertion until key is
    // called again.
    keyPending_ = false;
    out_.append(stack_.size(), '\t');
}

void PlistWriter::push(char kind) {
    openLine();
    out_ += kind == 'd' ? "<dict>\n" : "<array>\n";
    // Pushed after the tag is written, so the tag sits at the outer depth and its contents one tab
    // deeper; pop shrinks the stack first for the same reason.
    stack_ += kind;
}

void PlistWriter::pop(char kind) {
    assert(!stack_.empty() && stack_.back() == kind && "unbalanced container");
    assert(!keyPending_ && "a key without its value");
    stack_.pop_back();
    out_.append(stack_.size(), '\t');
    out_ += kind == 'd' ? "</dict>\n" : "</array>\n";
}

PlistWriter& PlistWriter::beginDict() {
    push('d');
    return *this;
}

PlistWriter& PlistWriter::endDict() {
    pop('d');
    return *this;
}

PlistWriter& PlistWriter::beginArray() {
    push('a');
    return *this;
}

PlistWriter& PlistWriter::endArray() {
    pop('a');
    return *this;
}

PlistWriter& PlistWriter::key(std::string_view name) {
    assert(!stack_.empty() && stack_.back() == 'd' && !keyPending_ && "keys belong in a dict, one per value");
    out_.append(stack_.size(), '\t');
    out_ += "<key>" + escapeXml(name) + "</key>\n";
    keyPending_ = true;
    return *this;
}

PlistWriter& PlistWriter::string(std::string_view value) {
    openLine();
    out_ += "<string>" + escapeXml(value) + "</string>\n";
    return *this;
}

PlistWriter& PlistWriter::integer(std::int64_t value) {
    openLine();
    out_ += "<integer>" + std::to_string(value) + "</integer>\n";
    return *this;
}

PlistWriter& PlistWriter::real(double value) {
    assert(std::isfinite(value) && "plists have no spelling for inf or nan");
    char text[32];
    // Nine significant digits restore a float exactly, though not every double. The longest
    // result, such as -1.23456789e-308, has 16 characters and fits the buffer.
    std::snprintf(text, sizeof text, "%.9g", value);
    openLine();
    out_ += std::string("<real>") + text + "</real>\n";
    return *this;
}

PlistWriter& PlistWriter::boolean(bool value) {
    openLine();
    out_ += value ? "<true/>\n" : "<false/>\n";
    return *this;
}

PlistWriter& PlistWriter::data(std::span<const std::uint8_t> bytes) {
    openLine();
    const std::string text = encodeBase64(bytes);
    out_ += "<data>\n";
    const std::string indent(stack_.size(), '\t');
    // 68 is a multiple of 4, so no base64 group is split and a full line holds 51 input bytes.
    // Empty input gives no lines, just the two tags.
    for (std::size_t at = 0; at < text.size(); at += 68) out_ += indent + text.substr(at, 68) + "\n";
    out_ += indent + "</data>\n";
    return *this;
}

std::string PlistWriter::finish() {
    assert(stack_.empty() && "containers left open");
    out_ += "</plist>\n";
    return std::move(out_);
}

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string encodeBase64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters per started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One leftover byte gives two characters and "==", two give three and "=". The single byte
        // 0x41 becomes "QQ==".
        const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace assetgen
