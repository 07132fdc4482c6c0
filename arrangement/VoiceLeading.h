#pragma once

#include "arrangement/CompiledData.h"
#include "engine/VoicingTypes.h"

/** Register placement and voice leading of the bass and body layers, and the note-list and
    voicing-window operations that the section compile and the shimmer planner share.

    A voicing window is a low note and a width: n lies inside when low <= n < low + width.
    A low below 0 means no window (every test passes, nothing is moved into it). A centre
    is a note a layer is pulled towards, or -1 for none. Everything here is a pure function.
*/
namespace VoiceLeading
{
/** Entries outside 0..127 removed, ascending, duplicates removed. */
NoteList uniqueSortedNoteList (NoteList notes);

/** Every valid note folded onto low + its pitch class (capped at 127), then cleaned. */
NoteList rebaseNotesToOctaveWindow (NoteList notes, int low);

/** True when low < 0 or every entry lies in [low, low + max (width, 1)). */
bool noteClusterIsInVoicingWindow (const NoteList& notes, int low, int width);

/** Each entry moved into the window by whole octaves (or onto its pitch class at the low
    note when no octave fits), then cleaned. */
NoteList constrainNotesToVoicingWindow (const NoteList& notes, int low, int width);

/** Every note moved by count octaves, in input order; empty when any moved note would
    leave 0..127 or the window. */
NoteList shiftNoteClusterByOctaves (const NoteList& notes, int count, int low, int width);

/** The bass in the one octave [low, low + 12), one note per pitch class. */
NoteList voiceLeadBassNotes (const NoteList& notes, int low);

/** The body folded into its window; with Bassist also spread over two octaves by the
    placement with the lowest voice-leading cost against the previous body. */
NoteList voiceLeadBodyNotes (const NoteList& notes,
                             const NoteList& previous,
                             InversionType strategy,
                             int centre,
                             int low,
                             int width);

/** Moves single notes by an octave, at most 8 times, to open up semitone and whole-tone
    clusters while staying close to the original and to the previous body. */
NoteList resolveSameLineCloseIntervals (const NoteList& notes,
                                        const NoteList& previous,
                                        int low,
                                        int width,
                                        int centre);

/** How far a candidate list lies from the previous list (lower is smoother; common tones
    make it negative). With heldTop, notes that sound newly below a held top cost extra. */
double scoreSmoothLaneContinuity (const NoteList& candidate, const NoteList& previous, bool heldTop);

/** Pitch class 0..11 of any integer note. */
constexpr int pitchClassOf (int note) noexcept
{
    return ((note % 12) + 12) % 12;
}

/** Arithmetic mean of the notes; 0 for an empty list. */
double meanOf (const NoteList& notes) noexcept;
} // namespace VoiceLeading
