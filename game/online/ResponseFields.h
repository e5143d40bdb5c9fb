#pragma once
// Reading the members of a game-server answer leniently: a member that is missing, or present
// with another JSON type, reads as 0 (number), "" (string) or an empty object or array, so a
// malformed answer can never crash the handler or leave a record half-read.
//
// Private to the online module (it exposes RapidJSON); screens never include it.

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace online {

/// atoi without its undefined cases: leading white space, an optional sign, then decimal digits up
/// to the first other character; no digits read as 0, values past the int range saturate.
int toInt(std::string_view text);

/// A number member as an int: integers as they are (saturating), fractions truncated toward zero.
int memberInt(const rapidjson::Value& object, const char* name);
/// A string member; anything else reads as "".
std::string memberString(const rapidjson::Value& object, const char* name);
/// atoi of a string member.
int memberStringInt(const rapidjson::Value& object, const char* name);
/// True when the member is present (of any type).
bool hasMember(const rapidjson::Value& object, const char* name);
/// The member when it is an object, otherwise an empty object.
const rapidjson::Value& memberObject(const rapidjson::Value& object, const char* name);
/// The member when it is an array, otherwise nullptr.
const rapidjson::Value* memberArray(const rapidjson::Value& object, const char* name);
/// The member when it is an array, otherwise an empty array: a list that is missing or of another
/// type has no entries.
const rapidjson::Value& memberElements(const rapidjson::Value& object, const char* name);

}  // namespace online
