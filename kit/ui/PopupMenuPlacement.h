#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps every popup menu of an embedded editor inside the editor.

    An editor window that a host embeds cannot rely on free-floating desktop menus, so its menus
    open as children of one Host component, placed in the free band below or above the control
    that opened them.
*/
namespace tarvik::PopupMenuPlacement
{
/**
    The parent of the editor's open menus. Create one, add it to the component that holds the
    editor's content (and carries its scale), and leave its bounds alone: placeWithinEditor()
    sets them each time a menu opens. Clicks pass through it to whatever lies below.
*/
class Host : public juce::Component
{
public:
    Host();
    ~Host() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Host)
};

/**
    Rewrites fully built menu options so that the menu opens inside the Host found next to the
    target component or one of its ancestors, below the target when it sits in the upper half
    of the editor and above it otherwise. Options without a target component, or whose target
    has no Host in its tree, come back unchanged. Message thread only; call it right before
    showing the menu asynchronously.
*/
juce::PopupMenu::Options placeWithinEditor (juce::PopupMenu::Options options);

/** A look-and-feel whose combo-box lists open through placeWithinEditor(). */
template <typename BaseLookAndFeel> class LookAndFeel : public BaseLookAndFeel
{
public:
    ~LookAndFeel() override = default;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override
    {
        return placeWithinEditor (BaseLookAndFeel::getOptionsForComboBoxPopupMenu (box, label));
    }
};

extern template class LookAndFeel<juce::LookAndFeel_V4>;
} // namespace tarvik::PopupMenuPlacement
