#pragma once

#include <juce_core/juce_core.h>

/** Text that may hold bytes which are not UTF-8 (a string built from raw bytes keeps them).
    The framework's character pointers step by the lengths that lead bytes announce, so
    splitting or trimming such text can step past its end and copy a negative size. */
namespace Utf8Text
{
/** The text itself when it is valid UTF-8; otherwise a copy in which every byte that does not
    begin a complete, valid sequence reads as U+FFFD. */
juce::String repaired (const juce::String& text);
} // namespace Utf8Text
