#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Gives the keyboard focus back to the editor after any click outside a text field, so that
    the editor's keys work after clicks on buttons, knobs or empty areas. The editor owns it
    and registers it on itself for the events of all its nested children. */
class KeyboardFocusMouseListener : public juce::MouseListener
{
public:
    explicit KeyboardFocusMouseListener (juce::Component& editor);

    void mouseDown (const juce::MouseEvent& event) override;

private:
    juce::Component& editor;
};
