#pragma once

#include "engine/VoicingSearchSupport.h"

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace VoicingSearch
{
/** One way to play one string: muted (fret -1, note -1), open (fret 0) or stopped at a fret. */
struct StringChoice
{
    int fret = -1;
    int note = -1;

    bool sounds() const noexcept { return fret >= 0; }
    bool operator== (const StringChoice&) const = default;
};

/** The guitarist's search: one choice per string of a six-string guitar in standard tuning,
    frets 0..12, the fretting hand spanning at most five frets, no two strings on one MIDI note.
    Hopeless partial fingerings (too few strings left, too wide a stretch) are cut at once.
*/
class Guitar
{
public:
    static constexpr int kNumStrings = 6;
    static constexpr std::array<int, kNumStrings> kOpenStrings { 40, 45, 50, 55, 59, 64 };
    static constexpr int kHighestFret = 12;
    static constexpr int kMaxFretSpan = 5;

    /** One fret per string, lowest string first; -1 for a muted string. */
    using Frets = std::array<int, kNumStrings>;

    Guitar (const std::vector<int>& chordTones, int rootPitchClass, const std::vector<int>* previousVoicing);

    std::vector<int> findBest();

    /** The penalty of one fingering; kUnsetScore when it breaks a hard limit. */
    int score (const Frets& fingering) const;

    /** Muted first, then every fret whose note is a chord tone, ascending. */
    const std::vector<StringChoice>& getChoices (int stringIndex) const { return choices[static_cast<std::size_t> (stringIndex)]; }
    std::size_t getMinNotes() const noexcept { return minNotes; }

private:
    /** What the strings chosen so far already commit the fingering to. */
    struct PartialFingering
    {
        static constexpr int kNoFret = INT_MAX;

        int lowestFret = kNoFret; // fretted (not open) strings only
        int highestFret = 0;
        int firstSounding = -1;
        bool firstSoundingIsRoot = false;
        int lastSounding = -1;
        int innerMutedStrings = 0;
        std::array<std::uint8_t, 12> intervalCounts {};
        long long doublingCost = 0;
        long long nearestNoteCost = 0;

        int fretSpan() const noexcept { return lowestFret == kNoFret ? 0 : highestFret - lowestFret; }
    };

    void enumerate (int stringIndex, const PartialFingering& partial);
    /** What one sounding choice adds, worked out once per search. */
    struct ChoiceTraits
    {
        int interval = 0;
        long long nearestNoteCost = 0;
    };

    PartialFingering extend (const PartialFingering& partial, int stringIndex, const StringChoice& choice, const ChoiceTraits& traits) const noexcept;
    bool canStillWin (const PartialFingering& partial, int upToString) const noexcept;

    int rootPitchClass = 0;
    PreviousVoicing previous;
    std::vector<int> chordPitchClasses;
    std::size_t minNotes = 0;
    bool chordHasRoot = false;
    bool chordHasThird = false;
    bool chordHasAnyFifth = false;
    bool chordHasSeventh = false;
    std::array<std::vector<StringChoice>, kNumStrings> choices;
    std::array<std::vector<ChoiceTraits>, kNumStrings> choiceTraits;

    Frets frets {};
    CandidateNotes<kNumStrings> notes;
    BestCandidate<kNumStrings> best;
};

//==============================================================================
/** The bassist's search: one choice per string of a four-string bass (E A D G), frets 0..17;
    a fingering sounds one to three notes within a five-fret span.
*/
class BassGuitar
{
public:
    static constexpr int kNumStrings = 4;
    static constexpr std::array<int, kNumStrings> kOpenStrings { 28, 33, 38, 43 };
    static constexpr int kHighestFret = 17;
    static constexpr int kMaxFretSpan = 5;
    static constexpr std::size_t kMaxNotes = 3;

    using Frets = std::array<int, kNumStrings>;

    BassGuitar (const std::vector<int>& chordTones, int rootPitchClass, const std::vector<int>* previousVoicing);

    std::vector<int> findBest();
    int score (const Frets& fingering) const;

    const std::vector<StringChoice>& getChoices (int stringIndex) const { return choices[static_cast<std::size_t> (stringIndex)]; }

private:
    void enumerate (int stringIndex);
    bool handSpanFits (int upToString) const noexcept;

    int rootPitchClass = 0;
    PreviousVoicing previous;
    bool hasChord = false;
    bool chordHasThird = false;
    bool chordHasPerfectFifth = false;
    bool chordHasAlteredFifth = false;
    bool chordHasSeventh = false;
    std::array<std::vector<StringChoice>, kNumStrings> choices;

    Frets frets {};
    CandidateNotes<kNumStrings> notes;
    BestCandidate<kNumStrings> best;
};
} // namespace VoicingSearch
