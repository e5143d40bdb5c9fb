/*
 * Looks up one named member of a parsed JSON value and converts it to a C++ value, with a neutral
 * result when the member is absent or of another type. The member readers share one lookup that
 * accepts a parent that is not an object, so calls can be nested without checks in between. Text
 * and signed integers are clamped to the int range in one place, while memberInt settles unsigned
 * and fractional numbers itself.
 */
#include "online/ResponseFields.h"

#include <climits>
#include <cmath>

namespace online {

namespace {

// Returned by reference, so it is a static that outlives the call; callers must not keep a
// reference expecting it to belong to their document.
const rapidjson::Value& emptyObject() {
    static const rapidjson::Value empty(rapidjson::kObjectType);
    return empty;
}

const rapidjson::Value& emptyArray() {
    static const rapidjson::Value empty(rapidjson::kArrayType);
    return empty;
}

const rapidjson::Value* findMember(const rapidjson::Value& object, const char* name) {
    // RapidJSON asserts when FindMember is called on a value that is not an object.
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

int saturate(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

int toInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Past the int range the result is fixed; stop growing so the sum cannot overflow.
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
    }
    // "-2147483648" accumulates 2147483648, which fits only in the wider type; negated, it is
    // exactly INT_MIN.
    return saturate(negative ? -value : value);
}

int memberInt(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = findMember(object, name);
    if (v == nullptr || !v->IsNumber()) return 0;
    if (v->IsInt()) return v->GetInt();
    if (v->IsInt64()) return saturate(v->GetInt64());
    // Reached only above the signed 64-bit range, so the value is certainly past INT_MAX.
    if (v->IsUint64()) return INT_MAX;
    const double d = v->GetDouble();
    // The negated comparison also catches NaN. 2147483647.9 passes and truncates to INT_MAX.
    if (!(d < 2147483648.0)) return INT_MAX;
    if (!(d > -2147483649.0)) return INT_MIN;
    return static_cast<int>(std::trunc(d));
}

std::string memberString(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = findMember(object, name);
    if (v == nullptr || !v->IsString()) return {};
    // The explicit length keeps text after an embedded NUL.
    return std::string(v->GetString(), v->GetStringLength());
}

int memberStringInt(const rapidjson::Value& object, const char* name) {
    return toInt(memberString(object, name));
}

bool hasMember(const rapidjson::Value& object, const char* name) {
    return findMember(object, name) != nullptr;
}

const rapidjson::Value& memberObject(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = findMember(object, name);
    return v != nullptr && v->IsObject() ? *v : emptyObject();
}

const rapidjson::Value* memberArray(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = findMember(object, name);
    return v != nullptr && v->IsArray() ? v : nullptr;
}

const rapidjson::Value& memberElements(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* array = memberArray(object, name);
    return array != nullptr ? *array : emptyArray();
}

}  // namespace online
