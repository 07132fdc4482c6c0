#pragma once

#include "kit/services/TelemetryConfig.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace tarvik
{
/** The maker's opt-in usage heartbeat.

    The owner constructs it (no file or network access), arms the playback trigger from its
    prepare step and feeds it the sample counts of playing blocks from the audio thread.
    A heartbeat run happens on the worker thread "TelemetryClient", one at a time, and only
    with the user's current consent; with an empty endpoint nothing is ever started.

    The worker never outlives the object: it waits out its start-up delay in short sleeps
    and leaves as soon as it is asked to stop; the destructor waits up to five seconds.
*/
class TelemetryClient : private juce::Thread, private juce::Timer
{
public:
    static constexpr int kPlaybackTimerMs = 500;
    static constexpr int kStopTimeoutMs = 5000;
    static constexpr int kDelayStepMs = 100;

    explicit TelemetryClient (TelemetryConfig config);
    ~TelemetryClient() override;

    /** Arms the playback trigger at five seconds of audio at this sample rate. */
    void prepareForHostPlayback (double sampleRate);

    /** Audio thread: counts the samples of a playing block; no lock, no allocation. */
    void recordHostPlayback (int numSamples, bool playing) noexcept;

    /** Starts one heartbeat run when configured and none is running. */
    void sendDailyHeartbeatIfAllowed();

    /** Marks the next run as an editor opening, then starts it like the daily heartbeat. */
    void sendHeartbeatOnOpenIfAllowed();

    const TelemetryConfig& getConfig() const noexcept { return config; }

    juce::int64 getPlaybackThreshold() const noexcept { return playbackThreshold.load(); }
    bool hasReachedPlaybackThreshold() const noexcept { return thresholdReached.load(); }
    bool isRunInProgress() const noexcept { return runInProgress.load(); }

    /** Asks the worker to stop and waits for it; true when it ended by itself in time. */
    bool stopWorker (int timeoutMs);

private:
    void run() override;
    void timerCallback() override;

    bool hasRequiredConfig() const;
    bool hasCurrentConsent() const;
    bool waitForStartupDelay();

    const TelemetryConfig config;
    std::atomic<bool> runInProgress { false };
    std::atomic<bool> editorOpeningRequested { false };
    std::atomic<bool> playbackTriggered { false };
    std::atomic<juce::int64> playbackSamples { 0 };
    std::atomic<juce::int64> playbackThreshold { 0 };
    std::atomic<bool> thresholdReached { false };
    std::atomic<juce::int64> lastPlaybackDay { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TelemetryClient)
};
} // namespace tarvik
