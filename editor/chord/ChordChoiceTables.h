#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** One chord quality of the chord builder as a character (the triad family) and a color
    (its extension, "None" for none). */
struct ChordQualityChoice
{
    juce::String symbol; // written after the root, in the chord formulas' spelling
    juce::String character;
    juce::String color;
};

/** A character pad: what it reads and the character it chooses. */
struct QualityPadChoice
{
    juce::String label;
    juce::String quality;
};

/** A length shortcut: its menu label and the length text it writes. */
struct DurationShortcut
{
    juce::String label;
    juce::String value;
};

/** The chord builder's vocabulary: roots, characters, colors and lengths. Each table is
    built on first use and never changed.
*/
namespace ChordChoiceTables
{
/** The 55 qualities the builder can compose; each (character, color) pair occurs once. */
const std::vector<ChordQualityChoice>& chordQualityChoices();

/** The seven character pads, "Maj" to "Dim". */
const std::array<QualityPadChoice, 7>& qualityPadChoices();

/** The seven characters, "major" to "dim". */
const juce::StringArray& baseQualityChoices();

/** The six colors that have pads of their own; the others are reached through "More". */
const juce::StringArray& commonExtensionChoices();

/** The twelve sharp note names, "C" to "B". */
const juce::StringArray& rootChoices();

/** 0.25, 0.5, 1, 2, 4 and 8 bars. */
const std::array<DurationShortcut, 6>& durationShortcuts();

/** The row with exactly this character and color, or nullptr. */
const ChordQualityChoice* findQualityChoice (const juce::String& character, const juce::String& color);

/** The colors of a character in table order; empty for a character outside the table. */
juce::StringArray colorsOfCharacter (const juce::String& character);

/** The colors of a character without a pad of their own (the "More" menu), in table order. */
juce::StringArray moreColorsOfCharacter (const juce::String& character);
} // namespace ChordChoiceTables
