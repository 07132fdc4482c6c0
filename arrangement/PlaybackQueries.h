#pragma once

#include "arrangement/CompiledData.h"

/** What the editor and the MIDI export read about playback: the section shown as playing or
    selected, its compiled snapshot, its chords and layer notes, and compile feedback.
    Pure functions over a published bank and values the caller has read.
*/
namespace PlaybackQueries
{
/** The section the editor shows as playing or selected, -1 for none.
    hostPlaying and currentSection: the audio thread's published values; selected and
    sectionCount: the document's, read together under its lock; numSteps and value: the
    Section parameter's (numSteps 0 without one). */
int activeSectionIndex (bool hostPlaying, int currentSection, int selected, int sectionCount, int numSteps, float value) noexcept;

/** The bank's snapshot of that section, the edited section's outside the list; null without
    a bank. */
CompiledSnapshotPtr activeSnapshot (const CompiledSectionBankPtr& bank, int activeSection);

/** The snapshot's parsed chords; empty without a snapshot. */
std::vector<ChordData> chordsOf (const CompiledSnapshotPtr& snapshot);

/** One layer's notes (1 bass, 2 body, 3 shimmer) of one compiled chord; empty without a
    snapshot or for a chord or layer index out of range. */
NoteList layerNotesOf (const CompiledSnapshotPtr& snapshot, int chordIndex, int layer);

/** That section's compile feedback; the edited section's outside the list; status 0 with no
    messages without a bank. */
CompileFeedback feedbackFor (const CompiledSectionBankPtr& bank, int sectionIndex);
} // namespace PlaybackQueries
