// Helper process of the settings-store concurrency test.
// Arguments: base folder, store name, writer-id prefix, thread count, rounds, start-signal file.
// Waits for the start-signal file, runs the writers and exits 0 when every update was saved.

#include "tests/kit/ui/SettingsWriterRounds.h"
#include "tests/support/TestTime.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 7)
    {
        std::fprintf (stderr, "usage: %s base-folder store-name writer-prefix threads rounds start-file\n", argv[0]);
        return 2;
    }

    velmoran::test::SettingsWriterJob job;
    job.baseFolder = juce::File (juce::String (juce::CharPointer_UTF8 (argv[1])));
    job.storeName = juce::CharPointer_UTF8 (argv[2]);
    const auto prefix = juce::String (juce::CharPointer_UTF8 (argv[3]));
    const auto threadCount = juce::String (argv[4]).getIntValue();
    job.rounds = juce::String (argv[5]).getIntValue();
    const auto startSignal = juce::File (juce::String (juce::CharPointer_UTF8 (argv[6])));

    // Start together with the other writers, so that their updates really overlap.
    const auto giveUpAt =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (velmoran::test::waitLimitMs (7500));

    while (!startSignal.existsAsFile())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
        {
            std::fprintf (stderr, "no start signal\n");
            return 3;
        }

        juce::Thread::sleep (1);
    }

    juce::StringArray ids;

    for (int i = 0; i < threadCount; ++i)
        ids.add (prefix + "-" + juce::String (i));

    const auto failures = velmoran::test::runSettingsWritersOnThreads (job, ids);

    if (failures != 0)
        std::fprintf (stderr, "%d updates failed\n", failures);

    return failures == 0 ? 0 : 1;
}
