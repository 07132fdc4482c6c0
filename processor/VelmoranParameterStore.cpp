#include "processor/VelmoranParameterStore.h"

VelmoranParameterStore::VelmoranParameterStore (juce::AudioProcessor& owner, const juce::Identifier& type,
                                                ParameterLayout layout)
    : juce::AudioProcessorValueTreeState (owner, nullptr, type, std::move (layout))
{
    stopFlushTimer();
}

void VelmoranParameterStore::timerCallback()
{
    stopFlushTimer();
}

void VelmoranParameterStore::stopFlushTimer()
{
    // The framework keeps the timer a private base, which only a C-style cast may reach.
    ((juce::Timer&)*this).stopTimer();
}
