#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmoran::test
{
/**
    Shows a component in a real top-level window on the X display while it lives: the window
    takes the component's size, the component sits at its top-left corner, and the constructor
    returns once the X server has mapped the window, given it the input focus and the component
    has painted. The destructor puts the component back where it was (it stays the caller's).
*/
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content, juce::Point<int> screenTopLeft = { 40, 40 });
    ~TestWindow();

    /** True when the window is on screen (mapped by the X server). */
    bool isShown() const;

    /** Gives the window the X input focus, so that key presses reach it. */
    void takeInputFocus();

    /** Paints whatever is pending and lets the X server catch up, so that the screen shows
        the components' current state. */
    void settle();

    juce::Component& window() { return frame; }

private:
    juce::Component frame;
    juce::Component::SafePointer<juce::Component> shown;
    juce::Component::SafePointer<juce::Component> previousParent;
    juce::Point<int> previousPosition;

    JUCE_DECLARE_NON_COPYABLE (TestWindow)
};
} // namespace velmoran::test
