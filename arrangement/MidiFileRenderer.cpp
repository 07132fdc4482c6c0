/*
 * Turns a compiled section into note events and writes them to disk. The two render functions
 * differ only in the note map they make for each chord; render feeds those maps in chord order to
 * a TrackBuilder, which writes plain notes at once and holds legato notes back until their end is
 * known. The create functions pick the file name and turn a missing snapshot or a failed write
 * into an empty file.
 */
#include "arrangement/MidiFileRenderer.h"

#include "arrangement/OutputLayerRouting.h"

#include <array>
#include <cmath>
#include <map>

namespace
{
constexpr std::array<const char*, kNumArrangementLayers> kLayerFileSuffixes { "Bass", "Body", "Shimmer" };

// Chords must arrive in time order and finish() must come last: it closes the held notes and moves
// the track out. A note is in held only while its end is still open, so nothing of it is in the
// track yet.
class TrackBuilder
{
public:
    // Both events are added together although other notes may start in between; addEvent inserts
    // by time stamp, so the track stays sorted.
    void emitNote (ChannelNote key, double onTick, double offTick)
    {
        auto on = juce::MidiMessage::noteOn (key.channel, key.note, static_cast<juce::uint8> (MidiFileRenderer::kNoteOnVelocity));
        on.setTimeStamp (onTick);
        track.addEvent (on);

        auto off = juce::MidiMessage::noteOff (key.channel, key.note, static_cast<juce::uint8> (0));
        off.setTimeStamp (offTick);
        track.addEvent (off);
    }

    /** Ends and starts notes for one chord of the section. */
    void playChord (const ChannelNoteMap& notes, double start, double duration)
    {
        for (auto it = held.begin(); it != held.end();)
        {
            const auto [key, heldSince] = *it;

            if (notes.isLegato (key.channel, key.note))
            {
                ++it;
                continue;
            }

            // A note held since 0 ends at 508 when a chord at 512 strikes it again without legato,
            // and at 512 when that chord drops it. One held since 510 ends at 510, as max keeps
            // the end from falling before the start.
            const auto end = notes.contains (key.channel, key.note) ? std::max (start - MidiFileRenderer::kReleaseGapTicks, heldSince)
                                                                     : start;
            emitNote (key, heldSince, end);
            it = held.erase (it);
        }

        // try_emplace leaves an existing entry alone, so a note legato in chords at 0 and 512
        // keeps its start at 0 and becomes one long note. A plain note at 512 lasting 512 ticks
        // ends at 1020; one lasting 2 ticks ends at its own start rather than at 510.
        notes.forEach ([&] (int channel, int note, bool legato) {
            const ChannelNote key { channel, note };

            if (legato)
                held.try_emplace (key, start);
            else
                emitNote (key, start, std::max (start + duration - MidiFileRenderer::kReleaseGapTicks, start));
        });

        sectionEnd = start + duration;
    }

    juce::MidiMessageSequence finish()
    {
        // No later chord can release these notes, so they end with the last chord, without the
        // release gap.
        for (const auto& [key, heldSince] : held)
            emitNote (key, heldSince, sectionEnd);

        held.clear();

        // Whole ticks, halves away from zero; rounding keeps the order of the events.
        for (auto* event : track)
            event->message.setTimeStamp (std::round (event->message.getTimeStamp()));

        return std::move (track);
    }

private:
    juce::MidiMessageSequence track;
    std::map<ChannelNote, double> held; // note -> tick at which it started
    double sectionEnd = 0.0;
};

// A chord with an empty map still goes to playChord, where it ends every held note at its start.
template <typename MakeNotes>
juce::MidiMessageSequence render (const CompiledSnapshot& snapshot, MakeNotes&& makeNotes)
{
    TrackBuilder builder;

    for (const auto& chord : snapshot.chords)
        builder.playChord (makeNotes (chord), chord.chord.startTick, chord.chord.durationTicks);

    return builder.finish();
}

juce::File writeOrEmpty (const juce::MidiMessageSequence& track, const juce::File& file)
{
    return MidiFileRenderer::writeMidiFile (track, file) ? file : juce::File();
}
} // namespace

juce::MidiMessageSequence MidiFileRenderer::renderAllChannels (const CompiledSnapshot& snapshot, int outputLayerMode)
{
    const auto mode = OutputLayerRouting::playableMode (outputLayerMode);
    return render (snapshot, [&] (const CompiledChord& chord) {
        return OutputLayerRouting::makeOutputLayerNoteLegatoMap (chord, mode, snapshot.section);
    });
}

juce::MidiMessageSequence MidiFileRenderer::renderLayer (const CompiledSnapshot& snapshot, int layer)
{
    // Layers count from 1 outside and from 0 in the arrays. Clamping keeps the index in range: 0
    // gives the first layer and 9 the last.
    const auto index = static_cast<size_t> (juce::jlimit (1, kNumArrangementLayers, layer) - 1);
    const auto legato = OutputLayerRouting::layerLegatoFlags (snapshot.section)[index];
    const auto channel = OutputLayerRouting::layerChannel (static_cast<int> (index));

    return render (snapshot, [&] (const CompiledChord& chord) {
        ChannelNoteMap notes;
        for (auto note : chord.layerNotes[index])
            notes.add (channel, note, legato);

        return notes;
    });
}

bool MidiFileRenderer::writeMidiFile (const juce::MidiMessageSequence& track, const juce::File& file)
{
    // Opening an existing file puts the stream at its end, hence the move to 0 and the truncation;
    // without them the new data would follow the old.
    juce::FileOutputStream stream (file, kStreamBufferBytes);

    if (! stream.openedOk() || ! stream.setPosition (0))
        return false;

    if (stream.truncate().failed())
        return false;

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (kTicksPerQuarterNote);
    midiFile.addTrack (track);

    if (! midiFile.writeTo (stream, 1))
        return false;

    // Buffered bytes may reach the disk only here, so the status is read after the flush to catch
    // a late write error.
    stream.flush();
    return stream.getStatus().wasOk();
}

juce::File MidiFileRenderer::createMidiFile (const CompiledSnapshot* snapshot, int outputLayerMode, const juce::String& baseName, const juce::File& folder)
{
    if (snapshot == nullptr)
        return {};

    return writeOrEmpty (renderAllChannels (*snapshot, outputLayerMode), folder.getChildFile (baseName + ".mid"));
}

juce::File MidiFileRenderer::createMidiFileForChannel (const CompiledSnapshot* snapshot, int layer, const juce::String& baseName, const juce::File& folder)
{
    if (snapshot == nullptr)
        return {};

    // The clamp is the same as in renderLayer, so the suffix names the layer that is actually
    // written.
    const auto suffix = kLayerFileSuffixes[static_cast<size_t> (juce::jlimit (1, kNumArrangementLayers, layer) - 1)];
    return writeOrEmpty (renderLayer (*snapshot, layer), folder.getChildFile (baseName + " - " + suffix + ".mid"));
}

juce::String makeSectionMidiExportBaseName (const SectionMode::SectionChain& chain, int index)
{
    juce::String name;
    if (index >= 0 && index < static_cast<int> (chain.sections.size()))
        name = chain.sections[static_cast<size_t> (index)].name.trim();

    name = juce::File::createLegalFileName (name);

    if (name.isEmpty())
        name = "Section " + juce::String (index < 0 ? 1 : index + 1);

    return name;
}
