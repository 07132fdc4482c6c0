// Opening the editor on a 32-section document: building every child, and the first full paint
// of the window at 100 % once the first refresh has brought the chords in. Together they decide
// how soon the window appears in the host. The same opening on one section of 2,000 and of
// 20,000 one-bar chords must take no longer.

#include "editor/VelmoranEditor.h"
#include "processor/VelmoranProcessor.h"
#include "bench/ProcessorBench.h"

#include <benchmark/benchmark.h>

namespace
{
VelmoranProcessor* benchProcessor = nullptr;

const char* const kProgressions[] = {"Cmaj7 Am7 Dm7 G7", "F G Em Am:0.5 E7:0.5", "Dm7 G7{V/V} Cmaj7 A7", "Am F C G:2"};

juce::StringArray thirtyTwoSections()
{
    juce::StringArray progressions;
    for (int i = 0; i < 32; ++i)
        progressions.add (kProgressions[i % 4]);
    return progressions;
}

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

// One section of that many one-bar chords, compiled; the 32 sections come back afterwards.
struct LongSectionDocument
{
    explicit LongSectionDocument (int chords)
    {
        static const char* const cycle[] = {"Cmaj7", "Am7", "Dm7", "G7"};
        juce::StringArray tokens;
        for (int i = 0; i < chords; ++i)
            tokens.add (cycle[i % 4]);
        velmoran::bench::loadSections (*benchProcessor, {tokens.joinIntoString (" ")}, "90-120 BPM");
        compiled = velmoran::bench::waitForCompile (*benchProcessor) &&
                   static_cast<int> (benchProcessor->getChords().size()) == chords;
    }

    ~LongSectionDocument()
    {
        velmoran::bench::loadSections (*benchProcessor, thirtyTwoSections(), "90-120 BPM");
        velmoran::bench::waitForCompile (*benchProcessor);
    }

    bool compiled = false;
};

void editorOpeningOnALongSection (benchmark::State& state)
{
    LongSectionDocument document (static_cast<int> (state.range (0)));
    if (!document.compiled)
    {
        state.SkipWithError ("the long section did not compile");
        return;
    }

    editorOpening (state);
}
} // namespace

BENCHMARK (editorConstruction)->Unit (benchmark::kMillisecond);
BENCHMARK (editorFirstPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (editorOpening)->Unit (benchmark::kMillisecond);
BENCHMARK (editorOpeningOnALongSection)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond);

// A main of our own: the processor needs the framework and a scratch home, where it writes its
// bridge files and the editor its saved scale.
int main (int argc, char** argv)
{
    return velmoran::bench::runWithProcessor (argc, argv, benchProcessor,
                                              [] (VelmoranProcessor& processor)
                                              {
                                                  velmoran::bench::loadSections (processor, thirtyTwoSections(),
                                                                                 "90-120 BPM");
                                                  return true;
                                              });
}
