#pragma once

#include "arrangement/CompiledData.h"

#include <optional>

class ChordEngine;

/** The per-chord notes of the shimmer layer before the lane planner places them: the top
    note (Top), the written extensions as colour tones (Color), or both with one chord tone
    chosen to sit well against them (Halo). Also the body colour merge, by which the body
    takes on the written extensions of its own chord. Pure functions.
*/
namespace ShimmerNotes
{
/** The section flags and registers the shimmer notes depend on. */
struct Settings
{
    int baseOctave = 3;
    int shimmerWindowLow = -1; // -1: no window
    bool topEnabled = false;
    bool colourEnabled = false;
    bool bassAddsFifth = false;
    bool bodyAddsRoot = true;
    bool bodyAddsFifth = true;
    bool bodyWithShimmer = false;
};

/** What one chord gives the shimmer layer. */
struct ChordShimmerNotes
{
    NoteList notes;      // the chord's shimmer notes, inside the window
    NoteList colourList; // the written extensions as notes, ascending, distinct

    /** The planner's second-lane entry: the colour list when Color is on, else nothing. */
    NoteList secondLaneEntry (const Settings& settings) const
    {
        return settings.colourEnabled ? colourList : NoteList {};
    }
};

/** The window width the per-chord notes are placed into, whatever the planner uses later. */
constexpr int kShimmerNoteWindowWidth = 24;

ChordShimmerNotes makeChordShimmerNotes (const ChordEngine& engine, const ChordData& shimmerChord,
                                         const Settings& settings);

/** The chord tone that Halo adds to the colour tones, if one fits. */
std::optional<int> findHaloTone (const ChordData& shimmerChord,
                                 const NoteList& colourList,
                                 const std::vector<int>& extensionIntervals);

/** The body with the chord's written extensions it lacks added in the octave that fits
    best, then folded into the body window. Unchanged when the chord names no extensions. */
NoteList mergeBodyColourTones (const ChordEngine& engine,
                               const ChordData& bodyChord,
                               const NoteList& bodyNotes,
                               int baseOctave,
                               int bodyWindowLow);
} // namespace ShimmerNotes
