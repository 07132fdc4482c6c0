/*
 * Walks from the clicked component up through its parents and focuses the editor unless a text
 * field is found on the way.
 */
#include "editor/widgets/KeyboardFocusMouseListener.h"

KeyboardFocusMouseListener::KeyboardFocusMouseListener (juce::Component& e) : editor (e) {}

void KeyboardFocusMouseListener::mouseDown (const juce::MouseEvent& event)
{
    for (auto* component = event.originalComponent; component != nullptr; component = component->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (component) != nullptr)
            return;

    editor.grabKeyboardFocus();
}
