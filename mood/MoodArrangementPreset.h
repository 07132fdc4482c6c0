#pragma once

#include "engine/SectionMode.h"

/** The arrangement a generated section starts with for one mood: bass motion, the eight
    arrangement flags, the shimmer mode and the layer octave offsets before the mood's
    register shift. Members left out of a table row keep the shared defaults below.
*/
struct MoodArrangementPreset
{
    const char* mood = "";
    const char* bassMotion = "Balanced";

    bool bassLegato = false;
    bool bodyLegato = true;
    bool shimmerLegato = true;
    bool bassAddOctave = false;
    bool bassAddFifth = false;
    bool bodyAddRoot = true;
    bool bodyAddFifth = true;
    bool bodyWithShimmer = false;

    SectionMode::ShimmerMode shimmerMode = SectionMode::ShimmerMode::color;

    int bassOctave = 0;
    int bodyOctave = 0;
    int shimmerOctave = 1;

    /** The row of a mood name (exact, case-sensitive), or the shared defaults for any
        other name. */
    static const MoodArrangementPreset& forMood (const juce::String& mood);
};
