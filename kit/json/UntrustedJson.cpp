#include "kit/json/UntrustedJson.h"

#include "kit/text/StrictUtf8.h"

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

// The length in bytes of the character whose lead byte is given; the text is valid UTF-8 (apart
// from surrogates), so that many bytes follow.
size_t sequenceLength (char lead)
{
    const auto byte = static_cast<unsigned char> (lead);
    return byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
}

// A surrogate encoded as if it were a character at text[i]: gives the unit, or false.
bool encodedSurrogateAt (const char* text, size_t numBytes, size_t i, juce::uint32& unit)
{
    const auto byte = [text, i] (size_t k)
    { return static_cast<juce::uint32> (static_cast<unsigned char> (text[i + k])); };

    if (i + 3 > numBytes || byte (0) != 0xed || byte (1) < 0xa0)
        return false;

    unit = 0xd000 | ((byte (1) & 0x3fu) << 6) | (byte (2) & 0x3fu);
    return true;
}

// A "\uXXXX" escape at text[i]: gives the unit, or false.
bool escapedUnitAt (const char* text, size_t numBytes, size_t i, juce::uint32& unit)
{
    if (i + 6 > numBytes || text[i] != '\\' || text[i + 1] != 'u')
        return false;

    unit = 0;

    for (size_t k = 2; k < 6; ++k)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (
            static_cast<juce::juce_wchar> (static_cast<unsigned char> (text[i + k])));
        if (digit < 0)
            return false;

        unit = (unit << 4) | static_cast<juce::uint32> (digit);
    }

    return true;
}

// A UTF-16 surrogate at text[i], which starts a character or an escape: written as a "\uXXXX"
// escape, or encoded as if it were a character (earlier builds wrote names held as surrogates
// that way into project files), with or without a backslash before it. Gives its length in
// bytes and the unit, or 0 when there is none, as at the end of the text, where a high
// surrogate looks for the low one that would pair with it.
//
// A backslash before a character that names no escape is not refused: the framework's parser
// reads it as that character alone, for any character. So before an encoded surrogate it leaves
// the surrogate, which pairs or reads as U+FFFD like any other.
size_t surrogateAt (const char* text, size_t numBytes, size_t i, juce::uint32& unit)
{
    if (i >= numBytes)
        return 0;

    if (encodedSurrogateAt (text, numBytes, i, unit))
        return 3;

    if (text[i] == '\\' && i + 1 < numBytes && encodedSurrogateAt (text, numBytes, i + 1, unit))
        return 4;

    return escapedUnitAt (text, numBytes, i, unit) &&
                   (StrictUtf8::isHighSurrogate (unit) || StrictUtf8::isLowSurrogate (unit))
               ? 6
               : 0;
}

// The framework's parser reads every escape as a character of its own, so a character beyond
// U+FFFF, which JSON writers write as an escape pair, would become two lone surrogates. A pair
// becomes the character itself here; a surrogate without its partner names no character and
// reads as U+FFFD, as a character reference to one does in the XML reader. The rest of the
// text still reads: only bytes that are not UTF-8 make the whole text damaged.
// Returns the index after what it appended.
size_t appendSurrogates (const char* text, size_t numBytes, size_t i, size_t length, juce::uint32 unit,
                         std::string& prepared)
{
    juce::uint32 next = 0;

    if (const auto nextLength = StrictUtf8::isHighSurrogate (unit) ? surrogateAt (text, numBytes, i + length, next) : 0;
        nextLength > 0 && StrictUtf8::isLowSurrogate (next))
    {
        StrictUtf8::append (prepared, StrictUtf8::fromSurrogatePair (unit, next));
        return i + length + nextLength;
    }

    StrictUtf8::append (prepared, StrictUtf8::kReplacementCharacter);
    return i + length;
}

// Guards the framework's parser against input it mishandles: nesting deeper than it can
// recurse, a minus sign without digits (it reads past the end of the text), numbers that
// overflow its accumulators (see appendNumber), surrogates (see appendSurrogates) and escaped
// zero characters.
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
            juce::uint32 unit = 0;

            if (const auto length = surrogateAt (text, numBytes, i, unit); length > 0)
            {
                i = appendSurrogates (text, numBytes, i, length, unit, prepared);
                continue;
            }

            // The framework's parser takes a zero character for the end of the text and refuses
            // all of it. As a reference to one does in the XML reader, it reads as U+FFFD, in the
            // names of members as in values (both are strings here).
            if (escapedUnitAt (text, numBytes, i, unit) && unit == 0)
            {
                StrictUtf8::append (prepared, StrictUtf8::kReplacementCharacter);
                i += 6;
                continue;
            }

            // Whole characters, and an escape with the whole character after its backslash: every
            // step starts on a character, never inside one, where a surrogate would go unseen.
            const auto length = std::min (numBytes - i, c == '\\' && i + 1 < numBytes ? 1 + sequenceLength (text[i + 1])
                                                                                      : sequenceLength (c));
            prepared.append (text + i, length);

            if (c == quote)
                quote = 0;

            i += length;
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

        const auto length = std::min (numBytes - i, sequenceLength (c));
        prepared.append (text + i, length);
        i += length;
    }

    return true;
}

// The text up to its first zero byte, where the framework's parser stops; false when that
// is empty or not UTF-8 (surrogates aside, see appendSurrogates).
bool isReadableText (const char* utf8, size_t& numBytes)
{
    if (utf8 == nullptr)
        return false;

    if (const auto* zero = static_cast<const char*> (std::memchr (utf8, 0, numBytes)))
        numBytes = (size_t)(zero - utf8);

    return numBytes > 0 && StrictUtf8::isValid (utf8, numBytes, StrictUtf8::Surrogates::allowed);
}
} // namespace

juce::var parse (const char* utf8, size_t numBytes)
{
    if (!isReadableText (utf8, numBytes))
        return {};

    std::string prepared;

    if (!prepareForParsing (utf8, numBytes, prepared))
        return {};

    return juce::JSON::parse (juce::String::fromUTF8 (prepared.data(), (int)prepared.size()));
}

bool parseValue (const char* utf8, size_t numBytes, juce::var& result)
{
    result = juce::var();

    if (!isReadableText (utf8, numBytes))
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
