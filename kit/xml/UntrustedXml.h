#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one reader for XML that comes from outside the running process (host state). It reads
    what the framework's own parser reads, without its recursion per element and without its
    cost that grows with the square of an attribute's length when it holds many references. */
namespace tarvik::UntrustedXml
{

// Deeper nesting than this is damaged input.
inline constexpr int kMaximumDepth = 256;

// Every element and attribute name is kept in the framework's global string pool, whose
// insertion cost grows with its size, and an element's attributes are a list searched on
// every insertion: a damaged text with millions of names would take hours.
inline constexpr int kMaximumDistinctNames = 4096;
inline constexpr int kMaximumAttributesPerElement = 256;

/** The document element of the text, or nothing when the text is not valid UTF-8, nests deeper
    than kMaximumDepth, exceeds a name bound above, or is not well-formed. The text ends at
    numBytes or at its first zero byte. A document type declaration is refused; an unreadable
    character reference is kept as written, one that names no character reads as U+FFFD, and
    a reference to a high surrogate directly followed by one to a low surrogate reads as the
    character the pair stands for.
    Takes time in proportion to the text's length. */
std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes);

} // namespace tarvik::UntrustedXml
