/*
 * Guards the host's name with one lock, so a reader on another thread gets a whole copy.
 */
#include "kit/services/TelemetryHostContext.h"

namespace tarvik
{
void TelemetryHostContext::setHostName (const juce::String& name)
{
    const juce::ScopedLock scope (lock);
    hostName = name;
}

juce::String TelemetryHostContext::getHostName() const
{
    const juce::ScopedLock scope (lock);
    return hostName;
}
} // namespace tarvik
