#pragma once

// Splits the tokens the mood generator writes (root, quality, then a surprise marker or a
// slash bass, then ":" and a duration) so tests can check each part.

#include <juce_core/juce_core.h>

#include <vector>

namespace mood_tables
{
struct GeneratedToken
{
    juce::String root;
    juce::String quality;
    juce::String marker;   // "{V/V}", "{TT}", "{CM}" or empty
    juce::String bass;     // slash bass or empty
    juce::String duration;
};

inline GeneratedToken splitGeneratedToken (const juce::String& text)
{
    GeneratedToken token;
    auto chord = text.upToFirstOccurrenceOf (":", false, false);
    token.duration = text.fromFirstOccurrenceOf (":", false, false);

    const auto rootLength = chord.length() > 1 && chord[1] == '#' ? 2 : 1;
    token.root = chord.substring (0, rootLength);
    chord = chord.substring (rootLength);

    if (chord.endsWithChar ('}'))
    {
        token.marker = chord.fromLastOccurrenceOf ("{", true, false);
        chord = chord.upToLastOccurrenceOf ("{", false, false);
    }
    else if (chord.containsChar ('/'))
    {
        token.bass = chord.fromLastOccurrenceOf ("/", false, false);
        chord = chord.upToLastOccurrenceOf ("/", false, false);
    }

    token.quality = chord;
    return token;
}

inline std::vector<GeneratedToken> splitGeneratedProgression (const juce::String& progression)
{
    std::vector<GeneratedToken> tokens;

    for (const auto& text : juce::StringArray::fromTokens (progression, " ", ""))
        tokens.push_back (splitGeneratedToken (text));

    return tokens;
}

/** The scale degree whose note is this root in the key, or -1 when it is outside the scale. */
inline int degreeOfRoot (const juce::String& root, int keyPitchClass, const std::vector<int>& intervals)
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto semitone = ((names.indexOf (root) - keyPitchClass) % 12 + 12) % 12;

    for (size_t i = 0; i < intervals.size(); ++i)
        if (intervals[i] == semitone)
            return (int) i;

    return -1;
}
} // namespace mood_tables
