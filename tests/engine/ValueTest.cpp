/*
 * Checks engine::Value, which holds numbers, strings, booleans, vectors or maps. It covers how
 * absent map keys and Null read, how each kind converts to int, string and bool, that copies of
 * nested containers are independent and compare by content, and that mutable container access
 * turns a null value into a container.
 */
#include "engine/Value.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

TEST(Value, AbsentKeysReadAsZeroOrEmpty) {
    ValueMap map;
    EXPECT_EQ(map["id"].asInt(), 0);
    EXPECT_EQ(map["title"].asString(), "");
    EXPECT_TRUE(map["cards"].asValueVector().empty());
    EXPECT_TRUE(Value::Null.asValueMap().empty());
}

TEST(Value, Conversions) {
    struct Case {
        Value value;
        int asInt;
        std::string asString;
        bool asBool;
    };
    // 2.5 truncates to 2, "abc" reads as 0 but is true because it is non-empty, and 1e300 and
    // 5000000000 lie outside int and read as 0.
    const Case cases[] = {
        {Value(42), 42, "42", true},
        {Value(-7), -7, "-7", true},
        {Value(2.5), 2, "2.5", true},
        {Value(true), 1, "true", true},
        {Value("12"), 12, "12", true},
        {Value("abc"), 0, "abc", true},
        {Value(""), 0, "", false},
        {Value(1e300), 0, "1e+300", true},        // out of int range: no undefined cast
        {Value(5000000000LL), 0, "5000000000", true},
        {Value(), 0, "", false},
    };
    for (const Case& c : cases) {
        // The expected string labels each row; the empty string and null rows share the same
        // label.
        SCOPED_TRACE(c.asString);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asString(), c.asString);
        EXPECT_EQ(c.value.asBool(), c.asBool);
    }
}

TEST(Value, ContainersCopyDeeplyAndCompare) {
    ValueMap inner{{"x", Value(1)}};
    Value a(ValueVector{Value(inner), Value("s")});
    Value b = a;
    // Editing the inner map through b must leave a's nested copy at 1, so the copy reached the map
    // inside the vector.
    b.asValueVector()[0].asValueMap()["x"] = Value(2);
    EXPECT_EQ(a.asValueVector()[0].asValueMap().at("x").asInt(), 1);
    EXPECT_NE(a, b);
    b.asValueVector()[0].asValueMap()["x"] = Value(1);
    EXPECT_EQ(a, b);
}

TEST(Value, MutableAccessTurnsNullIntoContainer) {
    Value v;
    v.asValueMap()["k"] = Value("v");
    EXPECT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_EQ(v.asValueMap().at("k").asString(), "v");
}
