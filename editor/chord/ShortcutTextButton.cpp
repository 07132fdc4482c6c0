/*
 * Diverts right-button presses to a callback before juce::TextButton can react to them.
 */
#include "editor/chord/ShortcutTextButton.h"

ShortcutTextButton::~ShortcutTextButton() = default;

void ShortcutTextButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        swallowMouseUp = true;

        if (onRightClick)
            onRightClick();

        return;
    }

    juce::TextButton::mouseDown (e);
}

void ShortcutTextButton::mouseUp (const juce::MouseEvent& e)
{
    // The base class never saw this press, so its release is withheld too.
    if (swallowMouseUp)
    {
        swallowMouseUp = false;
        return;
    }

    juce::TextButton::mouseUp (e);
}
