// A typed progression of sixteen chords with the Guitarist body voicing, from the end of the
// typing pause to a repainted piano roll: the submit, the compile thread's new bank, the
// refresh that brings its chords into the roll, and the roll's paint. The goal is one 33 ms
// refresh.

#include "editor/VelmoranEditor.h"
#include "processor/VelmoranProcessor.h"
#include "bench/ProcessorBench.h"

#include <benchmark/benchmark.h>

namespace
{
VelmoranProcessor* benchProcessor = nullptr;

// Two texts, so that every submit changes the progression and the compile has work to do.
const juce::String progressions[] = {
    "Cmaj7 Am7 Dm7 G7 Em7 A7 Dm9 G13 Cmaj9 F#m7b5 B7 Em7 A7 D9 G7sus4 Cmaj7",
    "Fmaj7 Dm7 Gm7 C7 Am7 D7 Gm9 C13 Fmaj9 Bm7b5 E7 Am7 D7 G9 C7sus4 Fmaj7",
};

struct TypedEditor
{
    TypedEditor() : editor (*benchProcessor)
    {
        editor.timerCallback (VelmoranEditor::kRefreshTimerId);
        // The benchmark drives the refresh itself.
        editor.stopTimer (VelmoranEditor::kRefreshTimerId);
    }

    void type (int iteration) { editor.progressionTextEditor.setText (progressions[iteration % 2], false); }

    void paintRoll()
    {
        juce::Graphics g (image);
        editor.pianoRoll.paintEntireComponent (g, true);
    }

    VelmoranEditor editor;
    juce::Image image{juce::Image::ARGB, juce::jmax (1, editor.pianoRoll.getWidth()),
                      juce::jmax (1, editor.pianoRoll.getHeight()), true};
};

void typedProgressionToRepaintedRoll (benchmark::State& state)
{
    TypedEditor typed;
    int iteration = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        typed.type (iteration++);
        state.ResumeTiming();

        typed.editor.timerCallback (VelmoranEditor::kTypingTimerId);
        if (!velmoran::bench::waitForCompile (*benchProcessor))
            state.SkipWithError ("the compile never finished");
        typed.editor.timerCallback (VelmoranEditor::kRefreshTimerId);
        typed.paintRoll();
        benchmark::ClobberMemory();
    }
    state.counters["chords"] = static_cast<double> (typed.editor.pianoRoll.chords.size());
}

// The same without the compile thread's share: what the message thread itself spends.
void typedProgressionMessageThreadShare (benchmark::State& state)
{
    TypedEditor typed;
    int iteration = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        typed.type (iteration++);
        state.ResumeTiming();

        typed.editor.timerCallback (VelmoranEditor::kTypingTimerId);

        state.PauseTiming();
        if (!velmoran::bench::waitForCompile (*benchProcessor))
            state.SkipWithError ("the compile never finished");
        state.ResumeTiming();

        typed.editor.timerCallback (VelmoranEditor::kRefreshTimerId);
        typed.paintRoll();
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (typedProgressionToRepaintedRoll)->Unit (benchmark::kMillisecond);
BENCHMARK (typedProgressionMessageThreadShare)->Unit (benchmark::kMillisecond);


// A main of our own: the processor needs the framework and a scratch home.
int main (int argc, char** argv)
{
    return velmoran::bench::runWithProcessor (argc, argv, benchProcessor, [] (VelmoranProcessor& processor) {
        velmoran::bench::loadSections (processor, {progressions[1]}, {},
                                       [] (SectionMode::SectionData& section) { section.bodyVoicing = "Guitarist"; });
        return true;
    });
}
