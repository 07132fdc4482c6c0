// The telemetry client's playback trigger and its worker's lifetime.

#include "kit/services/TelemetryClient.h"

#include <gtest/gtest.h>

using tarvik::TelemetryClient;
using tarvik::TelemetryConfig;

namespace
{
TelemetryConfig configWithEndpoint (const juce::String& endpoint)
{
    TelemetryConfig config;
    config.productId = "velmoran";
    config.productName = "Velmoran";
    config.version = "1.3.4";
    config.endpointUrl = endpoint;
    config.settingsFolder = "TARVIK/Velmoran";
    config.format = "lv2";
    config.startupDelayMs = 15000;
    return config;
}
} // namespace

TEST (TelemetryClient, PlaybackThresholdIsFiveSecondsOfAudio)
{
    TelemetryClient client (configWithEndpoint (""));
    client.prepareForHostPlayback (48000.0);
    EXPECT_EQ (client.getPlaybackThreshold(), 240000);

    int blocks = 0;
    while (! client.hasReachedPlaybackThreshold() && blocks < 1000)
    {
        client.recordHostPlayback (512, true);
        ++blocks;
    }

    EXPECT_EQ (blocks, 469);

    // Blocks that are empty or not playing never count.
    client.prepareForHostPlayback (48000.0);
    for (int i = 0; i < 1000; ++i)
    {
        client.recordHostPlayback (512, false);
        client.recordHostPlayback (0, true);
    }
    EXPECT_FALSE (client.hasReachedPlaybackThreshold());
}

TEST (TelemetryClient, NonPositiveSampleRateDisarmsTheTrigger)
{
    TelemetryClient client (configWithEndpoint (""));
    client.prepareForHostPlayback (44100.0);
    client.prepareForHostPlayback (0.0);

    EXPECT_EQ (client.getPlaybackThreshold(), 0);
    for (int i = 0; i < 1000; ++i)
        client.recordHostPlayback (4096, true);

    EXPECT_FALSE (client.hasReachedPlaybackThreshold());
}

TEST (TelemetryClient, NoEndpointStartsNoRun)
{
    TelemetryClient client (configWithEndpoint (""));
    client.sendHeartbeatOnOpenIfAllowed();
    EXPECT_FALSE (client.isRunInProgress());
}

TEST (TelemetryClient, RunWaitingOutItsStartUpDelayStopsWhenAsked)
{
    TelemetryClient client (configWithEndpoint ("http://127.0.0.1:9/api/telemetry/heartbeat"));
    client.sendDailyHeartbeatIfAllowed();
    ASSERT_TRUE (client.isRunInProgress());

    client.sendDailyHeartbeatIfAllowed(); // dropped: one run at a time

    EXPECT_TRUE (client.stopWorker (TelemetryClient::kStopTimeoutMs));
    EXPECT_FALSE (client.isRunInProgress());
}
