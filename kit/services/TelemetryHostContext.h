#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarvik
{
/** Holds the host's display name when the plug-in format reports one (only a VST3 host
    does); under LV2 it stays empty.
*/
class TelemetryHostContext : public juce::VST3ClientExtensions
{
public:
    TelemetryHostContext() = default;

    void setHostName (const juce::String& name);
    juce::String getHostName() const;

private:
    mutable juce::CriticalSection lock;
    juce::String hostName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TelemetryHostContext)
};
} // namespace tarvik
