#pragma once

#include "engine/VoicingTypes.h"

#include <juce_core/juce_core.h>

#include <array>

/** The stored names of the voicing strategies and bass motions, indexed by InversionType and
    BassMotionMode. Documents store these texts, so order and spelling must not change.
*/
inline constexpr std::array<const char*, kNumInversionTypes> kVoicingNames {
    "None", "First Inversion", "Smooth", "Guitarist", "Pianist", "Bassist", "Jazz"
};

inline constexpr std::array<const char*, kNumBassMotionModes> kBassMotionNames { "Strict", "Balanced", "Moving" };

inline constexpr int kSmoothVoicingIndex = static_cast<int> (InversionType::smooth);
inline constexpr int kBalancedBassMotionIndex = static_cast<int> (BassMotionMode::balanced);

/** Position of a name in a table, ignoring case; -1 when it is not there. */
template <size_t N>
int indexOfNameIgnoringCase (const std::array<const char*, N>& table, const juce::String& name)
{
    for (size_t i = 0; i < N; ++i)
        if (name.equalsIgnoreCase (table[i]))
            return static_cast<int> (i);

    return -1;
}

/** The name at an index, or the fallback index's name when the index lies outside. */
template <size_t N>
juce::String nameAtIndexOr (const std::array<const char*, N>& table, int index, int fallbackIndex)
{
    const auto inside = index >= 0 && static_cast<size_t> (index) < N;
    return table[static_cast<size_t> (inside ? index : fallbackIndex)];
}

/** The strategy a stored voicing name stands for; a name outside the list counts as Smooth. */
inline InversionType inversionTypeForName (const juce::String& name)
{
    const auto index = indexOfNameIgnoringCase (kVoicingNames, name);
    return static_cast<InversionType> (index < 0 ? kSmoothVoicingIndex : index);
}

/** The bass motion a stored name stands for; a name outside the list counts as Balanced. */
inline BassMotionMode bassMotionForName (const juce::String& name)
{
    const auto index = indexOfNameIgnoringCase (kBassMotionNames, name);
    return static_cast<BassMotionMode> (index < 0 ? kBalancedBassMotionIndex : index);
}
