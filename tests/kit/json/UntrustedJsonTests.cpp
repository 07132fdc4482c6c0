#include "kit/json/UntrustedJson.h"
#include "kit/mcp/McpJson.h"
#include "kit/text/StrictUtf8.h"
#include "tests/support/DamagedText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

TEST (UntrustedJson, SurrogatePairsReadAsOneCharacterAndWhatNamesNoCharacterAsReplacement)
{
    const struct
    {
        const char* body; // of a JSON string
        const char* expected;
    } cases[]{
        {"\\ud83c\\udfb9 Chorus", "\xf0\x9f\x8e\xb9 Chorus"},
        {"\\uD834\\uDD1E", "\xf0\x9d\x84\x9e"},
        {"a\\ud842\\udfb7z", "a\xf0\xa0\xae\xb7z"},
        {"\\udbff\\udfff", "\xf4\x8f\xbf\xbf"},
        {"\\u00e9\\u2603", "\xc3\xa9\xe2\x98\x83"},
        // Encoded as if they were characters, as earlier builds wrote them into project files.
        {"\xed\xa0\xbc\xed\xbe\xb9 Chorus", "\xf0\x9f\x8e\xb9 Chorus"},
        {"\xed\xa0\xbc Chorus", "\xef\xbf\xbd Chorus"},
        // A surrogate without its partner names no character.
        {"\\ud83c", "\xef\xbf\xbd"},
        {"\\ud83c Chorus", "\xef\xbf\xbd Chorus"},
        {"\\ud83cZ", "\xef\xbf\xbdZ"},
        {"\\ud83c\\u005a", "\xef\xbf\xbdZ"},
        {"\\udfb9", "\xef\xbf\xbd"},
        {"\\udfb9\\ud83c", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\\ud83c\\ud83c\\udfb9", "\xef\xbf\xbd\xf0\x9f\x8e\xb9"},
        {"\\ud83c\\n\\udfb9", "\xef\xbf\xbd\n\xef\xbf\xbd"},
        // An escaped backslash starts no escape.
        {"\\ud83c\\\\udfb9", "\xef\xbf\xbd\\udfb9"},
        {"\\\\ud83c\\udfb9", "\\ud83c\xef\xbf\xbd"},
        // A backslash before a character that names no escape is dropped, so before an encoded
        // surrogate it leaves the surrogate, to pair or replace like any other.
        {"\\\xc3\xa9\\\xf0\x9f\x8e\xb9\\\xed\x9f\xbf", "\xc3\xa9\xf0\x9f\x8e\xb9\xed\x9f\xbf"},
        {"\\\xed\xa0\xbcz", "\xef\xbf\xbdz"},
        {"\\\xed\xbe\xb9z", "\xef\xbf\xbdz"},
        {"\\\xed\xa0\xbc\xed\xbe\xb9 Chorus", "\xf0\x9f\x8e\xb9 Chorus"},
        {"\\\xed\xa0\xbc\\\xed\xbe\xb9", "\xf0\x9f\x8e\xb9"},
        {"\\ud83c\\\xed\xbe\xb9", "\xf0\x9f\x8e\xb9"},
        {"\\\xed\xa0\xbc\\udfb9", "\xf0\x9f\x8e\xb9"},
        {"\\\xed\xa0\xbc\\\\\xed\xbe\xb9", "\xef\xbf\xbd\\\xef\xbf\xbd"},
        {"\\\\\xed\xa0\xbc", "\\\xef\xbf\xbd"},
        // A zero character would end the text for the framework's parser.
        {"\\u0000", "\xef\xbf\xbd"},
        {"a\\u0000 b\\u0000", "a\xef\xbf\xbd b\xef\xbf\xbd"},
        {"\\ud83c\\u0000", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\\\\u0000", "\\u0000"},
        {"\\\\\\u0000", "\\\xef\xbf\xbd"},
    };

    const auto read = [] (const std::string& text) { return UntrustedJson::parse (text.data(), text.size()); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        const auto expected = juce::String::fromUTF8 (c.expected);
        const std::string body (c.body);

        // As a member's name and value, in single quotes and at the top level.
        const auto object = read ("{\"" + body + "\": \"" + body + "\"}");
        ASSERT_TRUE (object.isObject());
        EXPECT_EQ (object.getDynamicObject()->getProperties().getName (0).toString(), expected);
        EXPECT_EQ (object.getDynamicObject()->getProperties().getValueAt (0).toString(), expected);
        EXPECT_EQ (read ("['" + body + "']")[0].toString(), expected);

        const auto text = "\"" + body + "\"";
        juce::var value;
        ASSERT_TRUE (UntrustedJson::parseValue (text.data(), text.size(), value));
        EXPECT_EQ (value.toString(), expected);
    }

    for (const auto* broken :
         {R"(["\ud83c\udfb"])", R"(["\ud83c\u"])", R"(["\ud83c\)", R"(["\ud8"])", R"(["\u000"])", R"(["\u0000)"})
        EXPECT_TRUE (parse (broken).isVoid()) << broken;
}

TEST (UntrustedJson, OverlongFormsAndCodesBeyondUnicodeAreRefused)
{
    const struct
    {
        const char* description;
        std::string text;
    } cases[]{
        {"overlong form", "[\"\xc0\xaf\"]"},
        {"overlong three-byte form", "[\"\xe0\x80\xaf\"]"},
        {"beyond Unicode", "[\"\xf4\x90\x80\x80\"]"},
        // An overlong quote ends the string for the framework's parser but not for the nesting
        // count: the brackets after it would recurse unchecked.
        {"overlong quote before deep nesting", "[\"\xc0\xa2, " + std::string (100000, '[')},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_TRUE (UntrustedJson::parse (c.text.data(), c.text.size()).isVoid());
        juce::var value;
        EXPECT_FALSE (UntrustedJson::parseValue (c.text.data() + 1, c.text.size() - 1, value));
    }
}

// Outside text in the forms that reach each guard of the reader: surrogates escaped and encoded,
// paired, lone and split by a backslash, in both kinds of quote; escaped zero characters; minus
// signs, numbers that overflow, nesting past the limit and a byte-order mark. The damaged inputs
// are their prefixes and seeded mutations.
const std::vector<std::string> kSeeds{
    "{\"\\ud83c\\udfb9\": [\"\\ud83c\\udfb9\", \"\xed\xa0\xbc\xed\xbe\xb9\", \"\\\xed\xa0\xbc\\\xed\xbe\xb9\", "
    "\"\\ud83c\\\\udfb9\", \"\\udfb9\\ud83c\", \"a\\u0000b\", \"\\\\u0000\", \"\\n\\/\\\"\"]}",
    "['\\ud83c\\\xed\xbe\xb9', '\\\xed\xa0\xbc\\udfb9', '\xed\xa0\xbc', \"'\\ud83c\"]",
    "[- 12, -0.5e-3, 18446744073709551617, 9223372036854775807, 1e4294967297, "
    "123456789012345678901234.5e-3, -2.5E-4294967297, 1E, 2.]",
    "[-]",
    std::string (tarvik::UntrustedJson::kMaximumDepth + 2, '[') + "1" +
        std::string (tarvik::UntrustedJson::kMaximumDepth + 2, ']'),
    "\xef\xbb\xbf{\"bom\": true, \"n\": null, \"f\": false, \"s\": \"\xe2\x98\x83\"}",
};

juce::String described (const juce::var& value)
{
    return value.isVoid() ? "(refused)" : juce::JSON::toString (value, true);
}

// Reads the text through every entry point, from an exact-size buffer and from one with bytes
// after the text that would change what is read if they were read.
void expectReadOrRefusedWithinItsBytes (const std::string& text)
{
    const velmoran::test::ExactCopy exact (text);
    const auto padded = velmoran::test::withBytesPastTheEnd (text);

    const auto read = UntrustedJson::parse (exact.data(), exact.size());
    EXPECT_TRUE (read.isVoid() || read.isObject() || read.isArray());
    EXPECT_EQ (described (read), described (UntrustedJson::parse (padded.data(), text.size())));

    juce::var value, paddedValue;
    const auto valueRead = UntrustedJson::parseValue (exact.data(), exact.size(), value);
    EXPECT_EQ (valueRead, UntrustedJson::parseValue (padded.data(), text.size(), paddedValue));
    EXPECT_EQ (described (value), described (paddedValue));
    EXPECT_TRUE (valueRead || value.isVoid());
    if (!read.isVoid())
    {
        EXPECT_EQ (described (value), described (read));
    }

    const auto hasMark = std::string_view (text).starts_with ("\xef\xbb\xbf");
    const auto withoutMark = hasMark ? UntrustedJson::parse (exact.data() + 3, exact.size() - 3) : read;
    EXPECT_EQ (described (UntrustedJson::parseFile (juce::MemoryBlock (exact.data(), exact.size()))),
               described (withoutMark));

    // The framework's strings hold only text its own character steps can walk.
    if (StrictUtf8::isValid (exact.data(), exact.size(), StrictUtf8::Surrogates::allowed))
    {
        EXPECT_EQ (described (UntrustedJson::parse (juce::String::fromUTF8 (exact.data(), (int)exact.size()))),
                   described (read));
    }
}

TEST (UntrustedJson, DamagedTextIsReadOrRefusedWithoutReadingPastItsEnd)
{
    // A high surrogate at the very end looks for the low one that would pair with it.
    const std::vector<std::string> edges{
        "[\"\\ud800",
        "[\"\xed\xa0\x80",
        "[\"\\\xed\xa0\x80",
        "['\\udbff",
        "[\"\\ud800\\",
        "[\"\\ud800\\u",
        "[\"\\ud800\\udc0",
        "[\"\xed\xa0\x80\\",
        "[\"\\u000",
        "[\"\\",
        "[-",
        "[1e",
        "[1.",
        "\xef\xbb\xbf",
        "\xef\xbb",
    };

    velmoran::test::checkDamagedTexts (edges, kSeeds, expectReadOrRefusedWithinItsBytes);
}

} // namespace
