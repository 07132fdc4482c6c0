// The audio thread's cost per block at 48 kHz with 64- and 512-sample blocks: a steady chord
// (the common case: nothing to send), a chord change in every block, and a section change in
// every block (Auto-Advance over one-chord sections). The chords are compiled from real
// progressions, so the note diffs have realistic sizes; every layer is sent on channel 1 too.

#include "arrangement/BankCompiler.h"
#include "arrangement/PlaybackEngine.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kSampleRate = 48000.0;

SectionMode::SectionData sectionOf (const juce::String& name, const juce::String& progression)
{
    SectionMode::SectionData section;
    section.name = name;
    section.progression = progression;
    section.rootKey = "C";
    section.scale = "Major";
    section.arrangeShimmerTopNoteEnabled = true;
    section.arrangeBassAddOctave = true;
    return section;
}

CompiledSectionBankPtr compile (std::vector<SectionMode::SectionData> sections)
{
    BankCompileInput document;
    document.editedSection = sectionOf ("E", "C");
    document.sections = std::move (sections);
    document.defaultDuration = "1";
    return std::make_shared<const CompiledSectionBank> (BankCompiler::compileBank (document, 1, nullptr));
}

class PlayheadFixture
{
public:
    PlayheadFixture (CompiledSectionBankPtr bank, int step)
        : engine ({ { pendingSectionJump, loopAdvanceRequest, currentSectionIndex }, [] { return 0; } }), sectionStep (step)
    {
        engine.prepare (kSampleRate);
        engine.publishBank (std::move (bank));
        midi.ensureSize (8192);
    }

    /** One block at the given position with a tempo that makes the block last beatsPerBlock. */
    void run (double ppq, int samples, double beatsPerBlock)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        info.setBpm (beatsPerBlock * 60.0 * kSampleRate / samples);

        midi.clear();
        engine.process ({ info, samples, sectionStep, 0 }, midi);
        events += midi.getNumEvents();
    }

    std::atomic<int> pendingSectionJump { -1 };
    std::atomic<int> loopAdvanceRequest { -1 };
    std::atomic<int> currentSectionIndex { -1 };
    PlaybackEngine engine;
    juce::MidiBuffer midi;
    int sectionStep = 0;
    long events = 0;
};

void reportEvents (benchmark::State& state, const PlayheadFixture& fixture)
{
    state.counters["events/block"] = benchmark::Counter (static_cast<double> (fixture.events) / static_cast<double> (state.iterations()));
}

void BM_SteadyChord (benchmark::State& state)
{
    const auto samples = static_cast<int> (state.range (0));
    PlayheadFixture fixture (compile ({ sectionOf ("A", "Cmaj9:4") }), 0);

    // At 120 bpm the 16-beat chord lasts thousands of blocks; the one strike is spread thin.
    const auto beatsPerBlock = samples * 120.0 / (60.0 * kSampleRate);
    double ppq = 0.0;
    for (auto _ : state)
    {
        fixture.run (ppq, samples, beatsPerBlock);
        ppq = ppq + beatsPerBlock < 15.0 ? ppq + beatsPerBlock : 0.5;
    }
    reportEvents (state, fixture);
}

void BM_ChordChange (benchmark::State& state)
{
    const auto samples = static_cast<int> (state.range (0));
    PlayheadFixture fixture (compile ({ sectionOf ("A", "Cmaj7:0.25 Am9:0.25 Fmaj7:0.25 G13:0.25") }), 0);

    // One beat per block and one chord per beat: every block changes the chord.
    double ppq = 0.0;
    for (auto _ : state)
    {
        fixture.run (ppq, samples, 1.0);
        ppq += 1.0;
    }
    reportEvents (state, fixture);
}

void BM_SectionChange (benchmark::State& state)
{
    const auto samples = static_cast<int> (state.range (0));
    PlayheadFixture fixture (compile ({ sectionOf ("A", "Cmaj7:0.25"), sectionOf ("B", "Am9:0.25"), sectionOf ("C", "Fmaj7:0.25"),
                                        sectionOf ("D", "G13:0.25") }),
                             4); // Auto-Advance

    double ppq = 0.0;
    for (auto _ : state)
    {
        fixture.run (ppq, samples, 1.0);
        ppq += 1.0;
    }
    reportEvents (state, fixture);
}
} // namespace

BENCHMARK (BM_SteadyChord)->Arg (64)->Arg (512);
BENCHMARK (BM_ChordChange)->Arg (64)->Arg (512);
BENCHMARK (BM_SectionChange)->Arg (64)->Arg (512);
