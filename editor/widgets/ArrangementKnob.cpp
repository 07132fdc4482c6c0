#include "editor/widgets/ArrangementKnob.h"

ArrangementKnob::ArrangementKnob() = default;
ArrangementKnob::~ArrangementKnob() = default;

void ArrangementKnob::mouseDown (const juce::MouseEvent& event)
{
    rightButtonGesture = event.mods.isRightButtonDown();

    if (! rightButtonGesture)
    {
        juce::Slider::mouseDown (event);
        return;
    }

    if (onRightClick)
        onRightClick();
}

void ArrangementKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (! rightButtonGesture)
        juce::Slider::mouseDrag (event);
}

void ArrangementKnob::mouseUp (const juce::MouseEvent& event)
{
    if (! rightButtonGesture)
        juce::Slider::mouseUp (event);

    rightButtonGesture = false;
}
