#pragma once

#include "engine/VoicingNames.h"

#include <array>

/** The twenty scale names in the scale catalogue's order, as the portable project stores them. */
inline constexpr std::array<const char*, 20> kPortableScaleNames {
    "Major",      "Minor",       "Dorian",       "Mixolydian",  "Lydian",      "Phrygian",    "Hirajoshi",
    "Pent. Minor", "Pent. Major", "Blues",        "Egyptian",    "Lydian Ext.", "Dorian Ext.", "Ionian Sus",
    "Harm. Minor", "Melodic Min.", "Lydian Dom.", "Locrian",     "Whole Tone",  "Hungarian Min."
};
