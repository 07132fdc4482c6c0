#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tarvik
{
/** What a product tells its telemetry client; an empty endpoint means no request at all. */
struct TelemetryConfig
{
    juce::String productId;
    juce::String productName;
    juce::String version;
    juce::String endpointUrl;
    juce::String settingsFolder;
    juce::String format;
    juce::String dawName;
    std::function<juce::String()> dawNameProvider;
    juce::String consentVersion;
    juce::String welcomeVersion;
    bool internalBuild = false;
    int startupDelayMs = 15000;
    int connectionTimeoutMs = 10000;
};
} // namespace tarvik
