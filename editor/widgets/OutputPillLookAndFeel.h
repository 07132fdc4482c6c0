#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints the output-layer pills: outlined in the button's EditorColourIds::accentColourId
    while on. */
class OutputPillLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~OutputPillLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool over,
                               bool down) override;
};
