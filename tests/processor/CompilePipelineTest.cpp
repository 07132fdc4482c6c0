// The processor's compile pipeline: the first bank published by the constructor, recompiles
// on request through the compile thread, the piano roll's compile, and shut-down while a
// long compile runs.

#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velmoran::test;

namespace
{
constexpr int kWaitLimitMs = 20000; // a bound for a hung thread, not a performance figure

std::shared_ptr<const VelmoranProcessor::CompiledSectionBank> waitForBank (VelmoranProcessor& processor,
                                                                           juce::uint64 generation)
{
    for (auto waited = 0; waited < kWaitLimitMs; waited += 5)
    {
        if (auto bank = processor.getCompiledBank();
            bank != nullptr && bank->generation >= generation && ! processor.isCompilePending())
            return bank;

        juce::Thread::sleep (5);
    }

    return nullptr;
}

SectionMode::SectionChain chainOf (std::initializer_list<SectionMode::SectionData> sections)
{
    SectionMode::SectionChain chain;
    chain.sections = sections;
    return chain;
}
} // namespace

TEST (CompilePipeline, ConstructionPublishesAWholeBank)
{
    VelmoranProcessor processor;
    const auto bank = processor.getCompiledBank();

    ASSERT_NE (bank, nullptr);
    EXPECT_FALSE (processor.isCompilePending());
    EXPECT_EQ (bank->generation, processor.getCompileGeneration());
    ASSERT_NE (bank->editedSnapshot, nullptr);
    EXPECT_EQ (bank->editedSnapshot->section,
               VelmoranProcessor::makeSectionDataFromState (processor.copyPersistentState()));
    EXPECT_EQ (bank->sectionSnapshots.size(), processor.getSectionChain().sections.size());
}

TEST (CompilePipeline, ADocumentChangeIsCompiledAndPublished)
{
    VelmoranProcessor processor;
    processor.setSectionChain (
        chainOf ({ makeSection ("A", "C G"), makeSection ("B", "Am F"), makeSection ("C", "Dm7 G7") }));
    const auto first = waitForBank (processor, processor.getCompileGeneration());
    ASSERT_NE (first, nullptr);
    ASSERT_EQ (first->sectionSnapshots.size(), 3u);
    EXPECT_EQ (first->sectionSnapshots[1]->section.progression, "Am F");

    // Only the edited section is compiled again.
    processor.setSectionChain (
        chainOf ({ makeSection ("A", "C G"), makeSection ("B", "Am F E7"), makeSection ("C", "Dm7 G7") }));
    const auto second = waitForBank (processor, processor.getCompileGeneration());
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->sectionSnapshots[0], first->sectionSnapshots[0]);
    EXPECT_EQ (second->sectionSnapshots[2], first->sectionSnapshots[2]);
    EXPECT_EQ (second->sectionSnapshots[1]->section.progression, "Am F E7");
}

TEST (CompilePipeline, PianoRollCompilePublishesNothing)
{
    VelmoranProcessor processor;
    const auto before = processor.getCompiledBank();

    EXPECT_TRUE (processor.makePianoRollRenderDataForProgression ("").chords.empty());

    const auto data = processor.makePianoRollRenderDataForProgression ("C Xyz G7");
    ASSERT_EQ (data.chords.size(), 3u);
    ASSERT_EQ (data.layerNotes.size(), 3u);
    EXPECT_FALSE (data.chords[1].recognised);
    EXPECT_FALSE (data.layerNotes[2][1].empty());
    EXPECT_EQ (processor.getCompiledBank(), before);
}

TEST (CompilePipeline, DescribeOnlyRunCompilesOnceAndStartsNoThread)
{
    ::setenv ("VELMORAN_DESCRIBE_ONLY", "1", 1);
    {
        VelmoranProcessor processor;
        ASSERT_NE (processor.getCompiledBank(), nullptr);

        processor.requestRecompile();
        juce::Thread::sleep (300);
        EXPECT_TRUE (processor.isCompilePending()); // nobody is there to compile it
        EXPECT_EQ (processor.getCompiledBank()->generation, 0u);
    }
    ::unsetenv ("VELMORAN_DESCRIBE_ONLY");
    pumpMessages();
}

TEST (CompilePipeline, UnloadingRightAfterALongDocumentArrivesStopsCleanly)
{
    // The framework logs when a thread outlives its stop time-out and has to be killed.
    struct LogCapture : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    } log;

    juce::StringArray tokens;

    for (int i = 0; i < 64; ++i)
        tokens.add (i % 2 == 0 ? "Cmaj13#11" : "Am13add11");

    SectionMode::SectionChain chain;

    for (int s = 0; s < VelmoranProcessor::kMaxSections; ++s)
    {
        auto section = makeSection (juce::String (s + 1), tokens.joinIntoString (" "));
        section.bodyVoicing = section.voicing = section.shimmerVoicing = "Guitarist";
        chain.sections.push_back (section);
    }

    juce::Logger::setCurrentLogger (&log);
    {
        VelmoranProcessor processor;
        processor.setSectionChain (chain);
        juce::Thread::sleep (20); // the compile thread is now in the middle of the list
    }
    juce::Logger::setCurrentLogger (nullptr);
    pumpMessages();

    EXPECT_FALSE (log.lines.joinIntoString ("\n").contains ("killing thread by force"));
}
