#pragma once

#include <juce_core/juce_core.h>

/** Chord lengths as the chord builder reads, checks, shows and steps them: a number of bars
    ("0.5", "2") or a number of chord-engine ticks after "T" ("T256").
*/
namespace ChordLength
{
/** Two lengths closer than this are equal. */
inline constexpr double kTolerance = 0.0001;

/** The decimal number the text begins with; 0 when it begins with none. Never reads
    "inf", "nan", signs or exponents, so no typed text can become an unbounded length. */
double leadingNumber (const juce::String& text);

bool isTickLength (const juce::String& text);

/** "T" or "t" followed by a number above 0, or a number of bars above 0. */
bool isValid (const juce::String& text);

/** The trimmed text up to its first space: what a typed "2 bars" means. */
juce::String firstWord (const juce::String& fieldText);

/** The length the draft carries: the field's first word when valid, else the last valid
    length, else "1". */
juce::String currentValue (const juce::String& fieldText, const juce::String& lastValidLength);

/** What the length field shows for a length: ticks unchanged, a shortcut's label
    ("0.50 bar"), or the text and " bars". */
juce::String displayText (const juce::String& length);

/** True when neither is a tick length and their numbers are within kTolerance. */
bool sameBars (const juce::String& a, const juce::String& b);

/** The shortcut value one step shorter or longer than the length (a tick length counts as
    one bar); the shortest or longest shortcut when there is no further step. */
juce::String stepped (const juce::String& length, bool longer);

bool canStepShorter (const juce::String& length);
bool canStepLonger (const juce::String& length);
} // namespace ChordLength
