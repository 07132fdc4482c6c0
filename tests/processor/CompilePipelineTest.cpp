// The processor's compile pipeline: the first bank published by the constructor, recompiles
// on request through the compile thread, the piano roll's compile, and shut-down while a
// long compile runs.

#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/LongProgression.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace velmoran::test;

namespace
{
// A bound for a hung thread, not a performance figure.
const int kWaitLimitMs = waitLimitMs (5000);

// Polls until a bank of at least the given generation is published and no compile is pending, so a
// newer bank counts too. Returns null on time-out, which callers must check before using the
// result. The limit adds up the 5 ms sleeps and not the time really elapsed.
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

// The framework logs when a thread outlives its stop time-out and has to be killed.
struct LogCapture : juce::Logger
{
    // The current logger is global and JUCE does not own it, so a LogCapture has to be declared
    // before the processor it watches: it is then destroyed last and still hears about the
    // shut-down.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        // Messages can come from any thread, so both writing and searching the lines take the
        // lock.
        const juce::ScopedLock lock (linesLock);
        lines.add (message);
    }

    bool killedAThread() const
    {
        const juce::ScopedLock lock (linesLock);
        return lines.joinIntoString ("\n").contains ("killing thread by force");
    }

    juce::CriticalSection linesLock;
    juce::StringArray lines;
};

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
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
    // No waiting here: the constructor itself must have published the bank by the time it returns.
    const auto bank = processor.getCompiledBank();

    ASSERT_NE (bank, nullptr);
    EXPECT_FALSE (processor.isCompilePending());
    EXPECT_EQ (bank->generation, processor.getCompileGeneration());
    ASSERT_NE (bank->editedSnapshot, nullptr);
    // The edited snapshot has to match the section built from the persistent state, separately
    // from the snapshots of the section chain.
    EXPECT_EQ (bank->editedSnapshot->section,
               VelmoranProcessor::makeSectionDataFromState (processor.copyPersistentState()));
    EXPECT_EQ (bank->sectionSnapshots.size(), processor.getSectionChain().sections.size());
}

TEST (CompilePipeline, ADocumentChangeIsCompiledAndPublished)
{
    VelmoranProcessor processor;
    processor.setSectionChain (
        chainOf ({ makeSection ("A", "C G"), makeSection ("B", "Am F"), makeSection ("C", "Dm7 G7") }));
    // The generation is read after the change, so the bank from construction cannot satisfy the
    // wait.
    const auto first = waitForBank (processor, processor.getCompileGeneration());
    ASSERT_NE (first, nullptr);
    ASSERT_EQ (first->sectionSnapshots.size(), 3u);
    EXPECT_EQ (first->sectionSnapshots[1]->section.progression, "Am F");

    // Only the edited section is compiled again.
    processor.setSectionChain (
        chainOf ({ makeSection ("A", "C G"), makeSection ("B", "Am F E7"), makeSection ("C", "Dm7 G7") }));
    const auto second = waitForBank (processor, processor.getCompileGeneration());
    ASSERT_NE (second, nullptr);
    // These compare pointers, not contents: an unchanged section must share the very snapshot of
    // the earlier bank, and an equal but newly compiled one would fail.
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
    // The unknown "Xyz" keeps its slot, so chords and layer notes still line up by index, and G7
    // after it at index 2 still gets notes.
    ASSERT_EQ (data.chords.size(), 3u);
    ASSERT_EQ (data.layerNotes.size(), 3u);
    EXPECT_FALSE (data.chords[1].recognised);
    EXPECT_FALSE (data.layerNotes[2][1].empty());
    // Pointer equality shows that no new bank was published, not even one with the same contents.
    EXPECT_EQ (processor.getCompiledBank(), before);
}

TEST (CompilePipeline, DescribeOnlyRunCompilesOnceAndStartsNoThread)
{
    ::setenv ("VELMORAN_DESCRIBE_ONLY", "1", 1);
    {
        // The inner block ends the processor's life while the variable is still set, and the
        // variable is removed afterwards so that later tests get a compile thread again.
        VelmoranProcessor processor;
        ASSERT_NE (processor.getCompiledBank(), nullptr);

        processor.requestRecompile();
        // Allows time in which a compile thread, if one existed, could pick up the request; the
        // bank must still be generation 0 afterwards.
        juce::Thread::sleep (300);
        EXPECT_TRUE (processor.isCompilePending()); // nobody is there to compile it
        EXPECT_EQ (processor.getCompiledBank()->generation, 0u);
    }
    ::unsetenv ("VELMORAN_DESCRIBE_ONLY");
    pumpMessages();
}

TEST (CompilePipeline, UnloadingRightAfterALongDocumentArrivesStopsCleanly)
{
    LogCapture log;

    juce::StringArray tokens;

    for (int i = 0; i < 64; ++i)
        tokens.add (i % 2 == 0 ? "Cmaj13#11" : "Am13add11");

    SectionMode::SectionChain chain;

    // Fills the chain to its limit with 64 chords in each section, so that the compile is still
    // busy when the processor goes away.
    for (int s = 0; s < VelmoranProcessor::kMaxSections; ++s)
    {
        auto section = makeSection (juce::String (s + 1), tokens.joinIntoString (" "));
        section.bodyVoicing = section.voicing = section.shimmerVoicing = "Guitarist";
        chain.sections.push_back (section);
    }

    {
        VelmoranProcessor processor;
        processor.setSectionChain (chain);
        juce::Thread::sleep (20); // the compile thread is now in the middle of the list
    }
    pumpMessages();

    EXPECT_FALSE (log.killedAThread());
}

TEST (CompilePipeline, ALongRestoredProgressionGivesWayToANewerDocumentAndToUnloading)
{
    const auto longProgression = makeLongProgression();
    // Makes a saved state by editing a throwaway processor and serialising it, so the restores
    // below go through the ordinary state format.
    const auto blobWith = [] (const juce::String& progression)
    {
        VelmoranProcessor source;
        {
            // The lock covers both the edit and the rebuilding of the state tree, so no other
            // thread sees one without the other. It is released before saveState runs.
            const juce::ScopedLock lock (source.stateLock);
            auto& state = source.persistentState;
            state.progression = progression;
            state.bodyVoicing = state.inversionType = 3; // Guitarist
            state.shimmerVoicing = 5;                    // Bassist
            source.rebuildStateTreeLocked();
        }
        return saveState (source);
    };
    const auto longBlob = blobWith (longProgression);
    const auto shortBlob = blobWith ("Dm7 G7 Cmaj7");
    const auto restore = [] (VelmoranProcessor& processor, const juce::MemoryBlock& blob)
    { processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize())); };

    LogCapture log;
    // Held by pointer so that the destructor can be run, and timed, at a chosen moment.
    auto processor = std::make_unique<VelmoranProcessor>();

    restore (*processor, longBlob);
    EXPECT_EQ (processor->copyPersistentState().progression, longProgression); // restored whole
    juce::Thread::sleep (200);
    // Still pending after 200 ms: this confirms that the long compile is under way, without which
    // the timing checks below would prove nothing.
    EXPECT_TRUE (processor->isCompilePending());

    // A document restored during the long compile plays without waiting for it.
    auto start = std::chrono::steady_clock::now();
    restore (*processor, shortBlob);
    std::shared_ptr<const VelmoranProcessor::CompiledSectionBank> bank;

    // Waits for the pending flag to clear, whichever bank is then current; the progression check
    // further down establishes that it belongs to the short document.
    for (auto waited = 0; waited < kWaitLimitMs && bank == nullptr; waited += 5)
    {
        if (auto current = processor->getCompiledBank(); ! processor->isCompilePending())
            bank = current;
        else
            juce::Thread::sleep (5);
    }

    ASSERT_NE (bank, nullptr);
    EXPECT_LT (millisecondsSince (start), scaledBoundMs (5000.0)); // the long compile alone takes tens of seconds
    EXPECT_EQ (bank->editedSnapshot->section.progression, "Dm7 G7 Cmaj7");

    // Unloading during the long compile joins the thread at once.
    restore (*processor, longBlob);
    juce::Thread::sleep (200);
    ASSERT_TRUE (processor->isCompilePending());

    // The clock restarts here so that only the destructor, which has to interrupt the compile and
    // join its thread, is measured.
    start = std::chrono::steady_clock::now();
    processor.reset();
    EXPECT_LT (millisecondsSince (start), scaledBoundMs (1000.0));
    pumpMessages();
    // A quick exit alone is not enough, since a killed thread would also end the wait; the log
    // must show that the thread stopped by itself.
    EXPECT_FALSE (log.killedAThread());
}
