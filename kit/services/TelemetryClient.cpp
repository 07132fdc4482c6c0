#include "kit/services/TelemetryClient.h"

#include "kit/services/MessageThreadCall.h"

namespace tarvik
{
namespace
{
juce::int64 todayAsNumber()
{
    const auto date = juce::Time::getCurrentTime().toISO8601 (true).substring (0, 10);
    return date.removeCharacters ("-").getLargeIntValue();
}
} // namespace

TelemetryClient::TelemetryClient (TelemetryConfig configToUse)
    : juce::Thread ("TelemetryClient"), config (std::move (configToUse))
{
}

TelemetryClient::~TelemetryClient()
{
    // The playback timer fires on the message thread; stopping it there guarantees that no
    // callback is still running when this object goes away on a host thread.
    callOnMessageThreadAndWait ([this] { stopTimer(); });
    stopWorker (kStopTimeoutMs);
}

bool TelemetryClient::stopWorker (int timeoutMs)
{
    return stopThread (timeoutMs);
}

void TelemetryClient::prepareForHostPlayback (double sampleRate)
{
    const auto threshold = sampleRate > 0.0 ? static_cast<juce::int64> (sampleRate * 5.0) : juce::int64 { 0 };
    playbackThreshold.store (threshold);
    playbackSamples.store (0);
    thresholdReached.store (false);

    if (threshold > 0)
        startTimer (kPlaybackTimerMs);
}

void TelemetryClient::recordHostPlayback (int numSamples, bool playing) noexcept
{
    const auto threshold = playbackThreshold.load (std::memory_order_relaxed);

    if (numSamples < 1 || ! playing || threshold < 1 || thresholdReached.load (std::memory_order_relaxed))
        return;

    const auto before = playbackSamples.fetch_add (numSamples, std::memory_order_relaxed);
    if (before < threshold && before + numSamples >= threshold)
        thresholdReached.store (true);
}

void TelemetryClient::timerCallback()
{
    if (! thresholdReached.exchange (false))
        return;

    playbackSamples.store (0);

    const auto today = todayAsNumber();
    auto previous = lastPlaybackDay.load();

    // The day is used up whether or not the user agreed: playback triggers once a day.
    if (today == previous || ! lastPlaybackDay.compare_exchange_strong (previous, today))
        return;

    if (! hasCurrentConsent())
        return;

    playbackTriggered.store (true);
    sendDailyHeartbeatIfAllowed();
}

bool TelemetryClient::hasRequiredConfig() const
{
    return config.productId.isNotEmpty() && config.version.isNotEmpty() && config.endpointUrl.isNotEmpty()
           && config.settingsFolder.isNotEmpty();
}

bool TelemetryClient::hasCurrentConsent() const
{
    // The user's consent lives in the settings store, which joins with the full client;
    // until then no consent is known and no heartbeat is sent.
    return false;
}

void TelemetryClient::sendDailyHeartbeatIfAllowed()
{
    if (! hasRequiredConfig())
        return;

    if (runInProgress.exchange (true))
        return;

    if (! startThread())
        runInProgress.store (false);
}

void TelemetryClient::sendHeartbeatOnOpenIfAllowed()
{
    editorOpeningRequested.store (true);
    sendDailyHeartbeatIfAllowed();
}

bool TelemetryClient::waitForStartupDelay()
{
    auto remaining = juce::jmax (0, config.startupDelayMs);

    while (remaining > 0)
    {
        if (threadShouldExit())
            return false;

        const auto step = juce::jmin (remaining, kDelayStepMs);
        wait (step);
        remaining -= step;
    }

    return ! threadShouldExit();
}

void TelemetryClient::run()
{
    const juce::ScopeGuard clearRunFlag { [this] { runInProgress.store (false); } };

    if (! playbackTriggered.exchange (false) && ! waitForStartupDelay())
        return;

    // Building and posting the heartbeat joins with the settings store that holds the
    // consent; without consent a run ends here.
    if (! hasCurrentConsent())
        return;
}
} // namespace tarvik
