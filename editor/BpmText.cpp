#include "editor/BpmText.h"

#include <cstdlib>
#include <cwctype>
#include <vector>

juce::String digitsFromText (const juce::String& text)
{
    juce::String digits;

    for (auto character : text)
        if (std::iswdigit (static_cast<wint_t> (character)) != 0)
            digits += character;

    return digits;
}

namespace
{
// The C library's decimal conversion: an over-long run of digits saturates instead of wrapping.
long long tempoValue (const juce::String& digits)
{
    return std::strtoll (digits.toRawUTF8(), nullptr, 10);
}
} // namespace

juce::String bpmTextForEditor (const juce::String& text)
{
    auto s = text.trim();

    if (s.endsWithIgnoreCase ("BPM"))
        s = s.dropLastCharacters (3).trim();

    s = s.replace (juce::String::charToString (0x2013), "-")
            .replace (juce::String::charToString (0x2014), "-")
            .replace (" to ", "-");

    std::vector<long long> values;

    for (const auto& token : juce::StringArray::fromTokens (s, "-", {}))
    {
        const auto digits = digitsFromText (token);
        if (digits.isNotEmpty() && tempoValue (digits) > 0)
            values.push_back (tempoValue (digits));
    }

    if (values.empty())
    {
        const auto digits = digitsFromText (text);
        if (digits.isNotEmpty() && tempoValue (digits) > 0)
            values.push_back (tempoValue (digits));
    }

    if (values.empty())
        return {};

    if (values.size() == 1 || values[0] == values[1])
        return juce::String (values[0]);

    return juce::String (std::min (values[0], values[1])) + "-" + juce::String (std::max (values[0], values[1]));
}
