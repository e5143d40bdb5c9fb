#pragma once
// Apple XML property lists: a reader that builds a generic value tree.
//
// Sprite sheets, particle emitters and the game's own data tables are XML plists. The reader is
// forgiving in the ways real files need (entities, CDATA, either DOCTYPE, numbers written as the
// other numeric kind, missing keys reading as 0 / "" / false) and strict about what it is not: a
// binary or old ASCII plist is rejected with a clear message, never guessed at.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class PlistValue {
public:
    enum class Kind { none, dict, array, string, integer, real, boolean, date, data };
    using Dict = std::vector<std::pair<std::string, PlistValue>>;
    using Array = std::vector<PlistValue>;

    PlistValue() = default;
    static PlistValue makeDict() { return PlistValue(Kind::dict); }
    static PlistValue makeArray() { return PlistValue(Kind::array); }
    static PlistValue makeString(std::string s);
    static PlistValue makeInteger(std::int64_t v);
    static PlistValue makeReal(double v);
    static PlistValue makeBool(bool v);
    static PlistValue makeDate(std::string iso);
    static PlistValue makeData(std::vector<std::uint8_t> bytes);

    Kind kind() const { return kind_; }
    bool isDict() const { return kind_ == Kind::dict; }
    bool isArray() const { return kind_ == Kind::array; }
    bool isString() const { return kind_ == Kind::string; }
    bool isNumber() const { return kind_ == Kind::integer || kind_ == Kind::real; }

    /// Lenient readers: an integer, a real or a numeric string gives a number; anything else 0.
    double asDouble(double fallback = 0.0) const;
    float asFloat(float fallback = 0.0f) const { return static_cast<float>(asDouble(fallback)); }
    /// Reals are rounded to the nearest integer.
    std::int64_t asInt64(std::int64_t fallback = 0) const;
    int asInt(int fallback = 0) const { return static_cast<int>(asInt64(fallback)); }
    /// true/false, a non-zero number, or the strings "true", "YES", "1" (any case).
    bool asBool(bool fallback = false) const;
    /// The text of a string or date; numbers and booleans in their usual text form; else fallback.
    std::string asString(const std::string& fallback = {}) const;
    /// Decoded bytes of a <data> element (empty for other kinds).
    const std::vector<std::uint8_t>& asData() const { return data_; }

    /// Dict members in file order (empty for other kinds). A duplicate key keeps the last value.
    const Dict& members() const { return dict_; }
    /// Array items (empty for other kinds).
    const Array& items() const { return array_; }
    std::size_t size() const { return kind_ == Kind::dict ? dict_.size() : array_.size(); }

    /// The member `key` of a dict, or a shared empty value (Kind::none) when absent or not a dict.
    const PlistValue& operator[](std::string_view key) const;
    /// The item at `index` of an array, or the shared empty value.
    const PlistValue& at(std::size_t index) const;
    bool contains(std::string_view key) const;
    /// Pointer to the member, or nullptr.
    const PlistValue* find(std::string_view key) const;

    /// Sets a dict member (replacing an existing key in place); turns a non-dict into an empty dict.
    void set(std::string key, PlistValue value);
    /// Appends to an array; turns a non-array into an empty array.
    void push(PlistValue value);

private:
    explicit PlistValue(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::none;
    std::string text_;
    std::int64_t integer_ = 0;
    double real_ = 0.0;
    bool boolean_ = false;
    std::vector<std::uint8_t> data_;
    Dict dict_;
    Array array_;
};

/// Parses XML plist bytes. nullopt on a malformed or non-XML plist, with the reason in `error`.
std::optional<PlistValue> parsePlist(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
std::optional<PlistValue> parsePlist(std::string_view text, std::string* error = nullptr);

/// Reads `name` through the search paths of the current context's Files service and parses it.
/// A missing file is reported with logMissing, a malformed one with logFault (both naming it).
std::optional<PlistValue> loadPlistFile(const std::string& name);

/// Writes a value as an XML plist document (UTF-8, tabs, both header lines).
std::string writePlist(const PlistValue& root);

/// "{a,b}" → two numbers; "{{x,y},{w,h}}" → four. Braces and spaces are ignored; missing numbers
/// read as 0. Returns how many numbers were found.
int parseGeometryNumbers(std::string_view text, float* out, int maxCount);

}  // namespace engine
