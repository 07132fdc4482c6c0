/*
 * Keeps one compile-time row of arrangement settings per mood name and finds a row by comparing
 * names from the top down. A row states its mood's name, bass motion and shimmer mode, plus the
 * members that depart from the struct's defaults, so changing a default in the header also changes
 * the rows that leave that member out. Rows and fallback are constants with static lifetime, which
 * lets the lookup hand out references without copying or locking.
 */
#include "mood/MoodArrangementPreset.h"

#include <array>

namespace
{
using SectionMode::ShimmerMode;

// A name without a row gets this: Balanced bass motion, color shimmer and the bass at octave 0.
// Its mood member does not tell the caller which name was asked for.
constexpr MoodArrangementPreset kDefaultPreset {};

// The array's length is deduced from the rows, so a new mood needs only a new row, with its
// members in the struct's declaration order as designated initialisers demand. Forest, for
// instance, names three members and so keeps bodyLegato true, bassAddOctave false and
// shimmerOctave 1.
constexpr std::array kMoodPresets {
    MoodArrangementPreset { .mood = "Space", .bassMotion = "Strict", .shimmerMode = ShimmerMode::halo, .bassOctave = -1 },
    MoodArrangementPreset { .mood = "Forest", .bassMotion = "Balanced", .shimmerMode = ShimmerMode::halo },
    MoodArrangementPreset { .mood = "Water", .bassMotion = "Balanced", .shimmerMode = ShimmerMode::halo },
    MoodArrangementPreset { .mood = "Desert", .bassMotion = "Strict", .shimmerMode = ShimmerMode::halo },
    MoodArrangementPreset { .mood = "Night",
                            .bassMotion = "Balanced",
                            .bassAddOctave = true,
                            .shimmerMode = ShimmerMode::halo,
                            .bassOctave = -1 },
    MoodArrangementPreset { .mood = "Aurora", .bassMotion = "Balanced", .shimmerMode = ShimmerMode::halo },
    MoodArrangementPreset { .mood = "Tribal",
                            .bassMotion = "Moving",
                            .bodyLegato = false,
                            .shimmerLegato = false,
                            .bassAddOctave = true,
                            .bassAddFifth = true,
                            .shimmerMode = ShimmerMode::halo },
    MoodArrangementPreset { .mood = "Meadow", .bassMotion = "Balanced", .shimmerMode = ShimmerMode::halo },
    MoodArrangementPreset { .mood = "Fog", .bassMotion = "Strict", .shimmerMode = ShimmerMode::color },
    MoodArrangementPreset { .mood = "Smoke",
                            .bassMotion = "Moving",
                            .bodyLegato = false,
                            .shimmerLegato = false,
                            .bassAddOctave = true,
                            .bassAddFifth = true,
                            .shimmerMode = ShimmerMode::halo },
    MoodArrangementPreset { .mood = "Sands", .bassMotion = "Balanced", .shimmerMode = ShimmerMode::halo },
    MoodArrangementPreset { .mood = "Velvet",
                            .bassMotion = "Moving",
                            .bassAddOctave = true,
                            .shimmerMode = ShimmerMode::color,
                            .bassOctave = -1 },
    MoodArrangementPreset { .mood = "Noir",
                            .bassMotion = "Strict",
                            .bassAddOctave = true,
                            .shimmerMode = ShimmerMode::color,
                            .bassOctave = -1 },
    MoodArrangementPreset { .mood = "Rust",
                            .bassMotion = "Balanced",
                            .bassAddOctave = true,
                            .bassAddFifth = true,
                            .shimmerMode = ShimmerMode::halo },
    MoodArrangementPreset { .mood = "Glass", .bassMotion = "Strict", .shimmerMode = ShimmerMode::color },
    MoodArrangementPreset { .mood = "Ember",
                            .bassMotion = "Moving",
                            .bassAddOctave = true,
                            .shimmerMode = ShimmerMode::color,
                            .bassOctave = -1 },
};
} // namespace

const MoodArrangementPreset& MoodArrangementPreset::forMood (const juce::String& mood)
{
    // The first match wins, so a second row with the same name would never be reached.
    for (const auto& preset : kMoodPresets)
        if (mood == preset.mood)
            return preset;

    return kDefaultPreset;
}
