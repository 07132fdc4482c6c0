#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <vector>

/** Building blocks shared by the voicing searches. Everything a search touches while it scores
    candidates lives in fixed-size storage, so the inner loops allocate nothing.
*/
namespace VoicingSearch
{
/** The score of a candidate that breaks a hard limit; no candidate with it is ever taken. */
constexpr int kUnsetScore = INT_MAX;

constexpr int pitchClassOf (int note) noexcept
{
    return ((note % 12) + 12) % 12;
}

/** Interval (0..11) of a pitch class or note above the root pitch class. */
constexpr int intervalAbove (int noteOrPitchClass, int rootPitchClass) noexcept
{
    return ((pitchClassOf (noteOrPitchClass) - pitchClassOf (rootPitchClass)) + 12) % 12;
}

//==============================================================================
/** A set of intervals or pitch classes 0..11 as a bit mask. */
using IntervalMask = std::uint16_t;

constexpr IntervalMask maskOf (std::initializer_list<int> values) noexcept
{
    IntervalMask mask = 0;

    for (const auto value : values)
        mask = static_cast<IntervalMask> (mask | (1u << value));

    return mask;
}

constexpr bool maskHas (IntervalMask mask, int value) noexcept
{
    return ((static_cast<unsigned> (mask) >> static_cast<unsigned> (value)) & 1u) != 0;
}

constexpr bool masksMeet (IntervalMask a, IntervalMask b) noexcept
{
    return (a & b) != 0;
}

// Chord-tone roles as intervals above the root.
constexpr IntervalMask kRootInterval = maskOf ({ 0 });
constexpr IntervalMask kMinorThird = maskOf ({ 3 });
constexpr IntervalMask kMajorThird = maskOf ({ 4 });
constexpr IntervalMask kThird = maskOf ({ 3, 4 });
constexpr IntervalMask kPerfectFifth = maskOf ({ 7 });
constexpr IntervalMask kAlteredFifth = maskOf ({ 6, 8 });
constexpr IntervalMask kAnyFifth = maskOf ({ 6, 7, 8 });
constexpr IntervalMask kSixth = maskOf ({ 9 });
constexpr IntervalMask kSeventh = maskOf ({ 10, 11 });
constexpr IntervalMask kMinorSeventh = maskOf ({ 10 });
constexpr IntervalMask kLowTension = maskOf ({ 1, 2, 3 });

/** Intervals of the notes above the root, as a mask. */
inline IntervalMask intervalMaskOf (std::span<const int> notes, int rootPitchClass) noexcept
{
    IntervalMask mask = 0;

    for (const auto note : notes)
        mask = static_cast<IntervalMask> (mask | (1u << intervalAbove (note, rootPitchClass)));

    return mask;
}

/** The predicate of a role mask, in the shape the chord-flag routine takes. */
inline auto roleOf (IntervalMask role)
{
    return [role] (int interval) { return interval >= 0 && interval < 12 && maskHas (role, interval); };
}

//==============================================================================
/** Penalties are summed wide and brought back into the int range, so that absurd inputs can't
    overflow; a finished score never reaches kUnsetScore. */
constexpr int finishScore (long long score) noexcept
{
    return static_cast<int> (std::clamp<long long> (score, INT_MIN, kUnsetScore - 1LL));
}

constexpr long long absDifference (long long a, long long b) noexcept
{
    return a > b ? a - b : b - a;
}

inline double meanOf (std::span<const int> notes) noexcept
{
    double sum = 0.0;

    for (const auto note : notes)
        sum += static_cast<double> (note);

    return notes.empty() ? 0.0 : sum / static_cast<double> (notes.size());
}

//==============================================================================
/** The voicing of the chord before, summarised once per search. Present means given and not
    empty; its first and last elements count as its lowest and highest notes. */
class PreviousVoicing
{
public:
    explicit PreviousVoicing (const std::vector<int>* voicing) noexcept
        : notes (voicing != nullptr ? std::span<const int> (*voicing) : std::span<const int>())
    {
        if (notes.empty())
            return;

        first = notes.front();
        last = notes.back();
        mean = meanOf (notes);

        for (const auto note : notes)
            pitchClasses = static_cast<IntervalMask> (pitchClasses | (1u << pitchClassOf (note)));
    }

    bool isPresent() const noexcept { return ! notes.empty(); }

    /** For each note, twice its distance to the nearest previous note (at most 128); nothing
        when there is no previous voicing. */
    long long nearestNoteCost (std::span<const int> candidate) const noexcept
    {
        long long sum = 0;

        if (! isPresent())
            return sum;

        for (const auto note : candidate)
        {
            long long nearest = 128;

            for (const auto previousNote : notes)
                nearest = std::min (nearest, absDifference (note, previousNote));

            sum += 2 * nearest;
        }

        return sum;
    }

    std::span<const int> notes;
    int first = 0;
    int last = 0;
    double mean = 0.0;
    IntervalMask pitchClasses = 0; // absolute pitch classes, not intervals
};

//==============================================================================
/** The lowest-scoring candidate so far. Only a strictly lower score replaces it, so among equal
    scores the first candidate enumerated stays. */
template <std::size_t Capacity>
class BestCandidate
{
public:
    void offer (int candidateScore, std::span<const int> candidate) noexcept
    {
        if (candidateScore >= score || candidate.size() > Capacity)
            return;

        score = candidateScore;
        size = candidate.size();
        std::copy (candidate.begin(), candidate.end(), notes.begin());
    }

    bool isFound() const noexcept { return score != kUnsetScore; }
    int getScore() const noexcept { return score; }

    /** The winner ascending and without duplicates, or empty when nothing passed. */
    std::vector<int> toVoicing() const
    {
        if (! isFound())
            return {};

        std::vector<int> result (notes.begin(), notes.begin() + static_cast<std::ptrdiff_t> (size));
        std::sort (result.begin(), result.end());
        result.erase (std::unique (result.begin(), result.end()), result.end());
        return result;
    }

private:
    int score = kUnsetScore;
    std::array<int, Capacity> notes {};
    std::size_t size = 0;
};

/** A growing candidate list with fixed storage. */
template <std::size_t Capacity>
class CandidateNotes
{
public:
    void push (int note) noexcept { notes[count++] = note; }
    void pop() noexcept { --count; }
    std::size_t size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    int front() const noexcept { return notes[0]; }
    bool contains (int note) const noexcept { return std::find (notes.begin(), notes.begin() + count, note) != notes.begin() + count; }
    std::span<const int> view() const noexcept { return { notes.data(), count }; }

private:
    std::array<int, Capacity> notes {};
    std::size_t count = 0;
};

/** A sorted copy of a small candidate, kept on the stack. */
template <std::size_t Capacity>
struct SortedNotes
{
    explicit SortedNotes (std::span<const int> candidate) noexcept
        : count (std::min (candidate.size(), Capacity))
    {
        std::copy_n (candidate.begin(), count, notes.begin());
        std::sort (notes.begin(), notes.begin() + static_cast<std::ptrdiff_t> (count));
    }

    std::span<const int> view() const noexcept { return { notes.data(), count }; }
    int lowest() const noexcept { return notes[0]; }
    int highest() const noexcept { return notes[count - 1]; }

    std::array<int, Capacity> notes {};
    std::size_t count = 0;
};
} // namespace VoicingSearch
