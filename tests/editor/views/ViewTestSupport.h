#pragma once

#include "engine/ChordData.h"
#include "processor/VelmoranProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace velmoran::test
{
/** The component painted on its own into an image, at a scale (2 for a 200 % display). */
juce::Image paintToImage (juce::Component& component, float scale = 1.0f);

/** Both images have the same size and the same pixels. */
bool samePixels (const juce::Image& a, const juce::Image& b);

/** Passes when every channel is within tolerance (antialiasing and 8-bit blending). */
testing::AssertionResult coloursClose (juce::Colour actual, juce::Colour expected, int tolerance = 3);

/** A chord on the timeline, in bars. */
ChordData makeChord (const juce::String& symbol, double startBars, double bars, bool recognised = true, int surprise = 0);

/** Makes the section the processor's edited section and waits for its compile. False when
    no compile arrived in time. */
bool compileEditedSection (VelmoranProcessor& processor, const SectionMode::SectionData& section);

/** Writes the image as a PNG test artefact; returns the file. */
juce::File saveArtefact (const juce::Image& image, const juce::String& name);
} // namespace velmoran::test
