#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** A bass note other than the root that a chord on one scale degree may take. */
struct SlashBassRule
{
    int bassDegree = 0;      // index into the profile's scaleIntervals
    float probability = 0.0f;

    bool operator== (const SlashBassRule&) const = default;
};

/** Everything the mood generator knows about one mood: its scale, which chords each
    degree may carry, how long chords last, how the section is voiced and registered, and
    how degrees follow each other.

    Degrees are 0-based indices into scaleIntervals. The defaults are only what a profile
    holds while it is being filled; every shipped mood sets its own values.
*/
struct AmbientMoodProfile
{
    juce::String name;
    juce::String description;
    juce::String scaleName;
    std::vector<int> scaleIntervals;

    /** Chord-engine quality names per degree; the empty text is the plain major triad. */
    std::map<int, std::vector<juce::String>> degreeQualities;

    /** Chord lengths in bars as decimal texts. */
    std::vector<juce::String> durations;

    int voicingId = 5;      // InversionType index; outside 0..6 means Bassist
    int baseOctave = 3;     // register: shifts the layer offsets by baseOctave - 3
    int bpmMin = 70;
    int bpmMax = 90;

    /** Suggested keys, informational only: callers always pass the key. */
    std::vector<juce::String> keys { "C", "G", "F" };

    std::vector<float> degreeWeights { 1.0f, 0.6f, 0.4f, 0.9f, 0.5f, 0.8f, 0.2f };

    /** Degrees generation and ranking may use; empty means all of them. */
    std::vector<int> selectableDegrees;

    std::vector<std::vector<int>> degreeTemplates;

    /** Degrees that may follow a degree, most preferred first. */
    std::map<int, std::vector<int>> nextDegrees;

    std::map<int, std::vector<SlashBassRule>> slashBassRules;

    bool operator== (const AmbientMoodProfile&) const = default;
};
