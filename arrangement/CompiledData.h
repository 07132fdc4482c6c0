#pragma once

#include "engine/ChordData.h"
#include "engine/SectionMode.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

/** A list of MIDI note numbers. Only 0..127 are notes; the compiler's list functions return
    them ascending and without duplicates unless they say otherwise. */
using NoteList = std::vector<int>;

/** Index of a layer in CompiledChord::layerNotes. */
enum class ArrangementLayer : int
{
    bass = 0,
    body = 1,
    shimmer = 2
};

constexpr int kNumArrangementLayers = 3;

/** One chord of a compiled section with the notes each layer plays for it. */
struct CompiledChord
{
    ChordData chord;                                      // as parsed with the body strategy
    std::array<NoteList, kNumArrangementLayers> layerNotes; // bass, body, shimmer
    NoteList allNotes;                                    // union of the layers, ascending, distinct
};

/** One compiled section. Built once by the section compile, then only shared as a pointer
    to const: several banks may hold the same snapshot.
*/
struct CompiledSnapshot
{
    SectionMode::SectionData section;      // the section as compiled; playback reads its legato flags
    std::vector<CompiledChord> chords;     // one per token, rests and unrecognised tokens included
    std::vector<ChordData> parsedChords;   // the body-strategy parse as it came back
    double lengthBeats = 0.0;
    juce::uint64 generation = 0;
    juce::String defaultDuration;          // the duration text the section was parsed with
};

using CompiledSnapshotPtr = std::shared_ptr<const CompiledSnapshot>;

/** What one section's compile has to report. */
struct CompileFeedback
{
    /** Nothing to report. */
    static constexpr int kCompiled = 0;
    /** Some tokens were not recognised (or nothing was, and nothing earlier could be kept). */
    static constexpr int kUnrecognisedTokens = 2;
    /** Nothing was recognised; the section's earlier snapshot was kept. */
    static constexpr int kKeptPrevious = 3;

    int status = kCompiled;
    juce::StringArray messages; // texts of the unrecognised tokens, in token order

    bool operator== (const CompileFeedback&) const = default;
};

/** Everything one compile produced: the edited section and every section of the list.
    Immutable once published.
*/
struct CompiledSectionBank
{
    CompiledSnapshotPtr editedSnapshot;
    std::vector<CompiledSnapshotPtr> sectionSnapshots; // one per section of the document's list
    CompileFeedback editedFeedback;
    std::vector<CompileFeedback> sectionFeedback;       // one per entry of sectionSnapshots
    juce::uint64 generation = 0;

    /** Names of the document's sections this bank was compiled for, in list order. A later
        compile keeps an earlier snapshot for a section whose text is unreadable only when it
        can tell from these that the snapshot belongs to that same section. */
    juce::StringArray sectionNames;
};

using CompiledSectionBankPtr = std::shared_ptr<const CompiledSectionBank>;

/** The piano roll's view of one compiled progression. */
struct PianoRollRenderData
{
    std::vector<ChordData> chords;                                      // the parsed chords
    std::vector<std::array<NoteList, kNumArrangementLayers>> layerNotes; // per compiled chord
};
