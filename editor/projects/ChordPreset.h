#pragma once

#include <juce_core/juce_core.h>

/** One chord idea exchanged as JSON: a section's progression with its scale, tempo, voicings
    and arrangement. The defaults are those of a new section, except the name. */
struct ChordPreset
{
    juce::String name { "Custom" };
    juce::String scale;
    int bpm = 0;
    juce::String progression;
    juce::String voicing { "Smooth" };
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
};
