/*
 * Applies counted increments through the settings store, so that the final numbers show whether a
 * write was lost. runSettingsWritersOnThreads gives each id a thread with its own copy of the job,
 * and runSettingsWriter makes two updates per round there. The failures add up in one atomic,
 * which is read after the joins.
 */
#include "tests/kit/ui/SettingsWriterRounds.h"

#include "kit/ui/SettingsStore.h"

#include <atomic>
#include <thread>
#include <vector>

namespace velmoran::test
{
namespace
{
void increment (juce::DynamicObject& section, const juce::Identifier& key)
{
    // A key that is not stored yet reads as void, which converts to 0, so the first round writes
    // 1.
    section.setProperty (key, static_cast<int> (section.getProperty (key)) + 1);
}
} // namespace

juce::Identifier writerSectionName (const juce::String& writerId)
{
    return "writer-" + writerId;
}

int runSettingsWriter (const SettingsWriterJob& job)
{
    // A store per writer, as separate instances would hold them.
    const tarvik::SettingsStore store (job.storeName, job.baseFolder);
    const auto ownSection = writerSectionName (job.writerId);
    int failures = 0;

    for (int round = 0; round < job.rounds; ++round)
    {
        if (!store.updateSection (ownSection, [] (juce::DynamicObject& section) { increment (section, "count"); }))
            ++failures;

        if (!store.updateSection (kSharedSectionName,
                                  [] (juce::DynamicObject& section) { increment (section, "total"); }))
            ++failures;
    }

    return failures;
}

int runSettingsWritersOnThreads (const SettingsWriterJob& prototype, const juce::StringArray& writerIds)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;

    for (const auto& id : writerIds)
    {
        auto job = prototype;
        job.writerId = id;
        threads.emplace_back ([job, &failures] { failures += runSettingsWriter (job); });
    }

    // The threads hold a reference to failures, so they must end before it does.
    for (auto& thread : threads)
        thread.join();

    return failures.load();
}
} // namespace velmoran::test
