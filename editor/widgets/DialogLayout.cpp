/*
 * Lays out the row from the right edge and hands out its width in order of priority: Cancel first,
 * then the gap, then the main button.
 */
#include "editor/widgets/DialogLayout.h"

namespace DialogLayout
{
void placeButtonRow (juce::Component& panel, juce::Component& mainButton, int mainWidth, juce::Component& cancelButton)
{
    const auto rowWidth = juce::jmax (0, panel.getWidth() - 2 * kMargin);
    const auto y = panel.getHeight() - kButtonRowFromBottom;

    const auto cancelWidth = juce::jmin (rowWidth, kCancelWidth);
    const auto cancelX = panel.getWidth() - kMargin - cancelWidth;
    // A panel 300 wide with mainWidth 120 has a row of 250: Cancel takes 88 at x 187, 162 remain,
    // the gap takes 10, and the main button gets its 120 at x 57.
    auto left = rowWidth - cancelWidth;
    const auto gap = juce::jmin (left, kButtonGap);
    left -= gap;
    const auto width = juce::jmin (left, mainWidth);

    cancelButton.setBounds (cancelX, y, cancelWidth, kButtonHeight);
    mainButton.setBounds (cancelX - gap - width, y, width, kButtonHeight);
}

void styleButton (juce::TextButton& button, juce::uint32 fill, juce::uint32 text, juce::Button::Listener& listener)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (fill));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (text));
    button.addListener (&listener);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
} // namespace DialogLayout
