#pragma once

// Painting helpers shared by the widget tests: a white canvas, composites
// of the colours the widgets paint, and a search for a colour near a point (anti-aliased lines).

#include "editor/widgets/EditorPalette.h"
#include "tests/editor/support/EditorTestKit.h"

#include <functional>

namespace velmoran::test
{
/** The canvas the painting tests draw on: white, so that every alpha shows. */
constexpr juce::uint32 kCanvas = 0xFFFFFFFF;

/** An image of the given size filled with the canvas colour, then painted. */
inline juce::Image paintOnBackground (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (kCanvas));
    paint (g);
    return image;
}

/** Colours painted over each other, bottom first, each with a coverage (1 = the whole pixel). */
inline juce::uint32 layered (std::initializer_list<std::pair<juce::Colour, float>> layers)
{
    auto result = juce::Colour (kCanvas);
    for (const auto& [colour, coverage] : layers)
        result = result.overlaidWith (colour.withMultipliedAlpha (coverage));
    return result.getARGB();
}

/** Whether some pixel within the radius of the point is near the colour. */
inline testing::AssertionResult colourNear (const juce::Image& image, juce::Point<float> point, juce::Colour colour,
                                            int tolerance, int radius = 1)
{
    const auto centre = point.toInt();
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.getBounds().contains (centre.x + dx, centre.y + dy)
                && coloursNear (image.getPixelAt (centre.x + dx, centre.y + dy), colour, tolerance))
                return testing::AssertionSuccess();

    return testing::AssertionFailure() << "no pixel near " << colour.toDisplayString (true) << " around "
                                       << centre.toString() << " (found "
                                       << image.getPixelAt (centre.x, centre.y).toDisplayString (true) << ")";
}

/** How many pixels of the area are near the colour. */
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (coloursNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}
} // namespace velmoran::test
