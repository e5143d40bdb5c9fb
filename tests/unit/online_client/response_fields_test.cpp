// Reading numbers out of answers at the edges of the int range, and escaping request text at the
// edge of the control characters.

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/value.hpp"
#include "online/ResponseFields.h"
#include "online/ServerRequest.h"

namespace {

TEST(ResponseFields, DecimalTextSaturatesAtTheIntRange) {
    const std::pair<const char*, int> cases[] = {
        {"2147483646", 2147483646},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999999", 2147483647},
        {"-2147483647", -2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"  \t+42", 42},
        {"-7 lives", -7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(online::toInt(text), value) << '"' << text << '"';
}

TEST(ResponseFields, NumberMembersSaturateAndTruncateTowardZero) {
    const std::pair<const char*, int> cases[] = {
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"18446744073709551615", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"2147483647.5", 2147483647},
        {"2147483648.0", 2147483647},
        {"-2147483648.5", -2147483647 - 1},
        {"-2147483649.0", -2147483647 - 1},
        {"1e300", 2147483647},
        {"3.9", 3},
        {"-3.9", -3},
        {"\"12\"", 0},
        {"null", 0},
    };
    for (const auto& [json, value] : cases) {
        rapidjson::Document answer;
        const std::string text = std::string("{\"n\": ") + json + "}";
        answer.Parse(text.c_str());
        ASSERT_FALSE(answer.HasParseError()) << text;
        EXPECT_EQ(online::memberInt(answer, "n"), value) << json;
    }
}

// Control characters (below 0x20) travel escaped; a space and every character above it as they are.
// Request text is written by the engine's JSON writer, so the rule is checked there.
TEST(RequestText, ControlCharactersAreEscapedUpToTheSpace) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string(1, '\x1f'), "\"\\u001F\""}, {" ", "\" \""},          {"\x7f", "\"\x7f\""},
        {std::string(1, '\0'), "\"\\u0000\""},   {"\x0b", "\"\\u000B\""},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(engine::Value(text).toJson(), json) << json;
}

}  // namespace
