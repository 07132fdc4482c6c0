#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <span>

namespace velmoran::test
{
/** One pixel of a painted image and the colour it must have (ARGB; alpha is compared too). */
struct PixelProbe
{
    const char* what;
    int x;
    int y;
    juce::uint32 expected;
    int tolerance = 2; // per channel, for anti-aliasing and premultiplication
};

/** Whether the pixel is within the tolerance of the expected colour, with a readable message. */
testing::AssertionResult pixelMatches (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2);

/** Checks every probe of a table (a failure names the probe). */
void expectPixels (const juce::Image& image, std::span<const PixelProbe> probes);

/** A colour painted with alpha over an opaque background, as the image ends up holding it. */
juce::uint32 over (juce::uint32 background, juce::Colour paint);

/** Channel by channel within the tolerance. */
bool coloursNear (juce::Colour actual, juce::Colour expected, int tolerance);

/** The brightest pixel of an area: on a dark ground, the colour that text is drawn in where it
    covers whole pixels. */
juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> area);

/** The columns of an area that hold a pixel off the ground colour (beyond the tolerance): where
    ink lies, left to right; empty for none. */
juce::Range<int> inkColumns (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground,
                             int tolerance = 8);
} // namespace velmoran::test
