/*
 * Turns stored text and JUCE variants into ints and flags, limiting values to the int range before
 * the narrowing cast.
 */
#include "processor/StoredNumbers.h"

#include <cmath>
#include <limits>

namespace StoredNumbers
{
int intFromText (const juce::String& text) noexcept
{
    // One above the largest int, so that "-2147483648" keeps its full magnitude; the final limit
    // brings a positive 2147483648 down to 2147483647.
    constexpr juce::int64 kLimit = static_cast<juce::int64> (std::numeric_limits<int>::max()) + 1;

    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';
    if (negative)
        ++p;

    juce::int64 magnitude = 0;
    // Capping after every digit keeps the next multiplication far inside 64 bits, however long the
    // text is.
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = juce::jmin (kLimit, magnitude * 10 + static_cast<juce::int64> (*p - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int> (juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
}

int intFromVar (const juce::var& value) noexcept
{
    if (value.isString())
        return intFromText (value.toString());

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);
        // NaN has no place in a range, so it is answered before the limit and the cast.
        if (std::isnan (number))
            return 0;

        return static_cast<int> (juce::jlimit<double> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), number));
    }

    if (value.isInt64())
        return static_cast<int> (juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), static_cast<juce::int64> (value)));

    return static_cast<int> (value);
}

bool boolFromVar (const juce::var& value)
{
    if (! value.isString())
        return static_cast<bool> (value);

    const auto text = value.toString().trim();
    // "2" and "-1" count as true, "0" and "no" as false.
    return intFromText (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}
} // namespace StoredNumbers
