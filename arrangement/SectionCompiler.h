#pragma once

#include "arrangement/CompiledData.h"
#include "engine/ChordEngine.h"

#include <utility>

/** Compiles one section into its bass, body and shimmer layers: three parses of the
    progression (body strategy, Smooth as the bass reference, shimmer strategy), register
    placement and voice leading per layer, a re-voicing of the first chord against the
    second, the shimmer lane over the whole section and the per-layer octave offsets.

    A pure function of its arguments; it may run on several threads at once.
*/
class SectionCompiler
{
public:
    using Result = std::pair<CompiledSnapshotPtr, CompileFeedback>;
    using StopCheck = ChordEngine::StopCheck;

    /** The section's snapshot and what to report about it. When nothing of a non-empty
        progression is recognised and a previous snapshot is given, that snapshot comes back
        (status 3) in place of a new one.

        shouldStop is asked before every chord of each pass; once it says true the compile
        gives up and returns no snapshot.
    */
    static Result compileSnapshot (const SectionMode::SectionData& section,
                                   const juce::String& defaultDuration,
                                   juce::uint64 generation,
                                   const CompiledSnapshotPtr& previous,
                                   const StopCheck& shouldStop = {});

    /** The list without entries outside 0..127, ascending, without duplicates. */
    static NoteList uniqueSortedNotes (NoteList notes);

    /** The cleaned list, plus the note an octave below its lowest when the flag is set and
        that note exists. */
    static NoteList appendSubOctaveIfNeeded (NoteList notes, bool flag);
};
