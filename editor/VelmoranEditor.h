#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VelmoranProcessor;

// The plug-in's editor window.
class VelmoranEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int kDefaultWidth = 600;
    static constexpr int kDefaultHeight = 860;
    static constexpr juce::uint32 kBackgroundColour = 0xFF1E1E2E;

    explicit VelmoranEditor (VelmoranProcessor& processor);
    ~VelmoranEditor() override;

    void paint (juce::Graphics& g) override;

    VelmoranProcessor& getProcessor() const { return processor; }

private:
    VelmoranProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoranEditor)
};
