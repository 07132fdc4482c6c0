/*
 * Converts between key names and pitch classes by way of the sharp-only name table, after folding
 * other enharmonic spellings onto it.
 */
#include "mood/MoodNotes.h"

#include <utility>

int noteIndexForKey (const juce::String& key)
{
    static constexpr std::array<std::pair<const char*, const char*>, 9> kEnharmonics { {
        { "DB", "C#" },
        { "EB", "D#" },
        { "FB", "E" },
        { "GB", "F#" },
        { "AB", "G#" },
        { "BB", "A#" },
        { "CB", "B" },
        { "E#", "F" },
        { "B#", "C" },
    } };

    auto name = key.toUpperCase();

    for (const auto& [flat, sharp] : kEnharmonics)
    {
        if (name == flat)
        {
            name = sharp;
            break;
        }
    }

    for (int i = 0; i < static_cast<int> (kMoodNoteNames.size()); ++i)
        if (name == kMoodNoteNames[(size_t) i])
            return i;

    return 0;
}

juce::String noteNameAtSemitone (int semitone)
{
    // The remainder of a negative number is negative in C++: -1 % 12 is -1, and adding 12 gives
    // index 11, "B".
    return kMoodNoteNames[(size_t) (((semitone % 12) + 12) % 12)];
}
