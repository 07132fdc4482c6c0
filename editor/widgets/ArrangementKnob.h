#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A rotary knob of the arrangement controls that reports right clicks (for its menu of quick
    choices) instead of moving. */
class ArrangementKnob : public juce::Slider
{
public:
    ArrangementKnob();
    ~ArrangementKnob() override;

    /** Called on a right-button press; unset, the press does nothing. */
    std::function<void()> onRightClick;

    void mouseDown (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementKnob)
};
