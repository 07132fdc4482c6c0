/*
 * Answers the editor's and the export's questions about a published bank without changing it. A
 * caller first settles the section index with activeSectionIndex and then uses it to fetch a
 * snapshot or feedback, from which chords and layer notes are read. Missing banks, snapshots and
 * indices give empty results or the edited section's data.
 */
#include "arrangement/PlaybackQueries.h"

#include "arrangement/SectionScheduler.h"

namespace PlaybackQueries
{
int activeSectionIndex (bool hostPlaying, int currentSection, int selected, int sectionCount, int numSteps, float value) noexcept
{
    if (hostPlaying && currentSection >= 0)
        return currentSection;

    const auto last = sectionCount - 1;
    if (last < 0)
        return -1;

    // The selection may be out of date against the list: with three sections, 7 becomes 2, and any
    // negative value becomes -1.
    const auto clampedSelection = juce::jlimit (-1, last, selected);

    if (numSteps <= 0)
        return clampedSelection;

    const auto step = SectionScheduler::sectionParameterStep (numSteps, value);

    // On the Auto-Advance step the editor shows the selection.
    if (step > last)
        return clampedSelection;

    // Step 0 does not override an empty selection. With nothing selected, step 0 gives -1 but step
    // 2 gives 2; with section 1 selected, step 0 gives 0.
    return step != clampedSelection && (clampedSelection >= 0 || step > 0) ? step : clampedSelection;
}

CompiledSnapshotPtr activeSnapshot (const CompiledSectionBankPtr& bank, int activeSection)
{
    if (bank == nullptr)
        return nullptr;

    if (activeSection >= 0 && activeSection < static_cast<int> (bank->sectionSnapshots.size()))
        return bank->sectionSnapshots[static_cast<size_t> (activeSection)];

    return bank->editedSnapshot;
}

std::vector<ChordData> chordsOf (const CompiledSnapshotPtr& snapshot)
{
    return snapshot != nullptr ? snapshot->parsedChords : std::vector<ChordData> {};
}

NoteList layerNotesOf (const CompiledSnapshotPtr& snapshot, int chordIndex, int layer)
{
    if (snapshot == nullptr || chordIndex < 0 || chordIndex >= static_cast<int> (snapshot->chords.size()) || layer < 1
        || layer > kNumArrangementLayers)
        return {};

    // Layers count from 1 for callers and from 0 in the array, so layer 3 reads entry 2.
    return snapshot->chords[static_cast<size_t> (chordIndex)].layerNotes[static_cast<size_t> (layer - 1)];
}

CompileFeedback feedbackFor (const CompiledSectionBankPtr& bank, int sectionIndex)
{
    if (bank == nullptr)
        return {};

    if (sectionIndex >= 0 && sectionIndex < static_cast<int> (bank->sectionFeedback.size()))
        return bank->sectionFeedback[static_cast<size_t> (sectionIndex)];

    return bank->editedFeedback;
}
} // namespace PlaybackQueries
