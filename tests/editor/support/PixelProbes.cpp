/*
 * Compares image pixels with expected colours and measures what was painted. Single probes and
 * probe tables both go through pixelMatches(), which words the failure, and the channel comparison
 * in coloursNear() also decides what counts as ink in inkColumns(). The functions keep no state
 * between calls.
 */
#include "tests/editor/support/PixelProbes.h"

#include <cstdlib>

namespace velmoran::test
{
namespace
{
juce::String describe (juce::Colour colour)
{
    // Alpha is included, so the failure text has the same eight-digit form as the constants in the
    // tests.
    return "0x" + colour.toDisplayString (true);
}
} // namespace

bool coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The bytes are widened to int before the subtraction, so 10 - 12 gives -2 and a distance of 2
    // instead of wrapping round.
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (a - b) <= tolerance; };
    return near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
           && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue());
}

testing::AssertionResult pixelMatches (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // A point outside the image is reported as such; otherwise it would look like a wrong colour.
    if (! image.getBounds().contains (x, y))
        return testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the "
                                           << image.getWidth() << " x " << image.getHeight() << " image";

    const auto actual = image.getPixelAt (x, y);
    if (coloursNear (actual, expected, tolerance))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe (actual) << ", expected "
                                       << describe (expected) << " (tolerance " << tolerance << ")";
}

void expectPixels (const juce::Image& image, std::span<const PixelProbe> probes)
{
    // EXPECT lets the loop go on after a mismatch, so one run reports all the probes that failed.
    for (const auto& probe : probes)
        EXPECT_TRUE (pixelMatches (image, probe.x, probe.y, juce::Colour (probe.expected), probe.tolerance))
            << probe.what;
}

juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts as transparent black with brightness 0, which is also the result for an empty or
    // wholly black area. On a tie the pixel found first, row by row, is kept.
    juce::Colour brightest;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto pixel = image.getPixelAt (x, y);
                pixel.getPerceivedBrightness() > brightest.getPerceivedBrightness())
                brightest = pixel;
    return brightest;
}

juce::Range<int> inkColumns (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground, int tolerance)
{
    juce::Range<int> ink;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (!coloursNear (image.getPixelAt (x, y), ground, tolerance))
            {
                // The first ink column replaces the empty range, since a union with it would pull
                // the start to 0. Gaps are bridged: ink in columns 5 and 9 gives 5 up to, but not
                // including, 10.
                ink = ink.isEmpty() ? juce::Range<int> (x, x + 1) : ink.getUnionWith (juce::Range<int> (x, x + 1));
                // One differing pixel settles the column.
                break;
            }
    return ink;
}

juce::uint32 over (juce::uint32 background, juce::Colour paint)
{
    // An opaque paint gives back its own colour; a translucent one is blended with the background.
    return juce::Colour (background).overlaidWith (paint).getARGB();
}
} // namespace velmoran::test
