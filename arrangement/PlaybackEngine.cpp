/*
 * Turns the host's play position into note-ons and note-offs, one block at a time. Each call to
 * process handles the editor's preview first, then follows the transport, takes the current bank,
 * asks the scheduler for a section and hands that section's snapshot to playChordAt. That method
 * compares the chord under the position with the notes already sounding and sends only the
 * difference. The sets of sounding notes and the last chord, mode and snapshot carry over between
 * blocks, so they must change together with the messages sent. Other threads reach this state only
 * through atomics and the hand-off objects, except for prepare and reset, which need the audio
 * thread to be idle.
 */
#include "arrangement/PlaybackEngine.h"

#include "arrangement/OutputLayerRouting.h"

#include <cmath>

namespace
{
constexpr double kPositionGridSteps = 1048576.0; // 2^20 per beat
constexpr double kTicksPerBeat = 128.0;
constexpr double kBeatsPerBar = 4.0;

// The channel goes into the low four bits of the status byte, counted from zero: 0x90 on channel 2
// becomes 0x91. The velocity is not limited here, so callers pass a value that is already within 0
// to 127.
void addChannelMessage (juce::MidiBuffer& midi, int status, int channel, int note, int velocity, int offset) noexcept
{
    const juce::uint8 bytes[] { static_cast<juce::uint8> (status | (juce::jlimit (1, 16, channel) - 1)),
                                static_cast<juce::uint8> (note & 0x7f),
                                static_cast<juce::uint8> (velocity) };
    midi.addEvent (bytes, 3, offset);
}

void addNoteOn (juce::MidiBuffer& midi, int channel, int note, int velocity, int offset) noexcept
{
    addChannelMessage (midi, 0x90, channel, note, juce::jlimit (0, 127, velocity), offset);
}

void addNoteOff (juce::MidiBuffer& midi, int channel, int note) noexcept
{
    addChannelMessage (midi, 0x80, channel, note, 0, 0);
}
} // namespace

// Only the reader function is moved out of config, so config.shared is still intact when the jump
// reference is bound. That reference points at an atomic owned elsewhere, which has to outlive the
// engine.
PlaybackEngine::PlaybackEngine (Config config)
    : scheduler (config.shared, std::move (config.readSelectedSection)),
      pendingSectionJump (config.shared.pendingSectionJump)
{
}

double PlaybackEngine::snapToPositionGrid (double ppq) noexcept
{
    // Beyond 2^40 beats a double has no room for the grid; such positions stay as they are.
    if (! std::isfinite (ppq) || std::abs (ppq) > 1099511627776.0)
        return ppq;

    // Scaling by a power of two adds no rounding error of its own. A host position of 3.9999999
    // becomes about 4194303.9 steps, rounds to 4194304 and comes back as exactly 4.0, so it falls
    // on the later side of the boundary.
    return std::round (ppq * kPositionGridSteps) / kPositionGridSteps;
}

//==============================================================================
void PlaybackEngine::prepare (double sampleRate) noexcept
{
    playbackSampleRate = sampleRate;
    reset();
}

// previewLastSequence is deliberately left alone: the last preview command is still published, and
// clearing the number would make the next block play it again.
void PlaybackEngine::reset() noexcept
{
    soundingNotes.clear();
    previewSoundingNotes.clear();
    lastChordIndex = -1;
    lastOutputLayerMode = -1;
    lastSnapshot.reset();
    pendingSectionJump.store (-1);
    scheduler.forgetLastPosition();
    transport.reset();
    playbackNotesActive.store (false, std::memory_order_relaxed);
}

void PlaybackEngine::forgetDocument() noexcept
{
    scheduler.forgetCurrentSection();
    // lastSnapshot is plain data of the audio thread, so another thread may only raise this flag;
    // process does the actual reset at the start of its next block.
    forgetSnapshotRequested.store (true);
}

//==============================================================================
bool PlaybackEngine::process (const Block& block, juce::MidiBuffer& midi) noexcept
{
    // A block of one sample has no offset 1, so everything lands on 0. The release still precedes
    // the strike there, because events with equal offsets stay in the order they were added.
    strikeOffset = block.numSamples > 1 ? 1 : 0;

    if (forgetSnapshotRequested.exchange (false))
        lastSnapshot.reset();

    // Runs before the transport check so that previews also sound while the host is stopped.
    sendPreview (midi);

    const auto position = transport.follow (block.position, block.numSamples, playbackSampleRate);

    if (! position.has_value() || ! position->isPlaying)
    {
        hostIsPlaying.store (false, std::memory_order_relaxed);
        releasePlaybackNotes (midi);
        return false;
    }

    hostIsPlaying.store (true, std::memory_order_relaxed);

    const auto* publication = banks.acquire();

    if (publication == nullptr || publication->bank == nullptr || ! position->ppq.has_value())
        return true; // the notes that sound keep sounding

    const auto ppq = snapToPositionGrid (*position->ppq);

    // Before beat 0 the playback notes are silent and the editor is told that nothing plays,
    // although the result is still true. Snapping first matters here: -0.0000001 rounds to zero
    // and already plays as the first beat.
    if (ppq < 0.0)
    {
        hostIsPlaying.store (false, std::memory_order_relaxed);
        releasePlaybackNotes (midi);
        return true;
    }

    const auto bpm = position->bpm.value_or (TransportFollower::kDefaultBpm);
    hostBpm.store (bpm, std::memory_order_relaxed);
    hostPpqPosition.store (ppq, std::memory_order_relaxed);

    const auto& bank = *publication->bank;
    const auto numSections = static_cast<int> (bank.sectionSnapshots.size());

    if (numSections == 0)
    {
        releasePlaybackNotes (midi);
        return true;
    }

    const auto blockBeats = TransportFollower::beatsInBlock (block.numSamples, bpm, playbackSampleRate);
    const auto section = scheduler.schedule (ppq, blockBeats, block.sectionStep, bank.sectionSnapshots);

    const CompiledSnapshot* snapshot = nullptr;
    // A negative section means the edited snapshot. An index past the list leaves the pointer
    // null, which playChordAt turns into silence.
    if (section < 0)
        snapshot = bank.editedSnapshot.get();
    else if (section < numSections)
        snapshot = bank.sectionSnapshots[static_cast<size_t> (section)].get();

    playChordAt (snapshot, { publication->serial, section }, ppq, OutputLayerRouting::playableMode (block.outputLayerMode), midi);
    return true;
}

//==============================================================================
void PlaybackEngine::sendPreview (juce::MidiBuffer& midi) noexcept
{
    PreviewCommand command;

    // Published sequence numbers start at 1, so the initial 0 on both sides means there is nothing
    // to do yet. A failed read leaves the sounding preview as it is until the next block.
    if (! previews.readPublished (command) || command.sequence == previewLastSequence)
        return;

    // Old notes are released before new ones are struck at the same offset; in the reverse order,
    // a note shared by both previews would be cut off at once.
    sendNoteOffs (previewSoundingNotes, midi);
    previewSoundingNotes.clear();

    if (! command.stop)
    {
        const auto count = juce::jlimit (0, PreviewCommand::kMaxEntries, command.count);

        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
        {
            const auto channel = juce::jlimit (1, 16, command.channels[i]);
            const auto note = command.notes[i] & 0x7f;
            addNoteOn (midi, channel, note, juce::jmin (command.velocity, 127), 0);
            previewSoundingNotes.insert (channel, note);
        }
    }

    previewLastSequence = command.sequence;
}

// Besides silencing playback, this clears everything playChordAt compares against, so the chord is
// struck afresh when playback resumes. Preview notes are not touched.
void PlaybackEngine::releasePlaybackNotes (juce::MidiBuffer& midi) noexcept
{
    sendNoteOffs (soundingNotes, midi);
    soundingNotes.clear();
    playbackNotesActive.store (false, std::memory_order_relaxed);
    lastSnapshot.reset();
    lastChordIndex = -1;
    lastOutputLayerMode = -1;
    scheduler.stop();
}

void PlaybackEngine::sendNoteOffs (const ChannelNoteSet& notes, juce::MidiBuffer& midi) noexcept
{
    notes.forEach ([&midi] (int channel, int note) { addNoteOff (midi, channel, note); });
}

//==============================================================================
void PlaybackEngine::playChordAt (const CompiledSnapshot* snapshot,
                                  SnapshotIdentity identity,
                                  double ppq,
                                  int mode,
                                  juce::MidiBuffer& midi) noexcept
{
    // The negated comparison also catches a length that is NaN, which would otherwise spoil the
    // fmod below.
    if (snapshot == nullptr || ! (snapshot->lengthBeats > 0.0) || snapshot->chords.empty())
    {
        sectionPositionBars.store (0.0, std::memory_order_relaxed);
        sendNoteOffs (soundingNotes, midi);
        soundingNotes.clear();
        playbackNotesActive.store (false, std::memory_order_relaxed);
        lastChordIndex = -1;
        lastOutputLayerMode = -1;
        lastSnapshot = identity;
        return;
    }

    const auto length = snapshot->lengthBeats;
    // Wraps the position into the looping section. With a start at beat 8 and a length of 16, beat
    // 30 gives 22 and then 6, which is 1.5 bars or tick 768. fmod keeps the sign of its first
    // argument, so beat 6 gives -2 and is lifted to 14.
    auto offset = std::fmod (ppq - scheduler.getSectionStartPpq(), length);
    if (offset < 0.0)
        offset += length;

    sectionPositionBars.store (std::isfinite (offset) ? offset / kBeatsPerBar : 0.0, std::memory_order_relaxed);

    const auto snapshotChanged = lastSnapshot != identity;
    const auto modeChanged = mode != lastOutputLayerMode;
    const auto chord = findChord (*snapshot, offset * kTicksPerBeat, snapshotChanged);

    // The usual exit while a chord is held: nothing relevant has changed since the last block, so
    // no message is needed.
    if (! snapshotChanged && ! modeChanged && chord == lastChordIndex)
        return;

    const auto target = chord >= 0
                            ? OutputLayerRouting::makeOutputLayerNoteLegatoMap (snapshot->chords[static_cast<size_t> (chord)], mode, snapshot->section)
                            : ChannelNoteMap {};

    // A recompile that leaves the playing chord's notes as they are changes nothing audible.
    const auto unchangedRecompile = chord == lastChordIndex && snapshotChanged && target.getKeys() == soundingNotes;

    // A new output-layer mode within the same chord only adds or removes channel-1 notes:
    // what keeps sounding is not struck again, legato or not.
    const auto onlyModeChanged = ! snapshotChanged && chord == lastChordIndex;

    if (! unchangedRecompile)
    {
        // Releases go first. A note present in both chords keeps sounding if the new chord marks
        // it legato; otherwise it gets a note-off at 0 and a note-on at strikeOffset. The second
        // pass must apply the same rule, or a note could be struck twice or stay silent.
        soundingNotes.forEach ([&] (int channel, int note) {
            const auto keeps = onlyModeChanged ? target.contains (channel, note) : target.isLegato (channel, note);
            if (! keeps)
                addNoteOff (midi, channel, note);
        });

        target.forEach ([&] (int channel, int note, bool legato) {
            if ((legato || onlyModeChanged) && soundingNotes.contains (channel, note))
                return;

            addNoteOn (midi, channel, note, kNoteVelocity, legato ? 0 : strikeOffset);
        });

        soundingNotes = target.getKeys();
    }

    playbackNotesActive.store (! soundingNotes.isEmpty(), std::memory_order_relaxed);
    lastChordIndex = chord;
    lastOutputLayerMode = mode;
    lastSnapshot = identity;
}

// Finds the chord whose half-open range holds the tick, or -1 in a gap. With chords at 0 to 512
// and 512 to 1024, tick 512 belongs to the second. The binary search needs the chords sorted by
// start tick.
int PlaybackEngine::findChord (const CompiledSnapshot& snapshot, double tick, bool snapshotChanged) const noexcept
{
    const auto& chords = snapshot.chords;
    const auto count = static_cast<int> (chords.size());

    const auto holds = [&] (int index) {
        const auto& chord = chords[static_cast<size_t> (index)].chord;
        return chord.startTick <= tick && tick < chord.startTick + chord.durationTicks;
    };

    // The last index means something only within the same snapshot. Trying that chord and the next
    // one covers steady playback without a search; the modulo takes the last chord back to index 0
    // when the section loops.
    if (! snapshotChanged && lastChordIndex >= 0 && lastChordIndex < count)
    {
        if (holds (lastChordIndex))
            return lastChordIndex;

        if (const auto next = (lastChordIndex + 1) % count; holds (next))
            return next;
    }

    // The last chord that starts at or before the tick.
    const auto after = std::upper_bound (chords.begin(), chords.end(), tick, [] (double t, const CompiledChord& chord) {
        return t < chord.chord.startTick;
    });

    // With starts at 0, 256 and 512, tick 300 makes the search stop at index 2, so the candidate
    // is 1. A tick before the first start gives -1.
    const auto candidate = static_cast<int> (after - chords.begin()) - 1;
    return candidate >= 0 && holds (candidate) ? candidate : -1;
}
