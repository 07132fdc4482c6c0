#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class VelmoranProcessor;

/** The host parameter "Section" (`activeSection`): one step per section of the document, in
    list order, then a last step "Auto-Advance". Step i of n sections has the normalised
    value i / n, so Auto-Advance is 1.0; with no sections the single step is 0.

    Its step count follows the section list at run time. getValue, setValue and getNumSteps
    take no lock and allocate nothing (the audio thread calls them every block); the texts
    copy the section list under the processor's state lock.
*/
class VelmoranSectionParameter : public juce::RangedAudioParameter
{
public:
    static constexpr const char* kParameterId = "activeSection";
    static constexpr const char* kAutoAdvanceText = "Auto-Advance";

    explicit VelmoranSectionParameter (VelmoranProcessor& owner);
    ~VelmoranSectionParameter() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::StringArray getAllValueStrings() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

private:
    VelmoranProcessor& processor;
    std::atomic<float> value { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoranSectionParameter)
};
