// XML plist reading and writing over pugixml.

#include "engine/graphics/plist.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/base64.hpp"
#include "engine/core/log.hpp"
#include "engine/core/services.hpp"
#include "engine/services/files.hpp"

namespace engine {

namespace {

// Lookups that find nothing return this one shared value instead of failing, so a chained read
// such as v["a"]["b"] works even when "a" is absent. It is const and static, so the reference
// stays good after the call.
const PlistValue& emptyValue() {
    static const PlistValue empty;
    return empty;
}

// The casts to unsigned char matter: std::isspace is undefined for a negative char, which a byte
// of UTF-8 text can be.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Succeeds only when the number fills the trimmed text: " 1.5 " gives 1.5, while "1.5x" returns
// false because strtod stops at the x. By then out already holds 1.5, so callers must go by the
// return value.
bool parseDouble(std::string_view text, double& out) {
    const std::string t = trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

// Text around a CDATA section arrives as several nodes, so "a", a CDATA "b" and "c" are joined to
// "abc". Comments and child elements are left out.
std::string elementText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

// Bounds the recursion of convert, so deeply nested input ends in an error and not in an exhausted
// stack. The top value has depth 0, so depth 256 is still read and 257 is refused.
constexpr int kMaxDepth = 256;

// Turns one element into a value and calls itself for the children of dicts and arrays. The first
// failure ends the whole conversion: every level above returns nullopt too, and error keeps the
// message set at the spot that failed.
std::optional<PlistValue> convert(const pugi::xml_node& node, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "nesting too deep";
        return std::nullopt;
    }
    const std::string_view name = node.name();
    if (name == "dict") {
        PlistValue dict = PlistValue::makeDict();
        std::string pendingKey;
        bool haveKey = false;
        // Keys and values are siblings that must alternate, and haveKey tells which of the two is
        // due. An empty pendingKey could not serve for that, since an empty key is accepted.
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            if (std::string_view(child.name()) == "key") {
                if (haveKey) {
                    error = "key \"" + pendingKey + "\" has no value";
                    return std::nullopt;
                }
                pendingKey = elementText(child);
                haveKey = true;
                continue;
            }
            if (!haveKey) {
                error = std::string("a <") + child.name() + "> in a dict has no key";
                return std::nullopt;
            }
            auto value = convert(child, depth + 1, error);
            if (!value) return std::nullopt;
            // set overwrites an equal key, so of two entries with the same key the later value
            // stays, at the position of the first.
            dict.set(std::move(pendingKey), std::move(*value));
            pendingKey.clear();
            haveKey = false;
        }
        // A key that is the last element has no follower to trip the check inside the loop, so it
        // is caught here.
        if (haveKey) {
            error = "key \"" + pendingKey + "\" has no value";
            return std::nullopt;
        }
        return dict;
    }
    if (name == "array") {
        PlistValue array = PlistValue::makeArray();
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            auto value = convert(child, depth + 1, error);
            if (!value) return std::nullopt;
            array.push(std::move(*value));
        }
        return array;
    }
    // Blanks may be part of a string's value, so its text is not trimmed as that of dates and
    // numbers is.
    if (name == "string") return PlistValue::makeString(elementText(node));
    if (name == "date") return PlistValue::makeDate(trimmed(elementText(node)));
    if (name == "true") return PlistValue::makeBool(true);
    if (name == "false") return PlistValue::makeBool(false);
    if (name == "integer") {
        const std::string t = trimmed(elementText(node));
        std::int64_t v = 0;
        const char* begin = t.c_str();
        // std::from_chars takes a minus sign but no plus, so "+5" is read from its second
        // character.
        if (!t.empty() && t[0] == '+') ++begin;
        auto [ptr, ec] = std::from_chars(begin, t.c_str() + t.size(), v);
        // Both tests are needed: "12abc" parses as 12 without an error but stops short of the end,
        // and a number beyond 64 bits sets ec. Such text gets a second try as a real, so
        // 9223372036854775808 becomes a real near 9.22e18.
        if (ec == std::errc() && ptr == t.c_str() + t.size()) return PlistValue::makeInteger(v);
        double d = 0;  // "<integer>1.5</integer>" from careless writers: keep the number
        if (parseDouble(t, d)) return PlistValue::makeReal(d);
        error = "bad <integer> \"" + t + "\"";
        return std::nullopt;
    }
    if (name == "real") {
        double d = 0;
        const std::string t = trimmed(elementText(node));
        if (parseDouble(t, d)) return PlistValue::makeReal(d);
        error = "bad <real> \"" + t + "\"";
        return std::nullopt;
    }
    if (name == "data") {
        auto bytes = decodeBase64(elementText(node));
        if (!bytes) {
            error = "bad base64 in <data>";
            return std::nullopt;
        }
        return PlistValue::makeData(std::move(*bytes));
    }
    error = std::string("unknown element <") + node.name() + ">";
    return std::nullopt;
}

// Quotes pass through unchanged because the text is written between tags, not inside an attribute
// value.
void writeEscaped(std::string& out, std::string_view text) {
    for (char ch : text) {
        switch (ch) {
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
                out += ch;
        }
    }
}

// Writes v with one tab per level and calls itself with indent + 1 for members and items. Each
// branch ends its own line, so values can simply be appended one after another.
void writeValue(std::string& out, const PlistValue& v, int indent) {
    const std::string tabs(static_cast<std::size_t>(indent), '\t');
    char buf[64];
    switch (v.kind()) {
        case PlistValue::Kind::none:
            // A value without a kind becomes an empty string element, so it reads back as a string
            // and not as none.
            out += tabs + "<string></string>\n";
            break;
        case PlistValue::Kind::dict:
            if (v.members().empty()) {
                out += tabs + "<dict/>\n";
                break;
            }
            out += tabs + "<dict>\n";
            for (const auto& [key, member] : v.members()) {
                out += tabs + "\t<key>";
                writeEscaped(out, key);
                out += "</key>\n";
                writeValue(out, member, indent + 1);
            }
            out += tabs + "</dict>\n";
            break;
        case PlistValue::Kind::array:
            if (v.items().empty()) {
                out += tabs + "<array/>\n";
                break;
            }
            out += tabs + "<array>\n";
            for (const auto& item : v.items()) writeValue(out, item, indent + 1);
            out += tabs + "</array>\n";
            break;
        case PlistValue::Kind::string:
            out += tabs + "<string>";
            writeEscaped(out, v.asString());
            out += "</string>\n";
            break;
        case PlistValue::Kind::date:
            out += tabs + "<date>" + v.asString() + "</date>\n";
            break;
        case PlistValue::Kind::integer:
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.asInt64()));
            out += tabs + "<integer>" + buf + "</integer>\n";
            break;
        case PlistValue::Kind::real:
            // 17 significant digits bring any finite double back exactly; 0.1 is written as
            // 0.10000000000000001. The 9 digits of asString would lose precision here.
            std::snprintf(buf, sizeof buf, "%.17g", v.asDouble());
            out += tabs + "<real>" + buf + "</real>\n";
            break;
        case PlistValue::Kind::boolean:
            out += tabs + (v.asBool() ? "<true/>\n" : "<false/>\n");
            break;
        case PlistValue::Kind::data: {
            const std::string enc = encodeBase64(v.asData());
            out += tabs + "<data>" + enc + "</data>\n";
            break;
        }
    }
}

}  // namespace

PlistValue PlistValue::makeString(std::string s) {
    PlistValue v(Kind::string);
    v.text_ = std::move(s);
    return v;
}
PlistValue PlistValue::makeInteger(std::int64_t i) {
    PlistValue v(Kind::integer);
    v.integer_ = i;
    return v;
}
PlistValue PlistValue::makeReal(double d) {
    PlistValue v(Kind::real);
    v.real_ = d;
    return v;
}
PlistValue PlistValue::makeBool(bool b) {
    PlistValue v(Kind::boolean);
    v.boolean_ = b;
    return v;
}
PlistValue PlistValue::makeDate(std::string iso) {
    PlistValue v(Kind::date);
    v.text_ = std::move(iso);
    return v;
}
PlistValue PlistValue::makeData(std::vector<std::uint8_t> bytes) {
    PlistValue v(Kind::data);
    v.data_ = std::move(bytes);
    return v;
}

// A string counts when its whole text is a number: "2.5" gives 2.5, "2.5px" gives the fallback, as
// do dates, data and containers.
double PlistValue::asDouble(double fallback) const {
    switch (kind_) {
        case Kind::integer:
            return static_cast<double>(integer_);
        case Kind::real:
            return real_;
        case Kind::boolean:
            return boolean_ ? 1.0 : 0.0;
        case Kind::string: {
            double d = 0;
            return parseDouble(text_, d) ? d : fallback;
        }
        default:
            return fallback;
    }
}

std::int64_t PlistValue::asInt64(std::int64_t fallback) const {
    if (kind_ == Kind::integer) return integer_;
    const double d = asDouble(std::nan(""));
    // The bound lies just under 2^63, about 9.223e18, so llround is not given a value that its
    // result type cannot hold.
    if (std::isnan(d) || std::fabs(d) > 9.2e18) return fallback;
    return static_cast<std::int64_t>(std::llround(d));
}

// Strings are compared without case or outer blanks, so " YES " is true. Empty text is false, not
// the fallback, while other words give the fallback; so does the string "2", although the integer
// 2 is true.
bool PlistValue::asBool(bool fallback) const {
    switch (kind_) {
        case Kind::boolean:
            return boolean_;
        case Kind::integer:
            return integer_ != 0;
        case Kind::real:
            return real_ != 0.0;
        case Kind::string: {
            std::string t = trimmed(text_);
            std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
            if (t == "true" || t == "yes" || t == "1") return true;
            if (t == "false" || t == "no" || t == "0" || t.empty()) return false;
            return fallback;
        }
        default:
            return fallback;
    }
}

// Reals are cut to 9 significant digits, which keeps 0.1 readable as "0.1" and still carries a
// float through unchanged. Data, containers and none give the fallback.
std::string PlistValue::asString(const std::string& fallback) const {
    char buf[64];
    switch (kind_) {
        case Kind::string:
        case Kind::date:
            return text_;
        case Kind::integer:
            return std::to_string(integer_);
        case Kind::real:
            std::snprintf(buf, sizeof buf, "%.9g", real_);
            return buf;
        case Kind::boolean:
            return boolean_ ? "true" : "false";
        default:
            return fallback;
    }
}

// A missing key and a value that is no dict look the same to the caller; find or contains tells
// whether an entry is there.
const PlistValue& PlistValue::operator[](std::string_view key) const {
    const PlistValue* v = find(key);
    return v ? *v : emptyValue();
}

const PlistValue& PlistValue::at(std::size_t index) const {
    return kind_ == Kind::array && index < array_.size() ? array_[index] : emptyValue();
}

bool PlistValue::contains(std::string_view key) const {
    return find(key) != nullptr;
}

// Scans the entries in stored order, so the cost grows with their number. The pointer leads into
// dict_ and must not be kept across a set, which may move the entries.
const PlistValue* PlistValue::find(std::string_view key) const {
    if (kind_ != Kind::dict) return nullptr;
    for (const auto& [k, v] : dict_) {
        if (k == key) return &v;
    }
    return nullptr;
}

// On another kind the old content is dropped and the value becomes a dict. A known key keeps its
// position and a new one goes to the end, so writePlist emits members in the order they were first
// set.
void PlistValue::set(std::string key, PlistValue value) {
    if (kind_ != Kind::dict) *this = makeDict();
    for (auto& [k, v] : dict_) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    dict_.emplace_back(std::move(key), std::move(value));
}

// As in set, a value of another kind loses its content and starts again as an empty array.
void PlistValue::push(PlistValue value) {
    if (kind_ != Kind::array) *this = makeArray();
    array_.push_back(std::move(value));
}

// Recognises two other plist formats by their first bytes, so the caller gets a telling message
// and not an XML syntax error. error may be null; it is written on failure and left untouched on
// success.
std::optional<PlistValue> parsePlist(std::span<const std::uint8_t> bytes, std::string* error) {
    std::string localError;
    std::string& err = error ? *error : localError;
    std::size_t start = 0;
    // A UTF-8 byte order mark would hide the leading bytes from the two format checks below.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
    if (bytes.size() - start >= 8 && std::memcmp(bytes.data() + start, "bplist00", 8) == 0) {
        err = "binary plist (only XML plists are read)";
        return std::nullopt;
    }
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const auto c = bytes[i];
        if (std::isspace(c)) continue;
        if (c == '{' || c == '(') {
            err = "old ASCII plist (only XML plists are read)";
            return std::nullopt;
        }
        break;
    }
    pugi::xml_document doc;
    // parse_ws_pcdata_single keeps blank text that is an element's sole child; without it a string
    // of one space would read back empty. load_buffer works on its own copy, so the caller's bytes
    // stay unchanged.
    const auto result =
        doc.load_buffer(bytes.data() + start, bytes.size() - start,
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!result) {
        err = std::string("XML error: ") + result.description() + " at byte " + std::to_string(result.offset);
        return std::nullopt;
    }
    pugi::xml_node root = doc.child("plist");
    if (!root) {
        err = "no <plist> element";
        return std::nullopt;
    }
    // The first element is the value; further elements beside it are ignored.
    for (pugi::xml_node child : root.children()) {
        if (child.type() == pugi::node_element) return convert(child, 0, err);
    }
    err = "empty <plist>";
    return std::nullopt;
}

std::optional<PlistValue> parsePlist(std::string_view text, std::string* error) {
    return parsePlist(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        error);
}

// An unreadable file is logged as missing and an unparsable one as a fault with its reason. The
// caller gets nullopt for both.
std::optional<PlistValue> loadPlistFile(const std::string& name) {
    auto bytes = Files::ofCurrentContext().readAll(name);
    if (!bytes) {
        logMissing("plist", name);
        return std::nullopt;
    }
    std::string error;
    auto value = parsePlist(*bytes, &error);
    if (!value) logFault("plist", name + ": " + error);
    return value;
}

std::string writePlist(const PlistValue& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

// Braces become blanks, so nesting does not matter, and commas split: "{{2,3},{16,8}}" gives 2, 3,
// 16, 8 and returns 4. out needs room for maxCount floats; unfilled slots are set to 0 and surplus
// numbers are ignored. A piece that is no number counts as 0.
int parseGeometryNumbers(std::string_view text, float* out, int maxCount) {
    int found = 0;
    std::string cleaned(text);
    for (char& c : cleaned) {
        if (c == '{' || c == '}') c = ' ';
    }
    std::size_t pos = 0;
    while (found < maxCount && pos <= cleaned.size()) {
        const std::size_t comma = cleaned.find(',', pos);
        const std::string_view piece = std::string_view(cleaned).substr(
            pos, comma == std::string::npos ? std::string::npos : comma - pos);
        double d = 0;
        out[found] = parseDouble(piece, d) ? static_cast<float>(d) : 0.0f;
        // "5,,7" yields 5, 0, 7 and a count of 3, but the empty piece after the comma of "5," ends
        // the loop with a count of 1.
        if (!trimmed(piece).empty())
            ++found;
        else if (comma == std::string::npos)
            break;
        else
            ++found;  // an empty slot between commas still counts as a number (0)
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    for (int i = found; i < maxCount; ++i) out[i] = 0.0f;
    return found;
}

}  // namespace engine
