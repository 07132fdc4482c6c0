/*
 * A press with the right button down goes to the callback alone; others get the Slider's normal
 * handling.
 */
#include "editor/widgets/ArrangementKnob.h"

ArrangementKnob::ArrangementKnob() = default;
ArrangementKnob::~ArrangementKnob() = default;

void ArrangementKnob::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
    {
        juce::Slider::mouseDown (event);
        return;
    }

    if (onRightClick)
        onRightClick();
}
