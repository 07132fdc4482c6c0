// Several processes and several threads share one settings file. Afterwards every update of
// every writer must be in it, and a reader that never takes the lock must never see a torn file.

#include "kit/ui/SettingsStore.h"
#include "tests/kit/ui/SettingsWriterRounds.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
using velmoran::test::kSharedSectionName;
using velmoran::test::writerSectionName;

// These numbers give eight writers: 3 helpers with 2 threads each, plus 2 threads in the test
// process, which uses kThreadsPerProcess as well. With 20 rounds each, the shared total must end
// at 160.
constexpr int kHelperProcesses = 3;
constexpr int kThreadsPerProcess = 2;
constexpr int kRounds = 20;
const juce::String kStoreName = "TARVIK/Velmoran";

TEST (SettingsStoreConcurrency, WritersInSeveralProcessesAndThreadsLoseNothing)
{
    const auto base = velmoran::test::makeScratchFolder ("concurrency");
    // Only the path is made here. The helpers poll for this file, so it must not exist until all
    // of them have been started.
    const auto startSignal = base.getChildFile ("start");
    const tarvik::SettingsStore store (kStoreName, base);
    const auto settingsFile = store.getSettingsFile();

    // A section that nobody writes must survive every round.
    ASSERT_TRUE (store.setProperty ("ui", "scale", 1.5));

    std::vector<std::unique_ptr<juce::ChildProcess>> helpers;
    juce::StringArray allWriterIds;

    for (int p = 0; p < kHelperProcesses; ++p)
    {
        const auto prefix = "process" + juce::String (p);
        auto helper = std::make_unique<juce::ChildProcess>();
        // The order is the one the helper's main reads from argv: the program path and six
        // arguments make up the argc of 7 that it insists on.
        const juce::StringArray arguments{VELMORAN_SETTINGS_WRITER_PATH,
                                          base.getFullPathName(),
                                          kStoreName,
                                          prefix,
                                          juce::String (kThreadsPerProcess),
                                          juce::String (kRounds),
                                          startSignal.getFullPathName()};
        ASSERT_TRUE (helper->start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        helpers.push_back (std::move (helper));

        // The helper builds its ids from the same prefix and index, such as "process1-0". Both
        // sides must agree, because the last loop looks up the sections by these ids.
        for (int t = 0; t < kThreadsPerProcess; ++t)
            allWriterIds.add (prefix + "-" + juce::String (t));
    }

    juce::StringArray localIds;

    for (int t = 0; t < kThreadsPerProcess; ++t)
        localIds.add ("local-" + juce::String (t));

    allWriterIds.addArray (localIds);

    ASSERT_TRUE (startSignal.create());

    std::atomic<bool> writing{true};
    std::atomic<int> tornReads{0};
    std::atomic<int> reads{0};
    // The setProperty call above has already saved the file, so even the first read must find an
    // object. Empty text counts as torn too, since it yields no object.
    std::thread reader (
        [&]
        {
            while (writing)
            {
                // Deliberately without the lock: the file is replaced whole, so it is always complete.
                juce::var parsed;
                if (juce::JSON::parse (settingsFile.loadFileAsString(), parsed).failed() ||
                    parsed.getDynamicObject() == nullptr)
                    ++tornReads;
                ++reads;
            }
        });

    velmoran::test::SettingsWriterJob job;
    job.baseFolder = base;
    job.storeName = kStoreName;
    job.rounds = kRounds;

    const auto localFailures = velmoran::test::runSettingsWritersOnThreads (job, localIds);

    for (auto& helper : helpers)
    {
        // Read to the end before waiting: a helper that filled its output pipe would block and
        // never finish.
        const auto output = helper->readAllProcessOutput();
        EXPECT_TRUE (helper->waitForProcessToFinish (velmoran::test::waitLimitMs (7500)));
        EXPECT_EQ (helper->getExitCode(), 0u) << output;
    }

    // Only EXPECT checks stand between the thread's start and its join. An ASSERT would return
    // early and destroy a joinable std::thread, which terminates the program.
    writing = false;
    reader.join();

    EXPECT_EQ (localFailures, 0);
    EXPECT_EQ (tornReads.load(), 0) << "of " << reads.load() << " reads";

    juce::var parsed;
    ASSERT_TRUE (juce::JSON::parse (settingsFile.loadFileAsString(), parsed).wasOk());
    ASSERT_NE (parsed.getDynamicObject(), nullptr);
    EXPECT_EQ (static_cast<int> (parsed["schema"]), 1);
    EXPECT_EQ (static_cast<double> (parsed["ui"]["scale"]), 1.5);
    EXPECT_EQ (static_cast<int> (parsed[kSharedSectionName]["total"]), allWriterIds.size() * kRounds);

    for (const auto& id : allWriterIds)
        EXPECT_EQ (static_cast<int> (parsed.getProperty (writerSectionName (id), {})["count"]), kRounds) << id;
}
} // namespace
