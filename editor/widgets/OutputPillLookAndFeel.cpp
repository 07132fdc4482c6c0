/*
 * Draws a button's background back to front: fill, outline, then focus ring, so the ring ends up
 * on top. The fill follows the toggle state first and press or hover second, while WidgetPainting
 * supplies the shape, the fading of disabled buttons and the ring.
 */
#include "editor/widgets/OutputPillLookAndFeel.h"

#include "editor/widgets/EditorColourIds.h"
#include "editor/widgets/EditorPalette.h"
#include "editor/widgets/WidgetPainting.h"

namespace
{
constexpr float kDownDarken = 0.08f;
constexpr float kDisabledFill = 0.48f;
} // namespace

OutputPillLookAndFeel::~OutputPillLookAndFeel() = default;

void OutputPillLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool over, bool down)
{
    using namespace EditorPalette;

    const auto on = button.getToggleState();

    juce::Colour fill;
    if (on)
        fill = button.findColour (juce::TextButton::buttonOnColourId);
    else if (down || over)
        fill = juce::Colour (kSurfaceHover);
    else
        fill = button.findColour (juce::TextButton::buttonColourId);

    // Applied after the choice above, so a press darkens the pill whether it is on or off.
    if (down)
        fill = fill.darker (kDownDarken);

    const auto shape = WidgetPainting::buttonShape (button, WidgetPainting::insetBounds (button));
    g.setColour (fill.withMultipliedAlpha (WidgetPainting::enabledAlpha (button, kDisabledFill)));
    g.fillPath (shape);

    // The accent is forced opaque, whatever alpha the button's colour carries.
    g.setColour (on ? button.findColour (EditorColourIds::accentColourId).withAlpha (1.0f)
                    : juce::Colour (kMutedOutline).withAlpha (0.7f));
    g.strokePath (shape, juce::PathStrokeType (on ? 1.3f : 1.0f));

    WidgetPainting::drawFocusRing (g, button, shape);
}
