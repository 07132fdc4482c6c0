/*
 * Paints a toggle button whole, in place of the look-and-feel's button drawing. Fill, outline,
 * focus ring, indicator and text go down in that order, so later parts lie over earlier ones. The
 * toggle state picks one of two colour schemes, and the mouse state alters only the fill.
 */
#include "editor/widgets/AutoAdvanceButton.h"

#include "editor/widgets/EditorPalette.h"
#include "editor/widgets/WidgetPainting.h"

namespace
{
constexpr float kDownDarken = 0.08f;
constexpr float kDisabledFill = 0.48f;
constexpr float kDisabledText = 0.45f;
constexpr float kIndicatorSize = 8.0f;
constexpr float kIndicatorX = 10.0f;
constexpr float kMaxFontHeight = 14.0f;
} // namespace

AutoAdvanceButton::AutoAdvanceButton() : juce::TextButton ("Auto-Advance")
{
    // The state flips before click listeners are called, so they read the new one.
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void AutoAdvanceButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    using namespace EditorPalette;

    const auto on = getToggleState();
    const auto accent = juce::Colour (kAccent);
    const auto surface = juce::Colour (kSurface);
    const auto fillAlpha = WidgetPainting::enabledAlpha (*this, kDisabledFill);
    const auto bounds = WidgetPainting::insetBounds (*this);
    const auto shape = WidgetPainting::buttonShape (*this, bounds);

    juce::Colour fill, outline;
    float outlineThickness;

    if (on)
    {
        fill = surface.interpolatedWith (juce::Colour (kMutedOutline), 0.28f);
        // Hovering does not change the fill while the button is on; only a press does.
        if (down)
            fill = fill.darker (kDownDarken);
        outline = accent.withAlpha (0.74f);
        outlineThickness = 1.1f;
    }
    else
    {
        if (down)
            fill = juce::Colour (kSurfacePressed);
        else if (over)
            fill = juce::Colour (kSurfaceHover).interpolatedWith (accent, 0.10f);
        else
            fill = surface.interpolatedWith (accent, 0.06f);
        outline = juce::Colour (kMutedOutline).withAlpha (0.7f);
        outlineThickness = 1.0f;
    }

    g.setColour (fill.withMultipliedAlpha (fillAlpha));
    g.fillPath (shape);
    g.setColour (outline);
    g.strokePath (shape, juce::PathStrokeType (outlineThickness));

    WidgetPainting::drawFocusRing (g, *this, shape);

    // Centred on the height of the bounds: from y 0 with height 30, the circle starts at 15 - 4 =
    // 11.
    const juce::Rectangle<float> indicator (kIndicatorX, bounds.getY() + bounds.getHeight() / 2.0f - kIndicatorSize / 2.0f,
                                            kIndicatorSize, kIndicatorSize);
    if (on)
    {
        g.setColour (accent.withAlpha (1.0f));
        g.fillEllipse (indicator);
    }
    else
    {
        g.setColour (juce::Colour (kSecondaryText).withAlpha (0.6f));
        g.drawEllipse (indicator, 1.0f);
    }

    const auto textColour = on ? accent.interpolatedWith (juce::Colour (kText), 0.52f)
                               : juce::Colour (kSecondaryText).interpolatedWith (accent, 0.40f);
    g.setColour (textColour.withMultipliedAlpha (WidgetPainting::enabledAlpha (*this, kDisabledText)));
    // The font follows the button's height up to the cap: 20 px gives 11.6, while 30 px would give
    // 17.4 and gets 14.
    g.setFont (juce::Font (juce::jmin (static_cast<float> (getHeight()) * 0.58f, kMaxFontHeight), juce::Font::bold));

    // Room for the indicator on the left, then the text centred in what remains.
    const auto room = juce::jmax (0, getWidth() - 16);
    // At width 120, room is 104 and indent 14, so the text spans 22 to 112, clear of the
    // indicator, which ends at 18. In a very narrow button the indent takes all the room and the
    // text width becomes 0, not negative.
    const auto indent = juce::jmin (room, 14);
    g.drawFittedText (getButtonText(), { 8 + indent, 0, room - indent, getHeight() }, juce::Justification::centred, 1);
}
