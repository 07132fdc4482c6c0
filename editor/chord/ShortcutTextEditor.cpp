/*
 * Diverts right-button presses to a callback ahead of juce::TextEditor, and reports focus after
 * the base class has handled it.
 */
#include "editor/chord/ShortcutTextEditor.h"

ShortcutTextEditor::~ShortcutTextEditor() = default;

void ShortcutTextEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        swallowMouseUp = true;

        if (onRightClick)
            onRightClick();

        return;
    }

    juce::TextEditor::mouseDown (e);
}

void ShortcutTextEditor::mouseUp (const juce::MouseEvent& e)
{
    // The base class missed the press, so it must not get the release.
    if (swallowMouseUp)
    {
        swallowMouseUp = false;
        return;
    }

    juce::TextEditor::mouseUp (e);
}

void ShortcutTextEditor::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);

    if (onFocusGained)
        onFocusGained();
}
