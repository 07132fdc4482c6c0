#pragma once

#include <juce_core/juce_core.h>

/** Numbers read back from saved host state, where every value is text that a host, an older
    version or a damaged file may have written. The framework's own readers wrap a number too
    long for an int (and negating the smallest one is undefined); these saturate instead and
    otherwise read exactly as the framework does.
*/
namespace StoredNumbers
{
/** The leading decimal integer after white space, with an optional "-"; 0 without one. */
int intFromText (const juce::String& text) noexcept;

/** A stored value as an int: a text as intFromText(), a number limited to the int range. */
int intFromVar (const juce::var& value) noexcept;

/** A stored value as a flag: a text that is a non-zero number, "true" or "yes"; a non-zero number. */
bool boolFromVar (const juce::var& value);
} // namespace StoredNumbers
