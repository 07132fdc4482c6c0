#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A text editor whose right-button press opens a shortcut menu (onRightClick) in place of
    moving the caret or showing the framework's own menu, and that reports focus gains. */
class ShortcutTextEditor : public juce::TextEditor
{
public:
    ~ShortcutTextEditor() override;

    std::function<void()> onRightClick;
    std::function<void()> onFocusGained;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void focusGained (FocusChangeType cause) override;

private:
    bool swallowMouseUp = false;
};
