#pragma once
// A small JSON value for the server's answers: objects keep their members in insertion order, so an
// answer reads in the order it was built. Numbers are integers: the protocol has no others.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace server {

class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    /// A value kept with its text, shared by many answers: written out by copying the text.
    struct Frozen;

    Json() = default;  // null
    Json(std::int64_t number) : value_(number) {}
    Json(int number) : value_(std::int64_t{number}) {}
    Json(std::string text) : value_(std::move(text)) {}
    Json(const char* text) : value_(std::string(text)) {}

    static Json object() {
        Json j;
        j.value_ = Object{};
        return j;
    }
    static Json array() {
        Json j;
        j.value_ = Array{};
        return j;
    }

    /// value with its text made once, for an answer part that many answers repeat unchanged.
    static std::shared_ptr<const Frozen> freeze(Json value);
    static Json frozen(std::shared_ptr<const Frozen> value) {
        Json j;
        j.value_ = std::move(value);
        return j;
    }

    /// Adds or replaces a member of an object (a null value becomes an object first).
    Json& set(std::string_view key, Json value);
    /// Adds a member in front of the others (an object or null value), replacing one of that name.
    Json& prepend(std::string_view key, Json value);
    /// Appends to an array (a null value becomes an array first).
    Json& push(Json value);

    bool isNull() const { return std::holds_alternative<std::monostate>(thawed().value_); }
    bool isNumber() const { return std::holds_alternative<std::int64_t>(thawed().value_); }
    bool isString() const { return std::holds_alternative<std::string>(thawed().value_); }
    bool isArray() const { return std::holds_alternative<Array>(thawed().value_); }
    bool isObject() const { return std::holds_alternative<Object>(thawed().value_); }

    /// The member of an object, or nullptr when absent (or when this is not an object).
    const Json* find(std::string_view key) const;
    /// The number, or 0 when this is not a number.
    std::int64_t number() const;
    /// The text, or the empty string when this is not a string.
    const std::string& text() const;
    /// Elements of an array, members of an object; 0 otherwise.
    std::size_t size() const;
    /// An element of an array; a null value when out of range.
    const Json& at(std::size_t index) const;
    const Object& members() const;

    /// Compact JSON text; strings escaped as JSON requires, UTF-8 passed through.
    std::string dump() const;
    /// The same text appended to out.
    void dumpTo(std::string& out) const;

private:
    /// The value itself, or the one a frozen value keeps.
    const Json& thawed() const;
    std::variant<std::monostate, std::int64_t, std::string, Array, Object, std::shared_ptr<const Frozen>>
        value_;
};

struct Json::Frozen {
    Json value;
    std::string text;
};

}  // namespace server
