#include "kit/json/UntrustedJson.h"
#include "kit/mcp/McpJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace tarvik;

juce::var parse (const juce::String& text)
{
    return UntrustedJson::parse (text);
}

TEST (UntrustedJson, RefusesNestingDeeperThanTheParserCanRecurse)
{
    EXPECT_TRUE (
        parse ("[" + juce::String::repeatedString ("[", 200) + juce::String::repeatedString ("]", 201)).isArray());
    EXPECT_TRUE (parse (juce::String::repeatedString ("[", 100000)).isVoid());
    EXPECT_TRUE (parse (juce::String::repeatedString ("{\"a\":", 5000) + "1" + juce::String::repeatedString ("}", 5000))
                     .isVoid());

    // Brackets inside strings of either quote kind do not count; a quote inside the other kind
    // of string does not hide real brackets.
    EXPECT_TRUE (parse ("[\"" + juce::String::repeatedString ("[", 1000) + "\"]").isArray());
    EXPECT_TRUE (parse ("['\"', " + juce::String::repeatedString ("[", 1000) + juce::String::repeatedString ("]", 1001))
                     .isVoid());
    EXPECT_TRUE (parse ("[\"\\\"" + juce::String::repeatedString ("{", 1000) + "\"]").isArray());
}

TEST (UntrustedJson, IntegersBeyond64BitsBecomeDoublesInsteadOfWrapping)
{
    const auto parsed = parse (R"({"big": 18446744073709551617, "max": 9223372036854775807,
                                   "min": -9223372036854775808, "exp": 1e4294967297, "tiny": -2.5E-4294967297,
                                   "frac": 1.99999999999999999999999, "neg": - 12,
                                   "longMantissa": 123456789012345678901234.5e-3, "scaled": 18446744073709551617E-10})");
    ASSERT_TRUE (parsed.isObject());

    EXPECT_TRUE (parsed["big"].isDouble());
    EXPECT_DOUBLE_EQ ((double)parsed["big"], 18446744073709551617.0);
    EXPECT_TRUE (parsed["max"].isInt64());
    EXPECT_EQ ((juce::int64)parsed["max"], std::numeric_limits<juce::int64>::max());
    EXPECT_TRUE (parsed["exp"].isDouble());
    EXPECT_TRUE (std::isinf ((double)parsed["exp"]));
    EXPECT_EQ ((double)parsed["tiny"], 0.0);
    EXPECT_DOUBLE_EQ ((double)parsed["frac"], 2.0);
    EXPECT_EQ ((int)parsed["neg"], -12);
    EXPECT_DOUBLE_EQ ((double)parsed["longMantissa"], 123456789012345678901.2345);
    EXPECT_DOUBLE_EQ ((double)parsed["scaled"], 1844674407.3709551617);

    juce::var canonical;
    ASSERT_TRUE (McpJson::canonicalise (parsed["min"], canonical).wasOk());
    EXPECT_EQ ((juce::int64)canonical, std::numeric_limits<juce::int64>::min());
}

TEST (UntrustedJson, MalformedTextGivesVoid)
{
    const char* cases[]{"", "[-", "[- ]", "[-]", "{\"a\": -}", "{\"a\":", "[\"abc", "[1,", "\"text\"", "42", "nul"};

    for (auto* text : cases)
        EXPECT_TRUE (parse (text).isVoid()) << text;

    const char invalidUtf8[] = "{\"a\": \"\xff\xfe\"}";
    EXPECT_TRUE (UntrustedJson::parse (invalidUtf8, sizeof (invalidUtf8) - 1).isVoid());
}

} // namespace
