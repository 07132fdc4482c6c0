/*
 * Turns a chosen surprise type into a concrete root and quality. The root lies a fixed or drawn
 * number of semitones above the key, and the quality is drawn from those the mood already uses,
 * filtered by the list for that type. The draws advance the caller's engine, so adding, dropping
 * or reordering one changes what a given seed produces afterwards.
 */
#include "mood/SurpriseChords.h"

#include "mood/MoodNotes.h"

#include <algorithm>

const char* surpriseMarker (SurpriseType type)
{
    switch (type)
    {
        case SurpriseType::fifthOfFifth:      return "{V/V}";
        case SurpriseType::tritoneSubstitute: return "{TT}";
        case SurpriseType::chromaticMediant:  return "{CM}";
        case SurpriseType::none:              break;
    }

    return "";
}

juce::String pickMoodQuality (const AmbientMoodProfile& profile,
                              std::span<const char* const> allowed,
                              const juce::String& fallback,
                              MoodRandomEngine& engine)
{
    juce::StringArray choices;

    for (const auto& [degree, qualities] : profile.degreeQualities)
    {
        for (const auto& quality : qualities)
        {
            const auto isAllowed = std::any_of (allowed.begin(), allowed.end(),
                                                [&] (const char* name) { return quality == name; });

            // Duplicates are dropped so that a quality listed on several degrees is no likelier
            // than one listed once.
            if (isAllowed)
                choices.addIfNotAlreadyThere (quality);
        }
    }

    // drawIndex needs at least one choice; with zero, its upper bound count - 1 would wrap round.
    if (choices.isEmpty())
        return fallback;

    return choices[(int) drawIndex (engine, (size_t) choices.size())];
}

SurpriseChord makeSurpriseChordOverride (SurpriseType type,
                                         const AmbientMoodProfile& profile,
                                         const juce::String& key,
                                         const juce::String& previousRoot,
                                         MoodRandomEngine& engine)
{
    const auto keyIndex = noteIndexForKey (key);

    switch (type)
    {
        case SurpriseType::fifthOfFifth:
            // In C this is D, the dominant of G, which is itself the dominant of C.
            return { noteNameAtSemitone (keyIndex + 2), pickMoodQuality (profile, kDominantQualities, "7", engine) };

        case SurpriseType::tritoneSubstitute:
            // In C this is C#, a tritone away from the dominant G.
            return { noteNameAtSemitone (keyIndex + 1), pickMoodQuality (profile, kDominantQualities, "7", engine) };

        case SurpriseType::chromaticMediant:
        {
            std::vector<int> offsets (kChromaticMediantOffsets.begin(), kChromaticMediantOffsets.end());

            if (previousRoot.isNotEmpty())
            {
                const auto previousIndex = noteIndexForKey (previousRoot);
                // In C after an E chord, offset 4 goes and 3, 8 and 9 stay. The modulo covers sums
                // past the octave, such as A (9) + 3 = 12, which is C (0).
                std::erase_if (offsets, [&] (int offset) { return (keyIndex + offset) % 12 == previousIndex; });

                if (offsets.empty())
                    offsets.assign (kChromaticMediantOffsets.begin(), kChromaticMediantOffsets.end());
            }

            const auto offset = offsets[drawIndex (engine, offsets.size())];
            return { noteNameAtSemitone (keyIndex + offset),
                     pickMoodQuality (profile, kChromaticMediantQualities, "maj7", engine) };
        }

        case SurpriseType::none:
            break;
    }

    return {};
}
