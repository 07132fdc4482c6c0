#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing rules shared by the editor's look-and-feels and self-drawn buttons. */
namespace WidgetPainting
{
constexpr float kCornerRadius = 6.0f;
constexpr float kFocusRingThickness = 2.0f;

/** The component's bounds moved half a pixel right and down and a pixel smaller, so that
    one-pixel strokes land on whole pixels. */
juce::Rectangle<float> insetBounds (const juce::Component& component);

/** The rounded rectangle of a button, square at the corners whose edges join a neighbour. */
juce::Path buttonShape (const juce::Button& button, juce::Rectangle<float> bounds);

/** The keyboard-focus ring, drawn only for an enabled component that holds the focus itself or
    through a child. */
void drawFocusRing (juce::Graphics& g, const juce::Component& component, const juce::Path& shape);

/** The alpha multiplier of an enabled or disabled component. */
inline float enabledAlpha (const juce::Component& component, float whenDisabled)
{
    return component.isEnabled() ? 1.0f : whenDisabled;
}
} // namespace WidgetPainting
