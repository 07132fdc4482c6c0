#include "editor/projects/ProjectLibraryOverlay.h"

namespace
{
const juce::Colour kScrimColour { 0xd9181825 };
const juce::Colour kPanelColour { 0xff181825 };
const juce::Colour kBorderColour { 0xff9399b2 };
const juce::Colour kTitleColour { 0xffcdd6f4 };
const juce::Colour kSuccessColour { 0xffa6e3a1 };
const juce::Colour kErrorColour { 0xfff38ba8 };

juce::Rectangle<int> panelBounds (int width, int height)
{
    const auto panelWidth = juce::jmin (juce::jmax (width - 80, 320), 700);
    const auto panelHeight = juce::jmin (juce::jmax (height - 80, 300), 520);
    return { (width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight };
}
} // namespace

ProjectLibraryOverlay::ProjectLibraryOverlay()
{
    setWantsKeyboardFocus (true);
    closeButton.onClick = [this] { hideOverlay(); };
    statusLabel.setColour (juce::Label::textColourId, kSuccessColour);

    for (auto* child : std::initializer_list<juce::Component*> { &nameField, &descriptionField, &statusLabel, &closeButton })
        addAndMakeVisible (child);

    setVisible (false);
}

ProjectLibraryOverlay::~ProjectLibraryOverlay() = default;

void ProjectLibraryOverlay::setProjectsKeepingSelection (std::vector<ProjectEntry> newEntries, const juce::String& selectedPath)
{
    entries = std::move (newEntries);
    selectedIndex = -1;

    for (size_t i = 0; i < entries.size() && selectedPath.isNotEmpty(); ++i)
    {
        if (entries[i].file.getFullPathName() == selectedPath)
        {
            selectedIndex = (int) i;
            break;
        }
    }
}

void ProjectLibraryOverlay::showOverlay()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    setVisible (true);
    toFront (true);
    resized();
    repaint();
}

void ProjectLibraryOverlay::showStatus (const juce::String& text, bool isError)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, isError ? kErrorColour : kSuccessColour);
}

void ProjectLibraryOverlay::paint (juce::Graphics& g)
{
    g.fillAll (kScrimColour);

    const auto panel = panelBounds (getWidth(), getHeight());
    g.setColour (kPanelColour);
    g.fillRoundedRectangle (panel.toFloat(), 6.0f);

    g.setColour (kTitleColour);
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    g.drawText (title, panel.withHeight (55).reduced (25, 0), juce::Justification::centredLeft, true);

    g.setColour (kBorderColour);
    g.drawRoundedRectangle (panel.toFloat().reduced (1.0f), 6.0f, 1.0f);
}

bool ProjectLibraryOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    hideOverlay();
    return true;
}

void ProjectLibraryOverlay::resized()
{
    const auto panel = panelBounds (getWidth(), getHeight());
    closeButton.setBounds (panel.getRight() - 95, panel.getY() + 14, 70, 27);
    nameField.setBounds (panel.getX() + 262, panel.getY() + 99, panel.getWidth() - 284, 32);
    descriptionField.setBounds (panel.getX() + 262, panel.getY() + 163, panel.getWidth() - 284, panel.getHeight() - 335);
    statusLabel.setBounds (panel.getX() + 262, panel.getBottom() - 40, panel.getWidth() - 284, 22);
}

void ProjectLibraryOverlay::hideOverlay()
{
    confirming = false;
    pendingConfirmAction = nullptr;
    setVisible (false);
}
