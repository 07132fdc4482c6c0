/*
 * Reads typed chord lengths with a small decimal parser of its own and builds validity, display
 * and stepping on top of it. Text passes through firstWord and isValid before currentValue accepts
 * it, and the other functions take such a value. Tick lengths are tested for first wherever bars
 * are compared, because the parser reads 0 from text starting with "T".
 */
#include "editor/chord/ChordLength.h"

#include "editor/chord/ChordChoiceTables.h"

#include <cmath>

namespace ChordLength
{
// "12.5" goes 1, 12, then the point sets scale to 0.1 and the 5 adds 0.5. A second point ends the
// number, so "1.2.3" gives 1.2, and ".5" gives 0.5. A lone "." has no digit and gives 0, as does a
// run of digits long enough to overflow to infinity.
double leadingNumber (const juce::String& text)
{
    double value = 0.0;
    double scale = 0.0; // 0 before the decimal point, then the place value of the next digit
    bool sawDigit = false;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '.' && scale == 0.0)
        {
            scale = 0.1;
            continue;
        }

        if (!juce::CharacterFunctions::isDigit (c))
            break;

        sawDigit = true;
        const auto digit = (double)(c - '0');

        if (scale == 0.0)
        {
            value = value * 10.0 + digit;
        }
        else
        {
            value += digit * scale;
            scale *= 0.1;
        }
    }

    return sawDigit && std::isfinite (value) ? value : 0.0;
}

bool isTickLength (const juce::String& text)
{
    return text.startsWithChar ('T') || text.startsWithChar ('t');
}

// Only the start of the text counts, so "2x" is valid, while "T 256" is not because the space
// after T stops the parser.
bool isValid (const juce::String& text)
{
    if (isTickLength (text))
        return leadingNumber (text.substring (1)) > 0.0;

    return leadingNumber (text) > 0.0;
}

juce::String firstWord (const juce::String& fieldText)
{
    return fieldText.trim().upToFirstOccurrenceOf (" ", false, false).trim();
}

juce::String currentValue (const juce::String& fieldText, const juce::String& lastValidLength)
{
    if (const auto word = firstWord (fieldText); isValid (word))
        return word;

    if (const auto last = lastValidLength.trim(); isValid (last))
        return last;

    return "1";
}

// Tick lengths never match, even two identical ones, since this compares bars only.
bool sameBars (const juce::String& a, const juce::String& b)
{
    if (isTickLength (a) || isTickLength (b))
        return false;

    return std::abs (leadingNumber (a) - leadingNumber (b)) < kTolerance;
}

juce::String displayText (const juce::String& length)
{
    if (isTickLength (length))
        return length;

    for (const auto& shortcut : ChordChoiceTables::durationShortcuts())
        if (sameBars (shortcut.value, length))
            return shortcut.label;

    return length + " bars";
}

namespace
{
double barsForStepping (const juce::String& length)
{
    return isTickLength (length) ? 1.0 : leadingNumber (length);
}
} // namespace

// The searches take the first shortcut beyond the length, so the table must run from shortest to
// longest and not be empty. The tolerance keeps a length that equals a shortcut from returning
// that same shortcut; a length between two shortcuts moves to its neighbour on the chosen side.
juce::String stepped (const juce::String& length, bool longer)
{
    const auto& shortcuts = ChordChoiceTables::durationShortcuts();
    const auto bars = barsForStepping (length);

    if (longer)
    {
        for (const auto& shortcut : shortcuts)
            if (leadingNumber (shortcut.value) > bars + kTolerance)
                return shortcut.value;

        return shortcuts.back().value;
    }

    for (auto it = shortcuts.rbegin(); it != shortcuts.rend(); ++it)
        if (leadingNumber (it->value) < bars - kTolerance)
            return it->value;

    return shortcuts.front().value;
}

// The limit is 0.25 plus kTolerance, and canStepLonger uses 8 less kTolerance. These ends are
// written out here while stepped reads its ends from the shortcut table, so the two must be kept
// in agreement.
bool canStepShorter (const juce::String& length)
{
    return isTickLength (length) || leadingNumber (length) > 0.2501;
}

bool canStepLonger (const juce::String& length)
{
    return isTickLength (length) || leadingNumber (length) < 7.9999;
}
} // namespace ChordLength
