#pragma once

// Finds the Linux save dialog ("Export MIDI") and its controls by component ID while it is open.

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmoran::test
{
inline void collectById (juce::Component& root, const juce::String& id, juce::Array<juce::Component*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() == id)
            found.add (child);

        collectById (*child, id, found);
    }
}

/** The open, visible save dialog window, or null. */
inline juce::DialogWindow* findOpenSaveDialog()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (window->getName() == "Export MIDI" && window->isVisible())
                return window;

    return nullptr;
}

/** The index-th control of the open dialog with this component ID, or null. */
inline juce::Component* findInSaveDialog (const juce::String& id, int index = 0)
{
    juce::Array<juce::Component*> found;

    if (auto* window = findOpenSaveDialog())
        collectById (*window, id, found);

    return found[index];
}
} // namespace velmoran::test
