#pragma once

#include "kit/services/TelemetryHostContext.h"

#include <functional>

namespace tarvik
{
/** The host name that the telemetry heartbeat reports. */
struct TelemetryHostName
{
    /** The short name of a plug-in format: "lv2", "vst3", ..., "unknown". */
    static juce::String formatName (juce::AudioProcessor::WrapperType wrapperType);

    /** Recognises a host by its program file; "Unknown" when none matches. */
    static juce::String fromHostProgram (const juce::File& hostProgram);

    /** The provider a processor puts into its TelemetryConfig. The context must outlive it. */
    static std::function<juce::String()> makeProvider (juce::AudioProcessor::WrapperType wrapperType,
                                                       const TelemetryHostContext& context);
};
} // namespace tarvik
