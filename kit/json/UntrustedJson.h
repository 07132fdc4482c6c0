#pragma once

#include <juce_core/juce_core.h>

/** The one reader for JSON that comes from outside the running process: files, host state,
    other instances and servers. */
namespace tarvik::UntrustedJson
{

// Deeper JSON than this is refused before parsing: the framework's parser recurses per level.
inline constexpr int kMaximumDepth = 256;

/** Parses text that comes from outside. Text that is not valid UTF-8, nests deeper than the
    parser can safely recurse, or does not parse gives a void value. Integers too large for
    64 bits are read as doubles instead of silently wrapping around. A surrogate pair, escaped
    or encoded as two characters, reads as the one character it stands for; a surrogate
    without its partner, and an escaped zero character ("\u0000"), read as U+FFFD. A backslash
    before a character that names no escape reads as that character. The text ends at numBytes
    or at its first zero byte. */
juce::var parse (const char* utf8, size_t numBytes);

/** As parse, except that a number, a text, true, false or null may also stand at the
    top level. False when the text does not parse; result is then void. */
bool parseValue (const char* utf8, size_t numBytes, juce::var& result);

/** As parse (utf8, numBytes), for a file's bytes: a leading UTF-8 byte-order mark, which some
    text editors write, is passed over. */
juce::var parseFile (const juce::MemoryBlock& bytes);

/** As parse (utf8, numBytes), for text already in a juce::String. */
juce::var parse (const juce::String& text);

} // namespace tarvik::UntrustedJson
