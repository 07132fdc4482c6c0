#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Auto-Advance" toggle: paints itself with a round indicator left of its text. */
class AutoAdvanceButton : public juce::TextButton
{
public:
    AutoAdvanceButton();

    void paintButton (juce::Graphics& g, bool over, bool down) override;
};
