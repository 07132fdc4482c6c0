/*
 * Draws a button's background back to front: fill, outline, focus ring and, while the button is
 * on, a narrow accent bar over them all. Toggle, press and hover state pick the colours, and the
 * bar is placed from the same inset bounds as the outline.
 */
#include "editor/widgets/RoleTabLookAndFeel.h"

#include "editor/widgets/EditorColourIds.h"
#include "editor/widgets/EditorPalette.h"
#include "editor/widgets/WidgetPainting.h"

namespace
{
constexpr float kDownDarken = 0.08f;
constexpr float kDisabledFill = 0.52f;
constexpr float kBarCornerRadius = 1.5f;
} // namespace

RoleTabLookAndFeel::~RoleTabLookAndFeel() = default;

void RoleTabLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool over,
                                               bool down)
{
    using namespace EditorPalette;

    const auto on = button.getToggleState();
    const auto accent = button.findColour (EditorColourIds::roleAccentColourId);

    juce::Colour fill;
    // Hover changes nothing while the button is on; only a press does.
    if (on)
        fill = down ? juce::Colour (kSurfacePressed) : button.findColour (juce::TextButton::buttonOnColourId);
    else if (down)
        fill = juce::Colour (kSurfaceHover).darker (kDownDarken);
    else
        fill = over ? juce::Colour (kSurfaceHover) : button.findColour (juce::TextButton::buttonColourId);

    const auto bounds = WidgetPainting::insetBounds (button);
    const auto shape = WidgetPainting::buttonShape (button, bounds);
    g.setColour (fill.withMultipliedAlpha (WidgetPainting::enabledAlpha (button, kDisabledFill)));
    g.fillPath (shape);

    g.setColour (on ? accent.withAlpha (1.0f) : juce::Colour (kMutedOutline).withAlpha (0.76f));
    g.strokePath (shape, juce::PathStrokeType (on ? 1.4f : 1.0f));

    WidgetPainting::drawFocusRing (g, button, shape);

    if (on)
    {
        // Four pixels stay free above and below the bar. A button 40 pixels high has bounds 39
        // high from y = 0.5, so the bar starts at 4.5 and is 31 high.
        g.setColour (accent);
        g.fillRoundedRectangle (bounds.getX() + 1.0f, bounds.getY() + 4.0f, 2.0f,
                                juce::jmax (0.0f, bounds.getHeight() - 8.0f), kBarCornerRadius);
    }
}
