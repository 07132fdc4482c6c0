#pragma once

#include "arrangement/AudioBankHandoff.h"
#include "arrangement/ChannelNoteSet.h"
#include "arrangement/PreviewSlots.h"
#include "arrangement/SectionScheduler.h"
#include "arrangement/TransportFollower.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <optional>

/** What the plug-in plays on the audio thread, block by block: it follows the host
    transport, lets the section scheduler pick the section, finds the compiled chord under
    the play position and appends the note changes from the previous chord's notes to this
    one's (channel 1 the layers of the output-layer mode, channels 2, 3, 4 bass, body and
    shimmer), plus the editor's preview notes. Incoming MIDI is left in the buffer.

    process() takes no lock and allocates nothing: the compiled bank arrives through an
    AudioBankHandoff, previews through PreviewSlots and requests through atomics. The one
    exception is the scheduler's fallback for a position or section length that is not a
    finite number, which reads the document's selected section under its lock.

    Note changes go to sample offset 0 (note-offs, and note-ons of legato notes) and 1 (other
    note-ons): they are block-accurate, not sample-accurate.
*/
class PlaybackEngine
{
public:
    struct Config
    {
        SectionScheduler::SharedState shared;
        SectionScheduler::SelectedSectionReader readSelectedSection;
    };

    /** One audio block as the host gives it. */
    struct Block
    {
        juce::Optional<juce::AudioPlayHead::PositionInfo> position; // what the play head reported, if anything
        int numSamples = 0;
        int sectionStep = -1;     // the Section parameter's step (SectionScheduler::sectionParameterStep)
        int outputLayerMode = 0;  // 0..6; anything else plays as All
    };

    static constexpr int kNoteVelocity = 110;
    static constexpr int kDefaultPreviewVelocity = 100;

    explicit PlaybackEngine (Config config);

    //==============================================================================
    /** Makes a newly compiled bank the one that plays from the next block on. Any thread but
        the audio thread; older banks are freed here once the audio thread has left them. */
    void publishBank (CompiledSectionBankPtr bank) { banks.publish (std::move (bank)); }

    /** The editor's previews: notes to sound at the next block (replacing the previous
        preview's), or a stop. Message thread. */
    void publishPreviewCommand (const std::vector<ChannelNote>& pairs, int velocity, bool stop) { previews.publish (pairs, velocity, stop); }
    void stopPreview() { previews.stop(); }

    //==============================================================================
    /** Forgets all sounding notes without note-offs and the last position (the host
        prepared or released playback; the audio thread is not running). The section
        schedule is kept. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Appends the block's note changes to midi. True when the host plays in this block (the
        caller reports such blocks to the usage statistics). Audio thread. */
    bool process (const Block& block, juce::MidiBuffer& midi) noexcept;

    /** The document was replaced: the next block starts the schedule over and compares the
        notes afresh. Any thread. */
    void forgetDocument() noexcept;

    //==============================================================================
    // Published for the editor; any thread.
    bool isHostPlaying() const noexcept { return hostIsPlaying.load (std::memory_order_relaxed); }
    bool arePlaybackNotesActive() const noexcept { return playbackNotesActive.load (std::memory_order_relaxed); }
    double getHostBpm() const noexcept { return hostBpm.load (std::memory_order_relaxed); }
    double getHostPpqPosition() const noexcept { return hostPpqPosition.load (std::memory_order_relaxed); }
    double getSectionPositionBars() const noexcept { return sectionPositionBars.load (std::memory_order_relaxed); }
    int getCurrentSectionIndex() const noexcept { return scheduler.getCurrentSectionIndex(); }
    double getSampleRate() const noexcept { return playbackSampleRate; }

    // The audio thread's own state, for tests.
    const ChannelNoteSet& getSoundingNotes() const noexcept { return soundingNotes; }
    const ChannelNoteSet& getPreviewSoundingNotes() const noexcept { return previewSoundingNotes; }
    int getLastChordIndex() const noexcept { return lastChordIndex; }
    const SectionScheduler& getScheduler() const noexcept { return scheduler; }
    const AudioBankHandoff& getBankHandoff() const noexcept { return banks; }

    /** Positions are taken on a grid this fine (2^-20 beat) before they are compared with
        chord and section boundaries, so a block that starts exactly on a boundary falls the
        same way whether the host computed its position or it was carried forward here. */
    static double snapToPositionGrid (double ppq) noexcept;

private:
    /** Which published snapshot played last: the publication's serial and the section. */
    struct SnapshotIdentity
    {
        juce::uint64 publication = 0;
        int section = 0;

        bool operator== (const SnapshotIdentity&) const = default;
    };

    void sendPreview (juce::MidiBuffer& midi) noexcept;
    void releasePlaybackNotes (juce::MidiBuffer& midi) noexcept;
    void playChordAt (const CompiledSnapshot* snapshot, SnapshotIdentity identity, double ppq, int mode, juce::MidiBuffer& midi) noexcept;
    int findChord (const CompiledSnapshot& snapshot, double tick, bool snapshotChanged) const noexcept;
    void sendNoteOffs (const ChannelNoteSet& notes, juce::MidiBuffer& midi) noexcept;

    AudioBankHandoff banks;
    PreviewSlots previews;
    SectionScheduler scheduler;
    TransportFollower transport;
    std::atomic<int>& pendingSectionJump;

    double playbackSampleRate = 44100.0;
    int strikeOffset = 1; // sample offset of note-ons that are not legato

    ChannelNoteSet soundingNotes;
    ChannelNoteSet previewSoundingNotes;
    int lastChordIndex = -1;
    int lastOutputLayerMode = -1;
    std::optional<SnapshotIdentity> lastSnapshot;
    juce::uint64 previewLastSequence = 0;

    std::atomic<bool> forgetSnapshotRequested { false };
    std::atomic<bool> hostIsPlaying { false };
    std::atomic<bool> playbackNotesActive { false };
    std::atomic<double> hostBpm { TransportFollower::kDefaultBpm };
    std::atomic<double> hostPpqPosition { 0.0 };
    std::atomic<double> sectionPositionBars { 0.0 };
};
