#pragma once

#include "engine/ChordData.h"
#include "mood/AmbientMoodProfile.h"
#include "mood/MoodRandom.h"

#include <array>
#include <span>

/** Qualities a secondary dominant or a tritone substitute may take. */
inline constexpr std::array<const char*, 14> kDominantQualities {
    "7", "9", "13", "7sus4", "9sus4", "13sus4", "7#11", "9#11", "7b9", "13b9", "7#5", "9#5", "7alt", "7b13"
};

/** Qualities a chromatic mediant may take. */
inline constexpr std::array<const char*, 14> kChromaticMediantQualities {
    "maj7", "maj9", "maj13", "m7", "m9", "m11", "aug", "maj7#5", "maj9#5", "maj13(#5)", "mM7", "m(maj7)", "m(maj9)", "6"
};

/** Semitones above the key where a chromatic mediant may sit. */
inline constexpr std::array<int, 4> kChromaticMediantOffsets { 3, 4, 8, 9 };

/** How likely each surprise is once the forced ones are used up, in the order
    {V/V}, {TT}, {CM}. */
inline constexpr std::array<float, 3> kSurpriseWeights { 0.6f, 0.25f, 0.15f };

/** The marker text of a surprise ("{V/V}", "{TT}", "{CM}"), empty for none. */
const char* surpriseMarker (SurpriseType type);

/** One quality, drawn uniformly among the distinct qualities the profile uses anywhere
    that are also allowed; the fallback when the mood uses none of them. Keeping to the
    mood's own vocabulary keeps a surprise chord in its colour.
*/
juce::String pickMoodQuality (const AmbientMoodProfile& profile,
                              std::span<const char* const> allowed,
                              const juce::String& fallback,
                              MoodRandomEngine& engine);

struct SurpriseChord
{
    juce::String root;
    juce::String quality;
};

/** The chord that replaces a chord chosen to be a surprise. previousRoot is the root of
    the chord before it (empty for none); a chromatic mediant avoids repeating it.
*/
SurpriseChord makeSurpriseChordOverride (SurpriseType type,
                                         const AmbientMoodProfile& profile,
                                         const juce::String& key,
                                         const juce::String& previousRoot,
                                         MoodRandomEngine& engine);
