#pragma once

#include "arrangement/CompiledData.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Writes a compiled section as a standard MIDI file: format 1, one track, 128 ticks per
    quarter note (one tick per compiled tick), note events only. Either every output channel
    as playback sends it (channel 1 the layers of the output-layer mode, channels 2, 3, 4
    bass, body and shimmer) or one layer on its own channel.

    A note without legato sounds from its chord's start to 4 ticks before the chord's end
    and is struck again in the next chord; a legato note that the next chord also holds with
    legato on the same channel sounds on, and one the next chord drops ends at its start.
    Message thread; every failure gives an empty file.
*/
class MidiFileRenderer
{
public:
    static constexpr int kTicksPerQuarterNote = 128;
    static constexpr int kNoteOnVelocity = 110;
    static constexpr double kReleaseGapTicks = 4.0;
    static constexpr int kStreamBufferBytes = 16384;

    /** The note events of every output channel, in time order (ticks). */
    static juce::MidiMessageSequence renderAllChannels (const CompiledSnapshot& snapshot, int outputLayerMode);

    /** The note events of one layer (1 bass, 2 body, 3 shimmer) on channel layer + 1. */
    static juce::MidiMessageSequence renderLayer (const CompiledSnapshot& snapshot, int layer);

    /** Writes the file "<baseName>.mid" into folder with every output channel; a mode
        outside 0..6 counts as All. The written file, or an empty one when there is no
        snapshot or writing failed. */
    static juce::File createMidiFile (const CompiledSnapshot* snapshot, int outputLayerMode, const juce::String& baseName, const juce::File& folder);

    /** Writes "<baseName> - Bass.mid" (layer 1), "... - Body.mid" (2) or "... - Shimmer.mid" (3). */
    static juce::File createMidiFileForChannel (const CompiledSnapshot* snapshot, int layer, const juce::String& baseName, const juce::File& folder);

    /** Writes the sequence as the one track of a format-1 file, replacing what the file held. */
    static bool writeMidiFile (const juce::MidiMessageSequence& track, const juce::File& file);
};

/** The base name of a section's MIDI file: the section's name without surrounding white space
    and without characters a file name may not hold; "Section " and index + 1 (1 for a negative
    index) when that leaves nothing or the index is outside the chain. */
juce::String makeSectionMidiExportBaseName (const SectionMode::SectionChain& chain, int index);
