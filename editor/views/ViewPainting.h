#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Small drawing helpers shared by the self-drawn views. */
namespace ViewPainting
{
/** Rounds halves away from zero (the framework's roundToInt rounds them to even). */
inline int nearest (double value) noexcept
{
    return static_cast<int> (std::lround (value));
}

/** A palette colour with the alpha byte its drawing rule gives it. */
inline juce::Colour withAlpha (juce::uint32 colour, juce::uint8 alpha)
{
    return juce::Colour (colour).withAlpha (alpha);
}
} // namespace ViewPainting
