/*
 * Paints a suggestion card in layers, from fill and outline to marker, texts and focus ring, each
 * drawn over the one before. Positions come from geometryFor, which depends on the bounds alone
 * and can be used without a button. The label, reason and primary fields are plain data, so
 * changing one does not repaint the card by itself.
 */
#include "editor/chord/ContextualChordSuggestionButton.h"

#include "editor/chord/ChordEditorColours.h"

using namespace ChordEditorColours;

ContextualChordSuggestionButton::~ContextualChordSuggestionButton() = default;

// Twelve pixels stay free on the left and right. For a card 400 by 23 at the origin, u is 376, the
// marker 14 and the gap 6, so text starts at x 32 with 356 left. Two fifths of that is 142, so the
// label gets the minimum of 150 and the reason 206, ending at 388. On narrow cards the label takes
// the space first and the reason can shrink to zero width.
ContextualChordSuggestionButton::Geometry ContextualChordSuggestionButton::geometryFor (juce::Rectangle<int> bounds)
{
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto u = std::max (0, bounds.getWidth() - 24);
    const auto marker = std::min (u, 14);
    const auto contentHeight = std::max (0, bounds.getHeight() - 6);
    const auto gap = std::min (u - marker, 6);
    const auto textX = x + marker + 12 + gap;
    const auto remaining = u - marker - gap;
    const auto labelWidth = std::min (remaining, std::max (150, remaining * 2 / 5));

    return {{(float)x + 12.0f + (float)marker / 2.0f, (float)y + 3.0f + (float)contentHeight / 2.0f},
            {textX, y + 3, labelWidth, contentHeight},
            {textX + labelWidth, y + 3, remaining - labelWidth, contentHeight}};
}

void ContextualChordSuggestionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto enabled = isEnabled();
    const auto on = getToggleState();
    const auto bounds = getLocalBounds();
    // The half-pixel inset puts a one-pixel outline on whole pixels, so it stays sharp and inside
    // the bounds.
    const juce::Rectangle<float> r ((float)bounds.getX() + 0.5f, (float)bounds.getY() + 0.5f,
                                    (float)std::max (0, bounds.getWidth() - 1),
                                    (float)std::max (0, bounds.getHeight() - 1));

    auto fill = on ? kCardOnFill : kControl;

    // Pressed is tested before hovered because both can hold at once, and the stronger brightening
    // should win.
    if (down)
        fill = fill.brighter (0.1f);
    else if (highlighted)
        fill = fill.brighter (0.05f);

    g.setColour (enabled ? fill : fill.withMultipliedAlpha (0.45f));
    g.fillRoundedRectangle (r, 5.0f);

    // A primary card gets the marked outline even when off; only the thicker stroke and the filled
    // marker then tell selection apart.
    g.setColour (on || primary ? kCardMarkedOutline : kCardOutline);
    g.drawRoundedRectangle (r, 5.0f, on ? 1.5f : 1.0f);

    if (primary)
    {
        g.setColour (kAccentBar);
        g.fillRoundedRectangle (r.getX(), r.getY(), 4.0f, r.getHeight(), 2.0f);
    }

    const auto geometry = geometryFor (bounds);
    const auto centre = geometry.markerCentre;
    g.setColour (kAccent.withAlpha (on ? 0.95f : 0.55f));
    g.drawEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (centre), 1.2f);

    if (on)
        g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (centre));

    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.setColour (kText.withMultipliedAlpha (enabled ? 1.0f : 0.55f));
    g.drawFittedText (label, geometry.label, juce::Justification::centredLeft, 1);

    g.setFont (juce::Font (11.0f));
    g.setColour (enabled ? kSubText : kDisabledText);
    g.drawFittedText (reason, geometry.reason, juce::Justification::centredLeft, 1);

    // Drawn last and two pixels inside the outline, so neither the fill nor the accent bar can
    // cover it.
    if (hasKeyboardFocus (true))
    {
        g.setColour (kAccent);
        g.drawRoundedRectangle (r.getX() + 2.0f, r.getY() + 2.0f, std::max (0.0f, r.getWidth() - 4.0f),
                                std::max (0.0f, r.getHeight() - 4.0f), 4.0f, 1.0f);
    }
}
