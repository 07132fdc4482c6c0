#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One chord idea exchanged as JSON: a section's progression with its scale, tempo, voicings
    and arrangement, under the keys of the section JSON. The defaults are those of a new
    section, except the name.
*/
struct ChordPreset
{
    juce::String name { "Custom" };
    juce::String scale;                 // as written: a key, a blank and a scale name, or a scale name
    int bpm = 0;
    juce::String progression;
    juce::String voicing { "Smooth" };  // always the body voicing once read
    juce::String bassVoicing { "Smooth" };
    juce::String bodyVoicing { "Smooth" };
    juce::String shimmerVoicing { "Smooth" };
    bool bassLegato = false;
    bool bodyLegato = true;
    bool shimmerLegato = true;
    bool bassAddOctave = false;
    bool bassAddFifth = false;
    bool bodyAddRoot = true;
    bool bodyAddFifth = true;
    bool bodyWithShimmer = false;
    bool shimmerTop = false;
    bool shimmerColor = false;
    int bassOctave = 0;
    int bodyOctave = 0;
    int shimmerOctave = 1;

    bool operator== (const ChordPreset&) const = default;

    /** Reads one preset into preset (default-constructed by the caller). False with a
        user-facing message for a value that is not an object, a missing or empty progression,
        an unknown voicing or an unknown shimmer mode. */
    static bool fromJson (const juce::var& json, ChordPreset& preset, juce::String& error);
};

/** Text pasted or typed as chord presets: one preset (an object) or a palette (an array). */
struct ChordPresetText
{
    enum class Kind
    {
        invalid,
        preset,
        palette
    };

    Kind kind = Kind::invalid;
    std::vector<ChordPreset> presets;   // one for a preset, any number for a palette
    juce::String error;                 // the message when invalid

    /** Parses outside text; hostile text (deep nesting, invalid UTF-8, huge input) only ever
        gives a message. */
    static ChordPresetText read (const juce::String& text);
};
