// Opening the editor on a 32-section document: building every child, and the first full paint
// of the window at 100 % once the first refresh has brought the chords in. Together they decide
// how soon the window appears in the host.

#include "editor/VelmoranEditor.h"
#include "processor/VelmoranProcessor.h"
#include "bench/ProcessorBench.h"

#include <benchmark/benchmark.h>

namespace
{
VelmoranProcessor* benchProcessor = nullptr;

const char* const kProgressions[] = {"Cmaj7 Am7 Dm7 G7", "F G Em Am:0.5 E7:0.5", "Dm7 G7{V/V} Cmaj7 A7", "Am F C G:2"};

void paintWindow (juce::Image& image, VelmoranEditor& editor)
{
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
}

void editorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto editor = std::make_unique<VelmoranEditor> (*benchProcessor);
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void editorFirstPaint (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto editor = std::make_unique<VelmoranEditor> (*benchProcessor);
        editor->timerCallback (VelmoranEditor::kRefreshTimerId);
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        state.ResumeTiming();

        paintWindow (image, *editor);
        benchmark::ClobberMemory();

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void editorOpening (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto editor = std::make_unique<VelmoranEditor> (*benchProcessor);
        editor->timerCallback (VelmoranEditor::kRefreshTimerId);
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        paintWindow (image, *editor);
        benchmark::ClobberMemory();

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (editorConstruction)->Unit (benchmark::kMillisecond);
BENCHMARK (editorFirstPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (editorOpening)->Unit (benchmark::kMillisecond);

// A main of our own: the processor needs the framework and a scratch home, where it writes its
// bridge files and the editor its saved scale.
int main (int argc, char** argv)
{
    return velmoran::bench::runWithProcessor (argc, argv, benchProcessor,
                                              [] (VelmoranProcessor& processor)
                                              {
                                                  juce::StringArray progressions;
                                                  for (int i = 0; i < 32; ++i)
                                                      progressions.add (kProgressions[i % 4]);
                                                  velmoran::bench::loadSections (processor, progressions, "90-120 BPM");
                                                  return true;
                                              });
}
