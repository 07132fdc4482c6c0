// The processor's side of playback: channel routing, previews, and what the editor and the
// MIDI export read about the playing section. The audio thread's work is in PlaybackEngine.

#include "processor/VelmoranProcessor.h"

#include "arrangement/MidiFileRenderer.h"
#include "arrangement/OutputLayerRouting.h"
#include "arrangement/PlaybackQueries.h"
#include "processor/VelmoranSectionParameter.h"

ChannelNoteMap VelmoranProcessor::makeOutputLayerNoteLegatoMap (const CompiledChord& chord,
                                                                OutputLayerMode mode,
                                                                const SectionMode::SectionData& section)
{
    return OutputLayerRouting::makeOutputLayerNoteLegatoMap (chord, static_cast<int> (mode), section);
}

std::vector<ChannelNote> VelmoranProcessor::makeOutputLayerNoteList (const CompiledChord& chord, OutputLayerMode mode)
{
    return OutputLayerRouting::makeOutputLayerNoteList (chord, static_cast<int> (mode));
}

std::vector<ChannelNote> VelmoranProcessor::previewArrangementChannelNotes (const NoteList& bass,
                                                                            const NoteList& body,
                                                                            const NoteList& shimmer,
                                                                            OutputLayerMode mode)
{
    return OutputLayerRouting::previewArrangementChannelNotes (bass, body, shimmer, static_cast<int> (mode));
}

void VelmoranProcessor::publishPreviewCommand (const std::vector<ChannelNote>& pairs, int velocity, bool stop)
{
    playback.publishPreviewCommand (pairs, velocity, stop);
}

void VelmoranProcessor::stopPreview()
{
    playback.stopPreview();
}

int VelmoranProcessor::getActiveSectionIndex() const
{
    // While the host plays and a section index is set, that index is the answer, and stateLock is
    // not taken.
    if (playback.isHostPlaying() && currentSectionIndex.load() >= 0)
        return currentSectionIndex.load();

    int selected = -1;
    int count = 0;
    {
        // Selection and count are copied in one lock scope so that both describe the same document
        // state. The lock is released before the parameter is queried below.
        const juce::ScopedLock lock (stateLock);
        selected = persistentState.selectedSectionViewIndex;
        count = static_cast<int> (persistentState.sectionChain.sections.size());
    }

    const auto steps = getSectionParameterNumSteps();
    const auto value = getSectionParameterValue();
    // The playing case has already returned, so the query is told that nothing plays (false, -1)
    // and is left with the selection, the section count and the parameter's steps and value.
    return PlaybackQueries::activeSectionIndex (false, -1, selected, count, steps, value);
}

std::shared_ptr<const VelmoranProcessor::CompiledSnapshot> VelmoranProcessor::getActivePlaybackSnapshot() const
{
    // The bank is loaded once, so the null check and the lookup use the same bank even if another
    // one is stored in between.
    const auto bank = compiledBank.load();
    if (bank == nullptr)
        return nullptr;

    return PlaybackQueries::activeSnapshot (bank, getActiveSectionIndex());
}

std::vector<ChordData> VelmoranProcessor::getChords() const
{
    // Reads through the active snapshot, so the chords returned change with the section that
    // getActiveSectionIndex picks.
    return PlaybackQueries::chordsOf (getActivePlaybackSnapshot());
}

NoteList VelmoranProcessor::getArrangementChannelNotesForChord (int chordIndex, int layer) const
{
    return PlaybackQueries::layerNotesOf (getActivePlaybackSnapshot(), chordIndex, layer);
}

VelmoranProcessor::CompileFeedback VelmoranProcessor::getFeedbackForSectionIndex (int sectionIndex) const
{
    // The caller names the section here; the active section plays no part.
    return PlaybackQueries::feedbackFor (compiledBank.load(), sectionIndex);
}

juce::File VelmoranProcessor::createMidiFile (const juce::File& folder) const
{
    // The index is read once and serves both the snapshot and the file name. Asking twice could
    // pair the music of one section with the name of another if the active section changes in
    // between.
    const auto index = getActiveSectionIndex();
    const auto snapshot = PlaybackQueries::activeSnapshot (compiledBank.load(), index);
    // The renderer gets a raw pointer; the local shared pointer keeps the snapshot alive until the
    // file is made, even if a new bank replaces the old one meanwhile.
    return MidiFileRenderer::createMidiFile (snapshot.get(),
                                             playbackOutputLayerMode.load(),
                                             makeSectionMidiExportBaseName (getSectionChain(), index),
                                             folder);
}

juce::File VelmoranProcessor::createMidiFileForChannel (const juce::File& folder, int layer) const
{
    const auto index = getActiveSectionIndex();
    const auto snapshot = PlaybackQueries::activeSnapshot (compiledBank.load(), index);
    // Takes a layer where createMidiFile passes the output layer mode; the index and the snapshot
    // are found in the same way.
    return MidiFileRenderer::createMidiFileForChannel (snapshot.get(),
                                                       layer,
                                                       makeSectionMidiExportBaseName (getSectionChain(), index),
                                                       folder);
}
