#pragma once

#include <juce_graphics/juce_graphics.h>

/** SVG text of the editor's icons. */
class SvgResources
{
public:
    /** A 24 x 24 download arrow filled with the colour's red, green and blue (alpha ignored). */
    static juce::String getDownloadIconColored (juce::Colour colour);
};
