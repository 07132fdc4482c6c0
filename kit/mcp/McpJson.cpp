/*
 * Gives project JSON one fixed text and reads members of JSON objects strictly. canonicalise
 * builds a sorted copy, toText formats it and contentRevision hashes that text, so equal trees end
 * with equal hashes. withCanonicalText then ties the text to the tree, and the object writes it
 * out again when it stands inside a larger document formatted with the same settings. That holds
 * only if the text came from toText on the very same canonical tree.
 */
#include "kit/mcp/McpJson.h"

#include "kit/mcp/McpProtocol.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tarvik::McpJson
{
namespace
{
constexpr double kTwoToThe63 = 9223372036854775808.0;
// toText formats with this number and writeAsJSON tests for it; the stored text may be reused only
// while both agree.
constexpr int kDecimalPlaces = 15;

class ObjectWithText : public juce::DynamicObject
{
public:
    ObjectWithText (const juce::DynamicObject& object, const juce::String& textToKeep)
        : juce::DynamicObject (object), text (textToKeep), numBytes (utf8Size (text))
    {
    }

    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) override
    {
        // The stored text is multi-line with kDecimalPlaces decimals. Any other layout has to be
        // formatted from the members.
        if (allOnOneLine || maximumDecimalPlaces != kDecimalPlaces)
        {
            juce::DynamicObject::writeAsJSON (out, indentLevel, allOnOneLine, maximumDecimalPlaces);
            return;
        }

        // Nested deeper, the framework writes the same lines, each after the first indented by
        // indentLevel more spaces. Strings hold their line breaks escaped, so every raw line
        // feed ends a line.
        const auto* data = text.toRawUTF8();
        const auto* end = data + numBytes;

        while (indentLevel > 0)
        {
            // With indentLevel 2, a line stored with 2 leading spaces comes out with 4 and the
            // closing brace with 2. The first line gets none, as it continues the line that holds
            // the member's name.
            const auto* lineFeed = static_cast<const char*> (std::memchr (data, '\n', (size_t)(end - data)));

            if (lineFeed == nullptr)
                break;

            out.write (data, (size_t)(lineFeed + 1 - data));
            out.writeRepeatedByte (' ', (size_t)indentLevel);
            data = lineFeed + 1;
        }

        out.write (data, (size_t)(end - data));
    }

private:
    // Declared before numBytes, whose initialiser measures it: members are initialised in the
    // order of their declaration.
    const juce::String text;
    const size_t numBytes;
};
} // namespace

bool isObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

// Works by recursion, one call per nesting level. The first failure anywhere in the tree ends the
// whole walk, and result is assigned only on success.
juce::Result canonicalise (const juce::var& value, juce::var& result)
{
    if (value.isUndefined() || value.isMethod() || value.isBinaryData())
        return juce::Result::fail ("Project contains a non-JSON value");

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        if (!std::isfinite (number))
            return juce::Result::fail ("Project contains a non-finite number");

        // The upper bound is exclusive because 2^63 does not fit in 64 signed bits, while -2^63
        // does. So 3.0 becomes 3, 2.5 stays a double, and so does 1e19, which is whole but too
        // large.
        if (std::trunc (number) == number && number >= -kTwoToThe63 && number < kTwoToThe63)
            result = static_cast<juce::int64> (number);
        else
            result = value;

        return juce::Result::ok();
    }

    if (auto* array = value.getArray())
    {
        juce::Array<juce::var> elements;
        elements.ensureStorageAllocated (array->size());

        for (auto& element : *array)
        {
            juce::var canonical;
            auto outcome = canonicalise (element, canonical);

            if (outcome.failed())
                return outcome;

            elements.add (canonical);
        }

        result = juce::var (std::move (elements));
        return juce::Result::ok();
    }

    if (value.isObject())
    {
        auto* object = value.getDynamicObject();

        // An object of another class has no member list that could be sorted.
        if (object == nullptr)
            return juce::Result::fail ("Project contains an unsupported object");

        auto& properties = object->getProperties();
        std::vector<int> order ((size_t)properties.size());

        for (int i = 0; i < properties.size(); ++i)
            order[(size_t)i] = i;

        // Indices are sorted, so the input object keeps its own order. The comparison respects
        // case: "b", "a", "B" come out as "B", "a", "b".
        std::sort (order.begin(), order.end(),
                   [&properties] (int a, int b)
                   { return properties.getName (a).toString().compare (properties.getName (b).toString()) < 0; });

        auto sorted = juce::DynamicObject::Ptr (new juce::DynamicObject());

        for (auto index : order)
        {
            juce::var canonical;
            auto outcome = canonicalise (properties.getValueAt (index), canonical);

            if (outcome.failed())
                return outcome;

            // Properties keep the order in which they are added, which carries the sorting into
            // the text.
            sorted->setProperty (properties.getName (index), canonical);
        }

        result = juce::var (sorted.get());
        return juce::Result::ok();
    }

    result = value;
    return juce::Result::ok();
}

juce::String toText (const juce::var& value)
{
    return juce::JSON::toString (value, false, kDecimalPlaces);
}

juce::var withCanonicalText (const juce::var& canonicalObject, const juce::String& text)
{
    auto* object = canonicalObject.getDynamicObject();

    if (object == nullptr)
        return canonicalObject;

    return juce::var (new ObjectWithText (*object, text));
}

size_t utf8Size (const juce::String& text)
{
    // A string holds no zero byte, and the framework's own count decodes every character.
    return std::strlen (text.toRawUTF8());
}

juce::String contentRevision (const juce::String& text)
{
    // The hash covers the formatted text, so a change to toText's layout would alter revisions of
    // unchanged content.
    return juce::SHA256 (text.toUTF8()).toHexString();
}

bool isSafeIdentifier (const juce::String& text)
{
    // Identifiers become file names. Without a leading dot or a separator they can name neither a
    // parent folder nor a path outside the folder.
    if (text.isEmpty() || text.length() > McpProtocol::kMaximumIdentifierLength || text.startsWithChar ('.'))
        return false;

    for (auto c : text)
    {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';

        if (!allowed)
            return false;
    }

    return true;
}

// On false, result keeps its earlier value, so the return value must be looked at first.
bool readStringProperty (const juce::var& object, const juce::Identifier& name, juce::String& result)
{
    auto* dynamicObject = object.getDynamicObject();

    if (dynamicObject == nullptr || !dynamicObject->hasProperty (name))
        return false;

    const auto& member = dynamicObject->getProperty (name);

    if (!member.isString())
        return false;

    result = member.toString();
    return true;
}

bool readIntegerProperty (const juce::var& object, const juce::Identifier& name, juce::int64& result)
{
    auto* dynamicObject = object.getDynamicObject();

    if (dynamicObject == nullptr || !dynamicObject->hasProperty (name))
        return false;

    const auto& member = dynamicObject->getProperty (name);

    if (!(member.isInt() || member.isInt64()))
        return false;

    result = static_cast<juce::int64> (member);
    return true;
}

} // namespace tarvik::McpJson
