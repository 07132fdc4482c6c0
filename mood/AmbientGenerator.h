#pragma once

#include "engine/SectionMode.h"
#include "mood/AmbientMoodProfile.h"
#include "mood/HarmonicSurpriseSettings.h"
#include "mood/MoodNotes.h"
#include "mood/MoodRandom.h"

#include <map>
#include <vector>

/** Writes whole sections in the character of one of the sixteen moods, and ranks chord
    candidates for a slot of a progression by the same mood data.

    Each owner keeps its own generator: the table is copied per instance and every
    generated section advances the instance's own random engine, so one generator must
    not be used by two threads at once.
*/
class AmbientGenerator
{
public:
    /** The sixteen moods, with an engine seeded once from the platform's random source. */
    AmbientGenerator();

    /** The sixteen moods, drawing from the given engine (for reproducible runs). */
    explicit AmbientGenerator (MoodRandomEngine engine);

    /** Sharp note names in pitch-class order. */
    static constexpr const std::array<const char*, 12>& NOTE_NAMES = kMoodNoteNames;

    /** The mood table, keyed by exact mood name. */
    const std::map<juce::String, AmbientMoodProfile>& getProfiles() const noexcept { return profiles; }

    /** The profile of a mood name (exact, case-sensitive), or nullptr. */
    const AmbientMoodProfile* findProfile (const juce::String& mood) const;

    /** The bar count of 4, 8, 12, 16, 24, 32, 48, 64 nearest to eight times the mood's mean
        chord length; 16 for an unknown mood or one without durations. */
    int getSuggestedBars (const juce::String& mood) const;

    /** The root note name of a scale degree in a key; degrees past the scale's end wrap
        round. A key that is not a note name counts as C. */
    static juce::String getDegreeRoot (const juce::String& key, const std::vector<int>& intervals, int degree);

    //==============================================================================
    /** One new random section for a mood, a key and a bar count, with the mood's
        arrangement preset. An unknown mood uses the "Space" style but keeps its own name.
        Bars of 0 or less give an empty progression.
    */
    SectionMode::SectionData generateSection (const juce::String& mood,
                                              const juce::String& key,
                                              int bars,
                                              const HarmonicSurpriseSettings& settings);

    /** The degree after current when a section follows no template: a weighted draw
        among the preferred successors that are selectable and not among the last two
        degrees of history (which ends with current), with wider fallbacks when those
        filters leave nothing.
    */
    int pickNextDegree (const AmbientMoodProfile& profile, int current, const std::vector<int>& history);

    //==============================================================================
    struct RankedChordCandidate
    {
        int degree = 0;
        juce::String quality;
        float score = 0.0f;

        bool operator== (const RankedChordCandidate&) const = default;
    };

    /** Scores every selectable degree of the mood for the slot between the chords on
        degrees previous and next (-1 for none), best first. Empty when the mood is
        unknown or degreeCount is not the mood's scale size. Draws nothing.
    */
    std::vector<RankedChordCandidate> rankChordCandidates (const juce::String& mood,
                                                           int previous,
                                                           int next,
                                                           const std::vector<int>& history,
                                                           int degreeCount,
                                                           int maxResults) const;

private:
    std::map<juce::String, AmbientMoodProfile> profiles;
    MoodRandomEngine rng;
};

//==============================================================================
/** The degrees a profile lets generation and ranking use: its selectable degrees that lie
    inside the scale, each once, in their order; every degree when none survives. */
std::vector<int> getSelectableDegrees (const AmbientMoodProfile& profile);

/** A bar count as duration text: "4", "0.5", "1.25", at most two decimals, no trailing
    zeros. */
juce::String formatBarDuration (float bars);
