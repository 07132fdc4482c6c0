/*
 * Folds note lists into a register window and picks octave placements by adding up penalties,
 * where the lowest total wins. Most results pass through uniqueSortedNoteList, and the scoring
 * relies on that ascending order when it takes front and back as the outer notes.
 * voiceLeadBodyNotes folds first and then, for the bassist strategy, tries every octave
 * combination; resolveSameLineCloseIntervals instead improves a line step by step, moving one note
 * an octave per pass. A negative low switches the window off throughout, and a negative centre
 * switches off the pull towards it.
 */
#include "arrangement/VoiceLeading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace VoiceLeading
{
namespace
{
constexpr int kLowestNote = 0;
constexpr int kHighestNote = 127;
constexpr int kMaxResolvePasses = 8;

bool isValidNote (int note) noexcept
{
    return note >= kLowestNote && note <= kHighestNote;
}

bool insideWindow (int note, int low, int width) noexcept
{
    return low < 0 || (note >= low && note < low + std::max (width, 1));
}

// Semitone pairs count 2 and whole-tone pairs 1, for every pair of notes, not only neighbours.
int clusterPenalty (const NoteList& notes)
{
    auto penalty = 0;

    // The notes 60, 61, 62 give 2 + 2 + 1 = 5, the last point for the outer pair.
    for (size_t i = 0; i < notes.size(); ++i)
        for (size_t j = i + 1; j < notes.size(); ++j)
            if (const auto gap = std::abs (notes[j] - notes[i]); gap <= 2)
                penalty += 3 - gap;

    return penalty;
}

int spanOf (const NoteList& notes)
{
    return notes.empty() ? 0 : notes.back() - notes.front();
}

// The slopes 1, 5 and 13 meet without a jump: 5 costs 5 on both of the first two lines, and 9
// costs 25 on both of the last two. Small steps stay cheap while leaps grow dear quickly.
int pairCost (int distance)
{
    if (distance <= 5)
        return distance;

    if (distance <= 9)
        return 5 * distance - 20;

    return 13 * distance - 92;
}

double bassistScore (const NoteList& candidate, const NoteList& folded, const NoteList& previous, int centre)
{
    // Needs non-empty, ascending lists, since front and back stand for the outer notes.
    const auto bottom = candidate.front();
    const auto top = candidate.back();
    const auto span = top - bottom;
    const auto mean = meanOf (candidate);
    const auto foldedMean = meanOf (folded);

    auto score = 0.3 * std::max (0, top - folded.back());

    if (span > 26)
        score += 5.0 * (span - 26);

    score += 1.5 * std::abs (mean - foldedMean);

    if (previous.empty())
    {
        score += 0.25 * std::abs (mean - foldedMean);
    }
    else
    {
        const auto bottomMove = std::abs (bottom - previous.front());
        const auto topMove = std::abs (top - previous.back());

        score += 1.1 * topMove;
        score += 2.0 * std::abs (mean - meanOf (previous));
        score += 1.0 * bottomMove;

        // The surcharge comes on top of the plain move cost: a bottom note moving by 10 costs 10 +
        // 5 * 2 = 20.
        if (bottomMove > 8)
            score += 5.0 * (bottomMove - 8);

        if (topMove > 10)
            score += 5.5 * (topMove - 10);
    }

    if (centre >= 0)
        score += 3.0 * std::abs (mean - centre);

    for (size_t i = 1; i < candidate.size(); ++i)
    {
        const auto gap = candidate[i] - candidate[i - 1];

        if (gap == 1)
            score += 14.0;
        else if (gap == 2)
            score += 6.0;
    }

    // Together with the earlier limit at 26, these terms make 16 semitones the cheapest span. A
    // span of 10 costs 20 + 12 = 32, and one of 22 costs 12 + 18 = 30.
    if (span < 12)
        score += 10.0 * (12 - span);

    score += 2.0 * std::abs (span - 16);

    if (span > 19)
        score += 6.0 * (span - 19);

    return score;
}

// Every combination of one placement per note, the last note's placement turning fastest.
NoteList bestBassistSpread (const NoteList& folded, const NoteList& previous, int centre, int low, int width)
{
    // The list must not be empty, or the loop below would never return; voiceLeadBodyNotes checks
    // this first. The work grows up to fivefold with each note.
    std::vector<NoteList> placements;
    placements.reserve (folded.size());

    for (const auto note : folded)
    {
        NoteList options;

        for (const auto shift : { -24, -12, 0, 12, 24 })
            if (const auto placed = note + shift; isValidNote (placed) && insideWindow (placed, low, width))
                options.push_back (placed);

        if (options.empty())
            return folded;

        placements.push_back (std::move (options));
    }

    NoteList best = folded;
    auto bestScore = std::numeric_limits<double>::infinity();
    std::vector<size_t> choice (folded.size(), 0);
    NoteList candidate (folded.size());

    for (;;)
    {
        for (size_t i = 0; i < folded.size(); ++i)
            candidate[i] = placements[i][choice[i]];

        std::sort (candidate.begin(), candidate.end());

        // With no window the notes may lie octaves apart, so 48 raised and 60 unmoved can meet.
        // Such a candidate would lose a voice and is passed over.
        if (std::adjacent_find (candidate.begin(), candidate.end()) == candidate.end())
        {
            if (const auto score = bassistScore (candidate, folded, previous, centre); score < bestScore)
            {
                bestScore = score;
                best = candidate;
            }
        }

        // Counts like an odometer: the last index advances, and on overflow it returns to 0 and
        // carries to the one before. With two options for each of two notes the order is 00, 01,
        // 10, 11. A carry out of the first index means all have been tried.
        auto position = folded.size();

        while (position > 0)
        {
            --position;

            if (++choice[position] < placements[position].size())
                break;

            choice[position] = 0;

            if (position == 0)
                return best;
        }
    }
}
} // namespace

//==============================================================================
double meanOf (const NoteList& notes) noexcept
{
    if (notes.empty())
        return 0.0;

    auto sum = 0.0;

    for (const auto note : notes)
        sum += note;

    return sum / static_cast<double> (notes.size());
}

NoteList uniqueSortedNoteList (NoteList notes)
{
    // Notes out of range are dropped, not clamped, and the sort must precede unique, which removes
    // only adjacent duplicates.
    notes.erase (std::remove_if (notes.begin(), notes.end(), [] (int n) { return ! isValidNote (n); }), notes.end());
    std::sort (notes.begin(), notes.end());
    notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
    return notes;
}

NoteList rebaseNotesToOctaveWindow (NoteList notes, int low)
{
    // With low 48, 67 becomes 48 + 7 = 55. Notes an octave apart land on the same value and merge,
    // so the result can be shorter than the input.
    if (low >= 0)
        for (auto& note : notes)
            if (isValidNote (note))
                note =
                    static_cast<int> (std::min<juce::int64> (kHighestNote, static_cast<juce::int64> (low) + note % 12));

    return uniqueSortedNoteList (std::move (notes));
}

bool noteClusterIsInVoicingWindow (const NoteList& notes, int low, int width)
{
    return std::all_of (notes.begin(), notes.end(), [=] (int n) { return insideWindow (n, low, width); });
}

NoteList constrainNotesToVoicingWindow (const NoteList& notes, int low, int width)
{
    if (low < 0)
        return uniqueSortedNoteList (notes);

    if (width == 12)
        return rebaseNotesToOctaveWindow (notes, low);

    const auto high = static_cast<juce::int64> (low) + width;
    NoteList placed;
    placed.reserve (notes.size());

    for (const auto entry : notes)
    {
        // With low 60 and width 24, 50 rises to 62 and 90 falls to 78, while notes already inside
        // keep their octave.
        if (entry >= low && entry < high)
        {
            placed.push_back (entry);
            continue;
        }

        juce::int64 moved = entry;

        if (entry < low)
        {
            // Entries above 115 are never raised: one more octave would leave the note range.
            while (moved <= 115)
            {
                moved += 12;

                if (moved >= low)
                    break;
            }
        }
        else
        {
            moved -= 12;
        }

        while (moved >= high && moved > 11)
            moved -= 12;

        // An entry outside 0 to 127 is kept if its octave shifts reached the window; otherwise it
        // passes through unchanged and the final clean-up removes it.
        if (moved >= low && moved < high)
            placed.push_back (static_cast<int> (moved));
        else if (isValidNote (entry))
            placed.push_back (
                static_cast<int> (std::min<juce::int64> (kHighestNote, static_cast<juce::int64> (low) + entry % 12)));
        else
            placed.push_back (entry);
    }

    return uniqueSortedNoteList (std::move (placed));
}

NoteList shiftNoteClusterByOctaves (const NoteList& notes, int count, int low, int width)
{
    NoteList moved;
    moved.reserve (notes.size());

    for (const auto note : notes)
    {
        const auto shifted = static_cast<juce::int64> (note) + 12 * static_cast<juce::int64> (count);

        // The shift is all or nothing: one note that does not fit empties the result, so the
        // chord's shape is never altered. The range test comes before the narrowing to int.
        if (shifted < kLowestNote || shifted > kHighestNote || ! insideWindow (static_cast<int> (shifted), low, width))
            return {};

        moved.push_back (static_cast<int> (shifted));
    }

    return moved;
}

NoteList voiceLeadBassNotes (const NoteList& notes, int low)
{
    if (notes.empty())
        return {};

    return rebaseNotesToOctaveWindow (notes, low);
}

NoteList voiceLeadBodyNotes (const NoteList& notes,
                             const NoteList& previous,
                             InversionType strategy,
                             int centre,
                             int low,
                             int width)
{
    if (notes.empty())
        return {};

    auto folded = rebaseNotesToOctaveWindow (notes, low);

    // Other strategies stop at the fold and ignore previous, centre and width.
    if (folded.empty() || strategy != InversionType::bassist)
        return folded;

    return bestBassistSpread (folded, previous, centre, low, width);
}

NoteList resolveSameLineCloseIntervals (const NoteList& notes,
                                        const NoteList& previous,
                                        int low,
                                        int width,
                                        int centre)
{
    auto current = constrainNotesToVoicingWindow (notes, low, width);

    if (current.size() < 2)
        return current;

    // Drift is measured from this starting line in every pass, so small shifts cannot add up
    // unnoticed.
    const auto original = current;
    const auto originalMean = meanOf (original);
    const auto originalSpan = spanOf (original);

    if (clusterPenalty (current) == 0)
        return current;

    for (int pass = 0; pass < kMaxResolvePasses; ++pass)
    {
        const auto entryPenalty = clusterPenalty (current);
        auto bestPenalty = entryPenalty;
        auto bestScore = std::numeric_limits<double>::infinity();
        NoteList best;

        for (size_t i = 0; i + 1 < current.size(); ++i)
        {
            // The ascending order lets the scan stop at the first gap above 2.
            for (size_t j = i + 1; j < current.size() && current[j] - current[i] <= 2; ++j)
            {
                for (const auto index : { i, j })
                {
                    for (const auto move : { -12, 12 })
                    {
                        const auto movedNote = current[index] + move;

                        if (! isValidNote (movedNote) || ! insideWindow (movedNote, low, width))
                            continue;

                        auto candidate = current;
                        candidate[index] = movedNote;
                        candidate = uniqueSortedNoteList (std::move (candidate));

                        // A shorter list means the moved note landed on another and merged with
                        // it, which would lose a voice.
                        if (candidate.size() < current.size() || ! noteClusterIsInVoicingWindow (candidate, low, width))
                            continue;

                        const auto penalty = clusterPenalty (candidate);

                        if (penalty >= entryPenalty)
                            continue;

                        const auto mean = meanOf (candidate);
                        auto score = 4.0 * std::abs (mean - originalMean)
                                   + 2.0 * std::max (0, spanOf (candidate) - originalSpan);

                        if (! previous.empty())
                            score += scoreSmoothLaneContinuity (candidate, previous, false);

                        if (centre >= 0)
                            score += 0.25 * std::abs (mean - centre);

                        // Fewer clusters come first and the score only breaks ties. For {60, 61,
                        // 67} without window, previous or centre, all four moves clear the clash;
                        // raising 60 gives {61, 67, 72} at 16 + 8 = 24, cheaper than lowering it,
                        // at 16 + 24 = 40.
                        if (penalty < bestPenalty || (penalty == bestPenalty && score < bestScore))
                        {
                            bestPenalty = penalty;
                            bestScore = score;
                            best = std::move (candidate);
                        }
                    }
                }
            }
        }

        // No single move lowers the penalty, so the remaining clash is left in place.
        if (best.empty())
            break;

        current = std::move (best);

        if (bestPenalty == 0)
            break;
    }

    return current;
}

double scoreSmoothLaneContinuity (const NoteList& candidate, const NoteList& previous, bool heldTop)
{
    const auto a = uniqueSortedNoteList (candidate);
    const auto b = uniqueSortedNoteList (previous);

    if (a.empty() || b.empty())
        return 0.0;

    const auto& shorter = a.size() <= b.size() ? a : b;
    const auto& longer = a.size() <= b.size() ? b : a;
    const auto sizeDifference = static_cast<int> (longer.size() - shorter.size());

    auto alignment = std::numeric_limits<juce::int64>::max();

    // Slides the shorter list along the longer and keeps the cheapest fit. For {60, 64, 67}
    // against {60, 65}, offset 0 costs 18 + 0 + 1 = 19 and offset 1 costs 18 + 4 + 2 = 24.
    for (size_t offset = 0; offset + shorter.size() <= longer.size(); ++offset)
    {
        juce::int64 cost = 18 * sizeDifference;

        for (size_t i = 0; i < shorter.size(); ++i)
            cost += pairCost (std::abs (shorter[i] - longer[offset + i]));

        alignment = std::min (alignment, cost);
    }

    const auto contains = [] (const NoteList& list, int note)
    { return std::binary_search (list.begin(), list.end(), note); };
    const auto common = static_cast<int> (std::count_if (a.begin(), a.end(), [&] (int n) { return contains (b, n); }));

    const auto heldTopNote = b.back();

    if (heldTop && common > 0 && contains (a, heldTopNote))
    {
        const auto pitchClassInPrevious = [&] (int note)
        {
            return std::any_of (b.begin(), b.end(), [&] (int p) { return pitchClassOf (p) == pitchClassOf (note); });
        };

        NoteList gaps;

        for (const auto note : a)
            if (note < heldTopNote && ! pitchClassInPrevious (note))
                gaps.push_back (heldTopNote - note);

        const auto sum = std::accumulate (gaps.begin(), gaps.end(), juce::int64 { 0 });

        // A larger candidate pays for every new pitch class below the held top, in proportion to
        // its distance. Otherwise the smallest gap is forgiven: moving from {60, 64, 67} to {62,
        // 65, 67} has gaps 5 and 2 and adds 14 * 5 = 70.
        if (a.size() > b.size())
            alignment += 14 * sum;
        else if (gaps.size() >= 2)
            alignment += 14 * (sum - *std::min_element (gaps.begin(), gaps.end()));
    }

    // Lower is smoother, and shared notes can take the result below zero: the 19 above with 60 in
    // common gives -29.
    return static_cast<double> (alignment - 48 * common);
}
} // namespace VoiceLeading
