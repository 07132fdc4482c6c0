/*
 * Checks the pure JSON rules that need no bridge: canonical form, revision hash, identifiers and
 * typed member reads. The helpers build on one another, from parsed text to canonical value to
 * text to hash, so a revision comparison covers the whole chain. Values that JSON text cannot
 * express, such as NaN or binary data, are handed to the canonicaliser directly.
 */
#include "kit/json/UntrustedJson.h"
#include "kit/mcp/McpJson.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarvik;

juce::var parse (const juce::String& text)
{
    // The length is in bytes, not characters; the two differ as soon as the text leaves ASCII.
    return UntrustedJson::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String canonicalText (const juce::String& json)
{
    juce::var canonical;
    // A fatal assertion would need a void function, so a failure here is recorded with its input
    // and the helper carries on.
    EXPECT_TRUE (McpJson::canonicalise (parse (json), canonical).wasOk()) << json;
    return McpJson::toText (canonical);
}

juce::String revisionOf (const juce::String& json)
{
    return McpJson::contentRevision (canonicalText (json));
}

TEST (McpCanonicalJson, EqualProjectsGiveEqualRevisions)
{
    // Member order and the spelling of whole numbers (2 or 2.0) must not affect the hash. Array
    // order and real fractions must, as the two checks below show.
    EXPECT_EQ (revisionOf (R"({"b": 1, "a": {"y": [2, {"q": 1, "p": 2}], "x": true}})"),
               revisionOf (R"({"a": {"x": true, "y": [2.0, {"p": 2, "q": 1.0}]}, "b": 1})"));

    EXPECT_NE (revisionOf (R"({"a": [2, 1]})"), revisionOf (R"({"a": [1, 2]})"));
    EXPECT_NE (revisionOf (R"({"a": 2.5})"), revisionOf (R"({"a": 2})"));
}

TEST (McpCanonicalJson, SortsMembersByCodePointAtEveryLevel)
{
    // Upper case comes before the underscore and lower case after it (A is 65, _ is 95, a is 97),
    // so an order that ignored case would fail. The quotes in the searches keep them on member
    // names.
    const auto text = canonicalText (R"({"b": 0, "a": 0, "B": [{"z": 0, "_": 0}], "A": 0})");

    EXPECT_LT (text.indexOf ("\"A\""), text.indexOf ("\"B\""));
    EXPECT_LT (text.indexOf ("\"B\""), text.indexOf ("\"a\""));
    EXPECT_LT (text.indexOf ("\"a\""), text.indexOf ("\"b\""));
    EXPECT_LT (text.indexOf ("\"_\""), text.indexOf ("\"z\""));
}

TEST (McpCanonicalJson, WholeDoublesBecomeIntegers)
{
    struct Case
    {
        double input;
        bool becomesInteger;
        juce::int64 integer;
    };

    // The integer range is not symmetrical: -2^63 is the smallest 64-bit integer and converts,
    // while 2^63 is one past the largest and stays a double. 1e300 is whole too but far out of
    // range, and negative zero loses its sign.
    const Case cases[]{
        {2.0, true, 2},
        {-0.0, true, 0},
        {-9223372036854775808.0, true, std::numeric_limits<juce::int64>::min()},
        {9223372036854775808.0, false, 0},
        {1e300, false, 0},
        {2.5, false, 0},
    };

    for (auto& c : cases)
    {
        juce::var canonical;
        ASSERT_TRUE (McpJson::canonicalise (c.input, canonical).wasOk());
        // isInt64 is false for a var holding a plain int, so even 2.0 has to become the 64-bit
        // kind.
        EXPECT_EQ (canonical.isInt64(), c.becomesInteger) << c.input;

        if (c.becomesInteger)
            EXPECT_EQ ((juce::int64)canonical, c.integer);
        else
            EXPECT_EQ ((double)canonical, c.input);
    }
}

TEST (McpCanonicalJson, RefusesValuesThatJsonCannotCarry)
{
    // A var can hold this object, but it is no DynamicObject and so has no members to write.
    struct NotDynamic : juce::ReferenceCountedObject
    {
    };

    const std::pair<juce::var, const char*> cases[]{
        {juce::var::undefined(), "Project contains a non-JSON value"},
        {juce::var (juce::MemoryBlock (4)), "Project contains a non-JSON value"},
        {juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); })),
         "Project contains a non-JSON value"},
        {std::numeric_limits<double>::quiet_NaN(), "Project contains a non-finite number"},
        {-std::numeric_limits<double>::infinity(), "Project contains a non-finite number"},
        {juce::var (new NotDynamic()), "Project contains an unsupported object"},
    };

    for (auto& [value, message] : cases)
    {
        // Buried inside an array inside an object: the first failure ends the whole.
        auto holder = juce::DynamicObject::Ptr (new juce::DynamicObject());
        holder->setProperty ("ok", 1);
        holder->setProperty ("list", juce::Array<juce::var>{1, value});

        juce::var canonical;
        const auto outcome = McpJson::canonicalise (juce::var (holder.get()), canonical);
        EXPECT_TRUE (outcome.failed());
        EXPECT_EQ (outcome.getErrorMessage(), message);
    }
}

TEST (McpCanonicalJson, ContentRevisionIsLowerCaseSha256)
{
    // A widely known SHA-256 test value, which pins the algorithm, the case of the digits and that
    // the text's bytes alone are hashed.
    EXPECT_EQ (McpJson::contentRevision ("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const auto revision = revisionOf (R"({"a": 1})");
    // 256 bits at four bits per hex digit make 64 characters.
    EXPECT_EQ (revision.length(), 64);
    EXPECT_TRUE (revision.containsOnly ("0123456789abcdef"));
}

TEST (McpCanonicalJson, TextUsesCrLfLineBreaks)
{
    // In the raw literal, \n is a JSON escape that parses to a real line feed. It has to be
    // escaped again on output, or the second check would find it as a bare line break.
    const auto text = canonicalText (R"({"a": [1, 2], "b": "x\ny"})");
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
}

//==============================================================================
TEST (McpIdentifiers, SafeIdentifierRule)
{
    // The accepted length ends at 128. A leading dot, path separators, spaces, colons and
    // non-ASCII letters are refused, so an accepted id can serve as a file name.
    const std::pair<juce::String, bool> cases[]{
        {"req-1", true},
        {"A.b_c-9", true},
        {juce::String::repeatedString ("a", 128), true},
        {juce::String::repeatedString ("a", 129), false},
        {"", false},
        {".hidden", false},
        {"a b", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")), false},
        {"x:y", false},
    };

    for (auto& [text, safe] : cases)
        EXPECT_EQ (McpJson::isSafeIdentifier (text), safe) << text;
}

TEST (McpIdentifiers, OnlyJsonIntegersAreIntegers)
{
    const auto object =
        parse (R"({"int": 7, "big": 12345678901234, "double": 1.0, "text": "7", "flag": true, "none": null})");
    // Starts at a value that no member holds, so a read that reports success without storing
    // anything shows up.
    juce::int64 value = -1;

    EXPECT_TRUE (McpJson::readIntegerProperty (object, "int", value));
    EXPECT_EQ (value, 7);
    EXPECT_TRUE (McpJson::readIntegerProperty (object, "big", value));
    EXPECT_EQ (value, 12345678901234);

    // 1.0 is refused here although the canonicaliser turns whole doubles into integers: this read
    // goes by the type that was parsed, without converting.
    for (auto* name : {"double", "text", "flag", "none", "missing"})
        EXPECT_FALSE (McpJson::readIntegerProperty (object, name, value)) << name;

    juce::String text;
    EXPECT_TRUE (McpJson::readStringProperty (object, "text", text));
    EXPECT_EQ (text, "7");
    EXPECT_FALSE (McpJson::readStringProperty (object, "int", text));
    EXPECT_FALSE (McpJson::readStringProperty (juce::var ("not an object"), "text", text));
}
} // namespace
