// Value: JSON text in and out, and the lenient readers, with text that comes from outside (host
// crossings, script files).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/value.hpp"

namespace {

using engine::Value;

TEST(JsonValue, RealsOutsideTheIntegerRangeSaturate) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    for (const Case& c : {Case{"1e300", kMax}, Case{"-1e300", kMin}, Case{"18446744073709551615", kMax},
                          Case{"9223372036854775807", kMax}, Case{"-2.9", -2}, Case{"12.7", 12}}) {
        const auto value = Value::parseJson(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(value->asInt(), c.expected) << c.text;
    }
    // NaN has no nearest integer, so the caller's fallback is returned.
    EXPECT_EQ(Value(std::nan("")).asInt(5), 5);
}

// A parser that recursed without a limit could run out of stack on such text. The test fixes 500
// levels as accepted and 100,000 as refused, and leaves the exact limit open.
TEST(JsonValue, DeepNestingIsRefusedNotACrash) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(Value::parseJson(nested(500)).has_value());
    std::string error;
    EXPECT_FALSE(Value::parseJson(nested(200'000), &error).has_value());
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    // Array levels inside an object must count as well.
    EXPECT_FALSE(Value::parseJson("{\"a\":" + nested(100'000) + "}").has_value());
}

// The second "a" overwrites the value in place instead of adding a third member, so "a" also stays
// first when written out.
TEST(JsonValue, RepeatedMemberKeepsItsFirstPlaceAndLastValue) {
    const auto value = Value::parseJson(R"({"a": 1, "b": 2, "a": 3})");
    ASSERT_TRUE(value.has_value());
    ASSERT_EQ(value->members().size(), 2u);
    EXPECT_EQ(value->members()[0].first, "a");
    EXPECT_EQ((*value)["a"].asInt(), 3);
    EXPECT_EQ(value->toJson(), R"({"a":3,"b":2})");
}

// Repeated names have to be detected, and comparing each new name with all earlier ones would take
// about 1.25 billion comparisons here.
TEST(JsonValue, LargeObjectKeepsEveryMemberInOrder) {
    constexpr int kMembers = 50'000;
    const std::string lastName = std::string("k").append(std::to_string(kMembers - 1));
    std::string text = "{";
    for (int i = 0; i < kMembers; ++i) {
        if (i != 0) text.push_back(',');
        const std::string number = std::to_string(i);
        text.append("\"k").append(number).append("\":").append(number);
    }
    text += "}";
    const auto value = Value::parseJson(text);
    ASSERT_TRUE(value.has_value());
    ASSERT_EQ(value->members().size(), static_cast<std::size_t>(kMembers));
    EXPECT_EQ(value->members()[kMembers - 1].first, lastName);
    EXPECT_EQ(value->members()[kMembers - 1].second.asInt(), kMembers - 1);
}

}  // namespace
