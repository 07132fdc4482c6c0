/*
 * Takes presses, drags and releases with empty handlers, and fills its whole area with
 * kScrimColour while dimmed is set.
 */
#include "editor/widgets/ModalScrimComponent.h"

ModalScrimComponent::~ModalScrimComponent() = default;

void ModalScrimComponent::mouseDown (const juce::MouseEvent&) {}
void ModalScrimComponent::mouseDrag (const juce::MouseEvent&) {}
void ModalScrimComponent::mouseUp (const juce::MouseEvent&) {}

void ModalScrimComponent::paint (juce::Graphics& g)
{
    if (dimmed)
        g.fillAll (juce::Colour (kScrimColour));
}
