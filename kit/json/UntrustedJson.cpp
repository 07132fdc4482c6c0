#include "kit/json/UntrustedJson.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvik::UntrustedJson
{
namespace
{
// Largest integer literal magnitude that the framework's parser accumulates without overflow.
const std::string kLargestInt64Digits = "9223372036854775807";

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

bool integerLiteralFits (std::string_view digits)
{
    auto firstNonZero = digits.find_first_not_of ('0');

    if (firstNonZero == std::string_view::npos)
        return true;

    digits.remove_prefix (firstNonZero);

    if (digits.size() != kLargestInt64Digits.size())
        return digits.size() < kLargestInt64Digits.size();

    return digits <= std::string_view (kLargestInt64Digits);
}

bool isJsonWhitespace (char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

size_t skipDigits (const char* text, size_t numBytes, size_t i)
{
    while (i < numBytes && isDigit (text[i]))
        ++i;

    return i;
}

// Copies the number that starts at text[start] (its digits; a minus sign has been copied
// already) and returns the index after it. The framework's parser accumulates the digits before
// a fraction or exponent in a 64-bit integer and an exponent in an int, both without overflow
// checks: an integer part beyond 64 bits is written in scientific form instead, and an exponent
// beyond six digits is capped (it means infinity or zero either way).
size_t appendNumber (const char* text, size_t numBytes, size_t start, std::string& prepared)
{
    const auto integerEnd = skipDigits (text, numBytes, start);
    auto end = integerEnd;
    std::string_view fraction;

    if (end < numBytes && text[end] == '.')
    {
        const auto fractionEnd = skipDigits (text, numBytes, end + 1);
        fraction = std::string_view (text + end + 1, fractionEnd - end - 1);
        end = fractionEnd;
    }

    bool hasExponent = false;
    bool negativeExponent = false;
    std::string_view exponentDigits;

    if (end < numBytes && (text[end] == 'e' || text[end] == 'E'))
    {
        auto digitsStart = end + 1;

        if (digitsStart < numBytes && (text[digitsStart] == '+' || text[digitsStart] == '-'))
            negativeExponent = text[digitsStart++] == '-';

        const auto digitsEnd = skipDigits (text, numBytes, digitsStart);

        if (digitsEnd > digitsStart)
        {
            hasExponent = true;
            exponentDigits = std::string_view (text + digitsStart, digitsEnd - digitsStart);
            end = digitsEnd;
        }
    }

    auto integer = std::string_view (text + start, integerEnd - start);
    const auto firstSignificant = integer.find_first_not_of ('0');
    const auto significant =
        firstSignificant == std::string_view::npos ? std::string_view() : integer.substr (firstSignificant);

    constexpr long kExponentCap = 999999;
    long exponent = 0;

    if (hasExponent)
    {
        for (auto digit : exponentDigits)
            exponent = std::min (kExponentCap, exponent * 10 + (digit - '0'));

        if (negativeExponent)
            exponent = -exponent;
    }

    if (integerLiteralFits (significant))
    {
        prepared.append (text + start, (hasExponent ? (size_t)(exponentDigits.data() - text) : end) - start);

        if (hasExponent)
            prepared.append (std::to_string (std::abs (exponent)));

        return end;
    }

    prepared.push_back (significant[0]);
    prepared.push_back ('.');
    prepared.append (significant.substr (1));
    prepared.append (fraction);
    prepared.push_back ('e');
    prepared.append (std::to_string (exponent + (long)significant.size() - 1));
    return end;
}

// Guards the framework's parser against input it mishandles: nesting deeper than it can
// recurse, a minus sign without digits (it reads past the end of the text) and numbers that
// overflow its accumulators (see appendNumber).
// Returns false when the text must not be parsed at all.
bool prepareForParsing (const char* text, size_t numBytes, std::string& prepared)
{
    prepared.clear();
    prepared.reserve (numBytes + 16);

    int depth = 0;
    char quote = 0;
    size_t i = 0;

    while (i < numBytes)
    {
        const char c = text[i];

        if (quote != 0)
        {
            prepared.push_back (c);

            if (c == '\\' && i + 1 < numBytes)
                prepared.push_back (text[++i]);
            else if (c == quote)
                quote = 0;

            ++i;
            continue;
        }

        if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > kMaximumDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
        else if (c == '-')
        {
            prepared.push_back (c);
            ++i;

            while (i < numBytes && isJsonWhitespace (text[i]))
                prepared.push_back (text[i++]);

            if (i >= numBytes || !isDigit (text[i]))
                return false;

            continue;
        }
        else if (isDigit (c))
        {
            i = appendNumber (text, numBytes, i, prepared);
            continue;
        }

        prepared.push_back (c);
        ++i;
    }

    return true;
}
} // namespace

juce::var parse (const char* utf8, size_t numBytes)
{
    if (numBytes == 0 || !juce::CharPointer_UTF8::isValidString (utf8, (int)numBytes))
        return {};

    std::string prepared;

    if (!prepareForParsing (utf8, numBytes, prepared))
        return {};

    return juce::JSON::parse (juce::String::fromUTF8 (prepared.data(), (int)prepared.size()));
}

bool parseValue (const char* utf8, size_t numBytes, juce::var& result)
{
    result = juce::var();

    if (numBytes == 0 || !juce::CharPointer_UTF8::isValidString (utf8, (int)numBytes))
        return false;

    std::string prepared;

    if (!prepareForParsing (utf8, numBytes, prepared))
        return false;

    const auto text = juce::String::fromUTF8 (prepared.data(), (int)prepared.size());
    const auto start = text.trimStart();

    if (start.startsWithChar ('{') || start.startsWithChar ('['))
        return juce::JSON::parse (text, result).wasOk();

    // The framework reads null and a failure both as void.
    result = juce::JSON::fromString (text);
    return !result.isVoid() || start.startsWith ("null");
}

juce::var parseFile (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    const auto markSize = size >= 3 && std::string_view (data, 3) == "\xef\xbb\xbf" ? size_t (3) : size_t (0);
    return parse (data + markSize, size - markSize);
}

juce::var parse (const juce::String& text)
{
    // Counted by bytes: the framework's count steps by characters and runs past the end of
    // text that is not UTF-8.
    return parse (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
}

} // namespace tarvik::UntrustedJson
