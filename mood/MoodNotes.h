#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The twelve sharp note names in pitch-class order, as the mood generator writes them. */
inline constexpr std::array<const char*, 12> kMoodNoteNames { "C", "C#", "D", "D#", "E", "F",
                                                              "F#", "G", "G#", "A", "A#", "B" };

/** Pitch class 0..11 of a key name, any case; one enharmonic spelling (Db, Eb, Fb, Gb, Ab,
    Bb, Cb, E#, B#) is understood. Anything else counts as C (0).
*/
int noteIndexForKey (const juce::String& key);

/** Sharp note name of a semitone count of any sign (-1 gives "B", 14 gives "D"). */
juce::String noteNameAtSemitone (int semitone);
