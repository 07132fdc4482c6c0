#pragma once

#include "kit/ui/PopupMenuPlacement.h"

/**
    The editor's main look-and-feel: buttons, text fields, combo boxes and rotary knobs in the
    editor palette. Its combo-box lists open inside the editor. The editor installs it on
    itself, so every child without a look-and-feel of its own inherits it.
*/
class CustomLookAndFeel : public tarvik::PopupMenuPlacement::LookAndFeel<juce::LookAndFeel_V4>
{
public:
    /** Left of a knob wider than this the value text gets its own column. */
    static constexpr int kKnobValueColumn = 55;

    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool over,
                               bool down) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override;

    /** The box's text label, which repaints the whole box when the mouse enters or leaves it:
        the label covers most of the box, and the box shows the hover. */
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;

    /** The ticks a knob shows: its steps (one less than the ticks) and the selected one. */
    struct KnobTicks
    {
        int steps;
        int selected;
    };

    static KnobTicks knobTicks (const juce::Slider& slider, float position);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
