/*
 * Carries a processor through its life in a benchmark program: set up, loaded, compiled, measured,
 * torn down. Loading only hands the sections over; the compile finishes elsewhere, so a caller
 * that needs the chords waits for it afterwards. The benchmarks reach the processor through the
 * caller's pointer, which is set only while they run.
 */
#include "bench/ProcessorBench.h"

#include "tests/support/TestFolders.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace velmoran::bench
{
void loadSections (VelmoranProcessor& processor,
                   const juce::StringArray& progressions,
                   const juce::String& suggestedBpm,
                   const std::function<void (SectionMode::SectionData&)>& adjust)
{
    // The list must not be empty, because the first section is applied at the end. Each section is
    // stored before the next asks the chain for a name.
    SectionMode::SectionChain chain;
    for (const auto& progression : progressions)
    {
        SectionMode::SectionData section;
        section.name = chain.nextAutoName();
        section.progression = progression;
        section.suggestedBpm = suggestedBpm;
        if (adjust)
            adjust (section);
        chain.sections.push_back (section);
    }

    processor.setSectionChain (chain);
    processor.setSelectedSectionViewIndex (0);
    processor.applySection (chain.sections.front());
}

bool waitForCompile (VelmoranProcessor& processor)
{
    // Yields rather than sleeps: the timeline benchmark waits inside its measured loop.
    for (auto start = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - start < 20000;)
    {
        const auto bank = processor.getCompiledBank();
        // A bank from before the latest edit has a lower generation and is passed over. After 20
        // seconds the wait gives up and returns false.
        if (bank != nullptr && bank->generation >= processor.getCompileGeneration() && !processor.isCompilePending())
            return true;
        std::this_thread::yield();
    }
    return false;
}

int runWithProcessor (int argc,
                      char** argv,
                      VelmoranProcessor*& processor,
                      const std::function<bool (VelmoranProcessor&)>& prepare)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    {
        // Destroyed in reverse order: the processor goes first, while the framework and its home
        // still exist.
        velmoran::test::ScopedTestHome home;
        juce::ScopedJuceInitialiser_GUI framework;
        VelmoranProcessor instance;
        // Every opening after the first: the welcome has been answered.
        instance.getTelemetryClient().acknowledgeWelcome();

        if (!prepare (instance) || !waitForCompile (instance))
            return 1;

        processor = &instance;
        benchmark::RunSpecifiedBenchmarks();
        processor = nullptr;
    }

    velmoran::test::scratchRoot().deleteRecursively();
    benchmark::Shutdown();
    return 0;
}
} // namespace velmoran::bench
