#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The processor's store of its seven host parameters, without the framework's timer that
    copies parameter values into the store's tree: copyState() copies them whenever the tree is
    saved, and that timer would run on the message thread, where a host that frees the instance
    on its own thread could not stop it without waiting for that thread. The framework starts
    the timer in its constructor; this stops it there, and a tick that was already on its way
    changes nothing and does not start it again.
*/
class VelmoranParameterStore : public juce::AudioProcessorValueTreeState
{
public:
    VelmoranParameterStore (juce::AudioProcessor& owner, const juce::Identifier& type, ParameterLayout layout);

private:
    void timerCallback() override;
    void stopFlushTimer();
};
