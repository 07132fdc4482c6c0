#pragma once

#include "kit/services/CancellableWebRequest.h"
#include "kit/services/MessageThreadCallback.h"
#include "kit/services/TelemetryConfig.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace tarvik
{
/** The maker's opt-in usage heartbeat, and the user's consent and welcome acknowledgement.

    The owner constructs it (no file or network access), arms the playback trigger from its
    prepare step and feeds it the sample counts of playing blocks from the audio thread.
    A heartbeat run happens on the worker thread "TelemetryClient", one at a time, and sends
    only with the user's consent to the current consent version; with an empty endpoint
    nothing is ever started. Consent, identity and ping dates live in the settings section
    "telemetry"; every change to it is a read-change-write under the store's locks, so a
    heartbeat recording its date never writes back a consent the user has just withdrawn.

    The worker never outlives the object: it waits out its start-up delay in short sleeps, a
    request in flight is cancelled when it is asked to stop, and the destructor waits up to
    five seconds.
*/
class TelemetryClient : private juce::Thread, private juce::Thread::Listener
{
public:
    /** The in-memory form of the settings section "telemetry". */
    struct PersistentState
    {
        juce::String installId;
        juce::String firstSeenAtUtc;
        bool telemetryEnabled = false;
        juce::String consentVersion;
        juce::String welcomeVersion;
        juce::String lastPingDate;
        juce::var lastPingDatesByHost;
    };

    static constexpr int kPlaybackTimerMs = 500;
    static constexpr int kStopTimeoutMs = 5000;
    static constexpr int kDelayStepMs = 100;

    explicit TelemetryClient (TelemetryConfig config);
    ~TelemetryClient() override;

    static juce::String getSummaryDisclosureText();
    juce::String getProductName() const { return config.productName; }

    /** The stored choice is on and was made for the current consent version. */
    bool isTelemetryEnabled() const;
    void setTelemetryEnabled (bool enabled);

    /** The stored welcome version differs from the configured one. */
    bool shouldShowWelcome() const;
    void acknowledgeWelcome();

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

    /** Asks the worker to stop and cancels its request, without waiting; no run starts after
        it. An owner that stops several workers signals them all first, so their waits overlap. */
    void signalStop();

    /** Asks the worker to stop and waits for it; true when it ended by itself in time. */
    bool stopWorker (int timeoutMs);

    /** Any thread: stops the playback timer for good, waiting for a timer callback under way
        but never for the message thread. The destructor does it unless the owner did so first. */
    void detachFromMessageThread();

    static juce::String getPlatformName() { return "linux"; }
    static juce::String getArchitectureName() { return "x64"; }
    static juce::String getOperatingSystemMajorVersion (const juce::String& osName);
    static juce::String createInstallId();
    static juce::String getTodayDateString();

private:
    void run() override;
    void checkPlayback();
    void exitSignalSent() override;

    bool hasRequiredConfig() const;
    bool waitForStartupDelay();
    bool hasCurrentConsent (const PersistentState& state) const;
    PersistentState loadState() const;
    /** Applies change to the stored state under the store's locks; the state as changed. */
    PersistentState updateState (const std::function<void (PersistentState&)>& change) const;
    juce::String getCurrentDaw() const;
    juce::String getHostHeartbeatKey (const juce::String& daw) const;
    bool hasSentHeartbeatToday (const PersistentState& state, const juce::String& daw) const;
    juce::String buildHeartbeatPayload (const PersistentState& state, const juce::String& daw) const;
    bool sendHeartbeat (const juce::String& body);

    const TelemetryConfig config;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> runInProgress { false };
    std::atomic<bool> editorOpeningRequested { false };
    std::atomic<bool> playbackTriggered { false };
    std::atomic<juce::int64> playbackSamples { 0 };
    std::atomic<juce::int64> playbackThreshold { 0 };
    std::atomic<bool> thresholdReached { false };
    std::atomic<juce::int64> lastPlaybackDay { -1 };
    CancellableWebRequest request;

    // Last, so that it stops before anything it reads goes.
    MessageThreadCallback playbackTimer{[this] { checkPlayback(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TelemetryClient)
};
} // namespace tarvik
