// Opening the editor on a 32-section document: building every child, and the first full paint
// of the window at 100 % once the first refresh has brought the chords in. Together they decide
// how soon the window appears in the host.

#include "editor/VelmoranEditor.h"
#include "processor/VelmoranProcessor.h"
#include "tests/support/TestFolders.h"

#include <benchmark/benchmark.h>

namespace
{
VelmoranProcessor* benchProcessor = nullptr;

void loadThirtyTwoSections (VelmoranProcessor& processor)
{
    static const char* progressions[] = {"Cmaj7 Am7 Dm7 G7", "F G Em Am:0.5 E7:0.5", "Dm7 G7{V/V} Cmaj7 A7",
                                         "Am F C G:2"};
    SectionMode::SectionChain chain;
    for (int i = 0; i < 32; ++i)
    {
        SectionMode::SectionData section;
        section.name = chain.nextAutoName();
        section.progression = progressions[i % 4];
        section.suggestedBpm = "90-120 BPM";
        chain.sections.push_back (section);
    }

    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (0);
    processor.applySection (chain.sections.front());
}

bool waitForCompile (VelmoranProcessor& processor)
{
    for (auto waited = 0; waited < 20000; waited += 5)
    {
        if (!processor.isCompilePending())
            return true;
        juce::Thread::sleep (5);
    }
    return false;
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
} // namespace

BENCHMARK (editorConstruction)->Unit (benchmark::kMillisecond);
BENCHMARK (editorFirstPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (editorOpening)->Unit (benchmark::kMillisecond);

// A main of our own: the processor needs the framework and a scratch home, where it writes its
// bridge files and the editor its saved scale.
int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    {
        velmoran::test::ScopedTestHome home;
        juce::ScopedJuceInitialiser_GUI framework;
        VelmoranProcessor processor;
        loadThirtyTwoSections (processor);
        // Every opening after the first: the welcome has been answered.
        processor.getTelemetryClient().acknowledgeWelcome();

        if (!waitForCompile (processor))
            return 1;

        benchProcessor = &processor;
        benchmark::RunSpecifiedBenchmarks();
        benchProcessor = nullptr;
    }

    velmoran::test::scratchRoot().deleteRecursively();
    benchmark::Shutdown();
    return 0;
}
