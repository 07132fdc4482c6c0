#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints the voice tabs and voice buttons: an accent outline and a bar at the left edge in
    the button's EditorColourIds::roleAccentColourId while on. */
class RoleTabLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~RoleTabLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool over,
                               bool down) override;
};
