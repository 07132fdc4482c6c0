/*
 * Turns mouse presses into paired onPress and onRelease calls and paints the button's triangle and
 * captions itself. The held flag carries the state between events: mouseDown sets it, and
 * mouse-up, disabling or an outside call clears it through endHold, the one place that calls
 * onRelease. Painting reads the same flag for the fill and outline.
 */
#include "editor/chord/HoldToPreviewButton.h"

#include "editor/chord/ChordEditorColours.h"

using namespace ChordEditorColours;

HoldToPreviewButton::~HoldToPreviewButton() = default;

void HoldToPreviewButton::endHold()
{
    if (!held)
        return;

    // Cleared before the callback, so an onRelease that disables the button or calls endHold again
    // finds no hold and cannot release twice.
    held = false;

    if (onRelease)
        onRelease();

    repaint();
}

void HoldToPreviewButton::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);

    // A second press during a hold is ignored, which keeps one onPress to one onRelease.
    if (isEnabled() && !held)
    {
        held = true;

        if (onPress)
            onPress();

        repaint();
    }
}

void HoldToPreviewButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
    endHold();
}

void HoldToPreviewButton::enablementChanged()
{
    juce::TextButton::enablementChanged();

    // Disabling ends the hold at once; the mouse-up that follows then finds held false and does
    // nothing.
    if (!isEnabled())
        endHold();

    repaint();
}

void HoldToPreviewButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto enabled = isEnabled();
    const auto bounds = getLocalBounds();
    const auto x = (float)bounds.getX();
    const auto y = (float)bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    // The half-pixel inset centres a one-pixel outline on the pixels.
    const juce::Rectangle<float> r (x + 0.5f, y + 0.5f, (float)std::max (0, w - 1), (float)std::max (0, h - 1));

    auto fill = (held || down) ? kHeldFill : (highlighted ? kControlHover : kControl);
    g.setColour (enabled ? fill : fill.withMultipliedAlpha (0.45f));
    g.fillRoundedRectangle (r, 5.0f);

    g.setColour ((held ? kAccent : kOutline).withAlpha (enabled ? 0.82f : 0.42f));
    g.drawRoundedRectangle (r, 5.0f, held ? 1.5f : 1.0f);

    // At 160 by 48, v is 34 and t is 22: the triangle runs from (15, 10) and (15, 38) to its tip
    // at (32, 24), and the captions start at x 34.
    const auto v = std::max (0, h - 14);
    const auto t = std::min (std::max (0, w - 24), 22);
    juce::Path triangle;
    triangle.addTriangle (x + 15.0f, y + 10.0f, x + 15.0f, y + (float)v + 4.0f, x + (float)t + 10.0f,
                          y + 7.0f + (float)v / 2.0f);
    g.setColour (kAccent.withMultipliedAlpha (enabled ? 1.0f : 0.42f));
    g.fillPath (triangle);

    const auto columnX = (int)x + t + 12;
    const auto columnWidth = std::max (0, w - 24) - t;
    const auto titleHeight = std::min (v, 20);

    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.setColour (kText.withMultipliedAlpha (enabled ? 1.0f : 0.5f));
    g.drawFittedText ("Hold to preview", columnX, (int)y + 7, columnWidth, titleHeight,
                      juce::Justification::centredLeft, 1);

    g.setFont (juce::Font (9.5f));
    g.setColour (kSubText.withMultipliedAlpha (enabled ? 0.72f : 0.38f));
    g.drawFittedText ("Release to stop", columnX, (int)y + 7 + titleHeight, columnWidth, v - titleHeight,
                      juce::Justification::centredLeft, 1);

    if (hasKeyboardFocus (true))
    {
        g.setColour (kAccent);
        g.drawRoundedRectangle (r.getX() + 2.0f, r.getY() + 2.0f, std::max (0.0f, r.getWidth() - 4.0f),
                                std::max (0.0f, r.getHeight() - 4.0f), 4.0f, 1.0f);
    }
}
