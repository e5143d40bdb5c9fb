/*
 * Builds, reads and prints JSON trees held in one variant per value. The setters turn a null into
 * the container they need and return the value itself for chaining, while the readers go through
 * thawed() and give an empty result on a kind mismatch instead of failing. A frozen value pairs a
 * tree with its printed text, so dumpTo can append that text wherever the value is embedded rather
 * than walk the tree again.
 */
#include "server/json.h"

namespace server {

namespace {

void escapeTo(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative,
        // pass the test below 0x20 and index kHex out of range.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xf];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

}  // namespace

// Replaces an existing member in place, keeping its position; a new key goes last. On a value
// holding neither an object nor null, std::get throws std::bad_variant_access.
Json& Json::set(std::string_view key, Json value) {
    if (isNull()) value_ = Object{};
    auto& object = std::get<Object>(value_);
    for (auto& [name, member] : object) {
        if (name == key) {
            member = std::move(value);
            return *this;
        }
    }
    object.emplace_back(std::string(key), std::move(value));
    return *this;
}

Json& Json::prepend(std::string_view key, Json value) {
    if (isNull()) value_ = Object{};
    auto& object = std::get<Object>(value_);
    // Dropping the old member first keeps keys unique: prepending "b" to a, b gives b, a.
    std::erase_if(object, [key](const auto& member) { return member.first == key; });
    object.emplace(object.begin(), std::string(key), std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    if (isNull()) value_ = Array{};
    std::get<Array>(value_).push_back(std::move(value));
    return *this;
}

std::shared_ptr<const Json::Frozen> Json::freeze(Json value) {
    auto frozen = std::make_shared<Frozen>();
    // Must print before the move below, which leaves value's contents unspecified.
    value.dumpTo(frozen->text);
    frozen->value = std::move(value);
    return frozen;
}

const Json& Json::thawed() const {
    if (const auto* frozen = std::get_if<std::shared_ptr<const Frozen>>(&value_)) return (*frozen)->value;
    return *this;
}

const Json* Json::find(std::string_view key) const {
    if (!isObject()) return nullptr;
    for (const auto& [name, member] : std::get<Object>(thawed().value_))
        if (name == key) return &member;
    return nullptr;
}

std::int64_t Json::number() const {
    return isNumber() ? std::get<std::int64_t>(thawed().value_) : 0;
}

const std::string& Json::text() const {
    static const std::string empty;
    return isString() ? std::get<std::string>(thawed().value_) : empty;
}

std::size_t Json::size() const {
    if (isArray()) return std::get<Array>(thawed().value_).size();
    if (isObject()) return std::get<Object>(thawed().value_).size();
    return 0;
}

const Json& Json::at(std::size_t index) const {
    static const Json null;
    if (!isArray() || index >= std::get<Array>(thawed().value_).size()) return null;
    return std::get<Array>(thawed().value_)[index];
}

const Json::Object& Json::members() const {
    static const Object none;
    return isObject() ? std::get<Object>(thawed().value_) : none;
}

std::string Json::dump() const {
    std::string out;
    dumpTo(out);
    return out;
}

void Json::dumpTo(std::string& out) const {
    // Comes first because the later branches read value_ directly, where a frozen value holds only
    // the shared pointer.
    if (const auto* frozen = std::get_if<std::shared_ptr<const Frozen>>(&value_)) {
        out += (*frozen)->text;
    } else if (isNull()) {
        out += "null";
    } else if (isNumber()) {
        out += std::to_string(std::get<std::int64_t>(value_));
    } else if (isString()) {
        escapeTo(out, std::get<std::string>(value_));
    } else if (isArray()) {
        out += '[';
        bool first = true;
        for (const Json& element : std::get<Array>(value_)) {
            // The comma goes before each element but the first, so an empty array prints as [].
            if (!first) out += ',';
            first = false;
            element.dumpTo(out);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto& [name, member] : std::get<Object>(value_)) {
            if (!first) out += ',';
            first = false;
            escapeTo(out, name);
            out += ':';
            member.dumpTo(out);
        }
        out += '}';
    }
}

}  // namespace server
