/*
 * Serves constant tables built into the program. Two accessors return views straight onto static
 * arrays, so nothing is copied and the views stay valid for the whole run. The other two functions
 * build new JUCE strings on each call, one by splitting a row's key text and one by looking a mood
 * up by name. That name is the only link between the legend rows and the hover texts, so a renamed
 * mood has to change in both tables.
 */
#include "editor/chord/MoodPanelTables.h"

#include <array>

namespace MoodPanelTables
{
namespace
{
// clang-format off
constexpr std::array<LegendRow, 6> kFullScales { {
    { "Space",  "Lydian",     "60-80",  "C, F, G, D#" },
    { "Forest", "Dorian",     "70-95",  "D, A, E, G" },
    { "Water",  "Mixolydian", "75-100", "A#, D#, G#, C" },
    { "Desert", "Phrygian",   "50-70",  "E, B, F#, A" },
    { "Night",  "Minor",      "55-75",  "A, D, E, G" },
    { "Aurora", "Major",      "85-110", "D, A, E, F#" },
} };

constexpr std::array<LegendRow, 5> kPentatonicAndExotic { {
    { "Tribal", "Pentatonic Minor", "90-120", "A, E, D, G" },
    { "Meadow", "Pentatonic Major", "75-100", "G, C, D, F" },
    { "Fog",    "Hirajoshi",        "45-65",  "F#, B, D#, A#" },
    { "Smoke",  "Blues",            "60-85",  "E, A, G, A#" },
    { "Sands",  "Egyptian",         "55-80",  "D, E, A, B" },
} };

constexpr std::array<LegendRow, 5> kCinematic { {
    { "Velvet", "Melodic Minor",   "118-128", "C, F, D#, G#" },
    { "Noir",   "Lydian Dominant", "50-70",   "D, A#, D#, G" },
    { "Rust",   "Locrian",         "55-80",   "B, F#, C#, F" },
    { "Glass",  "Whole Tone",      "55-75",   "C, D, F#, G#" },
    { "Ember",  "Hungarian Minor", "65-90",   "C, A, D, F#" },
} };

// Each group only views one of the arrays above, so those need static storage and must be defined
// first. Their 6, 5 and 5 rows match the 16 entries of kSlashHovers.
constexpr std::array<LegendGroup, 3> kGroups { {
    { "Full Scales (7-note)", kFullScales },
    { "Pentatonic & Exotic",  kPentatonicAndExotic },
    { "Cinematic",            kCinematic },
} };

// Position decides the item id: with ids counted from 1, "4" is 1 and "64" is 8, so inserting a
// value shifts the ids of those after it.
constexpr std::array<const char*, 8> kBarChoices { "4", "8", "12", "16", "24", "32", "48", "64" };

struct SlashHover
{
    const char* mood;
    const char* text;
};

// Searched by name, so the rows need not follow the legend's order.
constexpr std::array<SlashHover, 16> kSlashHovers { {
    { "Space",  "Slash Chords: Pedal Tone - tonic drone beneath Lydian harmony." },
    { "Desert", "Slash Chords: Pedal Tone - Phrygian drone creates hypnotic darkness." },
    { "Tribal", "Slash Chords: Drone Pedal - primal tonic heartbeat under pentatonic motion." },
    { "Fog",    "Slash Chords: Horror Drone - bass never releases, creating static dread." },
    { "Sands",  "Slash Chords: Ancient Drone - suspended harmony over tonic pedal." },
    { "Rust",   "Slash Chords: Tonic Anchor - pins bass to prevent Locrian collapse." },
    { "Forest", "Slash Chords: Stepwise Descent - bass walks down for pastoral voice leading." },
    { "Water",  "Slash Chords: Stepwise Descent - flowing bass motion mirrors Mixolydian pull." },
    { "Night",  "Slash Chords: Stepwise Descent - bass descends through natural minor." },
    { "Smoke",  "Slash Chords: Walking Bass - blues turnaround inversions for classic walkdown." },
    { "Aurora", "Slash Chords: Color Bass - jazz inversions brighten major with unexpected lows." },
    { "Meadow", "Slash Chords: Pastoral Pedal - warm tonic anchor with gentle folk resolution." },
    { "Velvet", "Slash Chords: Filtered Inversions - deep house bass walks under melodic minor." },
    { "Noir",   "Slash Chords: Chromatic Drift - slow bass descent for Quarren-esque atmosphere." },
    { "Glass",  "Slash Chords: Contrary Motion - bass dissolves whole-tone symmetry." },
    { "Ember",  "Slash Chords: Gothic Counterpoint - dramatic tension against harmony." },
} };
// clang-format on

constexpr const char* kGeneralSlashHover =
    "Slash Chords: Uses a different bass note under the chord for deeper voice separation.";
} // namespace

std::span<const LegendGroup> legendGroups()
{
    return kGroups;
}

juce::StringArray legendKeys (const LegendRow& row)
{
    // Splitting "C, F, G, D#" at the commas leaves a blank in front of F, G and D#, which the trim
    // then removes from each entry.
    auto keys = juce::StringArray::fromTokens (row.keys, ",", {});
    keys.trim();
    return keys;
}

std::span<const char* const> barChoices()
{
    return kBarChoices;
}

juce::String slashChordsHover (const juce::String& mood)
{
    // The comparison is case-sensitive: "Fog" finds its row, while "fog" falls through to the
    // general text.
    for (const auto& hover : kSlashHovers)
        if (mood == hover.mood)
            return hover.text;

    return kGeneralSlashHover;
}
} // namespace MoodPanelTables
