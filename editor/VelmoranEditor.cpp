#include "editor/VelmoranEditor.h"

#include "processor/VelmoranProcessor.h"

VelmoranEditor::VelmoranEditor (VelmoranProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (kDefaultWidth, kDefaultHeight);
}

VelmoranEditor::~VelmoranEditor() = default;

void VelmoranEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kBackgroundColour));
}
