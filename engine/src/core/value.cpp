/*
 * Holds JSON-like data in one variant and moves it to and from JSON text through RapidJSON.
 * Parsing first builds a RapidJSON document, then copies it recursively into Value objects;
 * writing walks a Value recursively into either a compact or an indented writer. Const accessors
 * answer a type mismatch with a fallback or a shared empty object, while the mutable ones turn the
 * value into the container asked for. Objects are ordered lists of name and value pairs, so member
 * order survives a round trip and lookup is a linear scan.
 */
#include "engine/core/value.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace engine {
namespace {

// Shared results for failed lookups. They live at namespace scope because the const accessors
// return references to them.
const Value kNull;
const Value::Array kEmptyArray;
const Value::Object kEmptyObject;

// Serves both the compact and the indented output. The last branch takes whatever is left to be an
// object, so a new kind of Value needs its own test before it.
template <class Writer>
void write(const Value& value, Writer& writer) {
    if (value.isNull()) {
        writer.Null();
    } else if (value.isBool()) {
        writer.Bool(value.asBool());
    } else if (value.isInt()) {
        writer.Int64(value.asInt());
    } else if (value.isReal()) {
        const double d = value.asReal();
        if (std::isfinite(d)) {
            writer.Double(d);
        } else {
            writer.Null();  // JSON has no infinities or NaN
        }
    } else if (value.isString()) {
        const std::string s = value.asString();
        // The explicit length keeps strings with embedded zero characters whole.
        writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    } else if (value.isArray()) {
        writer.StartArray();
        for (const auto& item : value.items()) write(item, writer);
        writer.EndArray();
    } else {
        writer.StartObject();
        for (const auto& [key, member] : value.members()) {
            writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
            write(member, writer);
        }
        writer.EndObject();
    }
}

// Deeper documents are refused: converting (and later destroying) a Value recurses once per level,
// and outside text (host crossings, script files) must not be able to exhaust the stack.
constexpr int kMaxDepth = 512;

/// Converts `v` into `out`; false when the document nests deeper than kMaxDepth.
bool fromRapid(const rapidjson::Value& v, int depth, Value& out) {
    // The root has depth 0, so a value inside 512 containers is accepted and one inside 513 is
    // refused.
    if (depth > kMaxDepth) return false;
    switch (v.GetType()) {
        case rapidjson::kNullType:
            out = Value();
            return true;
        case rapidjson::kFalseType:
            out = Value(false);
            return true;
        case rapidjson::kTrueType:
            out = Value(true);
            return true;
        case rapidjson::kNumberType:
            // Integers that fit int64 stay exact. Larger unsigned ones, from 9223372036854775808
            // up, become doubles and may lose their low digits.
            if (v.IsInt64()) {
                out = Value(static_cast<long long>(v.GetInt64()));
            } else if (v.IsUint64()) {
                out = Value(static_cast<double>(v.GetUint64()));
            } else {
                out = Value(v.GetDouble());
            }
            return true;
        case rapidjson::kStringType:
            out = Value(std::string(v.GetString(), v.GetStringLength()));
            return true;
        case rapidjson::kArrayType: {
            Value::Array items(v.Size());
            for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
                // Each element is converted straight into its preallocated slot. A failure below
                // abandons the half-filled array and passes false up to the root.
                if (!fromRapid(v[i], depth + 1, items[i])) return false;
            }
            out = Value(std::move(items));
            return true;
        }
        case rapidjson::kObjectType: {
            // A repeated name keeps its first place and takes the last value, as Value::set does; the
            // index keeps that linear in the number of members.
            Value::Object members;
            members.reserve(v.MemberCount());
            // The keys are views into the RapidJSON document, which outlives this call, so no name
            // is copied for the index.
            std::unordered_map<std::string_view, std::size_t> index;
            for (const auto& member : v.GetObject()) {
                const std::string_view name(member.name.GetString(), member.name.GetStringLength());
                // For {"a":1,"b":2,"a":3} the third member finds slot 0 again and overwrites it,
                // giving a = 3, b = 2.
                const auto [slot, fresh] = index.try_emplace(name, members.size());
                if (fresh) members.emplace_back(std::string(name), Value());
                if (!fromRapid(member.value, depth + 1, members[slot->second].second)) return false;
            }
            out = Value(std::move(members));
            return true;
        }
    }
    out = Value();
    return true;
}

}  // namespace

// Only a stored bool counts; numbers and strings give the fallback.
bool Value::asBool(bool fallback) const {
    if (const auto* b = std::get_if<bool>(&data_)) return *b;
    return fallback;
}

// Reals are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Bools and strings are not converted
// and give the fallback.
std::int64_t Value::asInt(std::int64_t fallback) const {
    if (const auto* i = std::get_if<std::int64_t>(&data_)) return *i;
    if (const auto* d = std::get_if<double>(&data_)) {
        // Converting a double outside the int64 range is undefined; saturate instead.
        if (std::isnan(*d)) return fallback;
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        // The largest int64, 2^63 - 1, has no exact double, so the upper test is against 2^63
        // itself and includes it. The lower test is strict because -2^63 is a valid int64.
        if (*d >= kLimit) return std::numeric_limits<std::int64_t>::max();
        if (*d < -kLimit) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*d);
    }
    return fallback;
}

// Integers are accepted too, but beyond 2^53 the double may be only the nearest representable
// value.
double Value::asReal(double fallback) const {
    if (const auto* d = std::get_if<double>(&data_)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*i);
    return fallback;
}

std::string Value::asString(std::string fallback) const {
    if (const auto* s = std::get_if<std::string>(&data_)) return *s;
    return fallback;
}

const Value::Array& Value::items() const {
    if (const auto* a = std::get_if<Array>(&data_)) return *a;
    return kEmptyArray;
}

const Value::Object& Value::members() const {
    if (const auto* o = std::get_if<Object>(&data_)) return *o;
    return kEmptyObject;
}

// Calling this on anything but an array discards the old content and leaves an empty array. The
// const overload leaves the value alone.
Value::Array& Value::items() {
    if (!isArray()) data_ = Array{};
    return std::get<Array>(data_);
}

// Like the mutable items(), this replaces a value of another type, here with an empty object.
Value::Object& Value::members() {
    if (!isObject()) data_ = Object{};
    return std::get<Object>(data_);
}

// A value that is not an object behaves as an empty one and gives null. The pointer refers into
// the member list, so adding members may invalidate it.
const Value* Value::find(std::string_view key) const {
    for (const auto& [name, member] : members()) {
        if (name == key) return &member;
    }
    return nullptr;
}

// A missing key yields the shared null value, so lookups can be chained through absent levels
// without checks.
const Value& Value::operator[](std::string_view key) const {
    const Value* found = find(key);
    return found != nullptr ? *found : kNull;
}

// An existing name keeps its position and gets the new value; a new name goes to the end.
// Returning *this allows calls to be chained.
Value& Value::set(std::string key, Value value) {
    auto& object = members();
    for (auto& [name, member] : object) {
        if (name == key) {
            member = std::move(value);
            return *this;
        }
    }
    object.emplace_back(std::move(key), std::move(value));
    return *this;
}

// A value that is not an array becomes an empty one first, losing its content.
Value& Value::push(Value value) {
    items().push_back(std::move(value));
    return *this;
}

std::string Value::toJson() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    write(*this, writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string Value::toPrettyJson() const {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    write(*this, writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Returns nothing on a syntax error or on too deep nesting, and fills error, if given, only in
// those cases. On success error keeps its earlier text.
std::optional<Value> Value::parseJson(std::string_view text, std::string* error) {
    rapidjson::Document document;
    // The iterative parser keeps its stack on the heap, so nesting cannot overflow the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError()) {
        if (error != nullptr) {
            *error = std::string(rapidjson::GetParseError_En(document.GetParseError())) + " at offset " +
                     std::to_string(document.GetErrorOffset());
        }
        return std::nullopt;
    }
    Value result;
    if (!fromRapid(document, 0, result)) {
        if (error != nullptr) *error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    return result;
}

}  // namespace engine
