#pragma once

#include <juce_core/juce_core.h>

#include <span>

/** The mood panel's constant texts: the legend of the sixteen moods in its three groups (whose
    order is also the mood box's), the bar counts offered, and the option hover texts. */
namespace MoodPanelTables
{
/** One legend row; keys is one text, split at its commas when drawn. */
struct LegendRow
{
    const char* mood;
    const char* scale;
    const char* tempo;
    const char* keys;
};

struct LegendGroup
{
    const char* title;
    std::span<const LegendRow> rows;
};

/** The three legend groups, drawn in this order. The mood box lists the same moods in the same
    order with a separator between groups, and the separators use up an item id each. */
std::span<const LegendGroup> legendGroups();

/** The keys of a legend row, split at the commas and trimmed. */
juce::StringArray legendKeys (const LegendRow& row);

/** The bars box's items; item ids count from 1. */
std::span<const char* const> barChoices();

inline constexpr const char* kFifthOfFifthHover =
    "Fifth of Fifth: Creates an exciting 'lift' - the classic jazz/pop surprise. Guaranteed when enabled.";
inline constexpr const char* kTritoneSubHover =
    "Tritone Sub: Smooth jazz tension through shared tendency tones. Guaranteed when enabled.";
inline constexpr const char* kChromaticMediantHover =
    "Chromatic Mediant: Cinematic color shift, jumping by thirds. Guaranteed when enabled.";

/** What "Slash Chords" does for a mood (compared exactly); a general text for any other. */
juce::String slashChordsHover (const juce::String& mood);
} // namespace MoodPanelTables
