// Construction and destruction: the build-time describe run, and instances that a host creates
// and deletes on its own thread while the message thread is busy with their callbacks.

#include "tests/processor/ProcessorTestSupport.h"

#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace velmoran::test;

namespace
{
struct ParameterSummary
{
    juce::String id, name, defaultText;
    int steps = 0;
    float defaultValue = 0.0f;

    bool operator== (const ParameterSummary&) const = default;
};

std::vector<ParameterSummary> summarise (VelmoranProcessor& processor)
{
    std::vector<ParameterSummary> result;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        result.push_back ({ ranged->paramID,
                            ranged->getName (100),
                            ranged->getText (ranged->getDefaultValue(), 100),
                            ranged->getNumSteps(),
                            ranged->getDefaultValue() });
    }
    return result;
}

juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (folder));

    paths.sort (false);
    return paths;
}

class ScopedDescribeOnly
{
public:
    ScopedDescribeOnly() { ::setenv ("VELMORAN_DESCRIBE_ONLY", "1", 1); }
    ~ScopedDescribeOnly() { ::unsetenv ("VELMORAN_DESCRIBE_ONLY"); }
};
} // namespace

TEST (Lifecycle, DescribeOnlyRunKeepsTheParametersAndHasNoSideEffects)
{
    std::vector<ParameterSummary> normal;
    {
        VelmoranProcessor processor;
        EXPECT_NE (processor.getMcpBridge(), nullptr);
        normal = summarise (processor);
    }

    ScopedTestHome home;
    const auto before = filesBelow (home.home());
    {
        ScopedDescribeOnly describeOnly;
        VelmoranProcessor processor;

        EXPECT_EQ (summarise (processor), normal);
        EXPECT_EQ (processor.getMcpBridge(), nullptr);

        processor.prepareToPlay (48000.0, 512);
        EXPECT_EQ (processor.getTelemetryClient().getPlaybackThreshold(), 0);
        EXPECT_EQ (processor.getUpdateChecker().getStatus(), tarvik::UpdateChecker::Status::idle);
    }
    pumpMessages();

    EXPECT_EQ (filesBelow (home.home()), before);
}

TEST (Lifecycle, PreparingArmsThePlaybackCounter)
{
    VelmoranProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getTelemetryClient().getPlaybackThreshold(), 240000);
    processor.releaseResources();
}

TEST (Lifecycle, ServiceAddressesAreEmptyUnlessTheBuildSetsThem)
{
    VelmoranProcessor processor;
    EXPECT_EQ (processor.getUpdateChecker().getConfig().updateUrl, "");
    EXPECT_EQ (processor.getTelemetryClient().getConfig().endpointUrl, "");
    EXPECT_EQ (processor.getTelemetryClient().getConfig().format, "unknown");
    EXPECT_EQ (processor.getUpdateChecker().getStatus(), tarvik::UpdateChecker::Status::idle);
}

TEST (Lifecycle, HostThreadCreatesAndDeletesInstancesWhileCallbacksAreDue)
{
    constexpr int kRounds = 24;
    std::atomic<bool> finished { false };
    std::atomic<int> appliedBeforeDeletion { 0 };

    std::thread host ([&] {
        for (int round = 0; round < kRounds; ++round)
        {
            auto processor = std::make_unique<VelmoranProcessor>();
            processor->prepareToPlay (48000.0, 256);

            // Host automation leaves asynchronous updates waiting for the message thread.
            setAsHost (*processor, "bodyVoicing", 1.0f);
            setAsHost (*processor, "bassLegato", 1.0f);

            // Every other instance waits for the message thread to apply them; the rest are
            // deleted while the updates are still due.
            if (round % 2 == 0)
            {
                for (int wait = 0; wait < 5000 && processor->copyPersistentState().bodyVoicing != 6; ++wait)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));

                if (processor->copyPersistentState().bodyVoicing == 6)
                    ++appliedBeforeDeletion;
            }

            processor.reset();
        }

        finished.store (true);
    });

    while (! finished.load())
    {
        pumpMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    host.join();
    pumpMessages();
    EXPECT_EQ (appliedBeforeDeletion.load(), kRounds / 2);
}
