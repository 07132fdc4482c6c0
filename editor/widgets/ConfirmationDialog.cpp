/*
 * Reuses one panel for every question: ask() overwrites the texts and the stored action and shows
 * the panel, and a click on either button empties the action slot and hides the panel. Both
 * buttons share one handler, which tells them apart by address.
 */
#include "editor/widgets/ConfirmationDialog.h"

#include "editor/widgets/DialogLayout.h"
#include "editor/widgets/EditorPalette.h"

namespace
{
constexpr juce::uint32 kConfirmFill = 0x5CF38BA8; // translucent red
constexpr float kMessageFontHeight = 15.0f;
constexpr int kConfirmWidth = 120;
} // namespace

ConfirmationDialog::ConfirmationDialog()
{
    title = "Confirm";

    DialogLayout::styleButton (confirmButton, kConfirmFill, EditorPalette::kText, *this);
    DialogLayout::styleButton (cancelButton, EditorPalette::kSurface, EditorPalette::kText, *this);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);
}

ConfirmationDialog::~ConfirmationDialog() = default;

void ConfirmationDialog::ask (const juce::String& newTitle, const juce::String& newMessage,
                              const juce::String& confirmText, std::function<void()> action)
{
    title = newTitle;
    // Needed when the dialog is already visible, as setVisible (true) then changes nothing.
    // Painting happens later from the message loop, so it sees the message set below as well.
    repaint();
    message = newMessage;
    confirmButton.setButtonText (confirmText);
    pendingAction = std::move (action);
    setVisible (true);
    toFront (true);
}

void ConfirmationDialog::paint (juce::Graphics& g)
{
    PanelComponent::paint (g);

    g.setColour (juce::Colour (EditorPalette::kSecondaryText));
    g.setFont (juce::Font (kMessageFontHeight));
    g.drawFittedText (message, { DialogLayout::kMargin, 64, getWidth() - 2 * DialogLayout::kMargin, 56 },
                      juce::Justification::centredLeft, 2);
}

void ConfirmationDialog::resized()
{
    DialogLayout::placeButtonRow (*this, confirmButton, kConfirmWidth, cancelButton);
}

void ConfirmationDialog::buttonClicked (juce::Button* button)
{
    // Taken out first: a second click finds nothing to run, and the action may set a new one.
    auto action = std::move (pendingAction);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    pendingAction = nullptr;

    setVisible (false);

    if (button == &confirmButton && action)
        action();

    // The dialog can be visible again here, if the action called ask().
    if (onClosed)
        onClosed();
}
