#include "arrangement/ChordGenerationThread.h"
#include "tests/support/LongProgression.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace
{
using SectionMode::SectionData;

using velmoran::test::scaledBoundMs;

// A bound for a hung thread, not a performance figure.
const int kWaitLimitMs = velmoran::test::waitLimitMs (5000);

SectionData makeSection (const juce::String& name, const juce::String& progression)
{
    SectionData section;
    section.name = name;
    section.progression = progression;
    section.rootKey = "C";
    return section;
}

/** Owns a compile thread the way the processor does: a document under a lock, a request
    counter, a pending mark and an atomically published bank. */
class CompileHost
{
public:
    CompileHost()
    {
        document.editedSection = makeSection ("E", "C Am F G");
        document.defaultDuration = "1";

        for (int i = 0; i < 6; ++i)
            document.sections.push_back (makeSection (juce::String::charToString ((juce::juce_wchar) ('A' + i)),
                                                      i % 2 == 0 ? "Dm7 G7 Cmaj7" : "Am F C G"));
    }

    ~CompileHost() { thread.stop(); }

    void request()
    {
        generation.fetch_add (1);
        pending.store (true);
        thread.wake();
    }

    template <typename Change>
    void edit (Change&& change)
    {
        {
            const juce::ScopedLock lock (documentLock);
            change (document);
        }

        request();
    }

    CompiledSectionBankPtr published() const { return bank.load(); }

    /** Waits until a bank of at least that generation is published. */
    CompiledSectionBankPtr waitForGeneration (juce::uint64 wanted)
    {
        for (auto waited = 0; waited < kWaitLimitMs; waited += 5)
        {
            if (auto current = bank.load(); current != nullptr && current->generation >= wanted && ! pending.load())
                return current;

            juce::Thread::sleep (5);
        }

        return nullptr;
    }

    std::vector<juce::uint64> publishedGenerations()
    {
        const std::lock_guard<std::mutex> lock (historyMutex);
        return history;
    }

    juce::CriticalSection documentLock;
    BankCompileInput document;
    std::atomic<juce::uint64> generation { 0 };
    std::atomic<bool> pending { false };
    std::atomic<CompiledSectionBankPtr> bank;

    // Runs on the compile thread right after each copy of the document.
    std::function<void()> afterCopy;
    std::atomic<int> copies { 0 };

    std::mutex historyMutex;
    std::vector<juce::uint64> history;

    ChordGenerationThread thread { makeConfig() };

private:
    ChordGenerationThread::Config makeConfig()
    {
        return {
            [this] { return generation.load(); },
            [this]
            {
                BankCompileInput copy;
                {
                    const juce::ScopedLock lock (documentLock);
                    copy = document;
                }

                copies.fetch_add (1);

                if (afterCopy)
                    afterCopy();

                return copy;
            },
            [this] { return bank.load(); },
            [this] (CompiledSectionBankPtr newBank)
            {
                {
                    const std::lock_guard<std::mutex> lock (historyMutex);
                    history.push_back (newBank->generation);
                }

                bank.store (std::move (newBank));
                pending.store (false);
            },
        };
    }
};

bool isComplete (const CompiledSectionBank& bank)
{
    return bank.editedSnapshot != nullptr && bank.sectionSnapshots.size() == bank.sectionFeedback.size() &&
           static_cast<int> (bank.sectionSnapshots.size()) == bank.sectionNames.size() &&
           std::none_of (bank.sectionSnapshots.begin(), bank.sectionSnapshots.end(),
                         [] (const auto& s) { return s == nullptr; });
}

//==============================================================================
TEST (ChordGenerationThread, PublishesCompleteBanksWhileReadersLoad)
{
    CompileHost host;
    host.thread.startThread();

    std::atomic<bool> reading { true };
    std::atomic<int> incomplete { 0 }, backwards { 0 };

    // Stands in for the audio thread: loads the bank over and over.
    std::thread reader ([&]
    {
        juce::uint64 last = 0;

        while (reading.load())
        {
            if (const auto current = host.published())
            {
                incomplete += isComplete (*current) ? 0 : 1;
                backwards += current->generation < last ? 1 : 0;
                last = current->generation;
            }
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        host.edit ([i] (BankCompileInput& d)
        {
            d.sections[(size_t) i % d.sections.size()].progression = "C G Am F" + juce::String (i % 2 == 0 ? "" : "7");

            if (i % 10 == 9)
                d.sections.push_back (makeSection ("N" + juce::String (i), "E7 Am"));
        });

        if (i % 7 == 0)
            juce::Thread::sleep (3);
    }

    const auto final = host.waitForGeneration (40);
    reading.store (false);
    reader.join();

    ASSERT_NE (final, nullptr);
    EXPECT_EQ (final->generation, 40u);
    EXPECT_EQ (final->sectionSnapshots.size(), 10u);
    EXPECT_TRUE (isComplete (*final));
    EXPECT_EQ (incomplete.load(), 0);
    EXPECT_EQ (backwards.load(), 0);
    EXPECT_EQ (final->sectionSnapshots[3]->section.progression, "C G Am F7");
}

TEST (ChordGenerationThread, RecompileAfterAnEditReusesTheOtherSections)
{
    CompileHost host;
    host.thread.startThread();
    host.request();
    const auto first = host.waitForGeneration (1);
    ASSERT_NE (first, nullptr);

    host.edit ([] (BankCompileInput& d) { d.sections[4].progression = "Bb Eb F"; });
    const auto second = host.waitForGeneration (2);
    ASSERT_NE (second, nullptr);

    for (size_t j = 0; j < first->sectionSnapshots.size(); ++j)
    {
        if (j == 4)
            EXPECT_EQ (second->sectionSnapshots[j]->generation, 2u);
        else
            EXPECT_EQ (second->sectionSnapshots[j], first->sectionSnapshots[j]) << j;
    }

    EXPECT_EQ (second->editedSnapshot, first->editedSnapshot);
}

TEST (ChordGenerationThread, OvertakenCompilesAreDroppedAndTheNewestFollowsAtOnce)
{
    CompileHost host;
    juce::WaitableEvent copied, release;

    host.afterCopy = [&]
    {
        if (host.copies.load() == 1)
        {
            copied.signal();
            release.wait (kWaitLimitMs);
        }
    };

    host.thread.startThread();
    host.request();
    ASSERT_TRUE (copied.wait (kWaitLimitMs));

    // Two more requests while the first compile runs on its copy.
    host.edit ([] (BankCompileInput& d) { d.sections[0].progression = "E A"; });
    host.edit ([] (BankCompileInput& d) { d.sections[1].progression = "F Bb"; });
    EXPECT_TRUE (host.pending.load());
    release.signal();

    const auto bank = host.waitForGeneration (3);
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->sectionSnapshots[0]->section.progression, "E A");
    EXPECT_EQ (bank->sectionSnapshots[1]->section.progression, "F Bb");

    // The wake-up left signalled by the requests gives at most one further compile.
    juce::Thread::sleep (200);
    const auto generations = host.publishedGenerations();
    ASSERT_FALSE (generations.empty());
    EXPECT_LE (generations.size(), 2u);

    for (const auto g : generations)
        EXPECT_EQ (g, 3u); // the stale generation 1 is never published
}

TEST (ChordGenerationThread, StopsPromptlyInTheMiddleOfALongCompile)
{
    // Many long sections: a compile running to its end would outlast the 2 s stop time-out,
    // while one section (the longest the thread may take to notice) is short even in a
    // sanitizer build.
    const juce::StringArray chords { "Cmaj13#11", "Dm13#11", "G13#11", "Am13add11",
                                    "Fmaj13#11", "Bb13#11", "E13#11", "Ebm13#11" };
    juce::StringArray tokens;

    for (int i = 0; i < 64; ++i)
        tokens.add (chords[i % chords.size()]);

    CompileHost host;
    juce::WaitableEvent copied;

    {
        const juce::ScopedLock lock (host.documentLock);
        host.document.sections.clear();

        for (int s = 0; s < 96; ++s)
        {
            auto section = makeSection ("S" + juce::String (s), tokens.joinIntoString (" "));
            section.bodyVoicing = section.voicing = section.shimmerVoicing = "Guitarist";
            section.arrangeShimmerTopNoteEnabled = section.arrangeShimmerColorNotesEnabled = true;
            section.baseOctave = s % 5 + 1;
            host.document.sections.push_back (section);
        }
    }

    host.afterCopy = [&] { copied.signal(); };
    host.thread.startThread();
    host.request();
    ASSERT_TRUE (copied.wait (kWaitLimitMs));
    juce::Thread::sleep (50);

    EXPECT_TRUE (host.thread.stop()); // false would mean the thread had to be killed
    EXPECT_FALSE (host.thread.isThreadRunning());
    EXPECT_TRUE (host.publishedGenerations().empty()); // the abandoned bank is never published
}

/** A host whose document is one edited section with a very long progression in playable
    voicings, and whose thread has copied it and is compiling it. */
class LongCompile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            const juce::ScopedLock lock (host.documentLock);
            host.document.sections.clear();
            host.document.editedSection = makeSection ("E", velmoran::test::makeLongProgression());
            auto& edited = host.document.editedSection;
            edited.bodyVoicing = edited.voicing = "Guitarist";
            edited.shimmerVoicing = "Bassist";
        }

        host.afterCopy = [this] { copied.signal(); };
        host.thread.startThread();
        host.request();
        ASSERT_TRUE (copied.wait (kWaitLimitMs));
        juce::Thread::sleep (100); // well inside the first voicing pass
    }

    static double millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    CompileHost host;
    juce::WaitableEvent copied;
};

TEST_F (LongCompile, StopReturnsWithinASecondAndNeverKills)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE (host.thread.stop()); // false: it outlived the time-out
    EXPECT_LT (millisecondsSince (start), scaledBoundMs (1000.0)); // the long compile takes tens of seconds
    EXPECT_FALSE (host.thread.isThreadRunning());
    EXPECT_TRUE (host.publishedGenerations().empty());
}

TEST_F (LongCompile, ANewerDocumentIsPublishedWithoutWaitingForTheLongOne)
{
    const auto start = std::chrono::steady_clock::now();
    host.edit ([] (BankCompileInput& d) { d.editedSection.progression = "Dm7 G7 Cmaj7"; });

    const auto bank = host.waitForGeneration (2);
    ASSERT_NE (bank, nullptr);
    EXPECT_LT (millisecondsSince (start), scaledBoundMs (5000.0)); // the long compile alone takes tens of seconds
    EXPECT_EQ (bank->editedSnapshot->chords.size(), 3u);

    for (const auto g : host.publishedGenerations())
        EXPECT_EQ (g, 2u); // the long compile is dropped, never published
}

TEST (ChordGenerationThread, IdleThreadStopsAndIsDestroyedCleanly)
{
    auto host = std::make_unique<CompileHost>();
    host->thread.startThread();
    juce::Thread::sleep (20);
    EXPECT_TRUE (host->thread.stop());
    EXPECT_EQ (host->copies.load(), 0); // never woken, never compiled

    // Destroying a running thread stops it too.
    auto running = std::make_unique<CompileHost>();
    running->thread.startThread();
    running->request();
    running.reset();
}
} // namespace
