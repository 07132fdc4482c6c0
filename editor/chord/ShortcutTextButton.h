#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A text button whose right-button press opens a shortcut menu (onRightClick) and never
    counts as a click. */
class ShortcutTextButton : public juce::TextButton
{
public:
    ~ShortcutTextButton() override;

    std::function<void()> onRightClick;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool swallowMouseUp = false;
};
