#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The button row of the editor's panel dialogs. */
namespace DialogLayout
{
constexpr int kMargin = 25;
constexpr int kButtonHeight = 28;
constexpr int kButtonRowFromBottom = 46;
constexpr int kCancelWidth = 88;
constexpr int kButtonGap = 10;

/** Cancel at the right of a row near the bottom, then a gap, then the main button of at most
    mainWidth to its left; each shrinks to what the panel's width leaves. */
void placeButtonRow (juce::Component& panel, juce::Component& mainButton, int mainWidth, juce::Component& cancelButton);

/** Sets up one of a dialog's buttons: its colours, the dialog as listener, a pointing hand. */
void styleButton (juce::TextButton& button, juce::uint32 fill, juce::uint32 text, juce::Button::Listener& listener);
} // namespace DialogLayout
