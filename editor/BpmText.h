#pragma once

#include <juce_core/juce_core.h>

/** The decimal digits of the text, in their order, and nothing else. */
juce::String digitsFromText (const juce::String& text);

/** A recommended-tempo text as the header shows it: "120", or a range such as "90-120"
    (smaller first); empty when the text holds no tempo above 0. */
juce::String bpmTextForEditor (const juce::String& text);
