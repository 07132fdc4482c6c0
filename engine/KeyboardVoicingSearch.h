#pragma once

#include "engine/VoicingSearchSupport.h"

#include <array>
#include <span>
#include <vector>

namespace VoicingSearch
{
/** The pianist's search: ascending runs of three to five notes (fewer for chords of fewer
    pitch classes) from a window of three octaves around the chord, every pitch class at most
    once except the root, which may sound twice, the whole run within 32 semitones.
*/
class Piano
{
public:
    static constexpr int kMaxNotes = 5;
    static constexpr int kMaxSpan = 32;

    Piano (const std::vector<int>& chordTones, int rootPitchClass, const std::vector<int>* previousVoicing);

    /** The best candidate ascending, or empty when nothing passes. */
    std::vector<int> findBest();

    /** The penalty of one candidate; kUnsetScore when it breaks a hard limit. */
    int score (std::span<const int> candidate) const;

    int getWindowLow() const noexcept { return windowLow; }
    int getWindowHigh() const noexcept { return windowHigh; }
    const std::vector<int>& getPool() const noexcept { return pool; }

private:
    /** What the notes placed so far commit the candidate to; later notes only go above them. */
    struct RunSoFar
    {
        int count = 0;
        int lowest = 0;
        int second = 0;
        int highest = 0;
        long long sum = 0;
        int rootCount = 0;
        IntervalMask intervals = 0;
        long long placedCost = 0; // neighbours, low register and voice leading of the placed notes
    };

    void enumerate (std::size_t start, const RunSoFar& run);
    RunSoFar extend (const RunSoFar& run, std::size_t poolIndex) const noexcept;
    bool canStillWin (const RunSoFar& run) const noexcept;

    std::vector<int> chordPitchClasses;
    int rootPitchClass = 0;
    PreviousVoicing previous;
    int windowLow = 0;
    int windowHigh = 0;
    std::vector<int> pool;
    bool chordHasThird = false;
    bool chordHasPerfectFifth = false;
    bool chordHasAlteredFifth = false;
    bool chordHasSeventh = false;
    std::size_t minNotes = 0;
    int targetNotes = 0;
    std::array<int, 12> missingIntervalWeight {};
    std::vector<int> chordIntervals;
    std::vector<int> chordIntervalsByWeight;
    long long bestCaseRoleBonus = 0;
    std::vector<long long> poolNoteCost;

    CandidateNotes<kMaxNotes> candidate;
    std::array<int, 12> candidatePitchClassCount {};
    BestCandidate<kMaxNotes> best;
};

//==============================================================================
/** The rootless jazz search: up to four or five notes, each pitch class once, from a window of
    about an octave and a half around the chord's root, within 30 semitones. Dominant chords may
    add the ninth and the thirteenth; tones above the octave become tensions the score asks for.
*/
class Jazz
{
public:
    static constexpr int kMaxSpan = 30;
    static constexpr int kCapacity = 5;

    Jazz (const std::vector<int>& chordTones, int rootPitchClass, const std::vector<int>* previousVoicing);

    std::vector<int> findBest();
    int score (std::span<const int> candidate) const;

    int getWindowLow() const noexcept { return windowLow; }
    int getWindowHigh() const noexcept { return windowHigh; }
    const std::vector<int>& getPool() const noexcept { return pool; }
    const std::vector<int>& getTensionPitchClasses() const noexcept { return tensionPitchClasses; }
    std::size_t getMinNotes() const noexcept { return minNotes; }
    std::size_t getMaxNotes() const noexcept { return maxNotes; }

private:
    void enumerate (std::size_t start);

    int rootPitchClass = 0;
    PreviousVoicing previous;
    long long base = 0;
    int windowLow = 0;
    int windowHigh = 0;
    std::vector<int> pool;
    std::vector<int> tensionPitchClasses;

    bool chordHasMajorThird = false;
    bool chordHasThird = false;
    bool chordHasSixth = false;
    bool chordHasSeventh = false;
    bool chordHasPerfectFifth = false;
    bool chordHasAlteredFifth = false;
    bool chordHasLowTension = false;
    bool dominant = false;
    bool rich = false;
    std::size_t minNotes = 0;
    std::size_t maxNotes = 0;

    CandidateNotes<kCapacity> candidate;
    IntervalMask candidatePitchClasses = 0;
    BestCandidate<kCapacity> best;
};
} // namespace VoicingSearch
