/*
 * Chooses octave placements for the shimmer notes of a chord sequence, weighing how good each
 * voicing is by itself against how smoothly it follows the one before.
 * generateShimmerLaneCandidates() gives a ranked, capped list for one chord, with
 * CandidateCollector filtering and scoring the proposals. planShimmerLanePath() then adds
 * transition costs between neighbouring chords and traces back the cheapest path by dynamic
 * programming. Lower numbers are better throughout and may be negative, since some terms are
 * rewards. No state is kept between calls.
 */
#include "arrangement/ShimmerLane.h"

#include "arrangement/VoiceLeading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ShimmerLane
{
namespace
{
// Each note has up to seven octave positions, so four notes mean at most 7^4 = 2401 combinations;
// larger chords are moved as one block instead.
constexpr size_t kMaxEnumeratedLaneNotes = 4;

bool isValidNote (int note) noexcept
{
    return note >= 0 && note <= 127;
}

// Collects proposed placements of one chord's lane notes, keeping those that fit.
class CandidateCollector
{
public:
    // The reference list is held by reference, so it must outlive the collector.
    CandidateCollector (const NoteList& referenceToUse, InversionType strategyToUse, int centreToUse, int lowToUse,
                        int widthToUse)
        : reference (referenceToUse), strategy (strategyToUse), centre (centreToUse), low (lowToUse), width (widthToUse)
    {
    }

    // Expects ascending notes: the gap test refuses semitones and repeated notes, and would refuse
    // any descending step as well.
    void propose (const NoteList& notes)
    {
        if (notes.size() != reference.size() || ! VoiceLeading::noteClusterIsInVoicingWindow (notes, low, width))
            return;

        for (size_t i = 1; i < notes.size(); ++i)
            if (notes[i] - notes[i - 1] < 2)
                return;

        // A repeated placement would take up a place in the capped list without offering a new
        // choice.
        const auto seen =
            std::any_of (admitted.begin(), admitted.end(), [&] (const auto& c) { return c.notes == notes; });

        if (! seen)
            admitted.push_back ({ notes, scoreShimmerLaneCandidate (notes, reference, strategy, centre) });
    }

    // Depth-first: each following note sits strictly above the one placed before it.
    void enumeratePlacements (const std::vector<NoteList>& placements, NoteList& chosen)
    {
        // The number of notes already chosen is also the index of the note to place next.
        const auto depth = chosen.size();

        if (depth == placements.size())
        {
            propose (chosen);
            return;
        }

        for (const auto note : placements[depth])
        {
            // Keeps the notes in their original order: for 60 and 64, the pair 60 and 52 is never
            // tried. It also gives propose() the ascending list it relies on.
            if (depth > 0 && note <= chosen.back())
                continue;

            chosen.push_back (note);
            enumeratePlacements (placements, chosen);
            // Restores the shared list so that the next octave option starts from the same prefix.
            chosen.pop_back();
        }
    }

    std::vector<ShimmerLaneCandidate> admitted;

private:
    const NoteList& reference;
    const InversionType strategy;
    const int centre;
    const int low;
    const int width;
};

bool isCompactStrategy (InversionType strategy)
{
    return strategy == InversionType::smooth || strategy == InversionType::jazz;
}
} // namespace

//==============================================================================
double scoreShimmerLaneCandidate (const NoteList& candidate, const NoteList& reference, InversionType strategy,
                                  int centre)
{
    // Also protects the front() and back() calls below.
    if (candidate.empty())
        return 0.0;

    const auto mean = VoiceLeading::meanOf (candidate);
    const auto referenceMean = VoiceLeading::meanOf (reference);
    // Spans are last minus first, so both lists must be ascending.
    const auto referenceSpan = reference.size() < 2 ? 0 : reference.back() - reference.front();
    const auto span = candidate.back() - candidate.front();
    const auto count = candidate.size();

    auto score = 1.5 * std::abs (mean - referenceMean);

    // A negative centre means that there is no register to pull towards.
    if (centre >= 0)
        score += 0.35 * std::abs (mean - centre);

    if (count < 2)
        return score;

    // Three notes spanning 14 lie 4 beyond the limit and 2 beyond the octave. That costs 20 + 8 =
    // 28 for pianist or bassist, and 20 + 16 + 32 = 68 for smooth or jazz, before the comparison
    // with the reference span.
    const auto limit = count == 2 ? 7 : 10;
    const auto beyondLimit = std::max (0, span - limit);
    const auto beyondOctave = std::max (0, span - 12);

    score += 10.0 * beyondOctave;

    if (strategy == InversionType::pianist || strategy == InversionType::bassist)
        score += 2.0 * beyondLimit;
    else
        score += 4.0 * beyondLimit;

    if (isCompactStrategy (strategy))
    {
        score += 4.0 * beyondLimit + 8.0 * beyondOctave;

        // Being narrower than the reference is rewarded: a span of 8 against 12 takes off 5
        // points, which can make the whole score negative.
        if (referenceSpan > 0)
            score += 2.0 * std::max (0, span - referenceSpan) - 1.25 * std::max (0, referenceSpan - span);
    }

    // Each whole-tone neighbour pair costs 18; closer pairs are already refused by propose().
    for (size_t i = 1; i < count; ++i)
        if (candidate[i] - candidate[i - 1] == 2)
            score += 18.0;

    return score;
}

std::vector<ShimmerLaneCandidate> generateShimmerLaneCandidates (const NoteList& laneNotes,
                                                                 InversionType strategy,
                                                                 int centre,
                                                                 int low,
                                                                 int width)
{
    const auto base = VoiceLeading::constrainNotesToVoicingWindow (laneNotes, low, width);

    // One empty candidate, not an empty list, because the path planner needs something to choose
    // for every chord.
    if (base.empty())
        return { ShimmerLaneCandidate {} };

    CandidateCollector collector (base, strategy, centre, low, width);

    if (base.size() > kMaxEnumeratedLaneNotes)
    {
        collector.propose (base);

        // The intervals stay fixed here, and the unshifted cluster has already been proposed
        // above.
        for (const auto octaves : { -3, -2, -1, 1, 2, 3 })
            if (auto shifted = VoiceLeading::shiftNoteClusterByOctaves (base, octaves, low, width); ! shifted.empty())
                collector.propose (shifted);
    }
    else
    {
        std::vector<NoteList> placements;
        placements.reserve (base.size());

        for (const auto note : base)
        {
            NoteList options;

            for (const auto octaves : { -3, -2, -1, 0, 1, 2, 3 })
            {
                const auto placed = note + 12 * octaves;

                // A negative low means no window, only the MIDI range. With low 60 and width 24,
                // note 67 can stay or go to 79, while 55 and 91 fall outside.
                if (isValidNote (placed) && (low < 0 || (placed >= low && placed < low + std::max (width, 1))))
                    options.push_back (placed);
            }

            placements.push_back (std::move (options));
        }

        NoteList chosen;
        collector.enumeratePlacements (placements, chosen);
    }

    auto candidates = std::move (collector.admitted);

    // When no placement passes the filters, the constrained notes themselves are used, so the
    // chord still has a candidate.
    if (candidates.empty())
        return { ShimmerLaneCandidate { base, scoreShimmerLaneCandidate (base, base, strategy, centre) } };

    // Equal scores are ordered by their notes, so the ranking does not depend on the order of
    // proposal.
    std::stable_sort (candidates.begin(), candidates.end(), [] (const auto& a, const auto& b)
    {
        if (a.score != b.score)
            return a.score < b.score;

        return a.notes < b.notes;
    });

    // The planner compares every candidate with every candidate of the previous chord, so this cap
    // bounds that work.
    if (candidates.size() > kMaxCandidatesPerChord)
        candidates.resize (kMaxCandidatesPerChord);

    return candidates;
}

// Moving from 60, 67 to 60, 69 costs 1 for the top move and earns 24 for the shared 60, so these
// terms add -23 to the continuity score.
double shimmerLaneTransitionCost (const NoteList& from, const NoteList& to)
{
    // A chord without notes is neutral, which also means that the chords on either side of it do
    // not influence each other.
    if (from.empty() || to.empty())
        return 0.0;

    const auto bottomMove = std::abs (to.front() - from.front());
    const auto topMove = std::abs (to.back() - from.back());

    auto sharedNotes = 0;
    auto sharedPitchClasses = 0;

    for (const auto note : to)
    {
        // A note held exactly earns only the larger reward; the pitch class is checked only when
        // the note itself is absent.
        if (std::find (from.begin(), from.end(), note) != from.end())
            ++sharedNotes;
        else if (std::any_of (from.begin(), from.end(),
                              [&] (int f)
                              { return VoiceLeading::pitchClassOf (f) == VoiceLeading::pitchClassOf (note); }))
            ++sharedPitchClasses;
    }

    return VoiceLeading::scoreSmoothLaneContinuity (to, from, true)
         + 0.5 * (bottomMove + topMove)
         + 8.0 * std::max (0, bottomMove - 5)
         + 8.0 * std::max (0, topMove - 5)
         - 24.0 * sharedNotes
         - 8.0 * sharedPitchClasses;
}

std::vector<NoteList> planShimmerLanePath (const std::vector<NoteList>& lanes,
                                           InversionType strategy,
                                           int centre,
                                           int low,
                                           int width)
{
    if (lanes.empty())
        return {};

    std::vector<std::vector<ShimmerLaneCandidate>> candidates;
    candidates.reserve (lanes.size());

    for (const auto& lane : lanes)
        candidates.push_back (generateShimmerLaneCandidates (lane, strategy, centre, low, width));

    // pathCost[chord][c] is the cheapest total of any path ending in candidate c of that chord,
    // and predecessor[chord][c] is the candidate before it on that path.
    std::vector<std::vector<double>> pathCost (lanes.size());
    std::vector<std::vector<size_t>> predecessor (lanes.size());

    for (const auto& candidate : candidates.front())
        pathCost.front().push_back (candidate.score);

    // The first chord has no predecessor; the zeros only give the trace back something valid to
    // read in its last round.
    predecessor.front().assign (candidates.front().size(), 0);

    for (size_t chord = 1; chord < candidates.size(); ++chord)
    {
        const auto& previousCandidates = candidates[chord - 1];
        const auto& previousCost = pathCost[chord - 1];

        for (const auto& candidate : candidates[chord])
        {
            auto best = std::numeric_limits<double>::infinity();
            size_t bestPredecessor = 0;

            for (size_t p = 0; p < previousCandidates.size(); ++p)
            {
                const auto total = previousCost[p] +
                                   shimmerLaneTransitionCost (previousCandidates[p].notes, candidate.notes) +
                                   candidate.score;

                // The strict comparison keeps the earliest of equal predecessors, which is the one
                // ranked higher by its own score.
                if (total < best)
                {
                    best = total;
                    bestPredecessor = p;
                }
            }

            pathCost[chord].push_back (best);
            predecessor[chord].push_back (bestPredecessor);
        }
    }

    const auto& lastCost = pathCost.back();
    auto chosen = static_cast<size_t> (std::min_element (lastCost.begin(), lastCost.end()) - lastCost.begin());

    std::vector<NoteList> path (lanes.size());

    // Walks from the last chord to the first. The notes must be copied before chosen is replaced,
    // because the new value is an index into the previous chord's candidates.
    for (auto chord = lanes.size(); chord-- > 0;)
    {
        path[chord] = candidates[chord][chosen].notes;
        chosen = predecessor[chord][chosen];
    }

    return path;
}
} // namespace ShimmerLane
