/*
 * Paints a toggle in three layers: the box and its tick, the caption, then a focus ring around the
 * whole control. All geometry is worked out from the toggle's local bounds on each call, and the
 * only stored state is the caption's font height.
 */
#include "kit/dialogs/DialogToggleLookAndFeel.h"

#include "kit/dialogs/DialogPalette.h"

namespace tarvik
{
using namespace DialogPalette;

DialogToggleLookAndFeel::DialogToggleLookAndFeel (float height) : captionHeight (height) {}

void DialogToggleLookAndFeel::drawToggleButton (juce::Graphics& g,
                                                juce::ToggleButton& toggle,
                                                bool shouldDrawButtonAsHighlighted,
                                                bool shouldDrawButtonAsDown)
{
    const auto bounds = toggle.getLocalBounds();
    const auto enabled = toggle.isEnabled();
    // The box gets a 20 pixel column and the caption starts 4 pixels after it. A toggle narrower
    // than 24 pixels leaves a caption of width 0, never a negative one.
    const auto columnWidth = juce::jmin (bounds.getWidth(), 20);
    const juce::Rectangle<int> caption (bounds.getX() + columnWidth + 4,
                                        bounds.getY(),
                                        juce::jmax (0, bounds.getWidth() - columnWidth - 4),
                                        bounds.getHeight());

    // Centres a 16 pixel square in the column. The half pixel offset and the size of 15 make the 1
    // pixel outline fall on whole pixels: in a toggle 22 high the box starts at (2.5, 3.5).
    const juce::Rectangle<float> box (static_cast<float> (bounds.getX() + (columnWidth - 16) / 2) + 0.5f,
                                      static_cast<float> (bounds.getY() + (bounds.getHeight() - 16) / 2) + 0.5f,
                                      15.0f,
                                      15.0f);

    auto fill = shouldDrawButtonAsHighlighted ? kHoverColour : kRaisedColour;
    if (shouldDrawButtonAsDown)
        fill = fill.interpolatedWith (kAccentColour, 0.14f);

    const auto dim = enabled ? 1.0f : 0.5f;
    g.setColour (fill.withMultipliedAlpha (dim));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (kBorderColour.withMultipliedAlpha (dim));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    if (toggle.getToggleState())
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 3.0f, box.getY() + 7.5f);
        tick.lineTo (box.getX() + 6.5f, box.getY() + 11.8f);
        tick.lineTo (box.getX() + 12.4f, box.getY() + 3.2f);
        g.setColour (kTextColour.withMultipliedAlpha (dim));
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The caption colour comes from the toggle itself, so a dialog can set it per toggle, while
    // the box always uses the palette.
    g.setColour (toggle.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (enabled ? 1.0f : 0.48f));
    g.setFont (juce::Font (captionHeight, juce::Font::bold));
    g.drawFittedText (toggle.getButtonText(), caption, juce::Justification::centredLeft, 1);

    if (toggle.hasKeyboardFocus (true))
    {
        g.setColour (kAccentColour.withAlpha (0.72f));
        g.drawRoundedRectangle (bounds.toFloat().reduced (0.5f), 4.0f, 1.0f);
    }
}
} // namespace tarvik
