#include "editor/projects/ChordJsonOverlay.h"

namespace
{
const juce::Colour kScrimColour { 0xd9181825 };
const juce::Colour kButtonColour { 0xff313244 };
} // namespace

ChordJsonOverlay::ChordJsonOverlay()
{
    jsonEditor.setMultiLine (true, true);
    jsonEditor.setReturnKeyStartsNewLine (true);
    jsonEditor.onEscapeKey = [this] { close(); };
    closeButton.onClick = [this] { close(); };

    for (auto* button : { &applyButton, &closeButton })
        button->setColour (juce::TextButton::buttonColourId, kButtonColour);

    errorLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff38ba8));

    for (auto* child : std::initializer_list<juce::Component*> { &jsonEditor, &applyButton, &closeButton, &errorLabel })
        addAndMakeVisible (child);

    setVisible (false);
}

ChordJsonOverlay::~ChordJsonOverlay() = default;

void ChordJsonOverlay::paint (juce::Graphics& g)
{
    g.fillAll (kScrimColour);
}

void ChordJsonOverlay::resized()
{
    auto area = getLocalBounds().reduced (30);
    auto header = area.removeFromTop (40);
    closeButton.setBounds (header.removeFromRight (70).reduced (0, 6));
    applyButton.setBounds (header.removeFromRight (100).reduced (8, 6));
    errorLabel.setBounds (area.removeFromBottom (28));
    jsonEditor.setBounds (area);
}

void ChordJsonOverlay::close()
{
    setVisible (false);

    if (onClosed)
        onClosed();
}
