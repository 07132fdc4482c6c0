/*
 * Supplies the geometry and focus ring for buttons: insetBounds gives the rectangle, buttonShape
 * turns it into a path, and drawFocusRing strokes that same path.
 */
#include "editor/widgets/WidgetPainting.h"

#include "editor/widgets/EditorPalette.h"

namespace WidgetPainting
{
juce::Rectangle<float> insetBounds (const juce::Component& component)
{
    // A 100 x 30 component gives 99 x 29 at (0.5, 0.5); a size of zero stays zero instead of going
    // negative.
    return { 0.5f, 0.5f, juce::jmax (0.0f, static_cast<float> (component.getWidth()) - 1.0f),
             juce::jmax (0.0f, static_cast<float> (component.getHeight()) - 1.0f) };
}

juce::Path buttonShape (const juce::Button& button, juce::Rectangle<float> bounds)
{
    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    juce::Path shape;
    // The flags run top left, top right, bottom left, bottom right. A corner is round only if
    // neither of its edges is joined, so a button connected on the right loses both right corners.
    shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), kCornerRadius,
                               kCornerRadius, ! (left || top), ! (right || top), ! (left || bottom),
                               ! (right || bottom));
    return shape;
}

void drawFocusRing (juce::Graphics& g, const juce::Component& component, const juce::Path& shape)
{
    if (! component.isEnabled() || ! component.hasKeyboardFocus (true))
        return;

    g.setColour (juce::Colour (EditorPalette::kFocusRing));
    g.strokePath (shape, juce::PathStrokeType (kFocusRingThickness));
}
} // namespace WidgetPainting
