// The progression parser as the section compile runs it: a typical eight-chord section under
// each voicing strategy, and the worst case, a full section of seven-note chords voiced by
// the guitar search on the body and again on the shimmer layer.

#include "engine/ChordEngine.h"

#include <benchmark/benchmark.h>

namespace
{
const juce::String kTypicalSection = "Am7:2 D9 Gmaj7 Cmaj7/E F#m7b5 B7alt Em9:2 A13sus4";

juce::String worstCaseSection()
{
    const juce::StringArray sevenNoteChords { "Cmaj13(#11)", "F#m13add11", "Bb13(#11)", "Ebm13(#11)",
                                              "G#min13add11", "Dmaj13#11", "Am13#11", "E13#11" };
    juce::StringArray tokens;

    for (int i = 0; i < 256; ++i)
        tokens.add (sevenNoteChords[i % sevenNoteChords.size()] + ":T64");

    return tokens.joinIntoString (" ");
}

void typicalSection (benchmark::State& state)
{
    const auto strategy = static_cast<InversionType> (state.range (0));
    ChordEngine engine;

    for (auto _ : state)
        benchmark::DoNotOptimize (engine.parseProgression (kTypicalSection, 3, strategy, "1", BassMotionMode::balanced));

    static const juce::StringArray names { "None", "First Inversion", "Smooth", "Guitarist", "Pianist", "Bassist", "Jazz" };
    state.SetLabel (names[(int) state.range (0)].toStdString());
}

void worstCaseGuitarBodyAndShimmer (benchmark::State& state)
{
    const auto text = worstCaseSection();
    ChordEngine engine;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (engine.parseProgression (text, 3, InversionType::guitarist, "1", BassMotionMode::balanced));
        benchmark::DoNotOptimize (engine.parseProgression (text, 4, InversionType::guitarist, "1", BassMotionMode::balanced));
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
} // namespace

BENCHMARK (typicalSection)->DenseRange (0, kNumInversionTypes - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK (worstCaseGuitarBodyAndShimmer)->Unit (benchmark::kMillisecond);
