#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Relates chords to a key and a scale: the twenty-scale catalogue, scale fit of notes and
    chords, roman numerals and one suggested chord per scale degree.

    Stateless; the tables are built on first use. Only the twelve sharp note names are
    read here, exactly as written.
*/
class ScaleLens
{
public:
    struct Definition
    {
        juce::String name;
        std::vector<int> intervals;   // semitones above the key, ascending from 0
    };

    struct ChordSuggestion
    {
        juce::String label;   // e.g. "ii Dm"
        juce::String root;
        juce::String quality;
    };

    ScaleLens() = delete;

    /** The catalogue of twenty scales in fixed order. */
    static const std::vector<Definition>& definitions();

    /** "C", "C#", ... "B", index = pitch class. */
    static const juce::StringArray& noteNames();

    /** A catalogue name; long spellings ("Natural Minor", ...) map to the catalogue's, and
        empty or unknown names give "Major". */
    static juce::String normaliseScaleName (const juce::String& name);

    /** 0..11 for a (trimmed) sharp note name, -1 otherwise. */
    static int pitchClassForNote (const juce::String& note);

    static bool scaleContainsPitchClass (const juce::String& key, const juce::String& scale, int pitchClass);

    /** The canonical chord quality, except that the major triad is "major" (and "" stays ""). */
    static juce::String canonicalQualityName (juce::String quality);

    /** Pitch classes above the root of a quality; empty when the lens has no set for it. */
    static std::vector<int> intervalsForQuality (const juce::String& quality);

    static bool qualityFitsScale (const juce::String& key,
                                  const juce::String& scale,
                                  const juce::String& root,
                                  const juce::String& quality);

    /** "I".."VII" for the degree clamped to 0..6, lower case for minor and diminished qualities. */
    static juce::String romanNumeralForDegree (int degree, const juce::String& quality);

    /** One chord per scale degree from the first, at most count of them. */
    static std::vector<ChordSuggestion> makeChordSuggestions (const juce::String& key, const juce::String& scale, int count);
};
