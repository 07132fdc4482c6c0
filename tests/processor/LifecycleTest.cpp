// Construction and destruction: the build-time describe run, and instances that a host creates
// and deletes on its own thread while the message thread is busy with their callbacks.

#include "tests/processor/ProcessorTestSupport.h"

#include "tests/support/TestFolders.h"
#include "tests/support/TestTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

/** Stands for the framework's parameter storage: a listener of the processor that the host
    destroys as soon as the processor's message-thread users have stopped. The first report that
    reaches it on the message thread keeps that thread inside the report until the stop has
    returned, or until well after any wait for the message thread would have given up. */
class HostParameterStorage : public juce::AudioProcessorListener
{
public:
    explicit HostParameterStorage (VelmoranProcessor& processorToUse) : processor (processorToUse)
    {
        processor.addListener (this);
    }

    ~HostParameterStorage() override { processor.removeListener (this); }

    /** timeoutMs is stretched by waitLimitMs() for the build and machine. */
    bool awaitReportHeld (int timeoutMs) const
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds (waitLimitMs (timeoutMs));
        while (!held.load() && Clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return held.load();
    }

    void stopStarting()
    {
        stopStartedAt = Clock::now();
        stopStarted = true;
    }

    void stopReturned() { stopped = true; }

    bool wasHeld() const { return held.load(); }
    bool stopReturnedWhileHeld() const { return overlapped.load(); }
    int reportsAfterStop() const { return lateReports.load(); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;

        if (stopped.load())
        {
            ++lateReports;
            return;
        }

        if (held.exchange (true))
            return;

        const auto givenUp = [this] { return stopStarted.load() && Clock::now() - stopStartedAt > kLongestHold; };

        while (!stopped.load() && !givenUp())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        overlapped = stopped.load();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLongestHold = std::chrono::seconds (4);

    VelmoranProcessor& processor;
    std::atomic<bool> held{false}, stopStarted{false}, stopped{false}, overlapped{false};
    Clock::time_point stopStartedAt; // written before stopStarted is raised
    std::atomic<int> lateReports{0};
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
                for (int wait = 0; wait < waitLimitMs (1250) && processor->copyPersistentState().bodyVoicing != 6;
                     ++wait)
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

TEST (Lifecycle, StoppingOnTheHostThreadWaitsForAParameterUpdateUnderWayAndNoneRunsAfterIt)
{
    // A follower puts the host's arrangement values back from its update on the message thread,
    // so that update reports to the host's parameter storage; the report is held there while the
    // host thread frees the instance.
    auto processor = std::make_unique<VelmoranProcessor>();
    ASSERT_TRUE (processor->setSyncMode (InstanceSync::Mode::follower));
    pumpMessages();

    HostParameterStorage storage (*processor);
    std::atomic<bool> hostDone{false};

    std::thread host (
        [&]
        {
            setAsHost (*processor, "shimmerLegato", 0.0f);

            if (storage.awaitReportHeld (5000))
            {
                storage.stopStarting();
                processor->stopMessageThreadUsers();
                storage.stopReturned();

                // Nothing is due after the stop: no report may come from the message thread.
                setAsHost (*processor, "shimmerLegato", 0.0f);
            }

            hostDone = true;
        });

    while (!hostDone.load())
    {
        pumpMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    host.join();
    runMessagesFor (300);

    EXPECT_TRUE (storage.wasHeld()) << "the update never reported on the message thread";
    EXPECT_FALSE (storage.stopReturnedWhileHeld()) << "the stop returned while an update was under way";
    EXPECT_EQ (storage.reportsAfterStop(), 0);
}
