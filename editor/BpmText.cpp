#include "editor/BpmText.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

// Tempo texts come from saved sessions and the AI client and are read on every refresh, so
// everything here is one pass over the text and no run of digits is too long to read:
// juce::String's replace() and appending one character at a time copy the whole text again
// and again, which a hostile text turns into a hang.

namespace
{
using Text = std::basic_string<juce::juce_wchar>;

bool isDigit (juce::juce_wchar character)
{
    return std::iswdigit (static_cast<wint_t> (character)) != 0;
}

juce::String toString (const Text& text)
{
    return juce::String (juce::CharPointer_UTF32 (text.c_str()));
}

/** A run of digits as its decimal value, kept as text: "007" is "7", only zeros are "". */
Text decimalValue (Text digits)
{
    digits.erase (0, digits.find_first_not_of (static_cast<juce::juce_wchar> ('0')));
    return digits;
}

/** The digits of [begin, end) as a decimal value; "" when there are none or only zeros. */
template <typename Iterator> Text valueOfDigits (Iterator begin, Iterator end)
{
    Text digits;
    for (auto it = begin; it != end; ++it)
        if (isDigit (*it))
            digits.push_back (*it);

    return decimalValue (std::move (digits));
}

/** Orders two values from decimalValue(): more digits is larger, then digit by digit. */
bool isLess (const Text& a, const Text& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

/** En and em dashes and " to " become "-". */
Text withRangeDashes (const juce::String& text)
{
    static const Text to{' ', 't', 'o', ' '};
    Text result;

    for (auto character : text)
    {
        result.push_back (character == 0x2013 || character == 0x2014 ? '-' : character);

        if (result.size() >= to.size() && result.compare (result.size() - to.size(), to.size(), to) == 0)
            result.replace (result.size() - to.size(), to.size(), 1, '-');
    }

    return result;
}
} // namespace

juce::String digitsFromText (const juce::String& text)
{
    Text digits;

    for (auto character : text)
        if (isDigit (character))
            digits.push_back (character);

    return toString (digits);
}

juce::String bpmTextForEditor (const juce::String& text)
{
    auto s = text.trim();

    if (s.endsWithIgnoreCase ("BPM"))
        s = s.dropLastCharacters (3).trim();

    const auto ranged = withRangeDashes (s);
    std::vector<Text> values;

    // Only the first two values count.
    for (auto start = ranged.begin(); values.size() < 2;)
    {
        const auto end = std::find (start, ranged.end(), static_cast<juce::juce_wchar> ('-'));
        if (auto value = valueOfDigits (start, end); !value.empty())
            values.push_back (std::move (value));

        if (end == ranged.end())
            break;
        start = end + 1;
    }

    if (values.empty())
        if (auto value = valueOfDigits (text.begin(), text.end()); !value.empty())
            values.push_back (std::move (value));

    if (values.empty())
        return {};

    if (values.size() == 1 || values[0] == values[1])
        return toString (values[0]);

    const auto firstIsLess = isLess (values[0], values[1]);
    return toString (firstIsLess ? values[0] : values[1]) + "-" + toString (firstIsLess ? values[1] : values[0]);
}
