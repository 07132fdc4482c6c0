#pragma once

#include "engine/ChordData.h"
#include "processor/VelmoranProcessor.h"

#include <juce_graphics/juce_graphics.h>

namespace velmoran::test
{
/** A chord on the timeline, in bars. */
ChordData makeChord (const juce::String& symbol, double startBars, double bars, bool recognised = true, int surprise = 0);

/** Makes the section the processor's edited section and waits for its compile. False when
    no compile arrived in time. */
bool compileEditedSection (VelmoranProcessor& processor, const SectionMode::SectionData& section);

/** Both images have the same size and the same pixels. */
bool samePixels (const juce::Image& a, const juce::Image& b);
} // namespace velmoran::test
