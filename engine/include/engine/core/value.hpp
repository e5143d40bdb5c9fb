#pragma once
// A small dynamic value: null, bool, integer, real, string, array, or an object whose members
// keep their insertion order. It carries host-message parameters ("value maps"), harness
// report events and scene dumps, and converts to and from JSON text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Value {
public:
    using Array = std::vector<Value>;
    /// Members in insertion order; set() on an existing key replaces its value in place.
    using Object = std::vector<std::pair<std::string, Value>>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(int i) : data_(static_cast<std::int64_t>(i)) {}
    Value(long i) : data_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : data_(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : data_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long i) : data_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : data_(static_cast<std::int64_t>(i)) {}
    Value(double d) : data_(d) {}
    Value(float f) : data_(static_cast<double>(f)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(Array a) : data_(std::move(a)) {}
    Value(Object o) : data_(std::move(o)) {}

    static Value object() { return Value(Object{}); }
    static Value array() { return Value(Array{}); }

    bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
    bool isBool() const { return std::holds_alternative<bool>(data_); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(data_); }
    bool isReal() const { return std::holds_alternative<double>(data_); }
    bool isNumber() const { return isInt() || isReal(); }
    bool isString() const { return std::holds_alternative<std::string>(data_); }
    bool isArray() const { return std::holds_alternative<Array>(data_); }
    bool isObject() const { return std::holds_alternative<Object>(data_); }

    /// Lenient readers: a value of another kind reads as the fallback (numbers convert; a real
    /// outside the int64 range saturates, NaN reads as the fallback).
    bool asBool(bool fallback = false) const;
    std::int64_t asInt(std::int64_t fallback = 0) const;
    double asReal(double fallback = 0.0) const;
    std::string asString(std::string fallback = {}) const;

    const Array& items() const;     // empty for non-arrays
    const Object& members() const;  // empty for non-objects
    Array& items();                 // turns a non-array into an empty array first
    Object& members();              // turns a non-object into an empty object first

    /// Object access: nullptr when absent or not an object.
    const Value* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    /// Returns a null value when absent.
    const Value& operator[](std::string_view key) const;
    /// Sets a member (turning the value into an object if needed); returns *this for chaining.
    Value& set(std::string key, Value value);
    /// Appends to an array (turning the value into an array if needed).
    Value& push(Value value);

    /// Compact JSON text; reals are written with the shortest text that reads back the same.
    std::string toJson() const;
    /// Indented JSON text (two spaces), for files people read.
    std::string toPrettyJson() const;
    /// Parses JSON text; nullopt (and a message in *error when given) on malformed input or on
    /// nesting deeper than 512 levels. A repeated member name keeps its first place and last value.
    static std::optional<Value> parseJson(std::string_view text, std::string* error = nullptr);

    friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> data_;
};

}  // namespace engine
