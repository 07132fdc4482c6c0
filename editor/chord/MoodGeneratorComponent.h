#pragma once

#include "engine/SectionMode.h"
#include "mood/AmbientGenerator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The mood panel behind the editor's "Mood Generator" button: a mood, a key, a bar count and
    four harmonic options, and "Generate 5", which hands up to five new sections to the editor.
    The panel never hides itself; the editor answers onClose. Message thread only.
*/
class MoodGeneratorComponent : public juce::Component
{
public:
    MoodGeneratorComponent();
    ~MoodGeneratorComponent() override;

    /** Asks the panel's generator for sections until five different ones are collected. */
    void generate();

    /** Shows the selected mood's description and selects its suggested bar count. */
    void updateDescription();

    /** Selects the bars item of this count, or shows the count as the box's text. */
    void setSelectedBars (int bars);

    /** The bar count as generate() reads it from the bars box: 16 for none, at most 128. */
    int readBars() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (const std::vector<SectionMode::SectionData>&)> onGenerated;
    std::function<void()> onClose;
    std::function<void()> onSettingsChanged;

private:
    AmbientGenerator generator;

public:
    juce::TextButton closeButton { "Close" };
    juce::TextButton generateButton { "Generate 5" };
    juce::Label moodLabel { {}, "Mood:" };
    juce::ComboBox moodBox;
    juce::Label keyLabel { {}, "Key:" };
    juce::ComboBox keyBox;
    juce::Label barsLabel { {}, "Bars:" };
    juce::ComboBox barsBox;
    juce::Label moodDescriptionLabel;
    juce::String currentDescription;
    juce::TextButton fifthOfFifthButton { "Fifth of Fifth" };
    juce::TextButton tritoneSubButton { "Tritone Sub" };
    juce::TextButton chromaticMediantButton { "Chromatic Mediant" };
    juce::TextButton slashChordsButton { "Slash Chords" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoodGeneratorComponent)
};
