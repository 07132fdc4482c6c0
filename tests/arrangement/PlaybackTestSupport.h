#pragma once

// Hand-made compiled sections, a test play head and readable MIDI events for the playback
// and MIDI file tests.

#include "arrangement/CompiledData.h"
#include "arrangement/PlaybackEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <ostream>
#include <vector>

namespace velmoran::test
{
/** One chord of a hand-made section: where it lies (in beats) and its three layers. */
struct ChordSpec
{
    double startBeat = 0.0;
    double beats = 1.0;
    NoteList bass;
    NoteList body;
    NoteList shimmer;
};

struct LegatoSpec
{
    bool bass = false;
    bool body = false;
    bool shimmer = false;
};

inline CompiledSnapshotPtr makeSnapshot (const std::vector<ChordSpec>& chords, LegatoSpec legato = {}, const juce::String& name = "A")
{
    auto snapshot = std::make_shared<CompiledSnapshot>();
    snapshot->section.name = name;
    snapshot->section.arrangeBassLegato = legato.bass;
    snapshot->section.arrangeBodyLegato = legato.body;
    snapshot->section.arrangeShimmerLegato = legato.shimmer;

    double endTick = 0.0;
    for (const auto& spec : chords)
    {
        CompiledChord chord;
        chord.chord.symbol = "X";
        chord.chord.startTick = spec.startBeat * 128.0;
        chord.chord.durationTicks = spec.beats * 128.0;
        chord.chord.recognised = true;
        chord.layerNotes = { spec.bass, spec.body, spec.shimmer };
        snapshot->chords.push_back (chord);
        snapshot->parsedChords.push_back (chord.chord);
        endTick = std::max (endTick, chord.chord.startTick + chord.chord.durationTicks);
    }

    snapshot->lengthBeats = endTick / 128.0;
    return snapshot;
}

/** A section of equal chords, one per entry: bass, body and shimmer get notes derived from
    the root so that neighbouring chords share none. */
inline CompiledSnapshotPtr makeSimpleSection (const std::vector<int>& roots, double beatsPerChord, LegatoSpec legato = {})
{
    std::vector<ChordSpec> chords;
    double start = 0.0;
    for (auto root : roots)
    {
        chords.push_back ({ start, beatsPerChord, { root - 12 }, { root, root + 4, root + 7 }, { root + 24 } });
        start += beatsPerChord;
    }

    return makeSnapshot (chords, legato);
}

inline CompiledSectionBankPtr makeBank (std::vector<CompiledSnapshotPtr> sections, CompiledSnapshotPtr edited = nullptr, juce::uint64 generation = 1)
{
    auto bank = std::make_shared<CompiledSectionBank>();
    bank->editedSnapshot = edited != nullptr ? edited : makeSimpleSection ({ 50 }, 4.0);
    bank->sectionSnapshots = std::move (sections);
    bank->sectionFeedback.resize (bank->sectionSnapshots.size());
    bank->generation = generation;
    return bank;
}

/** A play head that reports whatever the test sets, or nothing. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void setPlaying (double ppq, std::optional<double> bpm = 120.0)
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        if (bpm.has_value())
            info.setBpm (*bpm);
        position = info;
    }

    void setStopped (double ppq = 0.0)
    {
        PositionInfo info;
        info.setIsPlaying (false);
        info.setPpqPosition (ppq);
        position = info;
    }

    void setPlayingWithoutPpq()
    {
        PositionInfo info;
        info.setIsPlaying (true);
        position = info;
    }

    void clear() { position = juce::nullopt; }

    juce::Optional<PositionInfo> position;
};

/** One MIDI note event, readable in failure messages. */
struct Event
{
    int offset = 0;
    bool on = false;
    int channel = 1;
    int note = 0;
    int velocity = 0;

    bool operator== (const Event&) const = default;
};

inline std::ostream& operator<< (std::ostream& out, const Event& e)
{
    return out << "@" << e.offset << (e.on ? " on " : " off ") << "ch" << e.channel << " n" << e.note << " v" << e.velocity;
}

inline Event on (int channel, int note, int offset = 1, int velocity = 110)
{
    return { offset, true, channel, note, velocity };
}

inline Event off (int channel, int note)
{
    return { 0, false, channel, note, 0 };
}

/** Events in the order a MIDI buffer holds them: by offset, in emission order within one. */
inline std::vector<Event> inBufferOrder (std::vector<Event> events)
{
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.offset < b.offset; });
    return events;
}

inline std::vector<Event> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<Event> events;
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOn (true) || message.isNoteOff (true))
            events.push_back ({ metadata.samplePosition, message.isNoteOn(), message.getChannel(), message.getNoteNumber(),
                                message.isNoteOn() ? message.getVelocity() : 0 });
    }
    return events;
}

/** A playback engine driven block by block like the processor drives it. */
class PlaybackHarness
{
public:
    PlaybackHarness()
        : engine ({ { pendingSectionJump, loopAdvanceRequest, currentSectionIndex }, [this] {
                       ++selectedSectionReads;
                       return selectedSection;
                   } })
    {
        engine.prepare (sampleRate);
    }

    /** Runs one block with whatever the play head reports and returns its events. */
    std::vector<Event> run (int samples = 512)
    {
        juce::MidiBuffer midi;
        engine.process ({ head.getPosition(), samples, sectionStep, outputLayerMode }, midi);
        return eventsOf (midi);
    }

    std::vector<Event> playAt (double ppq, int samples = 512)
    {
        head.setPlaying (ppq, bpm);
        return run (samples);
    }

    /** Plays consecutive blocks from one position up to (not including) another, as a host
        that reports its position in every block; returns the events of all of them. */
    std::vector<Event> playFromTo (double fromPpq, double toPpq, int samples = 512)
    {
        std::vector<Event> all;
        const auto step = blockBeats (samples);
        for (int block = 0;; ++block)
        {
            const auto ppq = fromPpq + block * step;
            if (ppq >= toPpq - 1.0e-9)
                break;
            for (const auto& e : playAt (ppq, samples))
                all.push_back (e);
        }
        return all;
    }

    double blockBeats (int samples = 512) const { return samples * bpm / (60.0 * sampleRate); }

    void publish (CompiledSectionBankPtr bank) { engine.publishBank (std::move (bank)); }

    std::atomic<int> pendingSectionJump { -1 };
    std::atomic<int> loopAdvanceRequest { -1 };
    std::atomic<int> currentSectionIndex { -1 };
    int selectedSection = 0;
    int selectedSectionReads = 0;
    int sectionStep = -1;
    int outputLayerMode = 0;
    double sampleRate = 48000.0;
    double bpm = 120.0;
    TestPlayHead head;
    PlaybackEngine engine;
};
} // namespace velmoran::test
