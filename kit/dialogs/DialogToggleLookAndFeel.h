#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvik
{
/** The toggle of the maker's dialogs: a rounded box with a tick beside a bold caption,
    dimmed while disabled, with an accent ring while it has the keyboard focus. */
class DialogToggleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit DialogToggleLookAndFeel (float captionHeight);

    void drawToggleButton (juce::Graphics&,
                           juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

private:
    const float captionHeight;
};
} // namespace tarvik
