#pragma once

#include "arrangement/CompiledData.h"
#include "engine/VoicingTypes.h"

/** Octave placement of the shimmer lane: for every chord the admissible placements of its
    lane notes inside the shimmer window, each with a score, and one placement per chord
    chosen by the cheapest path over the whole section so the lane moves smoothly.
    Windows and centres as in VoiceLeading. Pure functions.
*/
namespace ShimmerLane
{
/** One placement of a chord's lane notes. */
struct ShimmerLaneCandidate
{
    NoteList notes; // ascending
    double score = 0.0;

    bool operator== (const ShimmerLaneCandidate&) const = default;
};

constexpr size_t kMaxCandidatesPerChord = 64;

/** One note list per chord, in chord order, chosen from each chord's candidates. */
std::vector<NoteList> planShimmerLanePath (const std::vector<NoteList>& lanes,
                                           InversionType strategy,
                                           int centre,
                                           int low,
                                           int width);

/** Placement score of a candidate against the chord's constrained lane notes. */
double scoreShimmerLaneCandidate (const NoteList& candidate, const NoteList& reference, InversionType strategy,
                                  int centre);

/** A chord's candidates: at most 64, best first (ties in lexicographic order of notes),
    never none. */
std::vector<ShimmerLaneCandidate> generateShimmerLaneCandidates (const NoteList& laneNotes,
                                                                 InversionType strategy,
                                                                 int centre,
                                                                 int low,
                                                                 int width);

/** Cost of moving the lane from one chord's placement to the next; 0 when either is empty. */
double shimmerLaneTransitionCost (const NoteList& from, const NoteList& to);
} // namespace ShimmerLane
