/*
 * Provides a processor that holds three parameters and leaves audio and MIDI untouched. The
 * constructor creates and registers the parameters, and the public pointers let a test set their
 * values directly, which code given the processor can then read. The other overrides are minimal
 * answers to what the base class requires, so there is no editor and no saved state.
 */
#pragma once

// A processor with one parameter of each kind a host is told about: a toggle, a choice and a
// continuous value, for testing the LV2 layer without the product's processor.

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmoran::test
{
class ReportingTestProcessor : public juce::AudioProcessor
{
public:
    ReportingTestProcessor()
    {
        // addParameter hands ownership to the processor, so the pointers must not be deleted and
        // are valid only while it lives. The order of these calls is the order the reporter tests
        // expect.
        addParameter (toggle = new juce::AudioParameterBool (juce::ParameterID{"toggle", 1}, "Toggle", true));
        // Choices are set by index: the default 2 is "C", and 3, the highest valid index, is "D".
        addParameter (choice = new juce::AudioParameterChoice (juce::ParameterID{"choice", 1}, "Choice",
                                                               juce::StringArray{"A", "B", "C", "D"}, 2));
        addParameter (amount =
                          new juce::AudioParameterFloat (juce::ParameterID{"amount", 1}, "Amount", 0.0f, 1.0f, 0.25f));
    }

    const juce::String getName() const override { return "Reporting"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioParameterBool* toggle = nullptr;
    juce::AudioParameterChoice* choice = nullptr;
    juce::AudioParameterFloat* amount = nullptr;
};
} // namespace velmoran::test
